// Fills: coverage and exact colours, shared edges, fill rules, curves, clipping and odd targets.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::Distance;
using test::PixelsFromTwips;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

TEST(ShapeFill, SolidSquareOnPixelGridHasExactColoursAndCoverage) {
    Canvas canvas(20, 20);
    canvas.R().DrawShape(test::Rectangle(5, 5, 15, 15, Rgba{10, 200, 30, 255}), PixelsFromTwips(),
                         {});
    canvas.Finish();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            Rgba expected = inside ? Rgba{10, 200, 30, 255} : kWhite;
            ASSERT_EQ(canvas.At(x, y), expected) << x << "," << y;
        }
    }
}

TEST(ShapeFill, HalfPixelEdgesAreHalfCovered) {
    Canvas canvas(10, 4);
    canvas.R().DrawShape(test::Rectangle(2.5, 0, 6.5, 4, Rgba{0, 0, 0, 255}), PixelsFromTwips(),
                         {});
    canvas.Finish();
    EXPECT_NEAR(canvas.At(2, 1).r, 128, 2);
    EXPECT_EQ(canvas.At(3, 1).r, 0);
    EXPECT_NEAR(canvas.At(6, 1).r, 128, 2);
    EXPECT_EQ(canvas.At(7, 1).r, 255);
}

TEST(ShapeFill, AdjacentFillsSharingAnEdgeLeaveNoSeam) {
    // Two fills meet on a diagonal edge that crosses pixels at every fraction; the edge is one
    // record with a fill on each side, as SWF shapes store it.
    Canvas canvas(40, 40, 0, kWhite);
    ShapeBuilder b;
    uint32_t red = b.AddFill(FillStyle::Solid(kRed));
    uint32_t blue = b.AddFill(FillStyle::Solid(kBlue));
    // Clockwise outline: the upper-right triangle (red) lies right of the top and right sides,
    // the lower-left one (blue) right of the bottom and left sides.
    b.SetFill1(red).MoveTo(0, 0).LineTo(800, 0).LineTo(800, 800);
    b.SetFill1(blue).LineTo(0, 800).LineTo(0, 0);
    // The shared diagonal, heading down-right: red on its left, blue on its right.
    b.SetFill0(red).SetFill1(blue).LineTo(800, 800);
    Shape shape = b.Build();
    canvas.R().DrawShape(shape, Matrix::Scale(1.0 / 20 * 1.013, 1.0 / 20 * 0.987), {});
    canvas.Finish();
    for (int y = 0; y < 38; ++y) {
        for (int x = 0; x < 38; ++x) {
            Rgba c = canvas.At(x, y);
            // Any white bleeding would raise green.
            ASSERT_LE(c.g, 1) << x << "," << y << " " << c;
            ASSERT_GE(int(c.r) + int(c.b), 254) << x << "," << y << " " << c;
        }
    }
}

TEST(ShapeFill, FillsAreEvenOddPerStyleUnlessNonZeroRequested) {
    // A square drawn twice in the same direction: winding 2 inside.
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::Solid(kRed));
    b.SetFill1(fill).Rectangle(0, 0, 200, 200).Rectangle(50, 50, 150, 150);
    Shape shape = b.Build();

    Canvas evenOdd(10, 10);
    evenOdd.R().DrawShape(shape, PixelsFromTwips(), {});
    evenOdd.Finish();
    EXPECT_EQ(evenOdd.At(1, 1), kRed);
    EXPECT_EQ(evenOdd.At(5, 5), kWhite);  // the hole

    shape.nonZeroWinding = true;
    Canvas nonZero(10, 10);
    nonZero.R().DrawShape(shape, PixelsFromTwips(), {});
    nonZero.Finish();
    EXPECT_EQ(nonZero.At(1, 1), kRed);
    EXPECT_EQ(nonZero.At(5, 5), kRed);
}

TEST(ShapeFill, SelfIntersectingBowTieFillsBothLobes) {
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::Solid(kBlue));
    b.SetFill0(fill).MoveTo(0, 0).LineTo(400, 400).LineTo(400, 0).LineTo(0, 400).LineTo(0, 0);
    Canvas canvas(20, 20);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(2, 10), kBlue);    // left lobe
    EXPECT_EQ(canvas.At(17, 10), kBlue);   // right lobe
    EXPECT_EQ(canvas.At(10, 2), kWhite);   // above the crossing
    EXPECT_EQ(canvas.At(10, 17), kWhite);  // below it
}

