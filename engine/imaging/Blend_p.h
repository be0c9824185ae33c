// The row kernels behind BlendPicture: a plain reference version and an SSE2 one that gives the
// same bytes. Private to the imaging module (and its tests).
#pragma once

#include <cstdint>

namespace mervane::imaging {

// Source-over of count straight-alpha BGRA pixels onto BGRX pixels; the fourth byte of the
// destination is kept.
void BlendRowScalar(uint8_t* destination, const uint8_t* source, int32_t count);
// Same result; false when SSE2 is not available in this build (nothing was drawn then).
bool BlendRowSse2(uint8_t* destination, const uint8_t* source, int32_t count);

}  // namespace mervane::imaging
