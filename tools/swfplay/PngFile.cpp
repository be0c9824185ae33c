#include "tools/swfplay/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace swfplay {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteState() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

bool WritePng(const std::string& path, const uint8_t* bgrx, int width, int height, int stride,
              std::string* error) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bgrx + ptrdiff_t(y) * stride;
        uint8_t* dst = rgb.data() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 2];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 0];
        }
    }
    PngWriteState state;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (state.png) state.info = png_create_info_struct(state.png);
    if (!state.png || !state.info) {
        if (error) *error = "out of memory writing " + path;
        return false;
    }
    // libpng reports errors by longjmp; nothing with a destructor lives between here and the
    // calls below.
    if (setjmp(png_jmpbuf(state.png))) {
        if (error) *error = "cannot encode " + path;
        return false;
    }
    png_init_io(state.png, file.get());
    png_set_IHDR(state.png, state.info, png_uint_32(width), png_uint_32(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.png, state.info);
    for (int y = 0; y < height; ++y) {
        png_write_row(state.png, rgb.data() + size_t(y) * width * 3);
    }
    png_write_end(state.png, nullptr);
    if (std::fflush(file.get()) != 0) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace swfplay
