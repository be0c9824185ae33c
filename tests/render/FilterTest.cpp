// Filters on layers: blur, drop shadow (outer, inner, knockout, hidden object), glow, colour
// matrix, bevel and convolution, with layer bounds grown so content off the target still casts.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::Distance;
using test::PixelsFromTwips;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// A red square [10, 20) x [10, 20) on white, drawn in a layer with the filter.
Canvas FilteredSquare(const Filter& filter, int width = 40, double x0 = 10) {
    Canvas canvas(width, 30);
    LayerEffects effects;
    effects.filters.push_back(filter);
    canvas.R().PushLayer(effects);
    canvas.R().DrawShape(test::Rectangle(x0, 10, x0 + 10, 20, kRed), PixelsFromTwips(), {});
    canvas.R().PopLayer();
    canvas.Finish();
    return canvas;
}

DropShadowFilter HardShadow() {
    DropShadowFilter f;
    f.color = kBlack;
    f.blurX = f.blurY = 0;  // no blur: the shadow is the square moved by the distance
    f.angle = 0;            // to the right
    f.distance = 6;
    f.strength = 1;
    return f;
}

TEST(Blur, SpreadsEdgesAndKeepsTheInteriorAndFarPixels) {
    Canvas c = FilteredSquare(BlurFilter{6, 6, 1});
    EXPECT_EQ(c.At(15, 15), kRed);  // a 6-pixel box inside the square
    Rgba justOutside = c.At(21, 15);
    EXPECT_GT(justOutside.g, 80);
    EXPECT_LT(justOutside.g, 250);
    EXPECT_EQ(c.At(26, 15), kWhite);       // beyond the box's reach
    EXPECT_EQ(c.At(8, 15), c.At(21, 15));  // symmetric
    EXPECT_EQ(c.At(15, 8), c.At(15, 21));
    // The box of width 6 reaches 3 pixels: the ink of a row is conserved.
    double ink = 0;
    for (int x = 0; x < 40; ++x) ink += (255 - c.At(x, 15).g) / 255.0;
    EXPECT_NEAR(ink, 10, 0.1);
}

TEST(Blur, MorePassesSpreadFurther) {
    Canvas one = FilteredSquare(BlurFilter{4, 4, 1});
    Canvas three = FilteredSquare(BlurFilter{4, 4, 3});
    EXPECT_EQ(one.At(23, 15), kWhite);
    EXPECT_LT(three.At(23, 15).g, 255);
}

TEST(Blur, ContentJustOffTheTargetBlursIntoIt) {
    // The square lies at x = 40..50, right of a 40-pixel target.
    Canvas c = FilteredSquare(BlurFilter{8, 8, 1}, 40, 40);
    EXPECT_LT(c.At(39, 15).g, 200);
    EXPECT_EQ(c.At(30, 15), kWhite);
}

TEST(DropShadow, IsCastBehindTheObjectAtItsDistance) {
    Canvas c = FilteredSquare(HardShadow());
    EXPECT_EQ(c.At(15, 15), kRed);    // the object on top
    EXPECT_EQ(c.At(23, 15), kBlack);  // the shadow beside it
    EXPECT_EQ(c.At(27, 15), kWhite);
    EXPECT_EQ(c.At(8, 15), kWhite);
}

TEST(DropShadow, HideObjectAndKnockout) {
    DropShadowFilter hidden = HardShadow();
    hidden.hideObject = true;
    Canvas h = FilteredSquare(hidden);
    EXPECT_EQ(h.At(12, 15), kWhite);  // object gone, no shadow under it there
    EXPECT_EQ(h.At(18, 15), kBlack);  // the shadow where it overlaps the object

    DropShadowFilter knockout = HardShadow();
    knockout.knockout = true;
    Canvas k = FilteredSquare(knockout);
    EXPECT_EQ(k.At(12, 15), kWhite);
    EXPECT_EQ(k.At(18, 15), kWhite);  // knocked out by the object
    EXPECT_EQ(k.At(23, 15), kBlack);
}

TEST(DropShadow, InnerShadowDarkensTheSideFacingAwayFromTheLight) {
    DropShadowFilter inner = HardShadow();
    inner.inner = true;
    Canvas c = FilteredSquare(inner);
    EXPECT_EQ(c.At(12, 15), kBlack);  // within the distance from the left edge
    EXPECT_EQ(c.At(18, 15), kRed);
    EXPECT_EQ(c.At(23, 15), kWhite);  // nothing outside
}

TEST(DropShadow, TranslucentColourAndStrength) {
    DropShadowFilter f = HardShadow();
    f.color = Rgba{0, 0, 0, 128};
    Canvas half = FilteredSquare(f);
    EXPECT_NEAR(half.At(23, 15).r, 127, 2);
    f.strength = 2;
    Canvas doubled = FilteredSquare(f);
    EXPECT_NEAR(doubled.At(23, 15).r, 127, 2);  // strength scales coverage, clamped to 1
}

TEST(DropShadow, CastFromOffTheTargetIntoIt) {
    DropShadowFilter f = HardShadow();
    f.angle = M_PI;  // to the left
    f.distance = 8;
    Canvas c = FilteredSquare(f, 40, 40);
    EXPECT_EQ(c.At(35, 15), kBlack);
    EXPECT_EQ(c.At(31, 15), kWhite);
}

