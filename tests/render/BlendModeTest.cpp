// Blend modes: the per-pixel formulas, and layers composited with them.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "flash/render/CompositeOver_p.h"
#include "flash/render/Composite_p.h"
#include "tests/render/Canvas.h"

namespace flash::render {
namespace {

using test::Canvas;
using test::Distance;
using test::PixelsFromTwips;

constexpr Rgba kWhite{255, 255, 255, 255};

struct BlendCase {
    BlendMode mode;
    Rgba expected;
};

void PrintTo(const BlendCase& c, std::ostream* os) {
    *os << "blend mode " << int(c.mode);
}

class BlendFormula : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendFormula, OpaqueSourceOnOpaqueDestination) {
    const uint32_t src = Premultiply(Rgba{100, 200, 250, 255});
    const uint32_t dst = Premultiply(Rgba{200, 100, 50, 255});
    Rgba out = Unpremultiply(detail::BlendPixel(GetParam().mode, src, dst));
    EXPECT_LE(Distance(out, GetParam().expected), 1) << out;
    EXPECT_EQ(out.a, GetParam().expected.a);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlendFormula,
                         ::testing::Values(BlendCase{BlendMode::Normal, {100, 200, 250, 255}},
                                           BlendCase{BlendMode::Layer, {100, 200, 250, 255}},
                                           BlendCase{BlendMode::Multiply, {78, 78, 49, 255}},
                                           BlendCase{BlendMode::Screen, {222, 222, 251, 255}},
                                           BlendCase{BlendMode::Lighten, {200, 200, 250, 255}},
                                           BlendCase{BlendMode::Darken, {100, 100, 50, 255}},
                                           BlendCase{BlendMode::Difference, {100, 100, 200, 255}},
                                           BlendCase{BlendMode::Add, {255, 255, 255, 255}},
                                           BlendCase{BlendMode::Subtract, {100, 0, 0, 255}},
                                           BlendCase{BlendMode::Invert, {55, 155, 205, 255}},
                                           BlendCase{BlendMode::Overlay, {188, 157, 98, 255}},
                                           BlendCase{BlendMode::HardLight, {157, 188, 247, 255}}));

TEST(BlendFormula, AlphaAndEraseUseOnlyTheSourceAlpha) {
    const uint32_t src = Premultiply(Rgba{255, 0, 0, 64});
    const uint32_t dst = Premultiply(Rgba{0, 0, 200, 255});
    EXPECT_EQ(detail::BlendPixel(BlendMode::Alpha, src, dst), Premultiply(Rgba{0, 0, 200, 64}));
    Rgba erased = Unpremultiply(detail::BlendPixel(BlendMode::Erase, src, dst));
    EXPECT_EQ(erased.a, 191);
    EXPECT_NEAR(erased.b, 200, 1);
}

TEST(BlendFormula, TranslucentNormalIsSourceOver) {
    const uint32_t src = Premultiply(Rgba{255, 0, 0, 128});
    const uint32_t dst = Premultiply(Rgba{0, 0, 255, 255});
    EXPECT_LE(Distance(Unpremultiply(detail::BlendPixel(BlendMode::Normal, src, dst)),
                       Rgba{128, 0, 127, 255}),
              1);
}

TEST(CompositeOver, VectorizedLoopMatchesTheScalarReference) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    auto pixel = [&] {
        // Valid premultiplied pixels, with the interesting alphas over-represented.
        int pick = byte(rng);
        uint32_t a = pick < 40 ? 0 : pick < 80 ? 255 : uint32_t(byte(rng));
        auto channel = [&] { return a ? uint32_t(byte(rng)) % (a + 1) : 0u; };
        return (a << 24) | (channel() << 16) | (channel() << 8) | channel();
    };
    for (int len : {0, 1, 3, 4, 5, 16, 37}) {
        for (uint32_t bits : {0u, 0xFF000000u}) {
            std::vector<uint32_t> src(static_cast<size_t>(len));
            std::vector<uint32_t> dst(static_cast<size_t>(len));
            std::vector<uint8_t> covers(static_cast<size_t>(len));
            for (int i = 0; i < len; ++i) {
                src[size_t(i)] = pixel();
                dst[size_t(i)] = pixel();
                int pick = byte(rng);
                covers[size_t(i)] = uint8_t(pick < 60 ? 255 : pick < 90 ? 0 : byte(rng));
            }
            for (const uint8_t* c : {static_cast<const uint8_t*>(nullptr),
                                     static_cast<const uint8_t*>(covers.data())}) {
                std::vector<uint32_t> fast = dst, reference = dst;
                detail::CompositeOver(fast.data(), src.data(), c, len, bits);
                detail::CompositeOverScalar(reference.data(), src.data(), c, len, bits);
                EXPECT_EQ(fast, reference) << len;
                uint32_t color = src.empty() ? 0x80402010u : src[0];
                fast = dst;
                reference = dst;
                detail::CompositeSolidOver(fast.data(), color, c, len, bits);
                detail::CompositeSolidOverScalar(reference.data(), color, c, len, bits);
                EXPECT_EQ(fast, reference) << len;
            }
        }
    }
}