TEST(ShapeFill, QuadraticCurvesFollowTheCurveAtLargeScale) {
    // A quarter disc approximated by SWF-style quadratic curves, scaled up 50x: the edge must stay
    // within a pixel of the true circle radius.
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::Solid(Rgba{0, 0, 0, 255}));
    const double r = 100;
    const double k = std::tan(M_PI / 8);
    b.SetFill1(fill).MoveTo(0, 0).LineTo(r, 0);
    b.CurveTo(r, r * k, r * std::cos(M_PI / 4), r * std::sin(M_PI / 4));
    b.CurveTo(r * k, r, 0, r);
    b.LineTo(0, 0);
    Canvas canvas(260, 260);
    const double scale = 50.0 / 20;  // 100 twips -> 250 pixels
    canvas.R().DrawShape(b.Build(), Matrix::Scale(scale, scale), {});
    canvas.Finish();
    // Along the 22.5 degree ray the quadratic approximation and the circle nearly coincide.
    for (double angle : {0.1, 0.4, 0.7, 1.0, 1.3}) {
        double radius = 250;
        double inX = (radius - 3) * std::cos(angle), inY = (radius - 3) * std::sin(angle);
        double outX = (radius + 3) * std::cos(angle), outY = (radius + 3) * std::sin(angle);
        EXPECT_EQ(canvas.At(int(inX), int(inY)).r, 0) << angle;
        EXPECT_EQ(canvas.At(int(outX), int(outY)).r, 255) << angle;
    }
}

TEST(ShapeFill, StyleGroupsDrawInOrderWithTheirOwnStyles) {
    ShapeBuilder b;
    uint32_t red = b.AddFill(FillStyle::Solid(kRed));
    b.SetFill1(red).Rectangle(0, 0, 200, 200);
    b.NewGroup();
    uint32_t blue = b.AddFill(FillStyle::Solid(kBlue));
    EXPECT_EQ(blue, 1u);
    b.SetFill1(blue).Rectangle(100, 100, 300, 300);
    Canvas canvas(20, 20);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(2, 2), kRed);
    EXPECT_EQ(canvas.At(7, 7), kBlue);  // the later group lies on top
    EXPECT_EQ(canvas.At(12, 12), kBlue);
}

TEST(ShapeFill, OutOfRangeStyleIndicesDrawNothing) {
    ShapeBuilder b;
    b.AddFill(FillStyle::Solid(kRed));
    b.SetFill1(7).SetLine(3).Rectangle(0, 0, 200, 200);
    Canvas canvas(10, 10);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(5, 5), kWhite);
}

struct TargetCase {
    int width;
    int height;
    ptrdiff_t stride;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " stride " << c.stride;
}

