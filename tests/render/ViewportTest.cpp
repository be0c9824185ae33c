// The showAll fit: aspect kept, centred, borders in the background colour, on any target size.
#include <gtest/gtest.h>

#include <ostream>

#include "flash/render/Viewport.h"
#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;

constexpr Rgba kBorder{10, 20, 30, 255};
constexpr Rgba kStage{200, 100, 50, 255};

struct FitCase {
    int stageWidth;  // pixels
    int stageHeight;
    int targetWidth;
    int targetHeight;
    ptrdiff_t stride;
    PixelRect expectedArea;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << "stage " << c.stageWidth << "x" << c.stageHeight << " in " << c.targetWidth << "x"
        << c.targetHeight;
}

class ShowAll : public ::testing::TestWithParam<FitCase> {};

TEST_P(ShowAll, CentresTheStageAndLeavesBackgroundBorders) {
    const FitCase& f = GetParam();
    Rect stage{0, 0, f.stageWidth * 20.0, f.stageHeight * 20.0};
    Viewport v = FitShowAll(stage, f.targetWidth, f.targetHeight);
    EXPECT_EQ(v.stageArea.x0, f.expectedArea.x0);
    EXPECT_EQ(v.stageArea.y0, f.expectedArea.y0);
    EXPECT_EQ(v.stageArea.x1, f.expectedArea.x1);
    EXPECT_EQ(v.stageArea.y1, f.expectedArea.y1);

    Canvas canvas(f.targetWidth, f.targetHeight, f.stride, kBorder);
    canvas.R().SetViewScale(v.scale);
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::Solid(kStage));
    b.SetFill1(fill).Rectangle(stage.xMin, stage.yMin, stage.xMax, stage.yMax);
    canvas.R().DrawShape(b.Build(), v.stageToDevice, {});
    canvas.Finish();
    // Every pixel fully inside the stage area shows the stage, every one outside the border;
    // only the pixels on the rounded edge may mix.
    const PixelRect& a = v.stageArea;
    for (int y = 0; y < f.targetHeight; ++y) {
        for (int x = 0; x < f.targetWidth; ++x) {
            bool edgeX = x == a.x0 - 1 || x == a.x0 || x == a.x1 - 1 || x == a.x1;
            bool edgeY = y == a.y0 - 1 || y == a.y0 || y == a.y1 - 1 || y == a.y1;
            bool inside = x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
            if (edgeX || edgeY) continue;
            ASSERT_EQ(canvas.At(x, y), inside ? kStage : kBorder) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ShowAll,
                         ::testing::Values(
                             // Wider target: pillarboxed.
                             FitCase{550, 400, 1000, 400, 0, {225, 0, 775, 400}},
                             // Taller target, scaled down: letterboxed.
                             FitCase{550, 400, 275, 400, 0, {0, 100, 275, 300}},
                             // Odd sizes and a padded stride.
                             FitCase{640, 480, 101, 37, 101 * 4 + 12, {26, 0, 75, 37}},
                             FitCase{100, 100, 1, 1, 8, {0, 0, 1, 1}},
                             FitCase{320, 240, 641, 481, 0, {0, 0, 641, 481}}));

TEST(ShowAll, NonZeroStageOriginMapsToTheArea) {
    Viewport v = FitShowAll(Rect{2000, 1000, 4000, 3000}, 200, 100);
    Point topLeft = v.stageToDevice.Apply(Point{2000, 1000});
    EXPECT_NEAR(topLeft.x, 50, 1e-9);
    EXPECT_NEAR(topLeft.y, 0, 1e-9);
    EXPECT_NEAR(v.scale, 1, 1e-12);
}

TEST(ShowAll, EmptyStageOrTargetFallsBackToTwipsToPixels) {
    Viewport v = FitShowAll(Rect{}, 100, 100);
    EXPECT_NEAR(v.stageToDevice.a, 0.05, 1e-12);
    Viewport none = FitShowAll(Rect{0, 0, 100, 100}, 0, 10);
    EXPECT_TRUE(none.stageArea.Empty());
}

}  // namespace
}  // namespace flash::render
