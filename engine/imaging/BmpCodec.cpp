// BMP files and the bitmaps inside icons: our own reader for 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed or with bit-field masks, bottom-up or top-down; and a writer of 32-bit
// uncompressed files. A 32-bit uncompressed bitmap is opaque (its fourth byte is not read as
// alpha); alpha comes only from an alpha bit-field mask, or in icons from the fourth byte.
#include <bit>
#include <cstdint>

#include "engine/imaging/Codecs_p.h"

namespace mervane::imaging {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// One colour channel described by a bit mask.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // largest value after shifting

    bool Set(uint32_t m) {
        mask = m;
        if (m == 0) return true;
        shift = std::countr_zero(m);
        max = m >> shift;
        return (max & (max + 1)) == 0;  // contiguous bits only
    }
    uint8_t Read(uint32_t value) const {
        if (!mask) return 0;
        uint32_t v = (value & mask) >> shift;
        if (max == 255) return static_cast<uint8_t>(v);
        if (max > 255) return static_cast<uint8_t>(v >> (std::bit_width(max) - 8));
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

struct Dib {
    int32_t width = 0;
    int32_t height = 0;  // rows of the colour image (icons: half the stored height)
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = kBiRgb;
    Channel red, green, blue, alpha;
    uint32_t palette[256] = {};  // B, G, R, 0xFF packed little-endian
    uint32_t paletteCount = 0;
    size_t pixelOffset = 0;  // where the pixels begin, from the start of the header span
};

// Reads the header, masks and palette starting at data[0]; the palette ends at the span's end at
// the latest. Icons store twice the height (colour rows, then the mask). pixelOffset is set to just
// after the palette.
bool ParseDibHeader(std::span<const uint8_t> data, bool icon, Dib& dib, std::string& error) {
    if (!Has(data, 0, 12)) {
        error = "bitmap header is truncated";
        return false;
    }
    const uint32_t headerSize = Le32(&data[0]);
    bool core = false;
    int64_t width = 0, height = 0;
    if (headerSize == 12) {
        core = true;
        width = Le16(&data[4]);
        height = Le16(&data[6]);
        dib.bitCount = Le16(&data[10]);
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        if (!Has(data, 0, headerSize)) {
            error = "bitmap header is truncated";
            return false;
        }
        width = static_cast<int32_t>(Le32(&data[4]));
        height = static_cast<int32_t>(Le32(&data[8]));
        dib.bitCount = Le16(&data[14]);
        dib.compression = Le32(&data[16]);
        dib.paletteCount = Le32(&data[32]);
        if (headerSize == 64 && dib.compression != kBiRgb) {
            error = "compressed OS/2 bitmaps are not supported";
            return false;
        }
    } else {
        error = "unknown bitmap header size";
        return false;
    }
    if (height < 0 && !icon) {
        dib.topDown = true;
        height = -height;
    }
    if (icon) height /= 2;
    if (!PictureSizeAllowed(width, height)) {
        error = "bitmap size is zero, negative or too large";
        return false;
    }
    dib.width = static_cast<int32_t>(width);
    dib.height = static_cast<int32_t>(height);

    const uint16_t bits = dib.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = "unsupported number of bits per pixel";
        return false;
    }
    if (dib.compression == kBiRle8 || dib.compression == kBiRle4) {
        error = "run-length compressed bitmaps are not supported";
        return false;
    }
    size_t offset = headerSize;
    if (dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields) {
        if (bits != 16 && bits != 32) {
            error = "bit-field masks need 16 or 32 bits per pixel";
            return false;
        }
        uint32_t masks[4] = {};
        const size_t maskCount = dib.compression == kBiAlphaBitfields ? 4 : 3;
        if (headerSize >= 52) {
            // The masks are part of the header (alpha from 56 bytes up).
            for (size_t i = 0; i < 3; ++i) masks[i] = Le32(&data[40 + 4 * i]);
            if (headerSize >= 56) masks[3] = Le32(&data[52]);
        } else {
            if (!Has(data, offset, 4 * maskCount)) {
                error = "bit-field masks are truncated";
                return false;
            }
            for (size_t i = 0; i < maskCount; ++i) masks[i] = Le32(&data[offset + 4 * i]);
            offset += 4 * maskCount;
        }
        const uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (uint32_t m : masks) {
            if (m & ~limit) {
                error = "bit-field mask wider than the pixel";
                return false;
            }
        }
        if (!dib.red.Set(masks[0]) || !dib.green.Set(masks[1]) || !dib.blue.Set(masks[2]) ||
            !dib.alpha.Set(masks[3])) {
            error = "bit-field mask is not contiguous";
            return false;
        }
    } else if (dib.compression != kBiRgb) {
        error = "unsupported bitmap compression";
        return false;
    } else if (bits == 16) {
        dib.red.Set(0x7C00);
        dib.green.Set(0x03E0);
        dib.blue.Set(0x001F);
    }

    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        uint32_t count = dib.paletteCount == 0 || dib.paletteCount > full ? full : dib.paletteCount;
        const size_t entry = core ? 3 : 4;
        // Some writers list fewer entries than they claim; take what the data holds.
        size_t available = data.size() > offset ? (data.size() - offset) / entry : 0;
        if (available < count) count = static_cast<uint32_t>(available);
        if (count == 0) {
            error = "bitmap palette is missing";
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = &data[offset + i * entry];
            dib.palette[i] = p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
        }
        // Indices beyond the palette read as opaque black.
        for (uint32_t i = count; i < 256; ++i) dib.palette[i] = 0xFF000000u;
        dib.paletteCount = count;
        offset += static_cast<size_t>(count) * entry;
    }
    dib.pixelOffset = offset;
    return true;
}

