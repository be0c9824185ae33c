// Strokes: widths with the one-pixel minimum, caps, joins and miter limits, scale modes, pixel
// hinting and strokes painted with fills.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::Distance;
using test::PixelsFromTwips;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Darkness of a pixel drawn black on white, 0..1.
double Ink(Rgba c) {
    return (255 - c.g) / 255.0;
}

// Total ink in column x over all rows: the stroke's width in pixels across a horizontal line.
double ColumnInk(const Canvas& c, int x) {
    double sum = 0;
    for (int y = 0; y < c.Height(); ++y) sum += Ink(c.At(x, y));
    return sum;
}

Shape Polyline(const LineStyle& style, std::initializer_list<Point> points) {
    ShapeBuilder b;
    uint32_t line = b.AddLine(style);
    b.SetLine(line);
    bool first = true;
    for (Point p : points) {
        if (first) {
            b.MoveTo(p.x, p.y);
        } else {
            b.LineTo(p.x, p.y);
        }
        first = false;
    }
    return b.Build();
}

LineStyle Line(double widthTwips) {
    LineStyle s;
    s.width = widthTwips;
    s.color = kBlack;
    return s;
}

struct WidthCase {
    const char* name;
    double widthTwips;
    double scale;  // uniform scale of the shape (on top of twips to pixels)
    double expectedPixels;
};

void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.name;
}

class StrokeWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(StrokeWidth, MatchesTheScaledWidthWithAOnePixelMinimum) {
    const WidthCase& w = GetParam();
    Canvas canvas(40, 40);
    // A horizontal line across the middle, in twips of the unscaled shape.
    Shape line =
        Polyline(Line(w.widthTwips), {{0, 200 / w.scale * 1.0}, {800 / w.scale, 200 / w.scale}});
    canvas.R().DrawShape(line, Matrix::Scale(w.scale / 20, w.scale / 20), {});
    canvas.Finish();
    EXPECT_NEAR(ColumnInk(canvas, 20), w.expectedPixels, 0.06) << w.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StrokeWidth,
                         ::testing::Values(WidthCase{"hairline", 0, 1, 1},
                                           WidthCase{"hairline scaled up", 0, 8, 1},
                                           WidthCase{"two pixels", 40, 1, 2},
                                           WidthCase{"scaled three times", 40, 3, 6},
                                           WidthCase{"thinner than a pixel", 5, 1, 1},
                                           WidthCase{"scaled below a pixel", 40, 0.25, 1}),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') ch = '_';
                             }
                             return name;
                         });

struct CapCase {
    CapStyle cap;
    bool beyondEnd;  // ink half a width beyond the end, on the line's axis
    bool cornerInk;  // ink at the corner of the square a square cap would add
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << "cap " << int(c.cap);
}

class StrokeCaps : public ::testing::TestWithParam<CapCase> {};

