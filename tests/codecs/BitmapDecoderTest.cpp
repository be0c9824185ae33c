// Bitmap tag decoding: JPEG (shared tables, stray markers, alpha planes), PNG, GIF and the
// lossless formats, plus hostile payloads that must be refused cleanly.
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "flash/codecs/BitmapDecoder.h"
#include "flash/swf/Reader.h"
#include "flash/swf/Writer.h"

namespace flash::display {
namespace {

using Bytes = std::vector<uint8_t>;

// An RGB test image: the pixel at (x, y) is given by a function.
struct RgbImage {
    // rgb holds width * height pixels row by row, three bytes each in R, G, B order.
    int width;
    int height;
    Bytes rgb;
};

RgbImage SolidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        image.rgb.push_back(r);
        image.rgb.push_back(g);
        image.rgb.push_back(b);
    }
    return image;
}

// Left half red, right half blue: survives JPEG at high quality with small errors.
RgbImage HalvesImage(int width, int height) {
    // Columns below width / 2 are red and the rest are blue; with width 32, x 0 to 15 are (220,
    // 30, 20) and x 16 to 31 are (20, 30, 220).
    RgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            image.rgb.push_back(left ? 220 : 20);
            image.rgb.push_back(30);
            image.rgb.push_back(left ? 20 : 220);
        }
    }
    return image;
}

// JPEG encoding at test time. With `tables` non-null, writes the tables-only stream there and
// an abbreviated image stream as the result (the DefineBits + JPEGTables layout).
Bytes EncodeJpeg(const RgbImage& image, Bytes* tables = nullptr) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // libjpeg's standard error manager ends the program on a fatal error, so this helper is only
    // given well-formed images.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 100 with baseline forced keeps the JPEG loss within the small tolerances that
    // ExpectHalves uses.
    jpeg_set_quality(&cinfo, 100, TRUE);
    // No chroma subsampling so colour edges stay sharp.
    for (int i = 0; i < 3; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The tables-only stream goes into its own buffer, which jpeg_mem_dest allocates and free
    // releases. jpeg_suppress_tables then marks the tables as already written so they are left out
    // of the image stream.
    if (tables) {
        jpeg_mem_dest(&cinfo, &buffer, &size);
        jpeg_write_tables(&cinfo);
        tables->assign(buffer, buffer + size);
        std::free(buffer);
        buffer = nullptr;
        size = 0;
        jpeg_suppress_tables(&cinfo, TRUE);
    }
    jpeg_mem_dest(&cinfo, &buffer, &size);
    // FALSE leaves the suppressed tables out, giving the abbreviated stream; TRUE writes a
    // complete image.
    jpeg_start_compress(&cinfo, tables ? FALSE : TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row r starts at r * width * 3 bytes. The const_cast only fits libjpeg's non-const row
        // type; compression reads the rows.
        JSAMPROW row = const_cast<uint8_t*>(&image.rgb[cinfo.next_scanline * image.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&cinfo);
    return out;
}

Bytes Compress(const Bytes& data) {
    // compressBound gives the largest possible output; compress shrinks size to the bytes actually
    // written. EXPECT is used because ASSERT cannot return from a function that returns a value.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(size);
    return out;
}

// B, G, R, A of pixel (x, y).
std::array<int, 4> PixelAt(const render::Bitmap& bitmap, int x, int y) {
    const uint32_t p = bitmap.At(x, y);
    // Blue is in the low byte and alpha in the top byte, so 0x80402010 becomes {0x10, 0x20, 0x40,
    // 0x80}.
    return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), int(p >> 24)};
}

void ExpectNear(const render::BitmapPtr& bitmap, int x, int y, std::array<int, 4> bgra,
                int tolerance) {
    // A failed ASSERT in this helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(bitmap);
    const auto actual = PixelAt(*bitmap, x, y);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], bgra[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
    }
}

