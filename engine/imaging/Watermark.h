// The watermark picture of a job: loaded and scaled once, blended onto every frame.
#pragma once

#include <cstdint>
#include <string>

#include "engine/imaging/Picture.h"

namespace mervane {

// Loads the picture at path (UTF-8) and draws it scaled to width x height with the bicubic filter
// into a transparent picture of that size (ScalePicture). A transparency t other than 0 then fades
// every pixel: alpha := alpha * (255 - t) / 255, truncating (t is taken as 0..255; the
// application offers 0..200, so the watermark never vanishes). Returns an empty picture when the
// path is empty, the file does not load, or a size is zero or not allowed: no watermark is drawn.
Picture PrepareWatermark(const std::string& path, int32_t width, int32_t height,
                         int32_t transparency);
// The same from a picture already loaded.
Picture ScaleWatermark(const Picture& loaded, int32_t width, int32_t height,
                       int32_t transparency);

// Blends a prepared watermark at (left, top) of a frame (BGRX), clipped to the frame.
void DrawWatermark(uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t frameStride,
                   const Picture& watermark, int32_t left, int32_t top);

// True when the file loads as a picture of non-zero size, which is returned.
bool IsValidImage(const std::string& path, int32_t& width, int32_t& height);

}  // namespace mervane
