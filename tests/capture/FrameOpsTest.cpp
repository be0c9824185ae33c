#include "engine/capture/FrameOps.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace mervane {
namespace {

TEST(CropGeometry, Cases) {
    struct {
        int sw, sh, tl, tt, tw, th, w, h;
        CropGeometry expected;
    } cases[] = {
        {800, 600, 0, 0, 800, 600, 640, 480, {false, 640, 480, 0, 0, 0, 0, 0, 0}},
        {800, 600, 0, 0, 400, 300, 640, 480, {true, 1280, 960, 640, 480, 0, 0, 0, 0}},
        {800, 600, 100, 0, 600, 600, 640, 360, {true, 480, 360, 360, 360, 140, 0, 60, 0}},
        {800, 600, 0, 150, 800, 300, 640, 480, {true, 640, 480, 640, 240, 0, 120, 0, 120}},
        {800, 600, 0, 0, 0, 300, 640, 480, {false, 640, 480, 0, 0, 0, 0, 0, 0}},  // degenerate
    };
    for (const auto& c : cases) {
        CropGeometry g = ComputeCropGeometry(c.sw, c.sh, c.tl, c.tt, c.tw, c.th, c.w, c.h);
        const CropGeometry& e = c.expected;
        EXPECT_EQ(g.active, e.active);
        EXPECT_EQ(g.playerWidth, e.playerWidth);
        EXPECT_EQ(g.playerHeight, e.playerHeight);
        EXPECT_EQ(g.contentWidth, e.contentWidth);
        EXPECT_EQ(g.contentHeight, e.contentHeight);
        EXPECT_EQ(g.offsetX, e.offsetX);
        EXPECT_EQ(g.offsetY, e.offsetY);
        EXPECT_EQ(g.cropX, e.cropX);
        EXPECT_EQ(g.cropY, e.cropY);
    }
}

TEST(EffectTable, BrightnessShiftsAndContrastScales) {
    EffectTable identity = BuildEffectTable(0, 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i);

    EffectTable brighter = BuildEffectTable(20, 0);
    EXPECT_EQ(brighter[0], 20);
    EXPECT_EQ(brighter[100], 120);
    EXPECT_EQ(brighter[235], 255);
    EXPECT_EQ(brighter[255], 255);

    EffectTable contrast = BuildEffectTable(0, 50);
    EXPECT_EQ(contrast[128], 128);
    EXPECT_EQ(contrast[0], 0);
    EXPECT_EQ(contrast[255], 255);
    EXPECT_EQ(contrast[200], 236);

    EffectTable darkFlat = BuildEffectTable(-100, -50);
    EXPECT_EQ(darkFlat[0], (-228 * 50 + 12800) / 100);  // pulled towards 128
    EXPECT_EQ(darkFlat[255], (155 - 128) * 50 / 100 + 128);
}

TEST(EffectTable, AppliesToColourBytesOnly) {
    EffectTable table = BuildEffectTable(10, 0);
    std::vector<uint8_t> pixels = {1, 2, 3, 77, 250, 251, 252, 99};
    ApplyEffectTable(table, pixels.data(), 2);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{11, 12, 13, 77, 255, 255, 255, 99}));
}

uint8_t GreyOf(uint8_t b, uint8_t g, uint8_t r) {
    return static_cast<uint8_t>(((38469 * g + 19595 * r + 7471 * b) >> 17) + 16);
}

TEST(TrimShading, GreysOnlyOutsideTheBox) {
    const int w = 6, h = 5;
    std::vector<uint8_t> pixels(w * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    std::vector<uint8_t> original = pixels;
    TrimShading(pixels.data(), w, h, 1, 2, 4, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* o = &original[(y * w + x) * 4];
            const uint8_t* p = &pixels[(y * w + x) * 4];
            bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
            if (inside) {
                EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(o, o + 4));
            } else {
                uint8_t g = GreyOf(o[0], o[1], o[2]);
                EXPECT_EQ(p[0], g);
                EXPECT_EQ(p[1], g);
                EXPECT_EQ(p[2], g);
                EXPECT_EQ(p[3], o[3]);
            }
        }
    }
    EXPECT_EQ(GreyOf(255, 255, 255), 143);  // white becomes half-bright grey
    EXPECT_EQ(GreyOf(0, 0, 0), 16);
}

TEST(DashedFrame, ColoursChangeEveryFourPixels) {
    const int w = 12, h = 10;
    std::vector<uint32_t> pixels(w * h, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
    DashedFrame(bytes, w, h, w * 4, 2, 1, 11, 9);
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    for (int x = 2; x < 11; ++x) {
        uint32_t expected = ((x - 2) & 4) ? red : blue;
        EXPECT_EQ(pixels[1 * w + x], expected) << x;
        EXPECT_EQ(pixels[8 * w + x], expected) << x;
    }
    for (int y = 2; y < 8; ++y) {
        uint32_t expected = (y & 4) ? red : blue;
        EXPECT_EQ(pixels[y * w + 2], expected) << y;
        EXPECT_EQ(pixels[y * w + 10], expected) << y;
    }
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[5 * w + 5], 0u);
    // A box reaching past the buffer is drawn where it is inside.
    DashedFrame(bytes, w, h, w * 4, -3, -3, 20, 20);
}

