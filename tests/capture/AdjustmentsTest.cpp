// The picture adjustments against their written definitions, the neutral values, and the SIMD
// passes against their scalar twins.
#include "engine/capture/Adjustments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace mervane {
namespace {

using Frame = std::vector<uint8_t>;

// Each byte is the low 8 bits of one draw, so a seed always yields the same width * height * 4
// bytes.
Frame RandomFrame(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Frame frame(size_t(width) * height * 4);
    for (auto& b : frame) b = static_cast<uint8_t>(random());
    return frame;
}

// Every level in every channel: pixel i is (B, G, R, X) = (i, 255 - i, 7i mod 256, 200).
Frame Ramp() {
    // Since 7 is odd, 7i mod 256 also reaches each of the 256 levels exactly once, so every
    // channel covers the full range; the constant 200 lets the tests check that the fourth byte
    // survives untouched.
    Frame frame(256 * 4);
    for (int i = 0; i < 256; ++i) {
        frame[4 * i] = uint8_t(i);
        frame[4 * i + 1] = uint8_t(255 - i);
        frame[4 * i + 2] = uint8_t(7 * i);
        frame[4 * i + 3] = 200;
    }
    return frame;
}

// Takes the frame by value, so the caller keeps its input for comparison, and uses a fresh
// adjuster on each call.
Frame Adjusted(const AdjustmentValues& values, Frame frame, int32_t width, int32_t height,
               Kernel kernel = Kernel::Simd) {
    PictureAdjuster adjuster;
    adjuster.Choose(values);
    adjuster.Apply(frame.data(), width, height, kernel);
    return frame;
}

// Rounds halves up and clamps to a byte: for example 127.5 becomes 128, 300 becomes 255 and -3
// becomes 0.
int Round(double x) {
    return std::clamp(static_cast<int>(std::floor(x + 0.5)), 0, 255);
}

// Each of these values must both report the adjuster inactive and leave an odd-sized 37x23 frame
// byte-identical.
TEST(Adjustments, NeutralValuesChangeNothingBitForBit) {
    // All zero, and the values that only matter together with another one.
    AdjustmentValues tintHueOnly, expandEdgeOnly, sharpenRadiusOnly, sharpenAmountOnly;
    tintHueOnly.tintHue = 40;
    expandEdgeOnly.blurExpandEdge = true;
    sharpenRadiusOnly.sharpenRadius = 5;
    sharpenAmountOnly.sharpenAmount = 20;
    for (const AdjustmentValues& values :
         {AdjustmentValues{}, tintHueOnly, expandEdgeOnly, sharpenRadiusOnly, sharpenAmountOnly}) {
        PictureAdjuster adjuster;
        adjuster.Choose(values);
        EXPECT_FALSE(adjuster.active());
        const Frame frame = RandomFrame(37, 23, 1);
        EXPECT_EQ(Adjusted(values, frame, 37, 23), frame);
    }
}

// Channel index c: 0 B, 1 G, 2 R.
struct ChannelCase {
    const char* name;
    AdjustmentValues values;
    // Maps a channel index and an input level to the output level the definition asks for.
    std::function<int(int c, int v)> expected;
};

TEST(Adjustments, PerChannelAdjustmentsFollowTheirFormulas) {
    // Starts from the default (neutral) values and applies one lambda's edits to them.
    auto with = [](auto set) {
        AdjustmentValues a;
        set(a);
        return a;
    };
    // The pairs fit a factor of 2^(exposure/50) (+50 doubles, -100 quarters) and
    // 10^(-density/100). Shadow 25 sets the black point at 50, highlight 50 sets the white point
    // at 155, and midtone 50 gives a square-root curve. Worked examples: lightness +50 on 100
    // gives 177.5, rounded to 178. White saturation 25 doubles the distance above 191, so 207
    // becomes 223. Black saturation 50 maps 96 to 64. The last case rounds after exposure and
    // again after lightness.
    const ChannelCase cases[] = {
        {"exposure +50", with([](auto& a) { a.exposure = 50; }),
         [](int, int v) { return Round(v * 2.0); }},
        {"exposure -100", with([](auto& a) { a.exposure = -100; }),
         [](int, int v) { return Round(v / 4.0); }},
        {"density +100", with([](auto& a) { a.density = 100; }),
         [](int, int v) { return Round(v / 10.0); }},
        {"density -30", with([](auto& a) { a.density = -30; }),
         [](int, int v) { return Round(v * std::pow(10.0, 0.3)); }},
        {"levels shadow 25", with([](auto& a) { a.shadow = 25; }),
         [](int, int v) { return Round(255.0 * std::clamp((v - 50) / 205.0, 0.0, 1.0)); }},
        {"levels highlight 50", with([](auto& a) { a.highlight = 50; }),
         [](int, int v) { return Round(255.0 * std::min(v / 155.0, 1.0)); }},
        {"levels midtone 50", with([](auto& a) { a.midtone = 50; }),
         [](int, int v) { return Round(255.0 * std::sqrt(v / 255.0)); }},
        {"cyan-red +50", with([](auto& a) { a.cyanRed = 50; }),
         [](int c, int v) { return c == 2 ? Round(255.0 * std::sqrt(v / 255.0)) : v; }},
        {"magenta-green -50", with([](auto& a) { a.magentaGreen = -50; }),
         [](int c, int v) { return c == 1 ? Round(255.0 * std::pow(v / 255.0, 2.0)) : v; }},
        {"yellow-blue +25", with([](auto& a) { a.yellowBlue = 25; }),
         [](int c, int v) { return c == 0 ? Round(255.0 * std::pow(v / 255.0, 1 / std::sqrt(2.0))) : v; }},
        {"lightness +50", with([](auto& a) { a.lightness = 50; }),
         [](int, int v) { return Round(v + (255 - v) * 0.5); }},
        {"lightness -20", with([](auto& a) { a.lightness = -20; }),
         [](int, int v) { return Round(v * 0.8); }},
        {"white saturation 100", with([](auto& a) { a.whiteSaturation = 100; }),
         [](int, int v) { return v >= 127 ? 255 : Round(v * 255.0 / 127); }},
        {"white saturation 25", with([](auto& a) { a.whiteSaturation = 25; }),
         [](int, int v) { return v >= 223 ? 255 : v <= 191 ? v : Round(191 + (v - 191) * 2.0); }},
        {"black saturation 50", with([](auto& a) { a.blackSaturation = 50; }),
         [](int, int v) { return v <= 64 ? 0 : v >= 128 ? v : 2 * (v - 64); }},
        {"exposure then lightness", with([](auto& a) { a.exposure = -50; a.lightness = 10; }),
         [](int, int v) { int e = Round(v / 2.0); return Round(e + (255 - e) * 0.1); }},
    };
    // The 256-pixel ramp is treated as a 16x16 frame; byte i is channel i % 4, and the alpha bytes
    // must come back unchanged. ASSERT stops the test at the first mismatch.
    for (const ChannelCase& c : cases) {
        const Frame ramp = Ramp();
        const Frame out = Adjusted(c.values, ramp, 16, 16);
        for (size_t i = 0; i < ramp.size(); ++i) {
            const int channel = int(i % 4);
            const int want = channel == 3 ? ramp[i] : c.expected(channel, ramp[i]);
            ASSERT_EQ(out[i], want) << c.name << ", byte " << i << " from " << int(ramp[i]);
        }
    }
}

// The matrix adjustments against the matrices written out in doubles; 4.12 fixed point may
// round one level differently.
TEST(Adjustments, HueSaturationAndTintFollowTheirMatrices) {
    // Luma weights for R, G and B, summing to 1.
    const double w[3] = {0.213, 0.715, 0.072};
    // A rotation about the grey axis: at 0 degrees c = 1 and s = 0, which gives the identity. The
    // cases map hue 30 to 60 degrees and -90 to -180, so the hue field is doubled into degrees.
    auto hue = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
        const double K[3][3] = {{-0.213, -0.715, 0.928}, {0.143, 0.140, -0.283},
                                {-0.787, 0.715, 0.072}};
        std::array<std::array<double, 3>, 3> m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = w[j] + c * ((i == j) - w[j]) + s * K[i][j];
        return m;
    };
    // f = 1 is the identity, and f = 0 makes every row equal to w, giving grey. The cases use f =
    // 1 + saturation / 50.
    auto saturation = [&](double f) {
        std::array<std::array<double, 3>, 3> m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = (1 - f) * w[j] + (i == j ? f : 0);
        return m;
    };
    // Tint towards pure blue (hue 240 degrees: tint hue 120 is out of range, -60 is 240 - 360).
    auto tintBlue = [&](double k) {
        // Each channel i gains k * (t[i] - w[2]) * luma. The luma of that addition is the weighted
        // sum of t minus w[2], which is w[2] - w[2] = 0, so the tint leaves the luma unchanged.
        // Tint amount 50 gives k = 1 and -25 gives k = -0.5.
        const double t[3] = {0, 0, 1};
        std::array<std::array<double, 3>, 3> m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = (i == j) + k * (t[i] - w[2]) * w[j];
        return m;
    };
    struct Case {
        const char* name;
        AdjustmentValues values;
        std::array<std::array<double, 3>, 3> rgb;
    } cases[] = {
        {"hue 30", AdjustmentValues{.hue = 30}, hue(60)},
        {"hue -90", AdjustmentValues{.hue = -90}, hue(-180)},
        {"saturation -50", AdjustmentValues{.saturation = -50}, saturation(0)},
        {"saturation 25", AdjustmentValues{.saturation = 25}, saturation(1.5)},
        {"tint blue 50", AdjustmentValues{.tintHue = -60, .tintAmount = 50}, tintBlue(1)},
        {"tint blue -25", AdjustmentValues{.tintHue = -60, .tintAmount = -25}, tintBlue(-0.5)},
    };
    const Frame ramp = Ramp();
    for (const Case& c : cases) {
        const Frame out = Adjusted(c.values, ramp, 16, 16);
        for (size_t p = 0; p < 256; ++p) {
            // Reorders the BGRX bytes as R, G, B; output channel i is then read back from byte 2 -
            // i.
            const double rgb[3] = {double(ramp[4 * p + 2]), double(ramp[4 * p + 1]),
                                   double(ramp[4 * p])};
            for (int i = 0; i < 3; ++i) {
                const double v = c.rgb[i][0] * rgb[0] + c.rgb[i][1] * rgb[1] + c.rgb[i][2] * rgb[2];
                const int got = out[4 * p + (2 - i)];
                // A tolerance of one level allows for the 4.12 fixed point.
                EXPECT_NEAR(got, Round(v), 1) << c.name << ", pixel " << p << ", channel " << i;
            }
            EXPECT_EQ(out[4 * p + 3], 200);
        }
    }
    // Saturation -50 leaves grey; a tint keeps the luma.
    const Frame grey = Adjusted(AdjustmentValues{.saturation = -50}, ramp, 16, 16);
    // Grey here means B and G each lie within one level of R.
    for (size_t p = 0; p < 256; ++p) {
        EXPECT_NEAR(grey[4 * p], grey[4 * p + 2], 1);
        EXPECT_NEAR(grey[4 * p + 1], grey[4 * p + 2], 1);
    }
}