TEST_P(StrokeCaps, ShapeTheEndsOfOpenLines) {
    const CapCase& c = GetParam();
    LineStyle style = Line(200);  // 10 pixels wide
    style.startCap = style.endCap = c.cap;
    Canvas canvas(60, 40);
    canvas.R().DrawShape(Polyline(style, {{300, 400}, {900, 400}}), PixelsFromTwips(), {});
    canvas.Finish();
    // The line runs from x = 15 to 45 at y = 20.
    EXPECT_EQ(Ink(canvas.At(47, 20)) > 0.9, c.beyondEnd);
    EXPECT_EQ(Ink(canvas.At(49, 24)) > 0.9, c.cornerInk);
    EXPECT_EQ(Ink(canvas.At(12, 20)) > 0.9, c.beyondEnd);  // the start alike
    EXPECT_GT(Ink(canvas.At(30, 24)), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Caps, StrokeCaps,
                         ::testing::Values(CapCase{CapStyle::None, false, false},
                                           CapCase{CapStyle::Round, true, false},
                                           CapCase{CapStyle::Square, true, true}));

TEST(Stroke, DifferentStartAndEndCaps) {
    LineStyle style = Line(200);
    style.startCap = CapStyle::None;
    style.endCap = CapStyle::Square;
    Canvas canvas(60, 40);
    canvas.R().DrawShape(Polyline(style, {{300, 400}, {900, 400}}), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_LT(Ink(canvas.At(12, 20)), 0.1);
    EXPECT_GT(Ink(canvas.At(49, 24)), 0.9);
}

struct JoinCase {
    JoinStyle join;
    double miterLimit;
    bool outerCornerInk;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << "join " << int(c.join) << " limit " << c.miterLimit;
}

class StrokeJoins : public ::testing::TestWithParam<JoinCase> {};

TEST_P(StrokeJoins, ShapeTheOuterCorner) {
    const JoinCase& j = GetParam();
    LineStyle style = Line(200);  // 10 pixels
    style.join = j.join;
    style.miterLimit = j.miterLimit;
    Canvas canvas(60, 60);
    // A right angle at (40, 15): along the top to the right, then down.
    canvas.R().DrawShape(Polyline(style, {{200, 300}, {800, 300}, {800, 1000}}), PixelsFromTwips(),
                         {});
    canvas.Finish();
    // The miter's tip is the corner (45, 10); a bevel cuts it, a round join rounds it.
    EXPECT_EQ(Ink(canvas.At(44, 10)) > 0.9, j.outerCornerInk);
    EXPECT_GT(Ink(canvas.At(40, 15)), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Joins, StrokeJoins,
                         ::testing::Values(JoinCase{JoinStyle::Miter, 3, true},
                                           JoinCase{JoinStyle::Bevel, 3, false},
                                           JoinCase{JoinStyle::Round, 3, false},
                                           // sqrt(2) half-widths are needed at a right angle
                                           JoinCase{JoinStyle::Miter, 1.2, false}));

TEST(Stroke, NoScaleStrokesKeepTheirWidthUnderScaling) {
    LineStyle normal = Line(40);
    LineStyle none = Line(40);
    none.noHScale = none.noVScale = true;
    LineStyle noV = Line(40);
    noV.noVScale = true;
    // A horizontal line drawn with the shape scaled 4 times vertically: its width follows the
    // vertical scale unless vertical scaling is off.
    auto inkWith = [](const LineStyle& style) {
        Canvas canvas(40, 40);
        canvas.R().DrawShape(Polyline(style, {{0, 100}, {800, 100}}),
                             Matrix::Scale(1.0 / 20, 4.0 / 20), {});
        canvas.Finish();
        return ColumnInk(canvas, 20);
    };
    EXPECT_NEAR(inkWith(normal), 8, 0.1);
    EXPECT_NEAR(inkWith(none), 2, 0.1);
    EXPECT_NEAR(inkWith(noV), 2, 0.1);
}

TEST(Stroke, PixelHintingSnapsToWholePixels) {
    LineStyle hinted = Line(20);
    hinted.pixelHinting = true;
    // A one-pixel line at y = 10.3: spread over two rows unless hinted.
    Canvas plain(20, 20);
    plain.R().DrawShape(Polyline(Line(20), {{0, 206}, {400, 206}}), PixelsFromTwips(), {});
    plain.Finish();
    Canvas snapped(20, 20);
    snapped.R().DrawShape(Polyline(hinted, {{0, 206}, {400, 206}}), PixelsFromTwips(), {});
    snapped.Finish();
    EXPECT_GT(Ink(plain.At(10, 9)), 0.1);
    EXPECT_GT(Ink(plain.At(10, 10)), 0.1);
    EXPECT_LT(Ink(plain.At(10, 10)), 0.9);
    EXPECT_EQ(snapped.At(10, 10), kBlack);
    EXPECT_EQ(snapped.At(10, 9), kWhite);
    EXPECT_EQ(snapped.At(10, 11), kWhite);
}

TEST(Stroke, ClosedPathsJoinWhereTheyStartUnlessNoClose) {
    // A closed square with butt caps: the start corner is joined (mitered) unless noClose,
    // which leaves two open ends there.
    LineStyle closed = Line(200);
    closed.startCap = closed.endCap = CapStyle::None;
    closed.join = JoinStyle::Miter;
    LineStyle open = closed;
    open.noClose = true;
    auto corner = [](const LineStyle& style) {
        Canvas canvas(60, 60);
        canvas.R().DrawShape(
            Polyline(style, {{300, 300}, {900, 300}, {900, 900}, {300, 900}, {300, 300}}),
            PixelsFromTwips(), {});
        canvas.Finish();
        return Ink(canvas.At(11, 11));  // outer corner at the start (10, 10)..(15, 15)
    };
    EXPECT_GT(corner(closed), 0.9);
    EXPECT_LT(corner(open), 0.1);
}

TEST(Stroke, ZeroLengthLinesWithRoundCapsDrawADot) {
    Canvas canvas(20, 20);
    canvas.R().DrawShape(Polyline(Line(200), {{200, 200}, {200, 200}}), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(10, 10), kBlack);
    EXPECT_EQ(canvas.At(10, 16), kWhite);
}

TEST(Stroke, StrokesCanBePaintedWithAGradient) {
    LineStyle style = Line(200);
    Gradient g;
    g.matrix = Matrix::Translate(400, 0) * Matrix::Scale(800.0 / 32768, 800.0 / 32768);
    g.stops = {{0, Rgba{255, 0, 0, 255}}, {255, Rgba{0, 0, 255, 255}}};
    style.fill = FillStyle::Linear(g);
    style.startCap = style.endCap = CapStyle::None;
    Canvas canvas(40, 20);
    canvas.R().DrawShape(Polyline(style, {{0, 200}, {800, 200}}), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_GT(canvas.At(1, 10).r, 240);
    EXPECT_GT(canvas.At(38, 10).b, 240);
}

TEST(Stroke, StrokesDrawOverTheFillsOfTheirGroup) {
    ShapeBuilder b;
    uint32_t line = b.AddLine(Line(200));
    uint32_t fill = b.AddFill(FillStyle::Solid(Rgba{255, 0, 0, 255}));
    b.SetLine(line).SetFill1(fill).Rectangle(200, 200, 600, 600);
    Canvas canvas(40, 40);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.Finish();
    EXPECT_EQ(canvas.At(11, 20), kBlack);  // inside, under the stroke
    EXPECT_EQ(canvas.At(20, 20), (Rgba{255, 0, 0, 255}));
}

}  // namespace
}  // namespace flash::render
