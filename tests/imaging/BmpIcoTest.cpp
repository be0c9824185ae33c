// Our BMP and ICO readers on hand-made files.
#include <gtest/gtest.h>

#include "engine/imaging/Picture.h"
#include "tests/imaging/Fixtures.h"
#include "tests/support/TempDir.h"

using namespace mervane;
using namespace imaging_test;

namespace {

Picture Decode(const Bytes& bytes) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(DecodePicture(bytes, picture, error)) << error;
    return picture;
}

std::vector<uint32_t> AllPixels(const Picture& p) {
    std::vector<uint32_t> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) out.push_back(Pixel(p, x, y));
    return out;
}

struct BmpCase {
    const char* name;
    DibSpec layout;
    std::vector<uint32_t> expected;  // ARGB, rows top-down
    bool hasAlpha = false;
};

class BmpDecode : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpDecode, GivesThePixels) {
    const BmpCase& c = GetParam();
    const Picture p = Decode(MakeBmp(c.layout));
    ASSERT_EQ(p.width, c.layout.width);
    ASSERT_EQ(p.height, std::abs(c.layout.height));
    EXPECT_EQ(AllPixels(p), c.expected);
    EXPECT_EQ(p.hasAlpha, c.hasAlpha);
}

const BmpCase kBmpCases[] = {
    // 2 x 2, 24 bits, bottom-up: the first stored row is the bottom one; rows pad to 4 bytes.
    {"Bits24BottomUp",
     {40,
      2,
      2,
      24,
      0,
      {},
      {},
      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,  //
       0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0}},
     {0xFF131211, 0xFF161514, 0xFF030201, 0xFF060504}},
    {"Bits24TopDown",
     {40,
      2,
      -2,
      24,
      0,
      {},
      {},
      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,  //
       0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0}},
     {0xFF030201, 0xFF060504, 0xFF131211, 0xFF161514}},
    // 3 x 2 at one bit: the high bit is the leftmost pixel.
    {"Bits1Palette",
     {40, 3, -2, 1, 0, {}, {0x000000, 0xFFFFFF}, {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}},
     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}},
    {"Bits4Palette",
     {40, 3, -1, 4, 0, {}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {0x12, 0x30, 0, 0}},
     {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
    // Fewer palette entries than the bit depth allows; an index past them is opaque black.
    {"Bits8ShortPalette",
     {40, 3, -1, 8, 0, {}, {0x102030, 0x405060}, {1, 0, 7, 0}},
     {0xFF405060, 0xFF102030, 0xFF000000}},
    {"Bits8CoreHeader",
     {12, 2, 1, 8, 0, {}, {0xABCDEF, 0x010203}, {1, 0, 0, 0}},
     {0xFF010203, 0xFFABCDEF}},
    // 16 bits uncompressed are 5-5-5.
    {"Bits16Default555",
     {40, 2, -1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}},
     {0xFFFF0000, 0xFF0000FF}},
    {"Bits16Bitfields565",
     {40, 2, -1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0xE0, 0x07, 0x10, 0x84}},
     {0xFF00FF00, 0xFF848284}},
    // The fourth byte of an uncompressed 32-bit bitmap is not alpha.
    {"Bits32IgnoresFourthByte",
     {40, 2, -1, 32, 0, {}, {}, {0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x80}},
     {0xFF030201, 0xFF060504}},
    // Bit fields in a version-5 header, alpha mask included.
    {"Bits32V5AlphaMask",
     {124,
      2,
      -1,
      32,
      3,
      {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
      {},
      {0x01, 0x02, 0x03, 0x80, 0x04, 0x05, 0x06, 0xFF}},
     {0x80030201, 0xFF060504},
     true},
    // Masks in another order after a 40-byte header.
    {"Bits32BitfieldsRgbOrder",
     {40, 1, 1, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, {0x11, 0x22, 0x33, 0x44}},
     {0xFF112233}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, BmpDecode, ::testing::ValuesIn(kBmpCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BmpDecode, HonoursThePixelOffset) {
    DibSpec layout{40, 1, 1, 24, 0, {}, {}, {0x01, 0x02, 0x03, 0x00}};
    Bytes b = MakeBmp(layout);
    // Move the pixels 8 bytes further and point the file header at them.
    b.insert(b.begin() + 54, 8, 0xEE);
    Patch32(b, 10, 62);
    EXPECT_EQ(Pixel(Decode(b), 0, 0), 0xFF030201u);
}

// An icon bitmap: colour rows then the AND mask, both bottom-up, height stored doubled.
Bytes IconDib(int32_t width, int32_t height, uint16_t bits, const Bytes& colour, const Bytes& mask,
              std::vector<uint32_t> palette = {}) {
    DibSpec layout{40, width, height * 2, bits, 0, {}, std::move(palette), colour};
    layout.rows.insert(layout.rows.end(), mask.begin(), mask.end());
    return MakeDib(layout);
}

TEST(IcoDecode, AndMaskMakesPixelsTransparent) {
    // 2 x 2 at 24 bits; the mask (1 bit, rows padded to 4 bytes) clears the bottom-left pixel
    // (first stored mask row, high bit) and the top-right one.
    const Bytes colour = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,
                          0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0};
    const Bytes mask = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    const Picture p = Decode(MakeIco({{2, 2, 24, IconDib(2, 2, 24, colour, mask)}}));
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    EXPECT_TRUE(p.hasAlpha);
    EXPECT_EQ(Pixel(p, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(p, 1, 0) >> 24, 0x00u);
    EXPECT_EQ(Pixel(p, 0, 1) >> 24, 0x00u);
    EXPECT_EQ(Pixel(p, 1, 1), 0xFF060504u);
}

TEST(IcoDecode, PicksTheLargestImage) {
    const Bytes small = IconDib(1, 1, 8, {1, 0, 0, 0}, {0, 0, 0, 0}, {0x000000, 0xFF0000});
    // 3 x 2 at 32 bits with real alpha: the mask is not used.
    Bytes colour;
    for (int i = 0; i < 6; ++i) {
        colour.insert(colour.end(), {0x00, 0x00, 0xFF, static_cast<uint8_t>(40 * i)});
    }
    const Bytes large = IconDib(3, 2, 32, colour, {0xE0, 0, 0, 0, 0xE0, 0, 0, 0});
    const Picture p = Decode(MakeIco({{1, 1, 8, small}, {3, 2, 32, large}}));
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(Pixel(p, 0, 1), 0x00FF0000u);  // first stored pixel is bottom-left, alpha 0
    EXPECT_EQ(Pixel(p, 2, 0), 0xC8FF0000u);  // last stored pixel, alpha 200
}

TEST(IcoDecode, ThirtyTwoBitsWithZeroAlphaUseTheMask) {
    const Bytes colour = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    const Picture p = Decode(MakeIco({{2, 1, 32, IconDib(2, 1, 32, colour, {0x40, 0, 0, 0})}}));
    EXPECT_EQ(Pixel(p, 0, 0), 0xFF302010u);
    EXPECT_EQ(Pixel(p, 1, 0) >> 24, 0u);
}

TEST(IcoDecode, ReadsPngImages) {
    testing_support::TempDir dir;
    const Picture original = Gradient(5, 4, true);
    const Bytes png = Encode(original, "image/png", dir.File("i.png"));
    ASSERT_FALSE(png.empty());
    const Picture p = Decode(MakeIco({{5, 4, 32, png}}));
    EXPECT_EQ(p.pixels, original.pixels);
}

TEST(IcoDecode, FallsBackWhenTheLargestImageIsDamaged) {
    const Bytes good = IconDib(1, 1, 24, {1, 2, 3, 0}, {0, 0, 0, 0});
    Bytes bad = IconDib(4, 4, 24, Bytes(4 * 12, 0), {});  // mask missing
    const Picture p = Decode(MakeIco({{4, 4, 24, bad}, {1, 1, 24, good}}));
    EXPECT_EQ(p.width, 1);
    EXPECT_EQ(Pixel(p, 0, 0), 0xFF030201u);
}

}  // namespace
