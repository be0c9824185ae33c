// Bitmaps the renderer fills with: premultiplied 32-bit pixels, immutable once created and shared
// between the characters, fills and frames that use them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "flash/render/Geometry.h"

namespace flash::render {

class Bitmap {
public:
    // Takes premultiplied pixels (0xAARRGGBB values, i.e. bytes B, G, R, A in memory), row-major
    // with no padding. Returns null when the size is not positive, exceeds 16384 on a side or
    // does not match the pixel count. Colour channels above alpha are clamped to alpha.
    static std::shared_ptr<const Bitmap> Create(int width, int height,
                                                std::vector<PremultipliedPixel> pixels);
    // Converts straight RGBA bytes (r, g, b, a per pixel, rows of width * 4 bytes) to a bitmap.
    static std::shared_ptr<const Bitmap> FromStraightRgba(int width, int height,
                                                          std::span<const uint8_t> rgba);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const PremultipliedPixel* Pixels() const { return pixels_.data(); }
    const PremultipliedPixel* Row(int y) const { return pixels_.data() + size_t(y) * width_; }
    PremultipliedPixel At(int x, int y) const { return Row(y)[x]; }
    // True when every pixel has alpha 255.
    bool Opaque() const { return opaque_; }

private:
    Bitmap(int width, int height, std::vector<PremultipliedPixel> pixels);

    int width_;
    int height_;
    bool opaque_;
    std::vector<PremultipliedPixel> pixels_;
};

using BitmapPtr = std::shared_ptr<const Bitmap>;

}  // namespace flash::render
