#include "flash/render/Composite_p.h"

#include <algorithm>
#include <cmath>

#include "flash/render/Pixels_p.h"

namespace flash::render::detail {

namespace {

struct Color4 {
    float r, g, b, a;  // premultiplied, 0..1
};

Color4 Load(uint32_t p) {
    constexpr float k = 1.0f / 255;
    return {float((p >> 16) & 255) * k, float((p >> 8) & 255) * k, float(p & 255) * k,
            float(p >> 24) * k};
}

uint32_t Store(Color4 c) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    uint32_t a = byte(c.a);
    uint32_t r = std::min(byte(c.r), a);
    uint32_t g = std::min(byte(c.g), a);
    uint32_t b = std::min(byte(c.b), a);
    return Pack(a, r, g, b);
}

// Separable blend functions on straight colour channels.
float Separable(BlendMode mode, float cs, float cd) {
    switch (mode) {
        case BlendMode::Multiply:
            return cs * cd;
        case BlendMode::Screen:
            return cs + cd - cs * cd;
        case BlendMode::Lighten:
            return std::max(cs, cd);
        case BlendMode::Darken:
            return std::min(cs, cd);
        case BlendMode::Difference:
            return std::fabs(cs - cd);
        case BlendMode::Overlay:
            return cd <= 0.5f ? 2 * cs * cd : 1 - 2 * (1 - cs) * (1 - cd);
        case BlendMode::HardLight:
            return cs <= 0.5f ? 2 * cs * cd : 1 - 2 * (1 - cs) * (1 - cd);
        default:
            return cs;
    }
}

// result = (1 - da) * s + (1 - sa) * d + sa * da * B(s / sa, d / da)
uint32_t BlendSeparable(BlendMode mode, uint32_t srcPixel, uint32_t dstPixel) {
    Color4 s = Load(srcPixel);
    Color4 d = Load(dstPixel);
    auto channel = [&](float sc, float dc) {
        float cs = s.a > 0 ? sc / s.a : 0;
        float cd = d.a > 0 ? dc / d.a : 0;
        return (1 - d.a) * sc + (1 - s.a) * dc + s.a * d.a * Separable(mode, cs, cd);
    };
    Color4 out{channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), s.a + d.a - s.a * d.a};
    return Store(out);
}

}  // namespace

uint32_t BlendPixel(BlendMode mode, uint32_t src, uint32_t dst) {
    switch (mode) {
        case BlendMode::Normal:
        case BlendMode::Layer:
            return Over(src, dst);
        case BlendMode::Add:
            return AddSaturate(src, dst);
        case BlendMode::Subtract: {
            // Colour channels subtract, the destination keeps its alpha.
            uint32_t out = dst & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                int c = int((dst >> shift) & 255) - int((src >> shift) & 255);
                out |= uint32_t(std::max(c, 0)) << shift;
            }
            return out;
        }
        case BlendMode::Invert: {
            // The destination inverted where the source covers it.
            uint32_t sa = Alpha(src);
            uint32_t da = Alpha(dst);
            uint32_t out = dst & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t d = (dst >> shift) & 255;
                uint32_t inverted = da - std::min(d, da);
                out |= (Div255(inverted * sa) + Div255(d * (255 - sa))) << shift;
            }
            return out;
        }
        case BlendMode::Alpha:
            return ScalePixel(dst, Alpha(src));
        case BlendMode::Erase:
            return ScalePixel(dst, 255 - Alpha(src));
        default:
            return BlendSeparable(mode, src, dst);
    }
}

void BlendSpan(BlendMode mode, uint32_t* dst, const uint32_t* src, const uint8_t* mask, int len,
               bool dstOpaque) {
    const uint32_t opaqueBits = dstOpaque ? 0xFF000000u : 0;
    const bool normal = mode == BlendMode::Normal || mode == BlendMode::Layer;
    for (int i = 0; i < len; ++i) {
        uint32_t s = src[i];
        if (mask) {
            if (mask[i] == 0) continue;
            if (mask[i] != 255) s = ScalePixel(s, mask[i]);
        }
        if (Alpha(s) == 0 && mode != BlendMode::Alpha) continue;
        if (normal) {
            dst[i] = Over(s, dst[i]) | opaqueBits;
        } else {
            uint32_t d = dst[i] | opaqueBits;
            dst[i] = BlendPixel(mode, s, d) | opaqueBits;
        }
    }
}

}  // namespace flash::render::detail
