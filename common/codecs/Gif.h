// GIF through giflib: the first image of a file placed on its logical screen, and single-image
// GIF89a files from indexed pixels. Every error text begins "GIF: ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace codecs {

// Reads the first image of a GIF file held in memory in two steps, so that the caller can check
// the sizes and make room for the pixels in between. `data` must outlive the reader.
class GifReader {
public:
    GifReader();
    ~GifReader();
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;

    // Reads up to the first image's descriptor (taking the transparent colour of a graphic
    // control extension before it); false with the error when there is no image or no colour
    // table for it.
    bool Open(std::span<const uint8_t> data, std::string& error);
    // The first image's place and size.
    int64_t ImageLeft() const;
    int64_t ImageTop() const;
    int64_t ImageWidth() const;
    int64_t ImageHeight() const;
    // The logical screen; a file that gives none takes the first image's right and bottom edges.
    int64_t ScreenWidth() const;
    int64_t ScreenHeight() const;
    // Some pixel will be transparent: the image has a transparent colour or leaves part of the
    // screen uncovered.
    bool HasTransparency() const;
    // The screen as straight-alpha BGRA into rows `stride` bytes apart: transparent black where
    // the image does not cover it or has its transparent colour, opaque black for colour indices
    // past the colour table.
    bool ReadBgra(uint8_t* pixels, size_t stride, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encodes width x height palette indices (rows top-down, width apart) as a GIF89a file with one
// image: `palette` holds at most 256 colours as 0x00RRGGBB, `transparentIndex` is the slot that is
// transparent (or -1). width and height must be 1 to 65535.
bool EncodeGif(const uint8_t* indices, uint32_t width, uint32_t height,
               std::span<const uint32_t> palette, int transparentIndex, std::vector<uint8_t>& out,
               std::string& error);

}  // namespace codecs