TEST(BlendLayer, MultiplyLayerMultipliesWithTheBackground) {
    Canvas canvas(10, 10, 0, Rgba{200, 100, 50, 255});
    LayerEffects effects;
    effects.blendMode = BlendMode::Multiply;
    canvas.R().PushLayer(effects);
    canvas.R().DrawShape(test::Rectangle(0, 0, 5, 10, Rgba{100, 200, 250, 255}), PixelsFromTwips(),
                         {});
    canvas.R().PopLayer();
    canvas.Finish();
    EXPECT_LE(Distance(canvas.At(2, 2), Rgba{78, 78, 49, 255}), 1);
    EXPECT_EQ(canvas.At(7, 2), (Rgba{200, 100, 50, 255}));
}

TEST(BlendLayer, GroupAlphaAppliesToTheCompositeNotEachChild) {
    auto draw = [](bool grouped) {
        Canvas canvas(20, 10);
        ColorTransform half;
        half.mulA = 0.5;
        LayerEffects effects;
        effects.blendMode = BlendMode::Layer;
        effects.colorTransform = half;
        if (grouped) canvas.R().PushLayer(effects);
        const ColorTransform& each = grouped ? ColorTransform{} : half;
        canvas.R().DrawShape(test::Rectangle(0, 0, 12, 10, Rgba{0, 0, 0, 255}), PixelsFromTwips(),
                             each);
        canvas.R().DrawShape(test::Rectangle(8, 0, 20, 10, Rgba{0, 0, 0, 255}), PixelsFromTwips(),
                             each);
        if (grouped) canvas.R().PopLayer();
        canvas.Finish();
        return std::pair{canvas.At(4, 5), canvas.At(10, 5)};
    };
    auto [alone, overlap] = draw(true);
    EXPECT_NEAR(alone.r, 128, 1);
    EXPECT_EQ(overlap, alone);
    auto [aloneEach, overlapEach] = draw(false);
    EXPECT_NEAR(aloneEach.r, 128, 1);
    EXPECT_NEAR(overlapEach.r, 64, 1);
}

TEST(BlendLayer, EraseCutsThroughItsEnclosingLayer) {
    Canvas canvas(20, 10, 0, Rgba{0, 0, 255, 255});
    LayerEffects group;
    group.blendMode = BlendMode::Layer;
    canvas.R().PushLayer(group);
    canvas.R().DrawShape(test::Rectangle(0, 0, 20, 10, Rgba{255, 0, 0, 255}), PixelsFromTwips(),
                         {});
    LayerEffects erase;
    erase.blendMode = BlendMode::Erase;
    canvas.R().PushLayer(erase);
    canvas.R().DrawShape(test::Rectangle(10, 0, 20, 10, Rgba{0, 255, 0, 255}), PixelsFromTwips(),
                         {});
    canvas.R().PopLayer();
    canvas.R().PopLayer();
    canvas.Finish();
    EXPECT_EQ(canvas.At(5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(canvas.At(15, 5), (Rgba{0, 0, 255, 255}));  // the background shows through
}

TEST(BlendLayer, AlphaKeepsItsEnclosingLayerWhereItIsOpaque) {
    Canvas canvas(20, 10, 0, kWhite);
    LayerEffects group;
    group.blendMode = BlendMode::Layer;
    canvas.R().PushLayer(group);
    canvas.R().DrawShape(test::Rectangle(0, 0, 20, 10, Rgba{255, 0, 0, 255}), PixelsFromTwips(),
                         {});
    LayerEffects alpha;
    alpha.blendMode = BlendMode::Alpha;
    canvas.R().PushLayer(alpha);
    // Opaque on the left, transparent on the right, over the whole layer.
    ShapeBuilder b;
    uint32_t opaque = b.AddFill(FillStyle::Solid(Rgba{0, 0, 0, 255}));
    uint32_t clear = b.AddFill(FillStyle::Solid(Rgba{0, 0, 0, 0}));
    b.SetFill1(opaque).Rectangle(0, 0, 200, 200);
    b.SetFill1(clear).Rectangle(200, 0, 400, 200);
    canvas.R().DrawShape(b.Build(), PixelsFromTwips(), {});
    canvas.R().PopLayer();
    canvas.R().PopLayer();
    canvas.Finish();
    EXPECT_EQ(canvas.At(5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(canvas.At(15, 5), kWhite);
}

TEST(BlendLayer, AlphaAndEraseOnTheOpaqueTargetDrawNothing) {
    for (BlendMode mode : {BlendMode::Alpha, BlendMode::Erase}) {
        Canvas canvas(4, 4, 0, kWhite);
        LayerEffects effects;
        effects.blendMode = mode;
        canvas.R().PushLayer(effects);
        canvas.R().DrawShape(test::Rectangle(0, 0, 4, 4, Rgba{255, 0, 0, 128}), PixelsFromTwips(),
                             {});
        canvas.R().PopLayer();
        canvas.Finish();
        EXPECT_EQ(canvas.At(2, 2), kWhite);
    }
}

TEST(BlendLayer, UnbalancedPopsAndOpenLayersAtTheEndAreHandled) {
    Canvas canvas(4, 4, 0, kWhite);
    canvas.R().PopLayer();
    LayerEffects effects;
    effects.blendMode = BlendMode::Darken;
    canvas.R().PushLayer(effects);
    canvas.R().DrawShape(test::Rectangle(0, 0, 4, 4, Rgba{10, 20, 30, 255}), PixelsFromTwips(), {});
    canvas.Finish();  // composites the open layer
    EXPECT_EQ(canvas.At(2, 2), (Rgba{10, 20, 30, 255}));
}

}  // namespace
}  // namespace flash::render
