// PNG decoding through libpng's simplified reading interface, which reports errors by return
// value rather than by longjmp.
#include <cstring>

#include <png.h>

#include "flash/display/BitmapDecoder.h"
#include "flash/display/BitmapPixels_p.h"

namespace flash::display {

namespace {

struct PngImageGuard {
    png_image* image;
    ~PngImageGuard() { png_image_free(image); }
};

}  // namespace

std::string DecodePngPixels(std::span<const uint8_t> data, DecodedPixels& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    PngImageGuard guard{&image};
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return std::string("PNG: ") + image.message;
    }
    const uint64_t width = image.width;
    const uint64_t height = image.height;
    if (!BitmapDimensionsAllowed(width, height)) return "PNG dimensions out of range";
    image.format = PNG_FORMAT_BGRA;
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.pixels.assign(width * height, 0);
    if (!png_image_finish_read(&image, nullptr, out.Bytes(), static_cast<png_int_32>(width * 4),
                               nullptr)) {
        return std::string("PNG: ") + image.message;
    }
    // PNG stores straight alpha.
    uint8_t* bytes = out.Bytes();
    for (size_t i = 0; i < out.ByteCount(); i += 4) {
        const unsigned alpha = bytes[i + 3];
        if (alpha == 255) continue;
        bytes[i] = PremultiplyChannel(bytes[i], alpha);
        bytes[i + 1] = PremultiplyChannel(bytes[i + 1], alpha);
        bytes[i + 2] = PremultiplyChannel(bytes[i + 2], alpha);
    }
    return {};
}

BitmapDecodeResult DecodePng(std::span<const uint8_t> data) {
    DecodedPixels pixels;
    std::string error = DecodePngPixels(data, pixels);
    return MakeBitmapResult(std::move(pixels), std::move(error));
}

}  // namespace flash::display
