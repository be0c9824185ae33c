/*
 * Decodes and encodes PNG in memory through libpng's simplified png_image interface. PngReader
 * keeps one png_image in its State across two calls. Open reads the header and records whether the
 * file carries alpha; ReadBgra then sets the output format and decodes the pixels, so it needs a
 * successful Open first. EncodePng builds its own png_image and repacks BGRX rows to three bytes
 * when alpha is not wanted. It then asks libpng for the encoded size before writing into the
 * output vector.
 */
#include "common/codecs/Png.h"

#include <png.h>

namespace codecs {
namespace {

// Frees the read or write state of a png_image on every return path.
class PngImage {
public:
    // The simplified API needs the version field set before any begin or write call; the
    // value-initialised rest holds no libpng state yet.
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    png_image* operator->() { return &image_; }
    const png_image* operator->() const { return &image_; }
    png_image* get() { return &image_; }

private:
    png_image image_{};
};

std::string PngError(const PngImage& image) {
    return std::string("PNG: ") + image->message;
}

}  // namespace

struct PngReader::State {
    PngImage image;
    bool hasAlpha = false;  // of the file, before ReadBgra asks for BGRA
};

PngReader::PngReader() : state_(std::make_unique<State>()) {}
PngReader::~PngReader() = default;

bool PngReader::Open(std::span<const uint8_t> data, std::string& error) {
    if (!png_image_begin_read_from_memory(state_->image.get(), data.data(), data.size())) {
        error = PngError(state_->image);
        return false;
    }
    // Captured here because ReadBgra overwrites format with PNG_FORMAT_BGRA, after which the
    // file's own alpha flag can no longer be read from the image.
    state_->hasAlpha = (state_->image->format & PNG_FORMAT_FLAG_ALPHA) != 0;
    return true;
}

uint32_t PngReader::Width() const {
    return state_->image->width;
}

uint32_t PngReader::Height() const {
    return state_->image->height;
}

bool PngReader::HasAlpha() const {
    return state_->hasAlpha;
}

bool PngReader::ReadBgra(uint8_t* pixels, size_t stride, std::string& error) {
    state_->image->format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(state_->image.get(), nullptr, pixels,
                               static_cast<png_int_32>(stride), nullptr)) {
        error = PngError(state_->image);
        return false;
    }
    return true;
}

bool EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
               bool withAlpha, std::vector<uint8_t>& out, std::string& error) {
    PngImage image;
    image->width = width;
    image->height = height;
    const void* rows = pixels;
    png_int_32 rowStride = static_cast<png_int_32>(stride);
    std::vector<uint8_t> packed;
    if (withAlpha) {
        image->format = PNG_FORMAT_BGRA;
    } else {
        image->format = PNG_FORMAT_BGR;
        // PNG_FORMAT_BGR expects three bytes per pixel with no padding, so each row is copied
        // without its fourth byte: an 8-byte row of width 2 becomes 6 bytes.
        packed.resize(size_t{width} * height * 3);
        uint8_t* d = packed.data();
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = pixels + y * stride;
            for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
        rows = packed.data();
        rowStride = static_cast<png_int_32>(width) * 3;
    }
    png_alloc_size_t size = 0;
    // Sizes the stream first so that out is resized once; the write call then stores the exact
    // byte count in size, which the last resize applies.
    if (!png_image_write_get_memory_size(*image.get(), size, 0, rows, rowStride, nullptr)) {
        error = PngError(image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(image.get(), out.data(), &size, 0, rows, rowStride, nullptr)) {
        error = PngError(image);
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

}  // namespace codecs