class TargetShapes : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetShapes, FillsExactlyTheTargetAndNeverWritesPastRows) {
    const TargetCase c = GetParam();
    Canvas canvas(c.width, c.height, c.stride, kBlue);
    // A shape far larger than the target, scaled up enormously.
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::Solid(kRed));
    b.SetFill1(fill).Rectangle(-1e6, -1e6, 1e6, 1e6);
    canvas.R().DrawShape(b.Build(), Matrix::Scale(1e4, 1e4), {});
    canvas.Finish();
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) ASSERT_EQ(canvas.At(x, y), kRed) << x << "," << y;
    }
    // Bytes between the end of a row and the next stride stay untouched.
    const auto& bytes = canvas.Bytes();
    ptrdiff_t stride = c.stride ? c.stride : c.width * 4;
    for (int y = 0; y < c.height; ++y) {
        for (ptrdiff_t i = c.width * 4; i < stride; ++i) {
            ASSERT_EQ(bytes[size_t(y * stride + i)], 0xCD);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TargetShapes,
                         ::testing::Values(TargetCase{1, 1, 0}, TargetCase{1, 1, 7},
                                           TargetCase{3, 5, 13}, TargetCase{17, 9, 80},
                                           TargetCase{640, 3, 0}));

TEST(ShapeFill, SeveralFillsOverrunningTheTargetStayInsideIt) {
    // Two fills meeting on a shared edge (the compound path), reaching past every side.
    ShapeBuilder b;
    uint32_t red = b.AddFill(FillStyle::Solid(kRed));
    uint32_t blue = b.AddFill(FillStyle::Solid(kBlue));
    b.SetFill1(red).MoveTo(-100, -100).LineTo(150, -100);
    b.SetFill0(blue).LineTo(150, 400);  // the shared edge
    b.SetFill0(0).LineTo(-100, 400).LineTo(-100, -100);
    b.SetFill1(blue).MoveTo(150, -100).LineTo(400, -100).LineTo(400, 400).LineTo(150, 400);
    for (bool layered : {false, true}) {
        Canvas canvas(13, 11);
        if (layered) canvas.R().PushLayer(LayerEffects{BlendMode::Multiply, {}, {}});
        canvas.R().DrawShape(b.Current(), PixelsFromTwips(), {});
        if (layered) canvas.R().PopLayer();
        canvas.Finish();
        EXPECT_EQ(canvas.At(3, 5), kRed);
        EXPECT_EQ(canvas.At(10, 5), kBlue);
        // The canary bytes after the last row are untouched.
        const auto& bytes = canvas.Bytes();
        for (size_t i = 13 * 11 * 4; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0xCD);
    }
}

TEST(ShapeFill, ClipRectangleRestrictsShapesAndLayers) {
    Canvas canvas(20, 10);
    canvas.R().SetClip(PixelRect{5, 0, 10, 10});
    canvas.R().DrawShape(test::Rectangle(0, 0, 20, 5, kRed), PixelsFromTwips(), {});
    canvas.R().PushLayer(LayerEffects{BlendMode::Darken, {}, {}});
    canvas.R().DrawShape(test::Rectangle(0, 5, 20, 10, kBlue), PixelsFromTwips(), {});
    canvas.R().PopLayer();
    canvas.R().ResetClip();
    canvas.R().DrawShape(test::Rectangle(19, 0, 20, 10, kRed), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(2, 2), kWhite);
    EXPECT_EQ(canvas.At(7, 2), kRed);
    EXPECT_EQ(canvas.At(12, 2), kWhite);
    EXPECT_EQ(canvas.At(7, 7), kBlue);
    EXPECT_EQ(canvas.At(12, 7), kWhite);
    EXPECT_EQ(canvas.At(19, 7), kRed);
}

TEST(ShapeFill, PremultipliedTargetsKeepTransparency) {
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    auto renderer = CreateSoftwareRenderer();
    renderer->BeginFrame({pixels.data(), 4, 4, 16, PixelFormat::PremultipliedBgra});
    renderer->DrawShape(test::Rectangle(0, 0, 2, 4, Rgba{255, 0, 0, 128}), PixelsFromTwips(), {});
    renderer->EndFrame();
    // Bytes B, G, R, A of a premultiplied half-transparent red, and untouched transparency.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 128);
    EXPECT_EQ(pixels[3], 128);
    EXPECT_EQ(pixels[2 * 4 + 3], 0);
}

TEST(ShapeFill, ShapesOutsideTheTargetAreCulled) {
    Canvas canvas(10, 10);
    canvas.R().DrawShape(test::Rectangle(20, 20, 30, 30, kRed), PixelsFromTwips(), {});
    EXPECT_EQ(canvas.R().Stats().shapesCulled, 1u);
    canvas.Finish();
}

TEST(ShapeFill, DegenerateMatricesDrawNothing) {
    Canvas canvas(10, 10);
    Shape square = test::Rectangle(0, 0, 10, 10, kRed);
    canvas.R().DrawShape(square, Matrix::Scale(0, 1), {});
    canvas.R().DrawShape(square, Matrix{NAN, 0, 0, 1, 0, 0}, {});
    canvas.R().DrawShape(square, Matrix{1e308, 0, 0, 1e308, 1e308, 0}, {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(5, 5), kWhite);
}

}  // namespace
}  // namespace flash::render