void ExpectHalves(const BitmapDecodeResult& result, int width, int height) {
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.bitmap->Width(), width);
    ASSERT_EQ(result.bitmap->Height(), height);
    // (1, 1) lies in the red left half and (width - 2, height - 2) in the blue right half, written
    // as BGRA. Tolerance 4 absorbs JPEG loss, and the image must be at least 4 pixels wide for
    // these points to fall on different halves.
    ExpectNear(result.bitmap, 1, 1, {20, 30, 220, 255}, 4);
    ExpectNear(result.bitmap, width - 2, height - 2, {220, 30, 20, 255}, 4);
}

TEST(BitmapJpeg, DecodesCompleteStream) {
    const Bytes jpeg = EncodeJpeg(HalvesImage(32, 16));
    EXPECT_EQ(DetectEmbeddedImageFormat(jpeg), EmbeddedImageFormat::Jpeg);
    ExpectHalves(DecodeDefineBitsJpeg(jpeg), 32, 16);
}

TEST(BitmapJpeg, StrayEndStartPairsAreDropped) {
    const Bytes jpeg = EncodeJpeg(HalvesImage(32, 16));
    // Before the image (as old files do), and between the header segments and the frame.
    Bytes prefixed = {0xFF, 0xD9, 0xFF, 0xD8};
    prefixed.insert(prefixed.end(), jpeg.begin(), jpeg.end());
    ExpectHalves(DecodeDefineBitsJpeg(prefixed), 32, 16);

    // Here the pair is inserted after the stream's opening start marker and before its header
    // segments.
    Bytes interior(jpeg.begin(), jpeg.begin() + 2);
    const Bytes pair = {0xFF, 0xD9, 0xFF, 0xD8};
    interior.insert(interior.end(), pair.begin(), pair.end());
    interior.insert(interior.end(), jpeg.begin() + 2, jpeg.end());
    ExpectHalves(DecodeDefineBitsJpeg(interior), 32, 16);
}

TEST(BitmapJpeg, DefineBitsUsesSharedTables) {
    Bytes tables;
    const Bytes image = EncodeJpeg(HalvesImage(24, 24), &tables);
    // More than 4 bytes means the tables stream holds more than just its start and end markers.
    ASSERT_GT(tables.size(), 4u);
    ExpectHalves(DecodeDefineBits(tables, image), 24, 24);
    // The same with the erroneous header on the image stream.
    Bytes prefixed = {0xFF, 0xD9, 0xFF, 0xD8};
    prefixed.insert(prefixed.end(), image.begin(), image.end());
    ExpectHalves(DecodeDefineBits(tables, prefixed), 24, 24);
    // Without its tables the abbreviated stream cannot be decoded to the same picture; it must
    // still fail or succeed cleanly.
    const BitmapDecodeResult alone = DecodeDefineBits({}, image);
    // Either outcome is accepted, but success must still report the true width.
    if (alone.ok()) {
        EXPECT_EQ(alone.bitmap->Width(), 24);
    }
}

TEST(BitmapJpeg, AlphaPlaneClampsPremultipliedColours) {
    const int width = 8, height = 8;
    const Bytes jpeg = EncodeJpeg(SolidImage(width, height, 128, 128, 128));
    Bytes alpha(width * height);
    // The 8x8 plane has 64 entries, one per pixel in row order: rows 0 to 3 (i < 32) get alpha
    // 255, rows 4 and 5 get 64, and rows 6 and 7 get 0. The plane is passed zlib-compressed.
    for (int i = 0; i < width * height; ++i) alpha[i] = i < 32 ? 255 : (i < 48 ? 64 : 0);
    const BitmapDecodeResult result = DecodeDefineBitsJpeg(jpeg, Compress(alpha));
    ASSERT_TRUE(result.ok()) << result.error;
    ExpectNear(result.bitmap, 0, 0, {128, 128, 128, 255}, 2);  // opaque: unchanged
    // Grey 128 is more than alpha 64, which is not a valid premultiplied value, so each channel is
    // cut down to 64.
    ExpectNear(result.bitmap, 0, 4, {64, 64, 64, 64}, 0);      // colour above alpha: clamped
    ExpectNear(result.bitmap, 0, 7, {0, 0, 0, 0}, 0);          // transparent: invisible
}

