// Gradient fills: Flash's 256-entry ramps, spread modes, radial and focal geometry, linear-RGB
// interpolation and colour transforms folded into the ramp.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "flash/render/Paint_p.h"
#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::Distance;
using test::PixelsFromTwips;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

Gradient RedToBlue(const Matrix& matrix, SpreadMode spread = SpreadMode::Pad) {
    Gradient g;
    g.matrix = matrix;
    g.spread = spread;
    g.stops = {{0, kRed}, {255, kBlue}};
    return g;
}

// The gradient square mapped onto [x0, x1) pixels horizontally (centred vertically on 0).
Matrix SquareOnto(double x0, double x1) {
    double scale = (x1 - x0) * 20 / 32768;
    return Matrix::Translate((x0 + x1) / 2 * 20, 0) * Matrix::Scale(scale, scale);
}

Canvas DrawFilled(int width, int height, const FillStyle& fill, const ColorTransform& ct = {}) {
    Canvas canvas(width, height);
    ShapeBuilder b;
    uint32_t f = b.AddFill(fill);
    b.SetFill1(f).Rectangle(0, 0, width * 20, height * 20);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), ct);
    canvas.Finish();
    return canvas;
}

TEST(GradientRamp, HasExactStopColoursAtTheEndsAndInterpolatesBetween) {
    Gradient g = RedToBlue({});
    g.stops = {{0, kRed}, {128, Rgba{0, 255, 0, 255}}, {255, kBlue}};
    detail::GradientRamp ramp;
    detail::BuildGradientRamp(g, {}, ramp);
    EXPECT_EQ(ramp[0], 0xFFFF0000u);
    EXPECT_EQ(ramp[128], 0xFF00FF00u);
    EXPECT_EQ(ramp[255], 0xFF0000FFu);
    EXPECT_EQ(ramp[64], 0xFF7F8000u);  // halfway from red to green
}

TEST(GradientRamp, ExtendsTheFirstAndLastStopsToTheEnds) {
    Gradient g = RedToBlue({});
    g.stops = {{100, kRed}, {200, kBlue}};
    detail::GradientRamp ramp;
    detail::BuildGradientRamp(g, {}, ramp);
    EXPECT_EQ(ramp[0], 0xFFFF0000u);
    EXPECT_EQ(ramp[100], 0xFFFF0000u);
    EXPECT_EQ(ramp[200], 0xFF0000FFu);
    EXPECT_EQ(ramp[255], 0xFF0000FFu);
}

TEST(GradientRamp, StopsSharingARatioMakeAHardEdgeOneEntryLate) {
    // Two stops at one ratio: Flash Player shows the first of them one entry past the ratio,
    // then runs from the second as if from the ratio itself; the last stop of a pair at the
    // end is never reached.
    constexpr Rgba kGreen{0, 255, 0, 255};
    constexpr Rgba kBlack{0, 0, 0, 255};
    constexpr Rgba kDark{140, 0, 0, 255};
    constexpr Rgba kWhite{255, 255, 255, 255};
    struct Entry {
        int index;
        Rgba color;
    };
    struct Case {
        const char* name;
        std::vector<GradientStop> stops;
        std::vector<Entry> entries;
    } cases[] = {
        {"inside",
         {{70, kGreen}, {70, kBlack}, {140, kDark}, {140, kWhite}},
         {{69, kGreen},
          {70, kGreen},
          {71, kGreen},
          {72, Rgba{4, 0, 0, 255}},
          {139, Rgba{138, 0, 0, 255}},
          {140, kDark},
          {141, kDark},
          {142, kWhite},
          {255, kWhite}}},
        {"at the ends",
         {{0, kGreen}, {0, kBlack}, {255, kDark}, {255, kWhite}},
         {{0, kGreen}, {1, kGreen}, {255, kDark}}},
    };
    for (const Case& c : cases) {
        Gradient g = RedToBlue({});
        g.stops = c.stops;
        detail::GradientRamp ramp;
        detail::BuildGradientRamp(g, {}, ramp);
        for (const Entry& e : c.entries) {
            EXPECT_EQ(Unpremultiply(ramp[size_t(e.index)]), e.color) << c.name << " " << e.index;
        }
    }
}

TEST(GradientRamp, LinearRgbInterpolationIsBrighterInTheMiddle) {
    Gradient g = RedToBlue({});
    g.stops = {{0, kRed}, {255, Rgba{0, 255, 0, 255}}};
    detail::GradientRamp rgb;
    detail::BuildGradientRamp(g, {}, rgb);
    g.interpolation = InterpolationMode::LinearRgb;
    detail::GradientRamp linear;
    detail::BuildGradientRamp(g, {}, linear);
    Rgba mid = Unpremultiply(rgb[128]);
    Rgba midLinear = Unpremultiply(linear[128]);
    EXPECT_NEAR(mid.r, 127, 1);
    EXPECT_NEAR(midLinear.r, 187, 2);  // sRGB encoding of half the linear intensity
    EXPECT_NEAR(midLinear.g, 188, 2);
    EXPECT_EQ(linear[0], rgb[0]);
    EXPECT_EQ(linear[255], rgb[255]);
}

