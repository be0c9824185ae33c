#include "tools/swfplay/PngFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/codecs/Png.h"

namespace swfplay {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePng(const std::string& path, const uint8_t* bgrx, int width, int height, int stride,
              std::string* error) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!codecs::EncodePng(bgrx, uint32_t(width), uint32_t(height), size_t(stride),
                           /*withAlpha=*/false, bytes, why)) {
        if (error) *error = "cannot encode " + path;
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace swfplay
