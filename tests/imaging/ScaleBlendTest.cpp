// Bicubic resampling and source-over blending onto frames.
#include <gtest/gtest.h>

#include <random>

#include "engine/imaging/Blend.h"
#include "engine/imaging/Blend_p.h"
#include "engine/imaging/Scale.h"
#include "tests/imaging/Fixtures.h"

using namespace mervane;
using namespace imaging_test;

namespace {

Picture Filled(int32_t width, int32_t height, uint32_t argb) {
    Picture p = MakePicture(width, height);
    p.hasAlpha = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(p, x, y, argb);
    return p;
}

TEST(ScalePicture, ConstantPictureStaysConstant) {
    const uint32_t colour = 0xB4205A91;
    const int sizes[][4] = {
        {10, 10, 3, 7}, {10, 10, 37, 23}, {1, 1, 5, 5}, {64, 48, 64, 48}, {100, 3, 7, 200}};
    for (const auto& s : sizes) {
        const Picture scaled = ScalePicture(Filled(s[0], s[1], colour), s[2], s[3]);
        ASSERT_EQ(scaled.width, s[2]);
        ASSERT_EQ(scaled.height, s[3]);
        for (int y = 0; y < s[3]; ++y)
            for (int x = 0; x < s[2]; ++x) ASSERT_EQ(Pixel(scaled, x, y), colour) << x << "," << y;
    }
}

TEST(ScalePicture, HalvingACheckerboardAverages) {
    Picture board = MakePicture(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) SetPixel(board, x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    const Picture half = ScalePicture(board, 16, 16);
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) {
            const uint32_t p = Pixel(half, x, y);
            for (int c = 0; c < 3; ++c) {
                const int v = (p >> (8 * c)) & 255;
                EXPECT_GE(v, 127);
                EXPECT_LE(v, 128);
            }
            EXPECT_EQ(p >> 24, 255u);
        }
}

TEST(ScalePicture, SameSizeIsTheIdentity) {
    const Picture original = Gradient(19, 11, true);
    EXPECT_EQ(ScalePicture(original, 19, 11).pixels, original.pixels);
}

TEST(ScalePicture, TransparentPixelsLendNoColour) {
    // Left half transparent red, right half opaque blue: wherever the result has any alpha its
    // colour is blue only.
    Picture p = MakePicture(16, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) SetPixel(p, x, y, x < 8 ? 0x00FF0000 : 0xFF0000FF);
    const Picture scaled = ScalePicture(p, 6, 2);
    bool partial = false;
    for (int x = 0; x < 6; ++x) {
        const uint32_t v = Pixel(scaled, x, 0);
        if ((v >> 24) == 0) continue;
        EXPECT_EQ(v & 0x00FFFFFF, 0x0000FFu) << x;
        partial |= (v >> 24) != 255;
    }
    EXPECT_TRUE(partial);
}

TEST(ScalePicture, RefusesEmptyAndOversizedTargets) {
    const Picture p = Gradient(4, 4, false);
    EXPECT_TRUE(ScalePicture(p, 0, 4).Empty());
    EXPECT_TRUE(ScalePicture(p, 4, -1).Empty());
    EXPECT_TRUE(ScalePicture(p, kMaxPictureSide + 1, 1).Empty());
    EXPECT_TRUE(ScalePicture(Picture{}, 4, 4).Empty());
}

struct Frame {
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;
    Frame(int32_t w, int32_t h, int32_t padding = 8)
        : width(w), height(h), stride(w * 4 + padding), bytes(static_cast<size_t>(stride) * h) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    uint8_t* at(int x, int y) { return &bytes[static_cast<size_t>(y) * stride + x * 4]; }
};

uint8_t Expected(uint8_t s, uint8_t d, uint8_t a) {
    const double exact = (s * a + d * (255.0 - a)) / 255.0;
    return static_cast<uint8_t>(exact + 0.5);
}

TEST(BlendPicture, SourceOverWithRounding) {
    Frame frame(4, 1, 0);
    Picture p = MakePicture(4, 1);
    const uint8_t alphas[] = {0, 255, 128, 1};
    for (int x = 0; x < 4; ++x) SetPixel(p, x, 0, alphas[x] << 24 | 0xC81E64);
    const Frame before = frame;
    BlendPicture(frame.bytes.data(), 4, 1, frame.stride, p, 0, 0);
    for (int x = 0; x < 4; ++x) {
        const uint8_t* s = p.Row(0) + x * 4;
        const uint8_t* d0 = &before.bytes[x * 4];
        const uint8_t* d1 = frame.at(x, 0);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(d1[c], Expected(s[c], d0[c], s[3])) << x << c;
        EXPECT_EQ(d1[3], d0[3]);  // the fourth byte is the frame's own
    }
    EXPECT_EQ(frame.at(1, 0)[2], 0xC8);
}

TEST(BlendPicture, MatchesTheFormulaForEveryAlpha) {
    for (int a = 0; a < 256; ++a)
        for (int s = 0; s < 256; s += 15)
            for (int d = 0; d < 256; d += 17) {
                uint8_t frame[4] = {static_cast<uint8_t>(d), 0, 0, 0};
                Picture p = MakePicture(1, 1);
                SetPixel(p, 0, 0, static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(s));
                BlendPicture(frame, 1, 1, 4, p, 0, 0);
                ASSERT_EQ(frame[0], Expected(static_cast<uint8_t>(s), static_cast<uint8_t>(d),
                                             static_cast<uint8_t>(a)))
                    << a << " " << s << " " << d;
            }
}

// Every placement, inside, across each edge and wholly outside, changes exactly the covered
// pixels, each as the formula says, and nothing past the row ends.
TEST(BlendPicture, ClipsAtTheFrameEdges) {
    const Picture p = Gradient(5, 4, true);
    const int positions[][2] = {
        {2, 1},   {-3, 1}, {6, -2}, {7, 4},   {-4, -3},
        {-10, 0}, {0, 9},  {8, 0},  {-5, -4}, {INT32_MIN / 2, INT32_MAX / 2}};
    for (const auto& pos : positions) {
        SCOPED_TRACE(std::to_string(pos[0]) + "," + std::to_string(pos[1]));
        Frame frame(8, 6);
        const Frame before = frame;
        BlendPicture(frame.bytes.data(), frame.width, frame.height, frame.stride, p, pos[0],
                     pos[1]);
        for (int y = 0; y < frame.height; ++y) {
            for (int i = 0; i < frame.stride; ++i) {
                const int x = i / 4, c = i % 4;
                const size_t at = static_cast<size_t>(y) * frame.stride + i;
                const int64_t px = int64_t{x} - pos[0], py = int64_t{y} - pos[1];
                const bool covered =
                    x < frame.width && c < 3 && px >= 0 && px < p.width && py >= 0 && py < p.height;
                if (!covered) {
                    ASSERT_EQ(frame.bytes[at], before.bytes[at]) << x << "," << y;
                    continue;
                }
                const uint8_t* s = p.Row(static_cast<int32_t>(py)) + px * 4;
                ASSERT_EQ(frame.bytes[at], Expected(s[c], before.bytes[at], s[3]));
            }
        }
    }
}

TEST(BlendRow, Sse2MatchesScalar) {
    std::mt19937 random(99);
    for (int32_t count = 0; count < 40; ++count) {
        std::vector<uint8_t> source(static_cast<size_t>(count) * 4);
        std::vector<uint8_t> scalar(source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<uint8_t>(random());
            scalar[i] = static_cast<uint8_t>(random());
        }
        // Runs of fully transparent and fully opaque pixels as well as partial ones.
        for (int32_t i = 0; i < count; ++i) {
            const int kind = (i / 4 + count) % 3;
            if (kind == 0) source[i * 4 + 3] = 0;
            if (kind == 1 && i % 2) source[i * 4 + 3] = 255;
        }
        std::vector<uint8_t> simd = scalar;
        imaging::BlendRowScalar(scalar.data(), source.data(), count);
        if (!imaging::BlendRowSse2(simd.data(), source.data(), count)) {
            GTEST_SKIP() << "this build blends without SSE2";
        }
        ASSERT_EQ(simd, scalar) << count;
    }
}

TEST(DrawPicture, ScalesToTheGivenSize) {
    Frame frame(10, 10);
    DrawPicture(frame.bytes.data(), 10, 10, frame.stride, Filled(2, 2, 0xFF336699), 1, 2, 6, 5);
    EXPECT_EQ(frame.at(1, 2)[0], 0x99);
    EXPECT_EQ(frame.at(6, 6)[1], 0x66);
    Frame untouched(10, 10);
    EXPECT_EQ(frame.at(7, 2)[0], untouched.at(7, 2)[0]);
    EXPECT_EQ(frame.at(1, 7)[0], untouched.at(1, 7)[0]);
}

}  // namespace
