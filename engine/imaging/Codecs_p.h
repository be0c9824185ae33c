// The codecs behind DecodePicture and the encoders: one file per format. Private to the imaging
// module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/imaging/Picture.h"

namespace mervane::imaging {

// Little- and big-endian reads at an offset; callers check the range first (Has).
inline bool Has(std::span<const uint8_t> data, size_t offset, size_t count) {
    return offset <= data.size() && count <= data.size() - offset;
}
inline uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// Reads a picture through a reader of common/codecs (Open, Width, Height, ReadBgra): a size
// beyond the picture limits is refused as "<format>: picture size is zero or too large".
template <class Reader>
bool ReadPicture(Reader& reader, std::span<const uint8_t> data, const char* format,
                 Picture& picture, std::string& error) {
    if (!reader.Open(data, error)) return false;
    if (!PictureSizeAllowed(reader.Width(), reader.Height())) {
        error = std::string(format) + ": picture size is zero or too large";
        return false;
    }
    picture =
        MakePicture(static_cast<int32_t>(reader.Width()), static_cast<int32_t>(reader.Height()));
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }
    return reader.ReadBgra(picture.pixels.data(), picture.Stride(), error);
}

// Decoders: on success out holds the picture; on failure out is untouched and error is set.
bool DecodePng(std::span<const uint8_t> data, Picture& out, std::string& error);
bool DecodeJpeg(std::span<const uint8_t> data, Picture& out, std::string& error);
bool DecodeBmp(std::span<const uint8_t> data, Picture& out, std::string& error);
bool DecodeGif(std::span<const uint8_t> data, Picture& out, std::string& error);
bool DecodeTiff(std::span<const uint8_t> data, Picture& out, std::string& error);
bool DecodeIco(std::span<const uint8_t> data, Picture& out, std::string& error);

// A device-independent bitmap as stored in an icon: header, palette and pixels with the height
// doubled, followed by the 1-bit AND mask (set bits are transparent). A 32-bit image takes its
// alpha from the fourth byte unless every fourth byte is zero, when the mask decides.
bool DecodeIconDib(std::span<const uint8_t> data, Picture& out, std::string& error);

// Encoders into memory. A picture without alpha (hasAlpha false) is stored opaque.
bool EncodeBmp(const Picture& picture, std::vector<uint8_t>& out, std::string& error);
bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string& error);
bool EncodeJpeg(const Picture& picture, int quality, std::vector<uint8_t>& out, std::string& error);
bool EncodeGif(const Picture& picture, std::vector<uint8_t>& out, std::string& error);
bool EncodeTiff(const Picture& picture, std::vector<uint8_t>& out, std::string& error);

}  // namespace mervane::imaging
