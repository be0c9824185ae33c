// Hand-made picture files and pictures for the imaging tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "tests/support/TempDir.h"

namespace imaging_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void Patch32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A device-independent bitmap: header of headerSize bytes (12, 40, 56, 108 or 124), the masks
// after a 40-byte header when given, the palette (B, G, R[, 0]), then rows exactly as given (the
// caller pads them).
struct DibSpec {
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;  // as stored: negative is top-down; icons store twice the height
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> masks;    // R, G, B[, A]
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    Bytes rows;
};

inline Bytes MakeDib(const DibSpec& s) {
    Bytes b;
    if (s.headerSize == 12) {
        Put32(b, 12);
        Put16(b, static_cast<uint32_t>(s.width));
        Put16(b, static_cast<uint32_t>(s.height));
        Put16(b, 1);
        Put16(b, s.bitCount);
    } else {
        Put32(b, s.headerSize);
        Put32(b, static_cast<uint32_t>(s.width));
        Put32(b, static_cast<uint32_t>(s.height));
        Put16(b, 1);
        Put16(b, s.bitCount);
        Put32(b, s.compression);
        Put32(b, static_cast<uint32_t>(s.rows.size()));
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, static_cast<uint32_t>(s.palette.size()));
        Put32(b, 0);
        if (s.headerSize > 40) {
            for (size_t i = 0; i < 4; ++i) {
                if (40 + 4 * i >= s.headerSize) break;
                Put32(b, i < s.masks.size() ? s.masks[i] : 0);
            }
            while (b.size() < s.headerSize) b.push_back(0);
        } else {
            for (uint32_t m : s.masks) Put32(b, m);
        }
    }
    for (uint32_t c : s.palette) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
        if (s.headerSize != 12) b.push_back(0);
    }
    b.insert(b.end(), s.rows.begin(), s.rows.end());
    return b;
}

inline Bytes MakeBmp(const DibSpec& s) {
    const Bytes dib = MakeDib(s);
    Bytes b = {'B', 'M'};
    Put32(b, static_cast<uint32_t>(14 + dib.size()));
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(14 + dib.size() - s.rows.size()));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

struct IconImage {
    uint8_t width = 0;  // 0 means 256
    uint8_t height = 0;
    uint16_t bitCount = 0;
    Bytes data;
};

inline Bytes MakeIco(const std::vector<IconImage>& images) {
    Bytes b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const IconImage& image : images) {
        b.push_back(image.width);
        b.push_back(image.height);
        b.push_back(0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, image.bitCount);
        Put32(b, static_cast<uint32_t>(image.data.size()));
        Put32(b, offset);
        offset += static_cast<uint32_t>(image.data.size());
    }
    for (const IconImage& image : images) b.insert(b.end(), image.data.begin(), image.data.end());
    return b;
}

inline uint32_t Pixel(const mervane::Picture& p, int x, int y) {
    const uint8_t* d = p.Row(y) + x * 4;
    return static_cast<uint32_t>(d[3]) << 24 | d[2] << 16 | d[1] << 8 | d[0];
}
inline void SetPixel(mervane::Picture& p, int x, int y, uint32_t argb) {
    uint8_t* d = p.Row(y) + x * 4;
    d[0] = static_cast<uint8_t>(argb);
    d[1] = static_cast<uint8_t>(argb >> 8);
    d[2] = static_cast<uint8_t>(argb >> 16);
    d[3] = static_cast<uint8_t>(argb >> 24);
}

// A picture with smooth colour ramps; with alpha, the alpha runs across it too (never 0, so the
// colour survives premultiplying readers).
inline mervane::Picture Gradient(int32_t width, int32_t height, bool alpha) {
    mervane::Picture p = mervane::MakePicture(width, height);
    p.hasAlpha = alpha;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t r = static_cast<uint32_t>(x * 255 / (width > 1 ? width - 1 : 1));
            const uint32_t g = static_cast<uint32_t>(y * 255 / (height > 1 ? height - 1 : 1));
            const uint32_t b = (r + g) / 2;
            const uint32_t a = alpha ? 1 + (x + y) * 254 / (width + height - 2) : 255;
            SetPixel(p, x, y, a << 24 | r << 16 | g << 8 | b);
        }
    return p;
}

// Saves through the public save path and reads the file back; empty when the save failed.
inline Bytes Encode(const mervane::Picture& picture, const char* mimeType,
                    const std::string& path) {
    const mervane::EncoderId* id = mervane::FindEncoderByMime(mimeType);
    if (!id || !mervane::SavePicture(picture, path, id->data())) return {};
    return testing_support::ReadBytes(path);
}

}  // namespace imaging_test
