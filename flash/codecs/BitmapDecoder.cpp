// The bitmap tag decoders: payload sniffing, JPEG alpha planes and the lossless formats.
#include "flash/codecs/BitmapDecoder.h"

#include "flash/codecs/BitmapPixels_p.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <zlib.h>

namespace flash::display {

namespace {

// DecodeDefineBitsLossless rejects only Short and Corrupt, so a Long stream is decoded with its
// extra bytes ignored. ApplyJpegAlpha accepts only Exact.
enum class InflateStatus { Exact, Short, Long, Corrupt };

// Inflates a zlib stream into exactly `expected` bytes. Short: the stream ended (or the input
// ran out) before that; Long: the stream holds more. A stream whose expected bytes all arrived
// counts as Exact even when its tail (checksum) is damaged or missing.
InflateStatus InflateExactly(std::span<const uint8_t> input, std::vector<uint8_t>& out,
                             size_t expected) {
    // Sizing and zero-filling the buffer before any check means callers always get `expected`
    // bytes back, even on Corrupt.
    out.assign(expected, 0);
    // avail_in and avail_out are uInt, so larger sizes are reported as Corrupt instead of being
    // truncated by the casts below.
    if (input.size() > UINT32_MAX || expected > UINT32_MAX) return InflateStatus::Corrupt;
    z_stream stream;
    // Zeroing leaves zalloc, zfree and opaque as Z_NULL, so zlib uses its default allocator.
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) return InflateStatus::Corrupt;
    // Runs inflateEnd on every return after a successful inflateInit.
    struct StreamGuard {
        z_stream* s;
        ~StreamGuard() { inflateEnd(s); }
    } guard{&stream};

    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(expected);
    // The whole input and the whole output buffer are handed over at once, so a single Z_FINISH
    // call either finishes or shows why it stopped.
    const int status = inflate(&stream, Z_FINISH);
    if (stream.avail_out != 0) {
        // Z_STREAM_END here means the stream ended early. Z_BUF_ERROR means the input ran out. Any
        // other code, such as a data error partway through, is Corrupt.
        if (status == Z_STREAM_END || status == Z_BUF_ERROR) return InflateStatus::Short;
        return InflateStatus::Corrupt;
    }
    // Any other status with a full buffer, including a checksum data error, is settled by the
    // probe. A damaged tail makes no progress, leaves avail_out at 1 and yields Exact.
    if (status == Z_STREAM_END) return InflateStatus::Exact;
    // The output is full: one more byte tells whether the stream goes on.
    uint8_t probe = 0;
    stream.next_out = &probe;
    stream.avail_out = 1;
    // The return code is ignored; only whether the probe byte was written matters.
    inflate(&stream, Z_FINISH);
    return stream.avail_out == 0 ? InflateStatus::Long : InflateStatus::Exact;
}

// Applies a DefineBitsJPEG3 alpha plane. The colours in the file are already premultiplied by
// the exporter; Flash clamps each channel to the alpha so files that were not stay invisible
// where alpha is zero.
void ApplyJpegAlpha(DecodedPixels& bitmap, std::span<const uint8_t> zlibAlpha) {
    // One alpha byte is needed for each pixel element, and each element spans four bytes.
    const size_t count = bitmap.pixels.size();
    std::vector<uint8_t> alpha;
    if (InflateExactly(zlibAlpha, alpha, count) != InflateStatus::Exact) return;  // stays opaque
    for (size_t i = 0; i < count; ++i) {
        // Bytes 0 to 2 hold colour and byte 3 holds alpha. For example, a channel of 200 under
        // alpha 128 becomes 128.
        uint8_t* pixel = bitmap.Bytes() + i * 4;
        const uint8_t a = alpha[i];
        pixel[0] = std::min(pixel[0], a);
        pixel[1] = std::min(pixel[1], a);
        pixel[2] = std::min(pixel[2], a);
        pixel[3] = a;
    }
}

// The top three bits are copied into the low bits, so the full range maps exactly: 31 gives 248 |
// 7 = 255, 0 stays 0 and 16 gives 132.
uint8_t Expand5To8(unsigned value) {
    return static_cast<uint8_t>((value << 3) | (value >> 2));
}

}  // namespace

// JPEG is checked first and accepts FF D8 or FF D9 as its first two bytes. GIF must read GIF87a or
// GIF89a. Input shorter than a signature, including empty input, falls through to Unknown.
EmbeddedImageFormat DetectEmbeddedImageFormat(std::span<const uint8_t> data) {
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto startsWith = [&](std::span<const uint8_t> prefix) {
        return data.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), data.begin());
    };
    if (data.size() >= 2 && data[0] == 0xFF && (data[1] == 0xD8 || data[1] == 0xD9)) {
        return EmbeddedImageFormat::Jpeg;
    }
    if (startsWith(kPng)) return EmbeddedImageFormat::Png;
    if (data.size() >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
        (data[4] == '7' || data[4] == '9') && data[5] == 'a') {
        return EmbeddedImageFormat::Gif;
    }
    return EmbeddedImageFormat::Unknown;
}

