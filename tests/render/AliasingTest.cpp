// Aliased drawing (low quality): every pixel takes the fill under its centre wholly, with
// edges through pixel centres including the pixels to their right and below; bitmaps are
// never smoothed.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::PixelsFromTwips;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};

bool Same(Rgba a, Rgba b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Draws the shape aliased on a 12x12 white canvas.
void DrawAliased(Canvas& canvas, const Shape& shape) {
    canvas.R().SetAntialiased(false);
    canvas.R().DrawShape(shape, PixelsFromTwips(), {});
    canvas.Finish();
}

TEST(Aliasing, EdgesThroughPixelCentresTakeThePixelsRightAndBelow) {
    struct Case {
        double x0, y0, x1, y1;  // pixels
        int left, top, right, bottom;
    };
    for (const Case& k : {Case{2.5, 3, 6.5, 8, 2, 3, 6, 8}, Case{2, 3.5, 6, 8.5, 2, 3, 6, 8}}) {
        Canvas canvas(12, 12);
        DrawAliased(canvas, test::Rectangle(k.x0, k.y0, k.x1, k.y1, kRed));
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= k.left && x < k.right && y >= k.top && y < k.bottom;
                EXPECT_TRUE(Same(canvas.At(x, y), inside ? kRed : kWhite))
                    << "rectangle from " << k.x0 << "," << k.y0 << ": pixel " << x << "," << y
                    << " is " << canvas.At(x, y);
            }
        }
    }
}

TEST(Aliasing, OnePixelStrokeOnAPixelEdgeFillsTheColumnLeftOfIt) {
    LineStyle style;
    style.width = 20;
    style.color = kRed;
    ShapeBuilder b;
    b.SetLine(b.AddLine(style)).MoveTo(6 * 20, 1 * 20).LineTo(6 * 20, 10 * 20);
    Canvas canvas(12, 12);
    DrawAliased(canvas, b.Build());
    for (int x = 0; x < 12; ++x) {
        EXPECT_TRUE(Same(canvas.At(x, 5), x == 5 ? kRed : kWhite))
            << "pixel " << x << ",5 is " << canvas.At(x, 5);
    }
}

TEST(Aliasing, SlantedEdgesLeaveNoPartialPixels) {
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::Solid(kRed));
    b.SetFill1(fill).MoveTo(20, 20).LineTo(220, 70).LineTo(90, 230).LineTo(20, 20);
    Canvas canvas(12, 12);
    DrawAliased(canvas, b.Build());
    int red = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const Rgba c = canvas.At(x, y);
            EXPECT_TRUE(Same(c, kRed) || Same(c, kWhite))
                << "pixel " << x << "," << y << " is " << c;
            red += Same(c, kRed);
        }
    }
    // The triangle covers 48.1 square pixels; sampling at centres keeps about that much.
    EXPECT_NEAR(red, 48.1, 6);
}

TEST(Aliasing, APixelTakesTheFillUnderItsCentreHoweverLittleItCovers) {
    struct Case {
        double x0, y0, x1, y1;  // pixels
        int red;                // pixels expected red, all in row 3 from column 2
    };
    // A sliver over the centres of row 3; a band between centres; a sliver beside them.
    for (const Case& k :
         {Case{2, 3.4, 7, 3.6, 5}, Case{2, 3.55, 7, 4.45, 0}, Case{2, 3.0, 7, 3.45, 0}}) {
        Canvas canvas(12, 12);
        DrawAliased(canvas, test::Rectangle(k.x0, k.y0, k.x1, k.y1, kRed));
        int red = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                const bool expected = y == 3 && x >= 2 && x < 2 + k.red;
                EXPECT_TRUE(Same(canvas.At(x, y), expected ? kRed : kWhite))
                    << "band " << k.y0 << ".." << k.y1 << ": pixel " << x << "," << y << " is "
                    << canvas.At(x, y);
                red += Same(canvas.At(x, y), kRed);
            }
        }
        EXPECT_EQ(red, k.red);
    }
}

TEST(Aliasing, ThinDiagonalStrokeNeverBreaksUp) {
    // A one-pixel stroke from (1.5, 1.5) to (9.5, 5.5) is 1.1 pixels tall in every column:
    // each column holds one or two of its centres.
    LineStyle style;
    style.width = 20;
    style.color = kRed;
    ShapeBuilder b;
    b.SetLine(b.AddLine(style)).MoveTo(30, 30).LineTo(190, 110);
    Canvas canvas(12, 12);
    DrawAliased(canvas, b.Build());
    for (int x = 2; x <= 9; ++x) {
        int red = 0;
        for (int y = 0; y < 12; ++y) red += Same(canvas.At(x, y), kRed);
        EXPECT_GE(red, 1) << "column " << x;
        EXPECT_LE(red, 2) << "column " << x;
    }
}

TEST(Aliasing, NeighbouringFillsShareEveryPixel) {
    // Two fills on either side of a slanted edge: every pixel of the square takes one of them.
    constexpr Rgba kBlue{0, 0, 255, 255};
    ShapeBuilder b;
    const uint32_t red = b.AddFill(FillStyle::Solid(kRed));
    const uint32_t blue = b.AddFill(FillStyle::Solid(kBlue));
    b.SetFill0(0).SetFill1(red).MoveTo(20, 20).LineTo(220, 20).LineTo(220, 170);
    b.SetFill0(blue).SetFill1(red).LineTo(20, 30);
    b.SetFill0(0).SetFill1(red).LineTo(20, 20);
    b.SetFill0(0).SetFill1(blue).MoveTo(220, 170).LineTo(220, 220).LineTo(20, 220).LineTo(20, 30);
    Canvas canvas(12, 12);
    DrawAliased(canvas, b.Build());
    int blues = 0;
    for (int y = 1; y < 11; ++y) {
        for (int x = 1; x < 11; ++x) {
            const Rgba c = canvas.At(x, y);
            EXPECT_TRUE(Same(c, kRed) || Same(c, kBlue)) << "pixel " << x << "," << y << " " << c;
            blues += Same(c, kBlue);
        }
    }
    EXPECT_NEAR(blues, 60, 3);
}

TEST(Aliasing, SmoothedBitmapsAreSampledAtTheNearestPixel) {
    auto bitmap =
        Bitmap::FromStraightRgba(2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
    Canvas canvas(12, 12);
    canvas.R().SetAntialiased(false);
    canvas.R().DrawBitmap(bitmap, Matrix::Scale(5, 5), {}, true);
    canvas.Finish();
    for (int x = 0; x < 10; ++x) {
        EXPECT_TRUE(Same(canvas.At(x, 2), x < 5 ? kRed : Rgba{0, 0, 255, 255}))
            << "pixel " << x << ",2 is " << canvas.At(x, 2);
    }
}

TEST(Aliasing, AntialiasingIsBackOnRequest) {
    Canvas canvas(12, 12);
    canvas.R().SetAntialiased(false);
    canvas.R().SetAntialiased(true);
    canvas.R().DrawShape(test::Rectangle(2.5, 3.5, 6.5, 8.5, kRed), PixelsFromTwips(), {});
    canvas.Finish();
    const Rgba edge = canvas.At(2, 5);
    EXPECT_FALSE(Same(edge, kRed) || Same(edge, kWhite)) << edge;
}

}  // namespace
}  // namespace flash::render