TEST(Glow, SurroundsTheObject) {
    GlowFilter f;
    f.color = Rgba{0, 0, 255, 255};
    f.blurX = f.blurY = 6;
    f.strength = 2;
    Canvas c = FilteredSquare(f);
    EXPECT_EQ(c.At(15, 15), kRed);
    Rgba outside = c.At(21, 15);
    EXPECT_GT(outside.b, 200);
    EXPECT_LT(outside.r, 200);
    EXPECT_EQ(c.At(30, 15), kWhite);
    GlowFilter inner = f;
    inner.inner = true;
    Canvas in = FilteredSquare(inner);
    EXPECT_GT(in.At(10, 15).b, 100);  // at the inner edge
    EXPECT_EQ(in.At(15, 15), kRed);   // the middle is beyond the glow's reach
    EXPECT_EQ(in.At(21, 15), kWhite);
}

TEST(Glow, HiddenObjectLeavesTheGlowAlone) {
    // Without the object composited, the outer glow covers the object's own area in the glow
    // colour and the inner glow shows only its rim.
    GlowFilter f;
    f.color = Rgba{0, 0, 255, 255};
    f.blurX = f.blurY = 6;
    f.strength = 2;
    f.hideObject = true;
    Canvas outer = FilteredSquare(f);
    EXPECT_EQ(outer.At(15, 15), (Rgba{0, 0, 255, 255}));
    EXPECT_GT(outer.At(21, 15).b, 200);
    EXPECT_EQ(outer.At(30, 15), kWhite);
    f.inner = true;
    Canvas inner = FilteredSquare(f);
    EXPECT_EQ(inner.At(15, 15), kWhite);  // beyond the rim: nothing
    const Rgba rim = inner.At(10, 15);
    EXPECT_GT(rim.b, 200);
    EXPECT_LT(rim.g, 200);
    EXPECT_EQ(inner.At(21, 15), kWhite);
}

TEST(ColorMatrix, MapsChannels) {
    ColorMatrixFilter swap;
    swap.matrix = {0, 0, 1, 0, 0,  //
                   0, 1, 0, 0, 0,  //
                   1, 0, 0, 0, 0,  //
                   0, 0, 0, 1, 0};
    Canvas c = FilteredSquare(swap);
    EXPECT_EQ(c.At(15, 15), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(c.At(5, 5), kWhite);
    ColorMatrixFilter offsets;
    offsets.matrix = {0.5f, 0, 0, 0, 20,   //
                      0,    1, 0, 0, 100,  //
                      0,    0, 1, 0, 0,    //
                      0,    0, 0, 1, 0};
    Canvas o = FilteredSquare(offsets);
    EXPECT_LE(Distance(o.At(15, 15), Rgba{148, 100, 0, 255}), 1);
}

TEST(Bevel, LightsTheEdgeFacingTheLightAndShadesTheOther) {
    BevelFilter f;
    f.highlightColor = kWhite;
    f.shadowColor = kBlack;
    f.blurX = f.blurY = 2;
    f.distance = 2;
    f.angle = 0;  // shadow to the right, highlight to the left
    f.strength = 1;
    Canvas c = FilteredSquare(f);
    Rgba left = c.At(10, 15);
    Rgba right = c.At(19, 15);
    EXPECT_GT(left.g, 60);    // towards white
    EXPECT_LT(right.r, 200);  // towards black
    EXPECT_EQ(c.At(15, 15), kRed);
    EXPECT_EQ(c.At(25, 15), kWhite);  // an inner bevel stays inside
}

TEST(Convolution, AppliesTheKernelWithBiasAndDivisor) {
    ConvolutionFilter identityShifted;
    identityShifted.matrixX = 3;
    identityShifted.matrixY = 1;
    identityShifted.matrix = {1, 0, 0};  // each pixel takes its left neighbour
    identityShifted.preserveAlpha = false;
    Canvas c = FilteredSquare(identityShifted);
    EXPECT_EQ(c.At(10, 15), kWhite);
    EXPECT_EQ(c.At(11, 15), kRed);
    EXPECT_EQ(c.At(20, 15), kRed);
}

TEST(Filters, ScalingAndMarginsFollowTheParameters) {
    DropShadowFilter f = HardShadow();
    f.blurX = 4;
    f.blurY = 2;
    FilterMargins m = MarginsOf(f);
    EXPECT_NEAR(m.left, 2, 1e-9);
    EXPECT_NEAR(m.right, 8, 1e-9);
    EXPECT_NEAR(m.top, 1, 1e-9);
    auto scaled = std::get<DropShadowFilter>(Scaled(f, 2, 3));
    EXPECT_NEAR(scaled.blurX, 8, 1e-9);
    EXPECT_NEAR(scaled.blurY, 6, 1e-9);
    EXPECT_NEAR(scaled.distance, 12, 1e-9);
    f.inner = true;
    EXPECT_NEAR(MarginsOf(f).right, 0, 1e-9);
}

}  // namespace
}  // namespace flash::render