// A non-empty error wins and the pixels are dropped. Otherwise the dimensions are cast to int, and
// a null Bitmap from Create becomes an error.
BitmapDecodeResult MakeBitmapResult(DecodedPixels&& pixels, std::string error) {
    BitmapDecodeResult result;
    if (!error.empty()) {
        result.error = std::move(error);
        return result;
    }
    result.bitmap = render::Bitmap::Create(
        static_cast<int>(pixels.width), static_cast<int>(pixels.height), std::move(pixels.pixels));
    if (!result.bitmap) result.error = "bitmap could not be created";
    return result;
}

// Lets any pixel decoder with this signature produce a finished result through the same error
// handling.
BitmapDecodeResult DecodeToBitmap(std::string (*decode)(std::span<const uint8_t>, DecodedPixels&),
                                  std::span<const uint8_t> data) {
    DecodedPixels pixels;
    std::string error = decode(data, pixels);
    return MakeBitmapResult(std::move(pixels), std::move(error));
}

BitmapDecodeResult DecodeDefineBits(std::span<const uint8_t> jpegTables,
                                    std::span<const uint8_t> jpegData) {
    // The shared tables are merged in front of the tag's own stream before decoding.
    return DecodeJpeg(MergeJpegStreams(jpegTables, jpegData));
}

BitmapDecodeResult DecodeDefineBitsJpeg(std::span<const uint8_t> imageData,
                                        std::span<const uint8_t> zlibAlpha) {
    // The payload is sniffed instead of trusted, so PNG or GIF data inside a JPEG tag is decoded
    // by its own decoder. Those paths ignore zlibAlpha.
    DecodedPixels pixels;
    std::string error;
    switch (DetectEmbeddedImageFormat(imageData)) {
        case EmbeddedImageFormat::Png:
            error = DecodePngPixels(imageData, pixels);
            break;
        case EmbeddedImageFormat::Gif:
            error = DecodeGifPixels(imageData, pixels);
            break;
        case EmbeddedImageFormat::Jpeg:
            error = DecodeJpegPixels(MergeJpegStreams({}, imageData), pixels);
            // The alpha plane is applied only after a successful JPEG decode, because it needs the
            // final pixel count.
            if (error.empty() && !zlibAlpha.empty()) ApplyJpegAlpha(pixels, zlibAlpha);
            break;
        case EmbeddedImageFormat::Unknown:
            error = "unknown image format in bitmap tag";
            break;
    }
    return MakeBitmapResult(std::move(pixels), std::move(error));
}

BitmapDecodeResult DecodeBitmap(const swf::DefineBitsJpeg& tag,
                                std::span<const uint8_t> jpegTables) {
    // Version 1 depends on the shared tables; every later version carries its own, so empty tables
    // are merged.
    if (tag.version == 1) return DecodeDefineBits(jpegTables, tag.imageData);
    // DefineBitsJPEG2 has no alpha plane; the deblocking filter of version 4 is not applied.
    return DecodeDefineBitsJpeg(tag.imageData, tag.version >= 3
                                                   ? std::span<const uint8_t>(tag.alphaData)
                                                   : std::span<const uint8_t>());
}

BitmapDecodeResult DecodeBitmap(const swf::DefineBitsLossless& tag) {
    LosslessBitmapHeader header;
    header.version = tag.version;
    // The format enum is narrowed to the byte value that the switch in DecodeDefineBitsLossless
    // tests against 3, 4 and 5.
    header.format = static_cast<uint8_t>(tag.format);
    header.width = tag.width;
    header.height = tag.height;
    header.colorTableEntries = tag.colorTableSize;
    return DecodeDefineBitsLossless(header, tag.zlibData);
}

