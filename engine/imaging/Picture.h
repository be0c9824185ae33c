// Pictures in memory and the file formats they come from. A picture is 32-bit straight-alpha BGRA
// (bytes B, G, R, A per pixel; colour not multiplied by alpha), rows top-down with no padding: the
// layout of a 32-bit ARGB bitmap. Frames handed in by the engine are BGRX (the fourth byte is
// not alpha) and stay separate buffers; Blend.h draws pictures onto them.
//
// Decoding sniffs the format from the content (never the file name) and accepts PNG, JPEG, BMP
// (uncompressed or bit fields; run-length compression is refused), GIF (the first image on its
// logical screen; transparent and uncovered pixels are transparent black), TIFF (first page) and
// ICO (largest image). Metafiles (EMF, WMF) and anything else are refused. Truncated files are
// refused rather than shown in part. Every size and offset read from a file is checked; a hostile file gives an
// error text, never a crash, and pictures beyond the limits below are refused before any pixel
// memory is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mervane {

inline constexpr int32_t kMaxPictureSide = 32768;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;  // 256 MiB of BGRA

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    // The source carried transparency (an alpha channel, a transparent colour or an icon mask).
    // Encoders that can store alpha store it only then; pixels are BGRA either way.
    bool hasAlpha = false;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    size_t Stride() const { return static_cast<size_t>(width) * 4; }
    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * Stride(); }
    const uint8_t* Row(int32_t y) const {
        return pixels.data() + static_cast<size_t>(y) * Stride();
    }
};

// True when width x height is positive and within kMaxPictureSide and kMaxPicturePixels.
bool PictureSizeAllowed(int64_t width, int64_t height);

// A width x height picture with every byte zero (transparent black). Returns an empty picture
// when the size is not allowed.
Picture MakePicture(int32_t width, int32_t height);

// Wraps a copy of a BGRX frame as an opaque picture (alpha 255, hasAlpha false).
Picture PictureFromFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);

enum class ImageFormat { Unknown, Png, Jpeg, Bmp, Gif, Tiff, Ico, Emf, Wmf };

// The format named by the first bytes of a file.
ImageFormat SniffImageFormat(std::span<const uint8_t> data);

// Decodes a whole file held in memory. On failure out is left empty and error says why.
bool DecodePicture(std::span<const uint8_t> data, Picture& out, std::string& error);

// Reads and decodes a file (UTF-8 path). Files larger than kMaxPictureFileBytes are refused.
inline constexpr size_t kMaxPictureFileBytes = size_t{512} << 20;
bool LoadPicture(const std::string& path, Picture& out, std::string& error);

// The whole file, or false when it cannot be read or exceeds the limit.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t limit);
// Replaces the file with bytes; false when it cannot be written completely.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace mervane
