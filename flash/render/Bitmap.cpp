#include "flash/render/Bitmap.h"

#include <algorithm>

namespace flash::render {

namespace {

constexpr int kMaxSide = 16384;

bool ValidSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

}  // namespace

Bitmap::Bitmap(int width, int height, std::vector<PremultipliedPixel> pixels)
    : width_(width), height_(height), opaque_(true), pixels_(std::move(pixels)) {
    for (PremultipliedPixel& p : pixels_) {
        uint32_t a = p >> 24;
        if (a != 255) {
            opaque_ = false;
            uint32_t r = std::min((p >> 16) & 255, a);
            uint32_t g = std::min((p >> 8) & 255, a);
            uint32_t b = std::min(p & 255, a);
            p = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

std::shared_ptr<const Bitmap> Bitmap::Create(int width, int height,
                                             std::vector<PremultipliedPixel> pixels) {
    if (!ValidSize(width, height) || pixels.size() != size_t(width) * size_t(height)) {
        return nullptr;
    }
    return std::shared_ptr<const Bitmap>(new Bitmap(width, height, std::move(pixels)));
}

std::shared_ptr<const Bitmap> Bitmap::FromStraightRgba(int width, int height,
                                                       std::span<const uint8_t> rgba) {
    if (!ValidSize(width, height) || rgba.size() != size_t(width) * size_t(height) * 4) {
        return nullptr;
    }
    std::vector<PremultipliedPixel> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        pixels[i] = Premultiply(Rgba{p[0], p[1], p[2], p[3]});
    }
    return Create(width, height, std::move(pixels));
}

}  // namespace flash::render
