// PNG through libpng's simplified interface, which keeps libpng's error jumps inside the library.
// Every error text begins "PNG: ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace codecs {

// Reads a PNG file held in memory in two steps, so that the caller can check the size and make
// room for the pixels in between. `data` must outlive the reader.
class PngReader {
public:
    PngReader();
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the header; false with the error when the data is not a PNG file.
    bool Open(std::span<const uint8_t> data, std::string& error);
    uint32_t Width() const;
    uint32_t Height() const;
    // The file has an alpha channel or a transparency chunk.
    bool HasAlpha() const;
    // Decodes every row as straight-alpha BGRA (palette, grey, 16-bit and transparency chunks
    // expanded) into rows `stride` bytes apart.
    bool ReadBgra(uint8_t* pixels, size_t stride, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encodes width x height pixels (bytes B, G, R, A; rows `stride` bytes apart) into `out`: RGBA when
// `withAlpha`, else RGB with the fourth byte ignored (BGRX frames).
bool EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
               bool withAlpha, std::vector<uint8_t>& out, std::string& error);

}  // namespace codecs