TEST(BitmapJpeg, AlphaPlaneOfWrongSizeLeavesImageOpaque) {
    const Bytes jpeg = EncodeJpeg(SolidImage(8, 8, 200, 100, 50));
    // Planes of 63 and 65 bytes miss the 64 pixels by one either way, and the three raw bytes are
    // not zlib data. Each must leave the picture decoded and fully opaque.
    for (const Bytes& plane : {Compress(Bytes(63, 0)), Compress(Bytes(65, 0)), Bytes{1, 2, 3}}) {
        const BitmapDecodeResult result = DecodeDefineBitsJpeg(jpeg, plane);
        ASSERT_TRUE(result.ok()) << result.error;
        // SolidImage takes R, G, B, so (200, 100, 50) reads back in BGRA as {50, 100, 200}.
        ExpectNear(result.bitmap, 3, 3, {50, 100, 200, 255}, 3);
    }
}

TEST(BitmapJpeg, TruncatedStreamDecodesOrFailsWithoutReadingPastTheEnd) {
    const Bytes jpeg = EncodeJpeg(HalvesImage(64, 64));
    // The cuts range from one byte to all but the last two bytes, which in a complete libjpeg
    // stream are the end marker.
    for (size_t keep :
         {size_t{1}, size_t{2}, size_t{20}, size_t{200}, jpeg.size() / 2, jpeg.size() - 2}) {
        const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(keep));
        const BitmapDecodeResult result = DecodeDefineBitsJpeg(cut);
        // A shortened stream may still decode, but then it must have the full width; if it fails,
        // it must give a reason.
        if (result.ok()) {
            EXPECT_EQ(result.bitmap->Width(), 64) << keep;
        } else {
            EXPECT_FALSE(result.error.empty());
        }
    }
}

TEST(BitmapJpeg, HugeDeclaredDimensionsAreRefused) {
    Bytes jpeg = EncodeJpeg(SolidImage(8, 8, 1, 2, 3));
    // Patch the frame header (FF C0 len(2) precision(1) height(2) width(2)) to 65500 x 65500.
    bool patched = false;
    // The bound i + 8 < size keeps all four patched bytes inside the buffer. Only the first FF C0
    // pair found is patched.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // 0xFFDC is 65500, written big-endian into the height and then the width.
            jpeg[i + 5] = 0xFF, jpeg[i + 6] = 0xDC, jpeg[i + 7] = 0xFF, jpeg[i + 8] = 0xDC;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    const BitmapDecodeResult result = DecodeDefineBitsJpeg(jpeg);
    EXPECT_FALSE(result.ok());
}

TEST(BitmapJpeg, GarbageIsRefused) {
    // In order: empty input, a lone start marker, a start marker followed by a frame header cut
    // short, and bytes that are not JPEG at all.
    const Bytes cases[] = {{}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF, 0xC0, 0x00}, {1, 2, 3, 4, 5, 6}};
    for (const Bytes& data : cases) {
        EXPECT_FALSE(DecodeDefineBitsJpeg(data).ok());
        // The same inputs sent as abbreviated streams with no shared tables must also fail.
        EXPECT_FALSE(DecodeDefineBits({}, data).ok());
    }
}

// PNG with straight alpha must come out premultiplied.
TEST(BitmapPng, DecodesAndPremultiplies) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const uint8_t rgba[] = {255, 0, 0, 255, 200, 100, 50, 128};
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the needed size; the second call encodes
    // into a buffer of that size.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr));
    Bytes png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr));
    png.resize(size);

    EXPECT_EQ(DetectEmbeddedImageFormat(png), EmbeddedImageFormat::Png);
    // PNG payloads ignore an alpha plane.
    const BitmapDecodeResult result = DecodeDefineBitsJpeg(png, Compress(Bytes(2, 0)));
    ASSERT_TRUE(result.ok()) << result.error;
    ExpectNear(result.bitmap, 0, 0, {0, 0, 255, 255}, 0);
    // Straight (200, 100, 50, 128) premultiplies to about (100.4, 50.2, 25.1), so BGRA {25, 50,
    // 100, 128}; tolerance 1 allows for either rounding.
    ExpectNear(result.bitmap, 1, 0, {25, 50, 100, 128}, 1);

    // Half a PNG must be refused rather than partly decoded.
    png.resize(png.size() / 2);
    EXPECT_FALSE(DecodeDefineBitsJpeg(png).ok());
}