BitmapDecodeResult DecodeDefineBitsLossless(const LosslessBitmapHeader& header,
                                            std::span<const uint8_t> zlibData) {
    BitmapDecodeResult result;
    // Only version 2 carries alpha; any other version is decoded as opaque.
    const bool withAlpha = header.version == 2;
    const uint64_t width = header.width;
    const uint64_t height = header.height;
    // Checked before any buffer size is computed from the dimensions.
    if (!BitmapDimensionsAllowed(width, height)) {
        result.error = "lossless bitmap dimensions out of range";
        return result;
    }

    // Stored layout: optional colour table, then rows padded to 32 bits.
    size_t tableEntries = 0;
    size_t tableEntrySize = 0;
    size_t bytesPerPixel = 0;
    switch (header.format) {
        case 3:
            // An index byte addresses at most 256 entries, and an empty table is rejected.
            if (header.colorTableEntries < 1 || header.colorTableEntries > 256) {
                result.error = "colour table size out of range";
                return result;
            }
            tableEntries = header.colorTableEntries;
            tableEntrySize = withAlpha ? 4 : 3;
            bytesPerPixel = 1;
            break;
        case 4:
            if (withAlpha) {
                result.error = "15-bit format is not allowed with alpha";
                return result;
            }
            bytesPerPixel = 2;
            break;
        case 5:
            bytesPerPixel = 4;
            break;
        default:
            result.error = "unknown lossless bitmap format " + std::to_string(header.format);
            return result;
    }
    // Each row rounds up to a multiple of 4. For example, width 3 in format 4 gives 6 bytes, and
    // (6 + 3) & ~3 = 8.
    const uint64_t rowBytes = (width * bytesPerPixel + 3) & ~uint64_t{3};
    const uint64_t tableBytes = tableEntries * tableEntrySize;
    // For example, a format 3 image with alpha, 2 table entries and a 5 by 2 size needs 2 * 4 + 8
    // * 2 = 24 bytes.
    const uint64_t expected = tableBytes + rowBytes * height;

    std::vector<uint8_t> data;
    const InflateStatus status = InflateExactly(zlibData, data, expected);
    if (status == InflateStatus::Corrupt) {
        result.error = "lossless bitmap data is not a valid zlib stream";
        return result;
    }
    if (status == InflateStatus::Short) {
        result.error = "lossless bitmap data is shorter than its dimensions";
        return result;
    }

    DecodedPixels decoded;
    decoded.width = static_cast<uint32_t>(width);
    decoded.height = static_cast<uint32_t>(height);
    // There is one element per pixel, which Bytes() exposes as four bytes each.
    decoded.pixels.resize(width * height);
    uint8_t* const pixels = decoded.Bytes();
    // Colour table as premultiplied BGRA; entries past the table are transparent (with alpha)
    // or opaque black.
    uint8_t table[256][4];
    // All 256 slots are filled so that any index byte, even one past tableEntries, reads a defined
    // colour.
    for (auto& entry : table) {
        entry[0] = entry[1] = entry[2] = 0;
        entry[3] = withAlpha ? 0 : 0xFF;
    }
    // Stored entries are RGB or RGBA and are reversed into the BGR order used for output.
    for (size_t i = 0; i < tableEntries; ++i) {
        const uint8_t* source = &data[i * tableEntrySize];
        table[i][0] = source[2];
        table[i][1] = source[1];
        table[i][2] = source[0];
        table[i][3] = withAlpha ? source[3] : 0xFF;
    }

    for (uint64_t y = 0; y < height; ++y) {
        // Rows start after the colour table; each row's padding bytes are never read.
        const uint8_t* row = &data[tableBytes + y * rowBytes];
        uint8_t* out = &pixels[y * width * 4];
        for (uint64_t x = 0; x < width; ++x, out += 4) {
            switch (header.format) {
                case 3:
                    // row[x] is a byte, so it never indexes past the 256-entry table.
                    std::memcpy(out, table[row[x]], 4);
                    break;
                case 4: {
                    // PIX15: a reserved bit then 5 bits each of red, green, blue, big-endian.
                    const unsigned value = (unsigned{row[x * 2]} << 8) | row[x * 2 + 1];
                    // Blue is in the low five bits. For example, 0x7C00 yields red 255 in out[2],
                    // with blue and green at 0.
                    out[0] = Expand5To8(value & 0x1F);
                    out[1] = Expand5To8((value >> 5) & 0x1F);
                    out[2] = Expand5To8((value >> 10) & 0x1F);
                    out[3] = 0xFF;
                    break;
                }
                case 5: {
                    // PIX24 (reserved, R, G, B) or premultiplied ARGB.
                    const uint8_t* source = &row[x * 4];
                    // Source bytes are A or reserved, then R, G, B. They are written out as B, G,
                    // R, A, and the reserved byte is discarded when there is no alpha.
                    out[0] = source[3];
                    out[1] = source[2];
                    out[2] = source[1];
                    out[3] = withAlpha ? source[0] : 0xFF;
                    break;
                }
            }
        }
    }
    // With no error passed, the only possible failure left is Bitmap creation.
    return MakeBitmapResult(std::move(decoded), {});
}

}  // namespace flash::display
