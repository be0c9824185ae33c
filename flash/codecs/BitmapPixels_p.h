// Pixel helpers shared by the bitmap decoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flash/codecs/BitmapDecoder.h"
#include "flash/render/Geometry.h"

namespace flash::display {

// Pixels being decoded: premultiplied 0xAARRGGBB values (bytes B, G, R, A), top row first.
struct DecodedPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<render::PremultipliedPixel> pixels;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    size_t ByteCount() const { return pixels.size() * 4; }
};

inline bool BitmapDimensionsAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= kMaxBitmapPixels;
}

// Decoders below fill `out` and return an empty string, or return the error.
std::string DecodeJpegPixels(std::span<const uint8_t> data, DecodedPixels& out);
std::string DecodePngPixels(std::span<const uint8_t> data, DecodedPixels& out);
std::string DecodeGifPixels(std::span<const uint8_t> data, DecodedPixels& out);

// The finished bitmap, or the error.
BitmapDecodeResult MakeBitmapResult(DecodedPixels&& pixels, std::string error);
// The bitmap of one of the decoders above.
BitmapDecodeResult DecodeToBitmap(std::string (*decode)(std::span<const uint8_t>, DecodedPixels&),
                                  std::span<const uint8_t> data);

// A straight-alpha channel value scaled by alpha, rounded to nearest.
inline uint8_t PremultiplyChannel(unsigned value, unsigned alpha) {
    return static_cast<uint8_t>((value * alpha + 127) / 255);
}

}  // namespace flash::display