// giflib's output callback: UserData is the Bytes vector passed to EGifOpen, and returning count
// reports that every byte was taken.
extern "C" int WriteGifBytes(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// A 4x2 GIF89a: colours 0..3 in a row, colour 3 transparent; second row colour 1.
Bytes MakeGif(bool interlaced) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteGifBytes, &error);
    EXPECT_NE(gif, nullptr);
    // The table has four entries to match the screen's colour resolution of 2 bits.
    GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 2, 2, 0, map);
    // Bit 0 of the first byte sets the transparency flag; the last byte names index 3 as
    // transparent.
    const GifByteType control[4] = {0x01, 0, 0, 3};  // transparent colour index 3
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, 0, 0, 4, 2, interlaced, nullptr);
    GifPixelType row0[4] = {0, 1, 2, 3};
    GifPixelType row1[4] = {1, 1, 1, 1};
    // With only two rows, the interlaced pass order is still row 0 then row 1, so the same two
    // calls serve both layouts.
    EGifPutLine(gif, row0, 4);
    EGifPutLine(gif, row1, 4);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

TEST(BitmapGif, DecodesFirstImageWithTransparency) {
    for (bool interlaced : {false, true}) {
        const Bytes gif = MakeGif(interlaced);
        EXPECT_EQ(DetectEmbeddedImageFormat(gif), EmbeddedImageFormat::Gif);
        const BitmapDecodeResult result = DecodeDefineBitsJpeg(gif);
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.bitmap->Width(), 4);
        ASSERT_EQ(result.bitmap->Height(), 2);
        // Index 0 is red, 1 green and 2 blue, written here as BGRA; index 3 must come out fully
        // zero; row 1 is green throughout.
        ExpectNear(result.bitmap, 0, 0, {0, 0, 255, 255}, 0);
        ExpectNear(result.bitmap, 1, 0, {0, 255, 0, 255}, 0);
        ExpectNear(result.bitmap, 2, 0, {255, 0, 0, 255}, 0);
        ExpectNear(result.bitmap, 3, 0, {0, 0, 0, 0}, 0);
        ExpectNear(result.bitmap, 2, 1, {0, 255, 0, 255}, 0);
    }
    Bytes cut = MakeGif(false);
    // Losing the last 8 bytes must make the decode fail.
    cut.resize(cut.size() - 8);
    EXPECT_FALSE(DecodeDefineBitsJpeg(cut).ok());
}

// Lossless fixtures: the stored (uncompressed) bytes, and the expected BGRA of two pixels.
struct LosslessCase {
    const char* name;
    // In these cases the header gives, in order: 1 (opaque) or 2 (with alpha), the format code (3
    // colour-mapped, 4 RGB15, 5 32-bit), width, height and the number of colour-table entries.
    LosslessBitmapHeader header;
    // Data before zlib compression, row padding included; each test compresses it as it needs.
    Bytes stored;
    int x0, y0;
    std::array<int, 4> pixel0;
    int x1, y1;
    std::array<int, 4> pixel1;
};

