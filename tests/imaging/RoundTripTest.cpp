// Saving with each of our encoders and loading the file back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Folders.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "tests/imaging/Fixtures.h"
#include "tests/support/TempDir.h"

using namespace mervane;
using namespace imaging_test;

namespace {

struct RoundTripCase {
    const char* mimeType;
    const char* file;
    bool alpha;       // the saved picture has alpha
    bool keepsAlpha;  // the format stores it
    int tolerance;    // largest per-channel difference allowed (0: exact)
    ImageFormat format;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, LoadsWhatWasSaved) {
    const RoundTripCase& c = GetParam();
    testing_support::TempDir dir;
    const Picture original = Gradient(37, 23, c.alpha);
    const Bytes bytes = Encode(original, c.mimeType, dir.File(c.file));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(SniffImageFormat(bytes), c.format);

    Picture loaded;
    std::string error;
    ASSERT_TRUE(LoadPicture(dir.File(c.file), loaded, error)) << error;
    ASSERT_EQ(loaded.width, original.width);
    ASSERT_EQ(loaded.height, original.height);
    EXPECT_EQ(loaded.hasAlpha, c.alpha && c.keepsAlpha);
    int worst = 0;
    for (size_t i = 0; i < original.pixels.size(); ++i) {
        const bool alphaByte = i % 4 == 3;
        const int expected = alphaByte && !(c.alpha && c.keepsAlpha) ? 255 : original.pixels[i];
        worst = std::max(worst, std::abs(expected - static_cast<int>(loaded.pixels[i])));
    }
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTrip,
    ::testing::Values(RoundTripCase{"image/bmp", "a.bmp", false, false, 0, ImageFormat::Bmp},
                      // A 32-bit uncompressed BMP keeps the alpha bytes but readers take it as
                      // opaque, as the system's reader does.
                      RoundTripCase{"image/bmp", "b.bmp", true, false, 0, ImageFormat::Bmp},
                      RoundTripCase{"image/png", "a.png", false, false, 0, ImageFormat::Png},
                      RoundTripCase{"image/png", "b.png", true, true, 0, ImageFormat::Png},
                      RoundTripCase{"image/tiff", "a.tif", false, false, 0, ImageFormat::Tiff},
                      RoundTripCase{"image/tiff", "b.tif", true, true, 0, ImageFormat::Tiff},
                      RoundTripCase{"image/jpeg", "a.jpg", false, false, 24, ImageFormat::Jpeg}),
    [](const auto& param_info) {
        std::string name = param_info.param.file;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

TEST(RoundTripJpeg, StaysCloseOnAverage) {
    testing_support::TempDir dir;
    const Picture original = Gradient(64, 48, false);
    ASSERT_FALSE(Encode(original, "image/jpeg", dir.File("a.jpg")).empty());
    Picture loaded;
    std::string error;
    ASSERT_TRUE(LoadPicture(dir.File("a.jpg"), loaded, error)) << error;
    double total = 0;
    for (size_t i = 0; i < original.pixels.size(); ++i)
        total += std::abs(static_cast<int>(original.pixels[i]) - loaded.pixels[i]);
    EXPECT_LT(total / original.pixels.size(), 2.0);
}

TEST(RoundTripGif, FewColoursAndTransparencyAreExact) {
    testing_support::TempDir dir;
    Picture original = MakePicture(20, 10);
    original.hasAlpha = true;
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0x00000000};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) SetPixel(original, x, y, colours[(x + 3 * y) % 5]);
    const Bytes bytes = Encode(original, "image/gif", dir.File("a.gif"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(SniffImageFormat(bytes), ImageFormat::Gif);
    Picture loaded;
    std::string error;
    ASSERT_TRUE(DecodePicture(bytes, loaded, error)) << error;
    EXPECT_TRUE(loaded.hasAlpha);
    EXPECT_EQ(loaded.pixels, original.pixels);
}

TEST(RoundTripGif, ManyColoursAreQuantisedClosely) {
    testing_support::TempDir dir;
    const Picture original = Gradient(128, 96, false);  // thousands of colours
    const Bytes bytes = Encode(original, "image/gif", dir.File("a.gif"));
    Picture loaded;
    std::string error;
    ASSERT_TRUE(DecodePicture(bytes, loaded, error)) << error;
    EXPECT_FALSE(loaded.hasAlpha);
    double total = 0;
    int worst = 0;
    for (size_t i = 0; i < original.pixels.size(); ++i) {
        const int d = std::abs(static_cast<int>(original.pixels[i]) - loaded.pixels[i]);
        total += d;
        worst = std::max(worst, d);
    }
    EXPECT_LT(total / original.pixels.size(), 3.0);
    EXPECT_LE(worst, 24);
}

TEST(SaveBmp, WritesBottomUpThirtyTwoBitUncompressed) {
    testing_support::TempDir dir;
    Picture picture = MakePicture(3, 2);
    SetPixel(picture, 0, 0, 0xFF102030);  // top-left
    SetPixel(picture, 2, 1, 0xFF405060);  // bottom-right
    const Bytes b = Encode(picture, "image/bmp", dir.File("x.bmp"));
    ASSERT_EQ(b.size(), 14u + 40u + 3 * 2 * 4);
    auto u32 = [&](size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24;
    };
    auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), 54);
    EXPECT_EQ(u32(14), 40);
    EXPECT_EQ(u32(18), 3);
    EXPECT_EQ(u32(22), 2);  // positive: bottom-up
    EXPECT_EQ(u16(28), 32);
    EXPECT_EQ(u32(30), 0);  // BI_RGB
    // First stored row is the bottom one; its last pixel is the bottom-right.
    EXPECT_EQ(b[54 + 8], 0x60);
    EXPECT_EQ(b[54 + 9], 0x50);
    EXPECT_EQ(b[54 + 10], 0x40);
    EXPECT_EQ(b[54 + 11], 0xFF);
    EXPECT_EQ(b[54 + 12], 0x30);  // second stored row starts with the top-left pixel
}

TEST(SavePicture, RefusesUnknownEncoderAndEmptyPicture) {
    testing_support::TempDir dir;
    const EncoderId unknown = {1, 2, 3};
    EXPECT_FALSE(SavePicture(Gradient(2, 2, false), dir.File("x"), unknown.data()));
    EXPECT_FALSE(SavePicture(Picture{}, dir.File("y"), FindEncoderByMime("image/png")->data()));
    EXPECT_FALSE(PathExists(dir.File("x")));
}

}  // namespace
