// Pixel arithmetic shared by the software renderer's span, compositing and filter code.
// Pixels are premultiplied 0xAARRGGBB values (bytes B, G, R, A in memory).
#pragma once

#include <cstdint>

namespace flash::render::detail {

// x / 255 rounded, exact for x in 0..65025.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Alpha(uint32_t p) {
    return p >> 24;
}

// Scales all four channels of a premultiplied pixel by s / 255.
inline uint32_t ScalePixel(uint32_t p, uint32_t s) {
    uint32_t rb = (p & 0x00FF00FFu) * s + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * s + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Source over destination, both premultiplied.
inline uint32_t Over(uint32_t src, uint32_t dst) {
    uint32_t sa = Alpha(src);
    if (sa == 255) return src;
    if (sa == 0) return dst;
    return src + ScalePixel(dst, 255 - sa);
}

// Saturating per-channel sum of two premultiplied pixels.
inline uint32_t AddSaturate(uint32_t x, uint32_t y) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t c = ((x >> shift) & 255) + ((y >> shift) & 255);
        out |= (c > 255 ? 255 : c) << shift;
    }
    return out;
}

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace flash::render::detail
