// Drawing pictures onto the engine's 32-bit frames (bytes B, G, R, X).
#pragma once

#include <cstdint>

#include "engine/imaging/Picture.h"

namespace mervane {

// Source-over of picture with its top-left pixel at (left, top) of the frame, clipped to the frame
// (the picture may lie partly or wholly outside it). With the picture's straight alpha a, each of
// B, G and R becomes round((s * a + d * (255 - a)) / 255), rounding halves up (they cannot occur:
// 255 is odd); alpha 0 leaves the pixel and alpha 255 copies the colour. The frame's fourth byte
// is never changed.
void BlendPicture(uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t frameStride,
                  const Picture& picture, int32_t left, int32_t top);

// Draws picture scaled to width x height (ScalePicture when the size differs) at (left, top), as
// BlendPicture does. Nothing is drawn when the size is empty or not allowed.
void DrawPicture(uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t frameStride,
                 const Picture& picture, int32_t left, int32_t top, int32_t width, int32_t height);

}  // namespace mervane
