// Masks: content clipped by the union of the mask's coverage, colours and strokes of masks
// ignored, nesting, and masks over layers.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::PixelsFromTwips;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};

void DrawRect(Canvas& c, double x0, double y0, double x1, double y1, Rgba color) {
    c.R().DrawShape(test::Rectangle(x0, y0, x1, y1, color), PixelsFromTwips(), {});
}

TEST(Mask, ClipsContentToTheUnionOfMaskShapesIgnoringTheirColour) {
    Canvas canvas(30, 10);
    canvas.R().BeginMask();
    DrawRect(canvas, 0, 0, 5, 10, Rgba{0, 0, 0, 0});       // invisible colour still masks
    DrawRect(canvas, 20, 0, 25, 10, Rgba{0, 255, 0, 30});  // a second mask shape adds to it
    canvas.R().EndMask();
    DrawRect(canvas, 0, 0, 30, 10, kRed);
    canvas.R().PopMask();
    DrawRect(canvas, 10, 0, 12, 2, Rgba{0, 0, 255, 255});  // after the mask: unclipped
    canvas.Finish();
    EXPECT_EQ(canvas.At(2, 5), kRed);
    EXPECT_EQ(canvas.At(22, 5), kRed);
    EXPECT_EQ(canvas.At(7, 5), kWhite);
    EXPECT_EQ(canvas.At(15, 5), kWhite);
    EXPECT_EQ(canvas.At(11, 1), (Rgba{0, 0, 255, 255}));
}

TEST(Mask, WorksOnTargetsWithPaddedRows) {
    Canvas canvas(7, 5, 7 * 4 + 20);
    canvas.R().BeginMask();
    DrawRect(canvas, 2, 1, 5, 4, kRed);
    canvas.R().EndMask();
    DrawRect(canvas, 0, 0, 7, 5, Rgba{0, 0, 255, 255});
    canvas.R().PopMask();
    canvas.Finish();
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
            EXPECT_EQ(canvas.At(x, y), (inside ? Rgba{0, 0, 255, 255} : kWhite)) << x << "," << y;
        }
    }
}

TEST(Mask, AntiAliasedMaskEdgesBlendPartially) {
    Canvas canvas(10, 2);
    canvas.R().BeginMask();
    DrawRect(canvas, 0, 0, 4.5, 2, kRed);
    canvas.R().EndMask();
    DrawRect(canvas, 0, 0, 10, 2, Rgba{0, 0, 0, 255});
    canvas.R().PopMask();
    canvas.Finish();
    EXPECT_EQ(canvas.At(3, 1).r, 0);
    EXPECT_NEAR(canvas.At(4, 1).r, 128, 2);
    EXPECT_EQ(canvas.At(5, 1).r, 255);
}

TEST(Mask, StrokesOfMaskShapesAreIgnored) {
    Canvas canvas(20, 20);
    ShapeBuilder b;
    LineStyle thick;
    thick.width = 200;
    uint32_t line = b.AddLine(thick);
    uint32_t fill = b.AddFill(FillStyle::Solid(kRed));
    b.SetLine(line).SetFill1(fill).Rectangle(100, 100, 300, 300);
    canvas.R().BeginMask();
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.R().EndMask();
    DrawRect(canvas, 0, 0, 20, 20, kRed);
    canvas.R().PopMask();
    canvas.Finish();
    EXPECT_EQ(canvas.At(10, 10), kRed);
    EXPECT_EQ(canvas.At(16, 10), kWhite);  // would be under the stroke
}

TEST(Mask, NestedMasksIntersect) {
    Canvas canvas(20, 20);
    canvas.R().BeginMask();
    DrawRect(canvas, 0, 0, 10, 20, kRed);  // left half
    canvas.R().EndMask();
    canvas.R().BeginMask();
    DrawRect(canvas, 0, 0, 20, 10, kRed);  // top half
    canvas.R().EndMask();
    DrawRect(canvas, 0, 0, 20, 20, Rgba{0, 0, 255, 255});
    canvas.R().PopMask();
    DrawRect(canvas, 0, 18, 20, 20, Rgba{0, 255, 0, 255});  // only the outer mask again
    canvas.R().PopMask();
    canvas.Finish();
    EXPECT_EQ(canvas.At(5, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(canvas.At(15, 5), kWhite);
    EXPECT_EQ(canvas.At(5, 15), kWhite);
    EXPECT_EQ(canvas.At(5, 19), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(canvas.At(15, 19), kWhite);
}

TEST(Mask, LayersInsideAMaskedRegionAreClippedWhenComposited) {
    Canvas canvas(40, 20);
    canvas.R().BeginMask();
    DrawRect(canvas, 0, 0, 20, 20, kRed);
    canvas.R().EndMask();
    LayerEffects effects;
    effects.filters.push_back(BlurFilter{6, 6, 1});
    canvas.R().PushLayer(effects);
    DrawRect(canvas, 10, 5, 30, 15, Rgba{0, 0, 0, 255});
    canvas.R().PopLayer();
    canvas.R().PopMask();
    canvas.Finish();
    EXPECT_LT(canvas.At(15, 10).r, 30);
    EXPECT_EQ(canvas.At(25, 10), kWhite);
}

TEST(Mask, MaskContentCanBeALayer) {
    Canvas canvas(20, 10);
    canvas.R().BeginMask();
    canvas.R().PushLayer(LayerEffects{BlendMode::Multiply, {}, {}});
    DrawRect(canvas, 0, 0, 10, 10, kRed);
    canvas.R().PopLayer();
    canvas.R().EndMask();
    DrawRect(canvas, 0, 0, 20, 10, Rgba{0, 0, 255, 255});
    canvas.R().PopMask();
    canvas.Finish();
    EXPECT_EQ(canvas.At(5, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(canvas.At(15, 5), kWhite);
}

TEST(Mask, EmptyMaskHidesEverythingAndStrayCallsAreHarmless) {
    Canvas canvas(10, 10);
    canvas.R().PopMask();
    canvas.R().EndMask();
    canvas.R().BeginMask();
    canvas.R().EndMask();
    DrawRect(canvas, 0, 0, 10, 10, kRed);
    EXPECT_EQ(canvas.R().Stats().shapesCulled, 1u);
    canvas.R().PopMask();
    canvas.R().PopMask();
    canvas.R().BeginMask();  // left open at the end of the frame
    canvas.Finish();
    EXPECT_EQ(canvas.At(5, 5), kWhite);
}

TEST(Mask, MasksInsideALayerStayInsideIt) {
    Canvas canvas(20, 10);
    LayerEffects effects;
    effects.colorTransform.mulA = 0.999;  // forces a real layer
    canvas.R().PushLayer(effects);
    canvas.R().BeginMask();
    DrawRect(canvas, 0, 0, 10, 10, kRed);
    canvas.R().EndMask();
    canvas.R().PopLayer();  // drops the layer's mask
    DrawRect(canvas, 0, 0, 20, 10, kRed);
    canvas.Finish();
    EXPECT_EQ(canvas.At(15, 5), kRed);
}

}  // namespace
}  // namespace flash::render