std::vector<LosslessCase> LosslessCases() {
    std::vector<LosslessCase> cases;
    // 3x2 colour-mapped RGB, rows padded to 4 bytes; index 7 is past the 2-entry table.
    cases.push_back({"colormap rgb",
                     {1, 3, 3, 2, 2},
                     {255, 0, 0, 0, 0, 255,  // table: red, blue
                      0, 1, 0, 0xEE,         // row 0 + padding
                      1, 7, 1, 0xEE},        // row 1 + padding
                     1,
                     0,
                     {255, 0, 0, 255},
                     1,
                     1,
                     {0, 0, 0, 255}});
    // Colour-mapped RGBA (premultiplied in the file); missing entries are transparent.
    cases.push_back({"colormap rgba",
                     {2, 3, 1, 2, 1},
                     {100, 50, 0, 128,  // table: one half-transparent entry
                      0, 0, 0, 0,       // row 0
                      9, 0, 0, 0},      // row 1: index past the table
                     0,
                     0,
                     {0, 50, 100, 128},
                     0,
                     1,
                     {0, 0, 0, 0}});
    // RGB15, big-endian, rows padded to 4 bytes (3 pixels = 6 bytes + 2).
    cases.push_back({"rgb15",
                     {1, 4, 3, 1, 1},
                     {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0},
                     0,
                     0,
                     {0, 0, 255, 255},
                     2,
                     0,
                     {255, 0, 0, 255}});
    // XRGB: the reserved byte is ignored.
    cases.push_back({"xrgb",
                     {1, 5, 2, 1, 1},
                     {0x00, 10, 20, 30, 0x55, 40, 50, 60},
                     0,
                     0,
                     {30, 20, 10, 255},
                     1,
                     0,
                     {60, 50, 40, 255}});
    // ARGB, premultiplied in the file, used as stored.
    cases.push_back({"argb",
                     {2, 5, 2, 1, 1},
                     {0x80, 0x40, 0x20, 0x10, 0x00, 0x00, 0x00, 0x00},
                     0,
                     0,
                     {0x10, 0x20, 0x40, 0x80},
                     1,
                     0,
                     {0, 0, 0, 0}});
    return cases;
}

TEST(BitmapLossless, DecodesEveryFormat) {
    for (const LosslessCase& c : LosslessCases()) {
        SCOPED_TRACE(c.name);
        // Both sampled pixels are compared with tolerance 0, since lossless data must come through
        // exactly.
        const BitmapDecodeResult result = DecodeDefineBitsLossless(c.header, Compress(c.stored));
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.bitmap->Width(), c.header.width);
        ASSERT_EQ(result.bitmap->Height(), c.header.height);
        ExpectNear(result.bitmap, c.x0, c.y0, c.pixel0, 0);
        ExpectNear(result.bitmap, c.x1, c.y1, c.pixel1, 0);
    }
}

TEST(BitmapLossless, ShortCorruptOrOversizedDataIsRefused) {
    for (const LosslessCase& c : LosslessCases()) {
        SCOPED_TRACE(c.name);
        // Dropping one byte makes each case too short. For rgb15 the dropped byte is row padding,
        // so the padding counts toward the required length.
        const Bytes stored(c.stored.begin(), c.stored.end() - 1);
        EXPECT_FALSE(DecodeDefineBitsLossless(c.header, Compress(stored)).ok());
        // Half a zlib stream cannot inflate to the full data.
        Bytes truncated = Compress(c.stored);
        truncated.resize(truncated.size() / 2);
        EXPECT_FALSE(DecodeDefineBitsLossless(c.header, truncated).ok());
        EXPECT_FALSE(DecodeDefineBitsLossless(c.header, c.stored).ok());  // not zlib
    }
    // Dimensions whose pixels cannot be held, however small the stream.
    EXPECT_FALSE(DecodeDefineBitsLossless({1, 5, 65535, 65535, 1}, Compress(Bytes(64))).ok());
    EXPECT_FALSE(DecodeDefineBitsLossless({1, 5, 0, 10, 1}, Compress(Bytes(64))).ok());
    // Unknown format, RGB15 with alpha, colour tables of no or too many entries.
    EXPECT_FALSE(DecodeDefineBitsLossless({1, 6, 1, 1, 1}, Compress(Bytes(4))).ok());
    EXPECT_FALSE(DecodeDefineBitsLossless({2, 4, 1, 1, 1}, Compress(Bytes(4))).ok());
    EXPECT_FALSE(DecodeDefineBitsLossless({1, 3, 1, 1, 0}, Compress(Bytes(8))).ok());
    // 257 entries is more than a one-byte index can reach.
    EXPECT_FALSE(DecodeDefineBitsLossless({1, 3, 1, 1, 257}, Compress(Bytes(1024))).ok());
}

