// Compositing a layer's pixels onto the surface below with SWF's blend modes.
#pragma once

#include <cstdint>

#include "flash/render/Effects.h"

namespace flash::render::detail {

// Blends len premultiplied source pixels onto dst. mask (nullable) scales the source's
// coverage; dstOpaque treats the destination alpha as 255 and keeps it so.
void BlendSpan(BlendMode mode, uint32_t* dst, const uint32_t* src, const uint8_t* mask, int len,
               bool dstOpaque);

// One pixel of a blend mode, exposed for tests: premultiplied in, premultiplied out.
uint32_t BlendPixel(BlendMode mode, uint32_t src, uint32_t dst);

}  // namespace flash::render::detail
