// Bitmap fills and bitmaps: clipped versus repeating, nearest versus smoothed, premultiplied
// alpha and colour transforms.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::Distance;
using test::PixelsFromTwips;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// 2x2: red green / blue white.
BitmapPtr Checker() {
    return Bitmap::Create(
        2, 2, {Premultiply(kRed), Premultiply(kGreen), Premultiply(kBlue), Premultiply(kWhite)});
}

// A 40x40 pixel square filled with the checker, each bitmap pixel 10 device pixels wide.
Canvas DrawChecker(bool repeat, bool smoothed) {
    Canvas canvas(40, 40, 0, Rgba{0, 0, 0, 255});
    ShapeBuilder b;
    uint32_t fill =
        b.AddFill(FillStyle::BitmapFill(Checker(), Matrix::Scale(200, 200), repeat, smoothed));
    b.SetFill1(fill).Rectangle(0, 0, 800, 800);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.Finish();
    return canvas;
}

TEST(BitmapFill, NearestSamplingKeepsTexelsSharp) {
    Canvas c = DrawChecker(true, false);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(9, 9), kRed);
    EXPECT_EQ(c.At(10, 9), kGreen);
    EXPECT_EQ(c.At(9, 10), kBlue);
    EXPECT_EQ(c.At(10, 10), kWhite);
}

TEST(BitmapFill, RepeatingFillsTileTheBitmap) {
    Canvas c = DrawChecker(true, false);
    EXPECT_EQ(c.At(25, 5), kRed);
    EXPECT_EQ(c.At(35, 5), kGreen);
    EXPECT_EQ(c.At(25, 25), kRed);
    EXPECT_EQ(c.At(35, 35), kWhite);
}

TEST(BitmapFill, ClippedFillsExtendTheEdgePixels) {
    Canvas c = DrawChecker(false, false);
    EXPECT_EQ(c.At(25, 5), kGreen);
    EXPECT_EQ(c.At(35, 5), kGreen);
    EXPECT_EQ(c.At(5, 35), kBlue);
    EXPECT_EQ(c.At(35, 35), kWhite);
}

TEST(BitmapFill, SmoothingBlendsNeighbouringTexels) {
    Canvas c = DrawChecker(false, true);
    // Texel centres keep their colour; halfway between red and green is a mix.
    EXPECT_LE(Distance(c.At(4, 4), kRed), 30);
    Rgba between = c.At(10, 2);
    EXPECT_GT(between.r, 90);
    EXPECT_GT(between.g, 90);
    // Clipped and smoothed: beyond the bitmap the edge colour holds.
    EXPECT_EQ(c.At(35, 2), kGreen);
}

TEST(BitmapFill, SmoothedRepeatWrapsAcrossTheSeam) {
    Canvas c = DrawChecker(true, true);
    // Between the green column and the red column of the next tile.
    Rgba seam = c.At(20, 2);
    EXPECT_GT(seam.r, 90);
    EXPECT_GT(seam.g, 90);
}

TEST(Bitmap, DrawsPixelForPixelAtIdentityWithPremultipliedAlpha) {
    Canvas canvas(4, 2);
    auto bitmap = Bitmap::FromStraightRgba(2, 1,
                                           std::vector<uint8_t>{0, 0, 255, 255,  //
                                                                0, 0, 0, 128});
    ASSERT_TRUE(bitmap);
    canvas.R().DrawBitmap(bitmap, Matrix::Translate(1, 0), {}, false);
    canvas.Finish();
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    EXPECT_EQ(canvas.At(1, 0), kBlue);
    EXPECT_LE(Distance(canvas.At(2, 0), Rgba{127, 127, 127, 255}), 1);
    EXPECT_EQ(canvas.At(3, 0), kWhite);
    EXPECT_EQ(canvas.At(1, 1), kWhite);
}

TEST(Bitmap, ColourTransformAppliesPerPixel) {
    Canvas canvas(2, 1);
    auto bitmap = Bitmap::FromStraightRgba(2, 1,
                                           std::vector<uint8_t>{200, 100, 0, 255,  //
                                                                0, 0, 0, 255});
    ColorTransform ct;
    ct.mulR = 0.5;
    ct.addB = 50;
    ct.mulA = 0.5;
    canvas.R().DrawBitmap(bitmap, Matrix{}, ct, true);
    canvas.Finish();
    // (100, 100, 50) at half alpha over white.
    EXPECT_LE(Distance(canvas.At(0, 0), Rgba{177, 177, 152, 255}), 1);
    EXPECT_LE(Distance(canvas.At(1, 0), Rgba{127, 127, 152, 255}), 1);
}

TEST(Bitmap, RejectsInconsistentSizes) {
    EXPECT_FALSE(Bitmap::Create(0, 1, {}));
    EXPECT_FALSE(Bitmap::Create(2, 2, {0, 0, 0}));
    EXPECT_FALSE(Bitmap::FromStraightRgba(1, 1, std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(Bitmap::Create(1 << 20, 1, {}));
    // Colour above alpha is not premultiplied: clamped.
    auto b = Bitmap::Create(1, 1, {0x80FFFFFFu});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->At(0, 0), 0x80808080u);
    EXPECT_FALSE(b->Opaque());
}

TEST(BitmapFill, MissingBitmapDrawsNothing) {
    Canvas canvas(4, 4);
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::BitmapFill(nullptr, Matrix{}, true, true));
    b.SetFill1(fill).Rectangle(0, 0, 80, 80);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(1, 1), kWhite);
}

}  // namespace
}  // namespace flash::render