size_t RowBytes(int32_t width, uint16_t bits) {
    return ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
}

inline void PutPacked(uint8_t* d, uint32_t bgra) {
    d[0] = static_cast<uint8_t>(bgra);
    d[1] = static_cast<uint8_t>(bgra >> 8);
    d[2] = static_cast<uint8_t>(bgra >> 16);
    d[3] = static_cast<uint8_t>(bgra >> 24);
}

// Decodes the colour rows at pixels (already range-checked for height rows) into out. For icons
// the fourth byte of 32-bit pixels is alpha.
void DecodeRows(const Dib& dib, const uint8_t* pixels, bool icon, Picture& out) {
    const size_t rowBytes = RowBytes(dib.width, dib.bitCount);
    for (int32_t row = 0; row < dib.height; ++row) {
        const uint8_t* s = pixels + static_cast<size_t>(row) * rowBytes;
        const int32_t y = dib.topDown ? row : dib.height - 1 - row;
        uint8_t* d = out.Row(y);
        switch (dib.bitCount) {
            case 1:
            case 4:
            case 8: {
                const int bits = dib.bitCount;
                const int perByte = 8 / bits;
                const uint32_t mask = (1u << bits) - 1;
                for (int32_t x = 0; x < dib.width; ++x, d += 4) {
                    const int shift = 8 - bits * (x % perByte + 1);
                    PutPacked(d, dib.palette[(s[x / perByte] >> shift) & mask]);
                }
                break;
            }
            case 16:
                for (int32_t x = 0; x < dib.width; ++x, d += 4, s += 2) {
                    const uint32_t v = Le16(s);
                    d[0] = dib.blue.Read(v);
                    d[1] = dib.green.Read(v);
                    d[2] = dib.red.Read(v);
                    d[3] = dib.alpha.mask ? dib.alpha.Read(v) : 255;
                }
                break;
            case 24:
                for (int32_t x = 0; x < dib.width; ++x, d += 4, s += 3) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    d[3] = 255;
                }
                break;
            case 32:
                if (dib.compression == kBiRgb) {
                    for (int32_t x = 0; x < dib.width; ++x, d += 4, s += 4) {
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                        d[3] = icon ? s[3] : 255;
                    }
                } else {
                    for (int32_t x = 0; x < dib.width; ++x, d += 4, s += 4) {
                        const uint32_t v = Le32(s);
                        d[0] = dib.blue.Read(v);
                        d[1] = dib.green.Read(v);
                        d[2] = dib.red.Read(v);
                        d[3] = dib.alpha.mask ? dib.alpha.Read(v) : 255;
                    }
                }
                break;
        }
    }
}

bool AllAlphaZero(const Picture& picture) {
    for (size_t i = 3; i < picture.pixels.size(); i += 4)
        if (picture.pixels[i] != 0) return false;
    return true;
}

void MakeOpaque(Picture& picture) {
    for (size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
}

}  // namespace