TEST(GradientRamp, InterpolatesStraightColoursAndPremultipliesAfterwards) {
    Gradient g = RedToBlue({});
    g.stops = {{0, Rgba{255, 255, 255, 255}}, {255, Rgba{255, 255, 255, 0}}};
    detail::GradientRamp ramp;
    detail::BuildGradientRamp(g, {}, ramp);
    Rgba mid = Unpremultiply(ramp[128]);
    EXPECT_NEAR(mid.a, 127, 1);
    EXPECT_GE(mid.r, 253);  // still white, only more transparent
}

TEST(Gradient, LinearFillRunsAcrossTheGradientSquare) {
    Canvas c = DrawFilled(256, 2, FillStyle::Linear(RedToBlue(SquareOnto(0, 256))));
    EXPECT_LE(Distance(c.At(0, 0), kRed), 1);
    EXPECT_LE(Distance(c.At(255, 0), kBlue), 1);
    EXPECT_LE(Distance(c.At(128, 1), Rgba{127, 0, 128, 255}), 2);
}

struct SpreadCase {
    SpreadMode spread;
    // Expected colours 5 pixels past the end of the gradient and 5 pixels before its start.
    Rgba afterEnd;
    Rgba beforeStart;
};

void PrintTo(const SpreadCase& c, std::ostream* os) {
    *os << "spread " << int(c.spread);
}

class GradientSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(GradientSpread, ContinuesBeyondTheSquareAsTheModeSays) {
    const SpreadCase& s = GetParam();
    // The gradient occupies pixels [40, 60); positions 5 pixels outside are a quarter period.
    Canvas c = DrawFilled(100, 1, FillStyle::Linear(RedToBlue(SquareOnto(40, 60), s.spread)));
    EXPECT_LE(Distance(c.At(64, 0), s.afterEnd), 16) << c.At(64, 0);
    EXPECT_LE(Distance(c.At(35, 0), s.beforeStart), 16) << c.At(35, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GradientSpread,
    ::testing::Values(
        // Pad keeps the end colours.
        SpreadCase{SpreadMode::Pad, kBlue, kRed},
        // Repeat restarts: a quarter into the next period is a quarter from red.
        SpreadCase{SpreadMode::Repeat, Rgba{191, 0, 64, 255}, Rgba{64, 0, 191, 255}},
        // Reflect mirrors: a quarter back from blue.
        SpreadCase{SpreadMode::Reflect, Rgba{64, 0, 191, 255}, Rgba{191, 0, 64, 255}}));

TEST(Gradient, RadialRunsFromTheCentreToTheCircle) {
    // Gradient circle of radius 20 pixels centred on the top-left corner of pixel (25, 25),
    // where Flash samples that pixel.
    Matrix m = Matrix::Translate(500, 500) * Matrix::Scale(400.0 / 16384, 400.0 / 16384);
    Canvas c = DrawFilled(50, 50, FillStyle::Radial(RedToBlue(m)));
    EXPECT_EQ(c.At(25, 25), kRed);
    EXPECT_EQ(c.At(25, 15), (Rgba{127, 0, 128, 255}));  // half the radius
    EXPECT_EQ(c.At(47, 25), kBlue);                     // beyond the circle: padded
    EXPECT_EQ(c.At(24, 25), c.At(25, 24));              // symmetric
}

TEST(Gradient, FocalPointMovesTheStartColour) {
    Matrix m = Matrix::Translate(500, 500) * Matrix::Scale(400.0 / 16384, 400.0 / 16384);
    Gradient g = RedToBlue(m);
    g.focalPoint = 0.75;  // 15 pixels right of the centre: where pixel (40, 25) is sampled
    Canvas c = DrawFilled(50, 50, FillStyle::Focal(g));
    EXPECT_EQ(c.At(40, 25), kRed);
    // The centre is no longer the start: a quarter of the way from the focal point to the
    // circle on the left.
    EXPECT_GT(c.At(25, 25).b, 40);
    // Towards the near edge the ramp runs out over 5 pixels, towards the far one over 35.
    EXPECT_GT(c.At(43, 25).b, c.At(37, 25).b);
    EXPECT_EQ(c.At(46, 25), kBlue);
    EXPECT_LE(Distance(c.At(6, 25), kBlue), 12);
}

TEST(Gradient, ColourTransformAppliesToTheRamp) {
    ColorTransform halfRed;
    halfRed.mulR = 0.5;
    halfRed.addG = 100;
    Canvas c = DrawFilled(256, 1, FillStyle::Linear(RedToBlue(SquareOnto(0, 256))), halfRed);
    EXPECT_LE(Distance(c.At(0, 0), Rgba{127, 100, 0, 255}), 1);
    EXPECT_LE(Distance(c.At(255, 0), Rgba{0, 100, 255, 255}), 1);
}

TEST(Gradient, SingularGradientMatrixDrawsNothing) {
    Canvas c = DrawFilled(10, 10, FillStyle::Linear(RedToBlue(Matrix::Scale(0, 0))));
    EXPECT_EQ(c.At(5, 5), (Rgba{255, 255, 255, 255}));
}

}  // namespace
}  // namespace flash::render
