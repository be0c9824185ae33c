// Aliased drawing (low quality): every pixel takes a fill wholly or not at all, by whether the
// fill covers at least half of it, with edges through pixel centres including the pixels to
// their right and below.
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
