// Pixel operations on 32-bit frames (bytes B, G, R, X): brightness and contrast through a level
// table, greying outside the crop box, the dashed edit frame, crop geometry, and the conversion to
// planar YUV 4:2:0. Shared by the preview and the recording.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mervane {

// Where the cropped movie lands in the output frame. All arithmetic is signed 32-bit with
// truncating division.
struct CropGeometry {
    bool active = false;
    int32_t playerWidth = 0;  // size the movie is drawn at
    int32_t playerHeight = 0;
    int32_t contentWidth = 0;  // size of the crop box at that scale
    int32_t contentHeight = 0;
    int32_t offsetX = 0;  // where the content sits in the output frame
    int32_t offsetY = 0;
    int32_t cropX = 0;  // top-left of the crop box in player pixels
    int32_t cropY = 0;
};

CropGeometry ComputeCropGeometry(int32_t sourceWidth, int32_t sourceHeight, int32_t trimLeft,
                                 int32_t trimTop, int32_t trimWidth, int32_t trimHeight,
                                 int32_t outputWidth, int32_t outputHeight);

// How the output frame lies over the movie: it shows the trim box (the whole movie without one)
// scaled to contentWidth x contentHeight output pixels at (offsetX, offsetY), as the recording
// draws it (ComputeCropGeometry). Without a trim the whole movie fills the frame, each axis scaled
// on its own. Per axis a point maps as
//   movie = trimOrigin + (output - offset) * trimSize / contentSize
//   output = offset + (movie - trimOrigin) * contentSize / trimSize
// rounded to the nearest pixel. The watermark's rectangle is kept in output pixels; the preview,
// which shows the whole movie at its own size, draws and drags it through this mapping.
struct OutputView {
    int32_t trimLeft = 0, trimTop = 0, trimWidth = 1, trimHeight = 1;  // movie pixels
    int32_t offsetX = 0, offsetY = 0, contentWidth = 1, contentHeight = 1;  // output pixels
    int32_t outputWidth = 0, outputHeight = 0;

    int32_t ToMovieX(int32_t x) const;
    int32_t ToMovieY(int32_t y) const;
    int32_t ToOutputX(int32_t x) const;
    int32_t ToOutputY(int32_t y) const;
    // A distance in movie pixels as output pixels, rounded.
    int32_t LengthToOutputX(int32_t dx) const;
    int32_t LengthToOutputY(int32_t dy) const;
    // True when output and movie pixels are the same.
    bool Identity() const;
};

OutputView ComputeOutputView(int32_t sourceWidth, int32_t sourceHeight, int32_t trimLeft,
                             int32_t trimTop, int32_t trimWidth, int32_t trimHeight,
                             int32_t outputWidth, int32_t outputHeight);

// table[i] = clamp(((i + b - 128) * (100 + c) + 12800) / 100, 0, 255).
using EffectTable = std::array<uint8_t, 256>;
EffectTable BuildEffectTable(int32_t brightness, int32_t contrast);
// Replaces B, G and R of count pixels by their table entries; the fourth byte stays.
void ApplyEffectTable(const EffectTable& table, uint8_t* pixels, size_t count);

// Greys every pixel outside [left, right) x [top, bottom): B = G = R =
// ((38469 G + 19595 R + 7471 B) >> 17) + 16. The rectangle is clamped to the buffer.
void TrimShading(uint8_t* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                 int32_t right, int32_t bottom);

// Outlines [left, right) x [top, bottom) with red and blue dashes changing every 4 pixels: the top
// and bottom rows by column from left, the sides by absolute row. Parts outside the buffer are
// skipped.
void DashedFrame(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t left,
                 int32_t top, int32_t right, int32_t bottom);

// BGRX to I420 with the fixed-point coefficients of our encoders (SSE2 for whole groups of four
// columns, the scalar twin for the rest). Rows are taken in pairs (an odd
// last row is not converted; heights below 2 convert nothing). Luma and chroma of columns beyond
// the last whole group of four are computed the same way pixel by pixel.
void ConvertToI420(const uint8_t* source, int32_t width, int32_t height, int32_t sourceStride,
                   uint8_t* y, uint8_t* u, uint8_t* v, int32_t yStride, int32_t chromaStride);

// The plain version, from group firstGroup on (0: all of it); what the SIMD version is held to.
void ConvertToI420Scalar(const uint8_t* source, int32_t width, int32_t height, int32_t sourceStride,
                         uint8_t* y, uint8_t* u, uint8_t* v, int32_t yStride, int32_t chromaStride,
                         int32_t firstGroup = 0);
// Only the whole groups of four columns, two rows at a time.
void ConvertToI420Groups_sse2(const uint8_t* source, int32_t width, int32_t height,
                              int32_t sourceStride, uint8_t* y, uint8_t* u, uint8_t* v,
                              int32_t yStride, int32_t chromaStride);

}  // namespace mervane