TEST(BitmapLossless, TrailingDataIsIgnored) {
    // A 1x2 32-bit image needs 8 bytes; 0xAA and 0xBB are extra. Pixel (0, 1) is bytes 0, 4, 5, 6,
    // read as BGRA {6, 5, 4, 255}.
    const Bytes stored = {0, 1, 2, 3, 0, 4, 5, 6, 0xAA, 0xBB};
    const BitmapDecodeResult result = DecodeDefineBitsLossless({1, 5, 1, 2, 1}, Compress(stored));
    ASSERT_TRUE(result.ok()) << result.error;
    ExpectNear(result.bitmap, 0, 1, {6, 5, 4, 255}, 0);
}

// The tags as a movie carries them: written with the project's writer, read back, decoded.
TEST(BitmapTags, DecodeFromAWrittenMovie) {
    Bytes tables;
    const Bytes image = EncodeJpeg(HalvesImage(24, 24), &tables);
    swf::MovieWriter writer;
    writer.Add(swf::JpegTables{tables});
    writer.Add(swf::DefineBitsJpeg{1, 1, image, {}, 0});
    // Alpha 0x80 on a white picture premultiplies each channel to 128, which decoded[1] checks.
    const Bytes alpha(24 * 24, 0x80);
    writer.Add(swf::DefineBitsJpeg{2, 3, EncodeJpeg(SolidImage(24, 24, 255, 255, 255)),
                                   Compress(alpha), 0});
    // Two RGBA entries (opaque red, half-transparent blue), then rows 0 1 1 and 1 0 0, padded.
    const Bytes stored = {255, 0, 0, 255, 0, 0, 128, 128, 0, 1, 1, 0, 1, 0, 0, 0};
    // Row 0 is indices 0 1 1 and row 1 is 1 0 0, each padded to 4 bytes. Index 1 (0, 0, 128, 128)
    // is already premultiplied, so (0, 1) reads as BGRA {128, 0, 0, 128}.
    writer.Add(swf::DefineBitsLossless{3, 2, swf::LosslessFormat::ColorMapped8, 3, 2, 2,
                                       Compress(stored)});
    writer.ShowFrame();
    const swf::Movie movie = swf::ReadMovie(writer.Finish());
    ASSERT_TRUE(movie.Clean());

    Bytes sharedTables;
    std::vector<BitmapDecodeResult> decoded;
    // Tags are read in file order. sharedTables holds the latest JpegTables tag seen, so a JPEG
    // tag must come after the tables it needs.
    for (const swf::Tag& tag : movie.tags) {
        if (const auto* t = std::get_if<swf::JpegTables>(&tag.body)) sharedTables = t->data;
        if (const auto* jpeg = std::get_if<swf::DefineBitsJpeg>(&tag.body)) {
            decoded.push_back(DecodeBitmap(*jpeg, sharedTables));
        }
        if (const auto* lossless = std::get_if<swf::DefineBitsLossless>(&tag.body)) {
            decoded.push_back(DecodeBitmap(*lossless));
        }
    }
    // The order of the three results follows the order in which the tags were written.
    ASSERT_EQ(decoded.size(), 3u);
    ExpectHalves(decoded[0], 24, 24);
    ASSERT_TRUE(decoded[1].ok()) << decoded[1].error;
    ExpectNear(decoded[1].bitmap, 5, 5, {128, 128, 128, 128}, 1);
    ASSERT_TRUE(decoded[2].ok()) << decoded[2].error;
    ExpectNear(decoded[2].bitmap, 0, 0, {0, 0, 255, 255}, 0);
    ExpectNear(decoded[2].bitmap, 0, 1, {128, 0, 0, 128}, 0);
}

}  // namespace
}  // namespace flash::display