// The box blur as written: horizontal then vertical, rounded to 8 bits after each, samples
// outside the frame the nearest edge pixel or 0.
Frame ReferenceBlur(const Frame& in, int w, int h, int r, bool expand) {
    // n taps per pass, and (sum + r) / n rounds to the nearest level, since n is odd and no exact
    // half can occur. For example, with r = 1 a sum of 5 gives 6 / 3 = 2.
    const int n = 2 * r + 1;
    auto sample = [&](const Frame& f, int x, int y, int c) -> int {
        if (x < 0 || x >= w || y < 0 || y >= h) {
            if (!expand) return 0;
            x = std::clamp(x, 0, w - 1);
            y = std::clamp(y, 0, h - 1);
        }
        return f[(size_t(y) * w + x) * 4 + c];
    };
    // out starts as a copy of the input because the vertical pass writes only channels 0 to 2,
    // which keeps the input's alpha.
    Frame horizontal(in.size()), out(in);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int i = -r; i <= r; ++i) sum += sample(in, x + i, y, c);
                horizontal[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + r) / n);
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int i = -r; i <= r; ++i) sum += sample(horizontal, x, y + i, c);
                out[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + r) / n);
            }
    return out;
}

// Radius 9 on a 5x3 frame and radius 2 on a 1x1 frame make the window reach past both edges on
// both axes.
TEST(Adjustments, BlurAndSharpenAtTheFrameEdgesFollowTheirDefinitions) {
    struct Case {
        int w, h, radius;
        bool expand;
    } cases[] = {{9, 7, 1, false}, {9, 7, 1, true}, {13, 6, 4, false}, {13, 6, 4, true},
                 {5, 3, 9, true},  {5, 3, 9, false}, {1, 1, 2, false}, {1, 1, 2, true}};
    for (const Case& c : cases) {
        const Frame frame = RandomFrame(c.w, c.h, 7 + c.radius);
        AdjustmentValues blur;
        blur.blurRadius = float(c.radius);
        blur.blurExpandEdge = c.expand;
        const Frame want = ReferenceBlur(frame, c.w, c.h, c.radius, c.expand);
        EXPECT_EQ(Adjusted(blur, frame, c.w, c.h), want)
            << c.w << "x" << c.h << " radius " << c.radius << (c.expand ? " expand" : "");

        AdjustmentValues sharpen;
        sharpen.sharpenRadius = float(c.radius);
        sharpen.sharpenAmount = 24;
        // The reference sharpen always blurs with edge expansion, whatever the case's expand flag.
        // The output is v plus the rounded (v - blur) * amount / 16: for v = 100 and blur 90, (10
        // * 24 + 8) >> 4 = 15, giving 115.
        const Frame blurred = ReferenceBlur(frame, c.w, c.h, c.radius, true);
        Frame sharp = frame;
        for (size_t i = 0; i < sharp.size(); ++i) {
            if (i % 4 == 3) continue;
            const int v = frame[i];
            sharp[i] = uint8_t(std::clamp(v + (((v - blurred[i]) * 24 + 8) >> 4), 0, 255));
        }
        EXPECT_EQ(Adjusted(sharpen, frame, c.w, c.h), sharp) << c.w << "x" << c.h;
    }
    // A flat grey frame: with expand edge it stays flat, without it the corners darken to
    // ((r+1)^2 / n^2) of the level; sharpening leaves it alone.
    const int r = 3, n = 7;
    Frame flat(20 * 12 * 4, 160);
    AdjustmentValues expand{.blurRadius = r, .blurExpandEdge = true};
    EXPECT_EQ(Adjusted(expand, flat, 20, 12), flat);
    const Frame faded = Adjusted(AdjustmentValues{.blurRadius = r}, flat, 20, 12);
    // At the corner with zero padding, the horizontal pass sees r + 1 = 4 real samples, so (160 *
    // 4 + 3) / 7 = 91. The vertical pass then gives (91 * 4 + 3) / 7 = 52.
    const int edge = (160 * (r + 1) + r) / n;
    EXPECT_EQ(faded[0], (edge * (r + 1) + r) / n);
    // The pixel at (10, 5) has the whole 7x7 window inside the 20x12 frame, so it keeps 160.
    EXPECT_EQ(faded[(5 * 20 + 10) * 4], 160);
    // The expanded blur of a flat frame equals the frame itself, so v - blur is 0 everywhere.
    EXPECT_EQ(Adjusted(AdjustmentValues{.sharpenRadius = 4, .sharpenAmount = 50}, flat, 20, 12),
              flat);
}

