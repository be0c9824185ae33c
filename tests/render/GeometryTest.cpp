// Matrices, colour transforms and premultiplication.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::Distance;

void ExpectNear(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(Matrix, FollowsSwfComponentSemantics) {
    Matrix m{2, 3, 5, 7, 11, 13};
    ExpectNear(m.Apply(Point{1, 0}), {13, 16});                       // a*x + tx, b*x + ty
    ExpectNear(m.Apply(Point{0, 1}), {16, 20});                       // c*y + tx, d*y + ty
    ExpectNear(Matrix::Rotate(M_PI / 2).Apply(Point{1, 0}), {0, 1});  // clockwise on screen
}

TEST(Matrix, ProductAppliesTheInnerMatrixFirst) {
    Matrix outer = Matrix::Translate(10, 0);
    Matrix inner = Matrix::Scale(2, 3);
    ExpectNear((outer * inner).Apply(Point{1, 1}), {12, 3});
    ExpectNear((inner * outer).Apply(Point{1, 1}), {22, 3});
}

TEST(Matrix, InverseUndoesTheTransform) {
    Matrix m = Matrix::Translate(5, -7) * Matrix::Rotate(0.3) * Matrix::Scale(2, -0.5);
    ExpectNear(m.Inverted().Apply(m.Apply(Point{3, 4})), {3, 4});
    EXPECT_FALSE(Matrix::Scale(0, 1).Invertible());
    EXPECT_EQ(Matrix::Scale(0, 1).Inverted(), Matrix{});
    EXPECT_NEAR(Matrix::Scale(3, 4).XScale(), 3, 1e-12);
    EXPECT_NEAR((Matrix::Rotate(1) * Matrix::Scale(3, 4)).YScale(), 4, 1e-12);
}

TEST(Rects, PixelCoverageClampsHugeAndRejectsNonFinite) {
    PixelRect p = PixelRect::Covering(Rect{0.5, -0.5, 2.2, 3});
    EXPECT_EQ(p.x0, 0);
    EXPECT_EQ(p.y0, -1);
    EXPECT_EQ(p.x1, 3);
    EXPECT_EQ(p.y1, 3);
    PixelRect huge = PixelRect::Covering(Rect{-1e300, -1e300, 1e300, 1e300});
    EXPECT_EQ(huge.x0, -(1 << 28));
    EXPECT_EQ(huge.x1, 1 << 28);
    EXPECT_TRUE(PixelRect::Covering(Rect{NAN, 0, 1, 1}).Empty());
    EXPECT_TRUE((PixelRect{0, 0, 4, 4}.Intersected({5, 5, 9, 9}).Empty()));
}

struct TransformCase {
    ColorTransform ct;
    Rgba in;
    Rgba out;
};

void PrintTo(const TransformCase& c, std::ostream* os) {
    *os << c.in << " -> " << c.out;
}

class ColorTransformApply : public ::testing::TestWithParam<TransformCase> {};

TEST_P(ColorTransformApply, MultipliesThenAddsThenClamps) {
    EXPECT_EQ(GetParam().ct.Apply(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorTransformApply,
    ::testing::Values(
        TransformCase{{}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // 8.8 multipliers: 128/256 of 201 is 100.5, truncated like Flash's (c * m) >> 8.
        TransformCase{{0.5, 0.5, 0.5, 0.5, 0, 0, 0, 0}, {201, 100, 0, 255}, {100, 50, 0, 127}},
        TransformCase{{1, 1, 1, 1, 10, -10, 300, -300}, {250, 5, 0, 255}, {255, 0, 255, 0}},
        TransformCase{{2, 0, -1, 1, 0, 0, 255, 0}, {200, 200, 100, 128}, {255, 0, 155, 128}}));

TEST(ColorTransform, CompositionEqualsApplyingInTurn) {
    ColorTransform parent{0.5, 1, 2, 0.75, 20, -30, 0, 10};
    ColorTransform child{1.5, 0.5, 1, 1, -10, 40, 5, 0};
    ColorTransform both = parent * child;
    for (Rgba c : {Rgba{10, 20, 30, 40}, Rgba{100, 100, 60, 200}, Rgba{60, 90, 50, 128}}) {
        Rgba expected = parent.Apply(child.Apply(c));
        EXPECT_LE(Distance(both.Apply(c), expected), 1) << c;
        EXPECT_NEAR(both.Apply(c).a, expected.a, 1);
    }
    EXPECT_TRUE((ColorTransform{} * ColorTransform{}).IsIdentity());
}

TEST(Premultiplied, RoundTripsOpaqueAndScalesTranslucentColours) {
    EXPECT_EQ(Premultiply(Rgba{10, 20, 30, 255}), 0xFF0A141Eu);
    EXPECT_EQ(Premultiply(Rgba{255, 255, 255, 0}), 0u);
    EXPECT_EQ(Premultiply(Rgba{255, 128, 0, 128}), 0x80804000u);
    EXPECT_EQ(Unpremultiply(0x80804000u), (Rgba{255, 128, 0, 128}));
    EXPECT_EQ(Unpremultiply(Premultiply(Rgba{10, 20, 30, 255})), (Rgba{10, 20, 30, 255}));
}

TEST(ColorTransform, AppliesToDrawnShapesWithAlphaOverTheBackground) {
    Canvas canvas(4, 4);
    ColorTransform ct;
    ct.mulA = 0.5;
    ct.addG = 255;
    canvas.R().DrawShape(test::Rectangle(0, 0, 4, 4, Rgba{255, 0, 0, 255}), test::PixelsFromTwips(),
                         ct);
    canvas.Finish();
    // Yellow at half alpha over white.
    EXPECT_LE(Distance(canvas.At(1, 1), Rgba{255, 255, 128, 255}), 1);
}

TEST(ColorTransform, AdditiveAlphaRevealsTransparentFills) {
    Canvas canvas(4, 4);
    ColorTransform ct;
    ct.addA = 255;
    canvas.R().DrawShape(test::Rectangle(0, 0, 4, 4, Rgba{0, 0, 255, 0}), test::PixelsFromTwips(),
                         ct);
    canvas.Finish();
    EXPECT_EQ(canvas.At(1, 1), (Rgba{0, 0, 255, 255}));
}

}  // namespace
}  // namespace flash::render
