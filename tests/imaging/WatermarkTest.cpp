// The job's watermark: prepared once (scaled and faded), blended onto frames.
#include <gtest/gtest.h>

#include "engine/imaging/Watermark.h"
#include "tests/imaging/Fixtures.h"
#include "tests/support/TempDir.h"

using namespace mervane;
using namespace imaging_test;

namespace {

std::string SavedOpaque(const testing_support::TempDir& dir, uint32_t argb) {
    Picture p = MakePicture(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(p, x, y, argb);
    const std::string path = dir.File("mark.png");
    EXPECT_FALSE(Encode(p, "image/png", path).empty());
    return path;
}

TEST(PrepareWatermark, FadesAlphaByTheTransparency) {
    testing_support::TempDir dir;
    const std::string path = SavedOpaque(dir, 0xFF204060);
    struct Case {
        int transparency;
        uint32_t alpha;
    };
    // alpha * (255 - t) / 255, truncating.
    const Case cases[] = {{0, 255}, {100, 155}, {200, 55}, {1, 254}};
    for (const Case& c : cases) {
        const Picture mark = PrepareWatermark(path, 20, 9, c.transparency);
        ASSERT_EQ(mark.width, 20);
        ASSERT_EQ(mark.height, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(Pixel(mark, x, y), c.alpha << 24 | 0x204060u) << c.transparency;
    }
}

TEST(PrepareWatermark, TruncatesPartialAlpha) {
    testing_support::TempDir dir;
    Picture p = MakePicture(1, 1);
    p.hasAlpha = true;
    SetPixel(p, 0, 0, 0x64FFFFFF);  // alpha 100
    ASSERT_FALSE(Encode(p, "image/png", dir.File("a.png")).empty());
    // 100 * 155 / 255 = 60.78
    EXPECT_EQ(Pixel(PrepareWatermark(dir.File("a.png"), 1, 1, 100), 0, 0) >> 24, 60u);
}

TEST(PrepareWatermark, NoWatermarkWithoutAPicture) {
    testing_support::TempDir dir;
    const std::string path = SavedOpaque(dir, 0xFF000000);
    EXPECT_TRUE(PrepareWatermark("", 10, 10, 0).Empty());
    EXPECT_TRUE(PrepareWatermark(dir.File("missing.png"), 10, 10, 0).Empty());
    EXPECT_TRUE(PrepareWatermark(path, 0, 10, 0).Empty());
    EXPECT_TRUE(PrepareWatermark(path, 10, -1, 0).Empty());
    testing_support::WriteBytes(dir.File("junk.png"), {1, 2, 3});
    EXPECT_TRUE(PrepareWatermark(dir.File("junk.png"), 10, 10, 0).Empty());
}

TEST(DrawWatermark, BlendsClippedIntoTheFrame) {
    testing_support::TempDir dir;
    const Picture mark = PrepareWatermark(SavedOpaque(dir, 0xFFFFFFFF), 4, 4, 100);
    std::vector<uint8_t> frame(6 * 5 * 4, 0);
    // Half the watermark hangs off the right and bottom edges.
    DrawWatermark(frame.data(), 6, 5, 24, mark, 4, 3);
    auto blue = [&](int x, int y) { return frame[(y * 6 + x) * 4]; };
    EXPECT_EQ(blue(4, 3), 155);  // white at alpha 155 over black
    EXPECT_EQ(blue(5, 4), 155);
    EXPECT_EQ(blue(3, 3), 0);
    EXPECT_EQ(blue(4, 2), 0);
    EXPECT_EQ(frame[(4 * 6 + 5) * 4 + 3], 0);  // the fourth byte stays
}

TEST(IsValidImage, ReportsTheSizeOfLoadablePictures) {
    testing_support::TempDir dir;
    int32_t width = 0, height = 0;
    EXPECT_TRUE(IsValidImage(SavedOpaque(dir, 0xFF000000), width, height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 6);
    testing_support::WriteBytes(dir.File("x.emf"), Bytes(100, 0));
    width = height = -1;
    EXPECT_FALSE(IsValidImage(dir.File("x.emf"), width, height));
    EXPECT_EQ(width, -1);
    EXPECT_FALSE(IsValidImage(dir.File("none.bmp"), width, height));
}

}  // namespace
