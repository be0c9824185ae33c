// Decoding the bitmap definition tags (DefineBits, DefineBitsJPEG2/3/4, DefineBitsLossless/2)
// into premultiplied BGRA pixels.
//
// Every decoder takes the tag's payload bytes, trusts none of its sizes, and either returns a
// whole bitmap or an error text; a character whose bitmap fails to decode is skipped by the
// caller. JPEG payloads may carry the stray EOI+SOI pair old authoring tools wrote, PNG and GIF
// payloads are accepted where the tag allows them (SWF 8 and later files).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flash/render/Bitmap.h"
#include "flash/swf/Types.h"

namespace flash::display {

// Largest bitmap decoded: in pixels (128 MiB of BGRA), and on a side (the renderer's limit).
inline constexpr uint64_t kMaxBitmapPixels = uint64_t{1} << 25;
inline constexpr uint32_t kMaxBitmapSide = 16384;

struct BitmapDecodeResult {
    render::BitmapPtr bitmap;  // null on failure
    std::string error;         // why it failed
    bool ok() const { return bitmap != nullptr; }
};

// The bitmap of a DefineBits/DefineBitsJPEG2/3/4 tag; `jpegTables` is the movie's JPEGTables
// data (used by DefineBits only; empty when the movie has none).
BitmapDecodeResult DecodeBitmap(const swf::DefineBitsJpeg& tag,
                                std::span<const uint8_t> jpegTables = {});
// The bitmap of a DefineBitsLossless/DefineBitsLossless2 tag.
BitmapDecodeResult DecodeBitmap(const swf::DefineBitsLossless& tag);

// The kind of image stored in a DefineBitsJPEG2/3/4 payload, told by its first bytes.
enum class EmbeddedImageFormat { Jpeg, Png, Gif, Unknown };
EmbeddedImageFormat DetectEmbeddedImageFormat(std::span<const uint8_t> data);

// DefineBits: the image's abbreviated JPEG stream decoded with the movie's shared JPEGTables
// (empty when the movie has none).
BitmapDecodeResult DecodeDefineBits(std::span<const uint8_t> jpegTables,
                                    std::span<const uint8_t> jpegData);

// DefineBitsJPEG2/3/4: a complete JPEG, PNG or GIF image. For JPEG3/4 JPEG payloads,
// `zlibAlpha` holds the zlib-compressed alpha plane (one byte per pixel); it is ignored for PNG
// and GIF payloads and when empty. An alpha plane of the wrong size leaves the image opaque.
BitmapDecodeResult DecodeDefineBitsJpeg(std::span<const uint8_t> imageData,
                                        std::span<const uint8_t> zlibAlpha = {});

// DefineBitsLossless (version 1) and DefineBitsLossless2 (version 2).
// format: 3 = 8-bit colour-mapped, 4 = 15-bit RGB (version 1 only), 5 = 24-bit RGB / 32-bit ARGB.
// colorTableEntries is the number of colour table entries (the stored value + 1, at most 256),
// used for format 3 only.
struct LosslessBitmapHeader {
    int version = 1;
    uint8_t format = 5;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t colorTableEntries = 1;
};
BitmapDecodeResult DecodeDefineBitsLossless(const LosslessBitmapHeader& header,
                                            std::span<const uint8_t> zlibData);

// Standalone decoders, used by the tag decoders above and usable for loaded image files.
BitmapDecodeResult DecodeJpeg(std::span<const uint8_t> data);
BitmapDecodeResult DecodePng(std::span<const uint8_t> data);
BitmapDecodeResult DecodeGif(std::span<const uint8_t> data);

// One JPEG stream built from the shared tables and an image stream: interior SOI/EOI markers
// (including the stray FF D9 FF D8 prefix) are dropped, one SOI leads and one EOI closes.
std::vector<uint8_t> MergeJpegStreams(std::span<const uint8_t> tables,
                                      std::span<const uint8_t> image);

}  // namespace flash::display
