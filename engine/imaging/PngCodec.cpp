// PNG through libpng's simplified interface, which keeps libpng's error jumps inside the library.
// Decoding gives 8-bit BGRA (palette, grey, 16-bit and transparency chunks expanded); encoding
// writes RGBA for pictures with alpha and RGB otherwise.
#include <png.h>

#include "engine/imaging/Codecs_p.h"

namespace mervane::imaging {
namespace {

// Frees the read or write state of a png_image on every return path.
class PngImage {
public:
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    png_image* operator->() { return &image_; }
    png_image* get() { return &image_; }

private:
    png_image image_{};
};

}  // namespace

bool DecodePng(std::span<const uint8_t> data, Picture& out, std::string& error) {
    PngImage image;
    if (!png_image_begin_read_from_memory(image.get(), data.data(), data.size())) {
        error = std::string("PNG: ") + image->message;
        return false;
    }
    if (!PictureSizeAllowed(image->width, image->height)) {
        error = "PNG: picture size is zero or too large";
        return false;
    }
    const bool alpha = (image->format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image->format = PNG_FORMAT_BGRA;
    Picture picture =
        MakePicture(static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }
    if (!png_image_finish_read(image.get(), nullptr, picture.pixels.data(),
                               static_cast<png_int_32>(picture.Stride()), nullptr)) {
        error = std::string("PNG: ") + image->message;
        return false;
    }
    picture.hasAlpha = alpha;
    out = std::move(picture);
    return true;
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string& error) {
    if (picture.Empty()) {
        error = "empty picture";
        return false;
    }
    PngImage image;
    image->width = static_cast<png_uint_32>(picture.width);
    image->height = static_cast<png_uint_32>(picture.height);
    const void* pixels = picture.pixels.data();
    png_int_32 stride = static_cast<png_int_32>(picture.Stride());
    std::vector<uint8_t> packed;
    if (picture.hasAlpha) {
        image->format = PNG_FORMAT_BGRA;
    } else {
        image->format = PNG_FORMAT_BGR;
        packed.resize(static_cast<size_t>(picture.width) * picture.height * 3);
        uint8_t* d = packed.data();
        for (size_t i = 0; i < picture.pixels.size(); i += 4, d += 3) {
            d[0] = picture.pixels[i];
            d[1] = picture.pixels[i + 1];
            d[2] = picture.pixels[i + 2];
        }
        pixels = packed.data();
        stride = static_cast<png_int_32>(picture.width) * 3;
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(*image.get(), size, 0, pixels, stride, nullptr)) {
        error = std::string("PNG: ") + image->message;
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(image.get(), out.data(), &size, 0, pixels, stride, nullptr)) {
        error = std::string("PNG: ") + image->message;
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

}  // namespace mervane::imaging