// The three value sets each run over sizes from 1x1 to thin 101x3 and 7x64 frames. The strong set
// uses the range limits and radii of 100, far beyond every frame.
TEST(Adjustments, SimdEqualsScalarOnRandomFramesOfOddSizes) {
    AdjustmentValues all;
    all.hue = 33;
    all.saturation = 41;
    all.lightness = -12;
    all.blurRadius = 3;
    all.blurExpandEdge = true;
    all.sharpenRadius = 2;
    all.sharpenAmount = 37;
    all.tintHue = -70;
    all.tintAmount = 29;
    all.highlight = 12;
    all.midtone = 20;
    all.shadow = 7;
    all.cyanRed = -13;
    all.magentaGreen = 22;
    all.yellowBlue = 45;
    all.exposure = 17;
    all.density = -9;
    all.whiteSaturation = 8;
    all.blackSaturation = 5;
    AdjustmentValues strong{.hue = -90, .saturation = 50, .blurRadius = 100,
                            .sharpenRadius = 100, .sharpenAmount = 50, .tintHue = 90,
                            .tintAmount = -50};
    AdjustmentValues noEdge = all;
    noEdge.blurExpandEdge = false;
    const int sizes[][2] = {{1, 1}, {3, 5}, {17, 9}, {33, 31}, {7, 64}, {101, 3}};
    // Pre-incremented for each size and value set, so no two comparisons share a frame.
    uint32_t seed = 100;
    for (const AdjustmentValues& values : {all, strong, noEdge}) {
        for (const auto& size : sizes) {
            const Frame frame = RandomFrame(size[0], size[1], ++seed);
            EXPECT_EQ(Adjusted(values, frame, size[0], size[1], Kernel::Simd),
                      Adjusted(values, frame, size[0], size[1], Kernel::Scalar))
                << size[0] << "x" << size[1];
        }
    }
}

// A NaN or negative radius becomes 0, and the other fields are clamped to their limits. The final
// check shows that Apply brings the raw values into range itself, matching the output for the
// clamped values.
TEST(Adjustments, OutOfRangeValuesAreBroughtIntoRange) {
    AdjustmentValues wild{.hue = 1000, .blurRadius = std::nanf(""), .sharpenRadius = -5,
                          .sharpenAmount = 1e9f, .exposure = -500};
    const AdjustmentValues a = ClampAdjustments(wild);
    EXPECT_EQ(a.hue, 90);
    EXPECT_EQ(a.blurRadius, 0);
    EXPECT_EQ(a.sharpenRadius, 0);
    EXPECT_EQ(a.sharpenAmount, 50);
    EXPECT_EQ(a.exposure, -100);
    const Frame frame = RandomFrame(8, 8, 3);
    EXPECT_EQ(Adjusted(wild, frame, 8, 8, Kernel::Simd), Adjusted(a, frame, 8, 8, Kernel::Simd));
}

}  // namespace
}  // namespace mervane