bool DecodeBmp(std::span<const uint8_t> data, Picture& out, std::string& error) {
    if (!Has(data, 0, 14) || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    // The file header's pixel offset, when it lies past the bitmap header, also ends the palette;
    // writers that leave it zero or short get the pixels right after the palette.
    const uint32_t declared = Le32(&data[10]);
    const bool declaredUsable =
        Has(data, 14, 4) && declared >= 14 + uint64_t{Le32(&data[14])} && declared < data.size();
    Dib dib;
    const std::span<const uint8_t> info =
        declaredUsable ? data.subspan(14, declared - 14) : data.subspan(14);
    if (!ParseDibHeader(info, false, dib, error)) return false;
    const size_t pixelOffset = declaredUsable ? declared : 14 + dib.pixelOffset;

    const size_t rowBytes = RowBytes(dib.width, dib.bitCount);
    if (!Has(data, pixelOffset, rowBytes * static_cast<size_t>(dib.height))) {
        error = "bitmap pixels are truncated";
        return false;
    }
    Picture picture = MakePicture(dib.width, dib.height);
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }
    DecodeRows(dib, data.data() + pixelOffset, false, picture);
    picture.hasAlpha = dib.alpha.mask != 0;
    if (picture.hasAlpha && AllAlphaZero(picture)) {
        // An alpha mask over all-zero alpha is a writer that never filled it in.
        MakeOpaque(picture);
        picture.hasAlpha = false;
    }
    out = std::move(picture);
    return true;
}

bool DecodeIconDib(std::span<const uint8_t> data, Picture& out, std::string& error) {
    Dib dib;
    if (!ParseDibHeader(data, true, dib, error)) return false;
    const size_t rowBytes = RowBytes(dib.width, dib.bitCount);
    const size_t colourBytes = rowBytes * static_cast<size_t>(dib.height);
    if (!Has(data, dib.pixelOffset, colourBytes)) {
        error = "icon pixels are truncated";
        return false;
    }
    Picture picture = MakePicture(dib.width, dib.height);
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }
    DecodeRows(dib, data.data() + dib.pixelOffset, true, picture);
    picture.hasAlpha = true;

    // A 32-bit icon bitmap carries its own alpha unless the writer left it all zero; every
    // other icon bitmap is shaped by the AND mask.
    const bool alphaInPixels = dib.bitCount == 32 &&
                               (dib.compression == kBiRgb || dib.alpha.mask != 0) &&
                               !AllAlphaZero(picture);
    if (!alphaInPixels) {
        const size_t maskRow = RowBytes(dib.width, 1);
        const size_t maskOffset = dib.pixelOffset + colourBytes;
        if (!Has(data, maskOffset, maskRow * static_cast<size_t>(dib.height))) {
            error = "icon mask is truncated";
            return false;
        }
        for (int32_t row = 0; row < dib.height; ++row) {
            const uint8_t* m = &data[maskOffset + static_cast<size_t>(row) * maskRow];
            uint8_t* d = picture.Row(dib.height - 1 - row);
            for (int32_t x = 0; x < dib.width; ++x, d += 4) {
                const bool transparent = (m[x / 8] >> (7 - x % 8)) & 1;
                d[3] = transparent ? 0 : 255;
            }
        }
    }
    out = std::move(picture);
    return true;
}

bool EncodeBmp(const Picture& picture, std::vector<uint8_t>& out, std::string& error) {
    if (picture.Empty()) {
        error = "empty picture";
        return false;
    }
    const uint64_t imageBytes = static_cast<uint64_t>(picture.width) * picture.height * 4;
    const uint64_t fileBytes = 14 + 40 + imageBytes;
    if (fileBytes > 0xFFFFFFFFu) {
        error = "picture too large for a BMP file";
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(fileBytes));
    // File header.
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, static_cast<uint32_t>(fileBytes));
    PutLe32(out, 0);
    PutLe32(out, 14 + 40);
    // BITMAPINFOHEADER: bottom-up, 32 bits, uncompressed, 96 dpi.
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(picture.width));
    PutLe32(out, static_cast<uint32_t>(picture.height));
    PutLe16(out, 1);
    PutLe16(out, 32);
    PutLe32(out, kBiRgb);
    PutLe32(out, static_cast<uint32_t>(imageBytes));
    PutLe32(out, 3780);
    PutLe32(out, 3780);
    PutLe32(out, 0);
    PutLe32(out, 0);
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        const uint8_t* s = picture.Row(y);
        if (picture.hasAlpha) {
            out.insert(out.end(), s, s + picture.Stride());
        } else {
            for (int32_t x = 0; x < picture.width; ++x, s += 4) {
                out.insert(out.end(), s, s + 3);
                out.push_back(255);
            }
        }
    }
    return true;
}

}  // namespace mervane::imaging