struct Planes {
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h) : y(w * h, 0xEE), u((w / 2) * (h / 2), 0xEE), v((w / 2) * (h / 2), 0xEE) {}
};

Planes Convert(const std::vector<uint8_t>& bgrx, int w, int h) {
    Planes p(w, h);
    ConvertToI420(bgrx.data(), w, h, w * 4, p.y.data(), p.u.data(), p.v.data(), w, w / 2);
    return p;
}

TEST(ConvertToI420, BlackAndWhite) {
    for (auto [value, luma] : {std::pair{0, 16}, std::pair{255, 234}}) {
        std::vector<uint8_t> frame(8 * 4 * 4, static_cast<uint8_t>(value));
        Planes p = Convert(frame, 8, 4);
        for (uint8_t y : p.y) EXPECT_EQ(y, luma);
        for (uint8_t u : p.u) EXPECT_EQ(u, 128);
        for (uint8_t v : p.v) EXPECT_EQ(v, 128);
    }
}

TEST(ConvertToI420, PrimaryColoursMatchTheFormulas) {
    // Pure red, green and blue blocks of 2x2 (4 columns wide frame: red | blue).
    std::vector<uint8_t> frame(4 * 2 * 4, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &frame[(y * 4 + x) * 4];
            if (x < 2)
                p[2] = 255;
            else
                p[0] = 255;
        }
    }
    Planes p = Convert(frame, 4, 2);
    EXPECT_EQ(p.y[0], ((1052 * 255) >> 12) + 16);
    EXPECT_EQ(p.y[3], ((401 * 255) >> 12) + 16);
    EXPECT_EQ(p.u[0], ((-606 * 1020) >> 14) + 128);  // arithmetic shift rounds down
    EXPECT_EQ(p.v[0], std::min(255, ((1798 * 1020) >> 14) + 128));
    EXPECT_EQ(p.u[1], std::min(255, ((1798 * 1020) >> 14) + 128));
    EXPECT_EQ(p.v[1], ((-290 * 1020) >> 14) + 128);
}

TEST(ConvertToI420, OddSizesAndTails) {
    // Height 1 converts nothing; an odd last row is left alone.
    std::vector<uint8_t> row(8 * 4, 200);
    Planes one = Convert(row, 8, 1);
    for (uint8_t y : one.y) EXPECT_EQ(y, 0xEE);

    std::vector<uint8_t> frame(854 * 3 * 4);
    std::mt19937 random(5);
    for (auto& b : frame) b = static_cast<uint8_t>(random());
    Planes p = Convert(frame, 854, 3);
    for (int x = 0; x < 854; ++x) {
        const uint8_t* px = &frame[x * 4];
        EXPECT_EQ(p.y[x], std::min(255, ((1052 * px[2] + 2064 * px[1] + 401 * px[0]) >> 12) + 16));
    }
    for (int x = 0; x < 854; ++x) EXPECT_EQ(p.y[2 * 854 + x], 0xEE);  // third row untouched
    // The last chroma column (beyond the last group of four) is converted too.
    EXPECT_NE(p.u[426], 0xEE);
}

}  // namespace
}  // namespace mervane

namespace mervane {
namespace {

TEST(ConvertToI420, SimdEqualsTheScalarTwinOnRandomFramesOfAnySize) {
    std::mt19937 random(20261215);
    const int sizes[][2] = {{2, 2},   {4, 2},     {6, 3},     {16, 16}, {17, 9},
                            {63, 31}, {640, 480}, {854, 480}, {1, 8},   {5, 1}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const int stride = w * 4 + 12;  // rows need not be packed
        std::vector<uint8_t> frame(size_t(stride) * h);
        for (auto& b : frame) b = static_cast<uint8_t>(random());
        const size_t ySize = size_t(w) * h, cSize = size_t(w / 2) * (h / 2);
        std::vector<uint8_t> y1(ySize, 7), u1(cSize, 7), v1(cSize, 7);
        std::vector<uint8_t> y2(ySize, 7), u2(cSize, 7), v2(cSize, 7);
        ConvertToI420(frame.data(), w, h, stride, y1.data(), u1.data(), v1.data(), w, w / 2);
        ConvertToI420Scalar(frame.data(), w, h, stride, y2.data(), u2.data(), v2.data(), w, w / 2);
        EXPECT_EQ(y1, y2) << w << "x" << h;
        EXPECT_EQ(u1, u2) << w << "x" << h;
        EXPECT_EQ(v1, v2) << w << "x" << h;
    }
}

}  // namespace
}  // namespace mervane
