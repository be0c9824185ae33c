// The hot loop of drawing: premultiplied source over destination with per-pixel coverage.
// A scalar reference and a vectorized version that gives identical results.
#pragma once

#include <cstdint>

namespace flash::render::detail {

// dst = src * cover + dst * (1 - alpha(src) * cover) for len pixels; covers null means full
// coverage. Every written pixel gets opaqueBits or-ed in (0xFF000000 for opaque surfaces).
void CompositeOver(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len,
                   uint32_t opaqueBits);
void CompositeOverScalar(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len,
                         uint32_t opaqueBits);

// The same with one source colour for every pixel.
void CompositeSolidOver(uint32_t* dst, uint32_t color, const uint8_t* covers, int len,
                        uint32_t opaqueBits);
void CompositeSolidOverScalar(uint32_t* dst, uint32_t color, const uint8_t* covers, int len,
                              uint32_t opaqueBits);

}  // namespace flash::render::detail
