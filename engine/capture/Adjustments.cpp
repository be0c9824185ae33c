// The definitions are in Adjustments.h; this file holds the tables, the matrix and the scalar
// twins of the SIMD passes in Adjustments_sse2.cpp.
#include "engine/capture/Adjustments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mervane {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Luma weights in R, G, B order. They sum to 1, so every row of the hue and saturation matrices
// also sums to 1, and a grey pixel stays grey under them.
constexpr double kLuma[3] = {0.213, 0.715, 0.072};  // R, G, B

// Rounds half up and then clamps to a level: 254.6 gives 255, 127.5 gives 128 and -0.4 gives 0.
// Every table step goes through it, so each step maps whole levels to whole levels.
int32_t Level(double x) {
    const double r = std::floor(x + 0.5);
    return r < 0 ? 0 : (r > 255 ? 255 : static_cast<int32_t>(r));
}

// Clamps the integer result of a fixed-point step into a byte. The SIMD twins get the same clamp
// from their saturating packs.
uint8_t Saturate(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Channel index of a pixel byte (0 B, 1 G, 2 R) as the colour balance value that drives it.
int32_t BalanceOf(const AdjustmentValues& a, int channel) {
    return channel == 2 ? a.cyanRed : (channel == 1 ? a.magentaGreen : a.yellowBlue);
}

// Takes one level of one channel through exposure, density, levels and colour balance, rounding
// with Level after each step. Exposure 50 doubles a level (100 gives 200, and 200 clips to 255).
// Density 100 divides it by ten.
int32_t PreStep(const AdjustmentValues& a, int channel, int32_t v) {
    if (a.exposure != 0) v = Level(v * std::exp2(a.exposure / 50.0));
    if (a.density != 0) v = Level(v * std::pow(10.0, -a.density / 100.0));
    if (a.shadow != 0 || a.highlight != 0 || a.midtone != 0) {
        // With the clamped ranges, white - black is at least 255 - 100 - 100 = 55, so the division
        // below never has a zero divisor.
        const double black = 2.0 * a.shadow, white = 255.0 - 2.0 * a.highlight;
        const double gamma = 1.0 + a.midtone / 50.0;
        const double x = std::clamp((v - black) / (white - black), 0.0, 1.0);
        // Midtone only brightens: gamma runs from 1 to 2, so the exponent runs from 1 down to 1/2.
        // With midtone 50, x = 0.25 becomes 0.5, which is level 128.
        v = Level(255.0 * std::pow(x, 1.0 / gamma));
    }
    if (const int32_t balance = BalanceOf(a, channel); balance != 0) {
        // A positive balance pushes the exponent below 1 and lifts the channel. Balance 50 gives
        // exponent 1/2, and level 64 becomes 128. Levels 0 and 255 stay where they are.
        v = Level(255.0 * std::pow(v / 255.0, std::exp2(-balance / 50.0)));
    }
    return v;
}

// The result does not depend on the channel, so the three post tables come out alike.
int32_t PostStep(const AdjustmentValues& a, int32_t v) {
    // Lightness 50 takes 100 to 177.5, which rounds to 178. Lightness -50 takes 200 to 100.
    if (a.lightness > 0) v = Level(v + (255 - v) * a.lightness / 100.0);
    if (a.lightness < 0) v = Level(v * (100 + a.lightness) / 100.0);
    if (a.whiteSaturation != 0) {
        // Example ws = 50: clip is 255 - 64 = 191 and knee is 127. Level 159 maps to 127 + 32 *
        // 128 / 64 = 191, and 191 and above become 255. When knee > 0, clip - knee equals
        // round(1.28 ws), which is at least 1, so the divisor is never zero.
        const int32_t clip = 255 - Level(1.28 * a.whiteSaturation);
        const int32_t knee = std::max(0, 2 * clip - 255);
        if (v >= clip) {
            v = 255;
        } else if (v > knee) {
            v = Level(knee + double(v - knee) * (255 - knee) / (clip - knee));
        }
    }
    if (a.blackSaturation != 0) {
        // Example bs = 50: clip is 64 and knee is 128. Levels of 64 and below become 0, 96 becomes
        // 32 * 128 / 64 = 64, and levels of 128 and above stay.
        const int32_t clip = Level(1.28 * a.blackSaturation);
        const int32_t knee = std::min(255, 2 * clip);
        if (v <= clip) {
            v = 0;
        } else if (v < knee) {
            v = Level(double(v - clip) * knee / (knee - clip));
        }
    }
    return v;
}

using Matrix = std::array<std::array<double, 3>, 3>;  // R, G, B rows and columns

// Computes the product a * b for column vectors, so b acts on the pixel first.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

Matrix Identity() {
    Matrix m{};
    for (int i = 0; i < 3; ++i) m[i][i] = 1;
    return m;
}

// Rotates colours about the grey axis by 2 * hue degrees, so hue 90 is half a turn. Hue 0 gives
// cos 1 and sin 0, which is the identity. Each row of K sums to 0, so each row of the result sums
// to 1.
Matrix HueMatrix(int32_t hue) {
    static constexpr double K[3][3] = {
        {-0.213, -0.715, 0.928}, {0.143, 0.140, -0.283}, {-0.787, 0.715, 0.072}};
    const double angle = 2.0 * hue * kPi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = kLuma[j] + c * ((i == j ? 1.0 : 0.0) - kLuma[j]) + s * K[i][j];
    return m;
}

Matrix SaturationMatrix(int32_t saturation) {
    // f runs from 0 to 2. Saturation -50 makes every row equal to the luma weights, which turns
    // each pixel into its luma grey. Saturation 0 gives the identity.
    const double f = 1.0 + saturation / 50.0;
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = (1.0 - f) * kLuma[j] + (i == j ? f : 0.0);
    return m;
}

// The fully saturated colour of a hue in degrees, HSL lightness 1/2: R, G, B in 0..1.
std::array<double, 3> HueColour(double degrees) {
    // fmod keeps the sign of its argument, so a negative angle is moved into 0..360: -60 becomes
    // 300, which is magenta (1, 0, 1).
    double h = std::fmod(degrees, 360.0);
    if (h < 0) h += 360.0;
    const double sector = h / 60.0;
    const double x = 1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0);
    // sector picks a 60-degree span, and x is its rising or falling component. 90 degrees is
    // sector 1.5, x = 1 - |1.5 - 1| = 0.5, giving (0.5, 1, 0). A value of 360 reaches default with
    // x = 0, which is red.
    switch (static_cast<int>(sector)) {
        case 0: return {1, x, 0};
        case 1: return {x, 1, 0};
        case 2: return {0, 1, x};
        case 3: return {0, x, 1};
        case 4: return {x, 0, 1};
        default: return {1, 0, x};
    }
}

// Moves each pixel along T minus T's own luma, by k times the pixel's luma, so that luma is
// unchanged. Example: red (tintHue 0) with amount 50 gives T = (1, 0, 0) and k = 1, and grey 100
// becomes (178.7, 78.7, 78.7), whose luma is still 100.
Matrix TintMatrix(int32_t tintHue, int32_t amount) {
    const std::array<double, 3> t = HueColour(2.0 * tintHue);
    const double luma = kLuma[0] * t[0] + kLuma[1] * t[1] + kLuma[2] * t[2];
    const double k = amount / 50.0;
    Matrix m = Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] += k * (t[i] - luma) * kLuma[j];
    return m;
}

// Activity is judged from the tables, not from the values. A table that maps every level to itself
// skips its pass.
bool IsIdentity(const LevelTable& table) {
    for (int i = 0; i < 256; ++i)
        if (table[i] != i) return false;
    return true;
}

// Gives the rounded mean of 2r + 1 samples. Adding r before the integer division rounds to
// nearest, and n is odd, so there are no ties. Example r = 1, sum 5: (5 + 1) / 3 = 2.
inline uint32_t DivideByWindow(int32_t sum, int32_t radius) {
    return static_cast<uint32_t>((sum + radius) / (2 * radius + 1));
}

// Padded pixel i is row pixel i - r. The first window, padded pixels 0..2r, is output 0's
// neighbourhood. After each output, pixel x + 2r + 1 enters the sum and pixel x leaves it. The
// last step reads pixel width + 2r, which is why the padding has one extra pixel on the right. All
// four bytes are blurred here.
void BlurRowPassScalar(const uint8_t* padded, uint8_t* out, int32_t width, int32_t radius) {
    int32_t sum[4] = {};
    for (int32_t i = 0; i <= 2 * radius; ++i)
        for (int c = 0; c < 4; ++c) sum[c] += padded[4 * i + c];
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* enter = padded + 4 * size_t(x + 2 * radius + 1);
        const uint8_t* leave = padded + 4 * size_t(x);
        for (int c = 0; c < 4; ++c) {
            out[4 * x + c] = static_cast<uint8_t>(DivideByWindow(sum[c], radius));
            sum[c] += enter[c] - leave[c];
        }
    }
}

// Writes the row from the sums before sliding them, so on entry the sums must hold the window of
// this output row.
void BlurColumnStepScalar(int32_t* sums, int32_t width, int32_t radius, uint8_t* out,
                          const uint8_t* keep, const uint8_t* enter, const uint8_t* leave) {
    for (int32_t i = 0; i < 4 * width; ++i) {
        out[i] = (i & 3) == 3 ? keep[i] : static_cast<uint8_t>(DivideByWindow(sums[i], radius));
        sums[i] += (enter ? enter[i] : 0) - (leave ? leave[i] : 0);
    }
}

// Adds the detail v - b times amount/16, rounded by + 8 and an arithmetic shift that floors
// negative values. Example v = 150, b = 100, amount 16 gives 200. Example v = 100, b = 110, amount
// 8 gives -72 >> 4 = -5, so the result is 95.
void SharpenCombineScalar(uint8_t* pixels, const uint8_t* blurred, size_t count, int32_t amount) {
    for (size_t i = 0; i < 4 * count; ++i) {
        if ((i & 3) == 3) continue;
        const int32_t v = pixels[i];
        pixels[i] = Saturate(v + (((v - blurred[i]) * amount + 8) >> 4));
    }
}

}  // namespace

int32_t WholeNumber(float value, int32_t low, int32_t high) {
    // v == v is false only for NaN.
    if (!(value == value)) return 0;  // NaN
    // Clamping before lround keeps huge values inside int32. lround rounds halves away from zero,
    // so 2.5 gives 3.
    const float clamped = std::clamp(value, float(low), float(high));
    return static_cast<int32_t>(std::lround(clamped));
}

AdjustmentValues ClampAdjustments(const AdjustmentValues& v) {
    // Clamping twice gives the same values, so the callers below can clamp again. blurExpandEdge
    // is copied unchanged.
    AdjustmentValues a = v;
    a.hue = std::clamp(v.hue, -90, 90);
    a.saturation = std::clamp(v.saturation, -50, 50);
    a.lightness = std::clamp(v.lightness, -50, 50);
    a.blurRadius = float(WholeNumber(v.blurRadius, 0, 100));
    a.sharpenRadius = float(WholeNumber(v.sharpenRadius, 0, 100));
    a.sharpenAmount = float(WholeNumber(v.sharpenAmount, 0, 50));
    a.tintHue = std::clamp(v.tintHue, -90, 90);
    a.tintAmount = std::clamp(v.tintAmount, -50, 50);
    a.highlight = std::clamp(v.highlight, 0, 50);
    a.midtone = std::clamp(v.midtone, 0, 50);
    a.shadow = std::clamp(v.shadow, 0, 50);
    a.cyanRed = std::clamp(v.cyanRed, -50, 50);
    a.magentaGreen = std::clamp(v.magentaGreen, -50, 50);
    a.yellowBlue = std::clamp(v.yellowBlue, -50, 50);
    a.exposure = std::clamp(v.exposure, -100, 100);
    a.density = std::clamp(v.density, -100, 100);
    a.whiteSaturation = std::clamp(v.whiteSaturation, 0, 100);
    a.blackSaturation = std::clamp(v.blackSaturation, 0, 100);
    return a;
}

uint8_t ColourTableStep(const AdjustmentValues& values, int channel, int level, bool post) {
    // Clamps the same way BuildColourStage does. The pre step here is never merged with the post
    // step.
    const AdjustmentValues a = ClampAdjustments(values);
    return static_cast<uint8_t>(post ? PostStep(a, level) : PreStep(a, channel, level));
}

ColourStage BuildColourStage(const AdjustmentValues& values) {
    const AdjustmentValues a = ClampAdjustments(values);
    ColourStage stage;
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            stage.pre[c][v] = static_cast<uint8_t>(PreStep(a, c, v));
            stage.post[c][v] = static_cast<uint8_t>(PostStep(a, v));
        }
        stage.preActive = stage.preActive || !IsIdentity(stage.pre[c]);
        stage.postActive = stage.postActive || !IsIdentity(stage.post[c]);
    }
    // When hue, saturation and tint amount are all zero, the matrix is the identity; tint hue
    // alone does nothing.
    stage.matrixActive = a.hue != 0 || a.saturation != 0 || a.tintAmount != 0;
    if (stage.matrixActive) {
        // Tint * (Saturation * Hue): hue acts first and tint last.
        const Matrix m = Multiply(TintMatrix(a.tintHue, a.tintAmount),
                                  Multiply(SaturationMatrix(a.saturation), HueMatrix(a.hue)));
        // Rows and columns from R, G, B to the pixel's B, G, R.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Converts to 4.12 fixed point, where 1.0 is 4096. The value is rounded half up
                // and clamped into int16 for the 16-bit multiplies of the SIMD kernel.
                const double q = std::floor(m[i][j] * 4096.0 + 0.5);
                // The indices 2 - i and 2 - j turn R, G, B indices into the pixel's B, G, R byte
                // order.
                stage.matrix[2 - i][2 - j] = static_cast<int16_t>(std::clamp(q, -32768.0, 32767.0));
            }
        }
    } else if (stage.postActive) {
        // Without the matrix the two table steps are one.
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) stage.pre[c][v] = stage.post[c][stage.pre[c][v]];
        stage.preActive = true;
        stage.postActive = false;
    }
    return stage;
}

// Each output channel c is row c dotted with the original b, g and r, which are all read before
// any channel is written. Adding 2048 and shifting right by 12 rounds the 4.12 result, and
// negative sums clamp to 0.
void ApplyColourMatrixScalar(const ColourStage& stage, uint8_t* pixels, size_t count) {
    const auto& m = stage.matrix;
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const int32_t b = pixels[0], g = pixels[1], r = pixels[2];
        for (int c = 0; c < 3; ++c) {
            const int32_t sum = m[c][0] * b + m[c][1] * g + m[c][2] * r;
            pixels[c] = Saturate((sum + 2048) >> 12);
        }
    }
}

// pixels holds 4 * count bytes. The steps run in the order pre table, matrix, post table, and a
// step whose flag is off is skipped.
void ApplyColourStage(const ColourStage& stage, uint8_t* pixels, size_t count, Kernel kernel) {
    auto lookUp = [&](const std::array<LevelTable, 3>& tables) {
        uint8_t* p = pixels;
        for (size_t i = 0; i < count; ++i, p += 4) {
            p[0] = tables[0][p[0]];
            p[1] = tables[1][p[1]];
            p[2] = tables[2][p[2]];
        }
    };
    if (stage.preActive) lookUp(stage.pre);
    if (stage.matrixActive) {
        if (kernel == Kernel::Simd) {
            ApplyColourMatrix_sse2(stage, pixels, count);
        } else {
            ApplyColourMatrixScalar(stage, pixels, count);
        }
    }
    if (stage.postActive) lookUp(stage.post);
}

void BoxBlur(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, int32_t radius,
             bool expandEdge, SpatialScratch& scratch, Kernel kernel) {
    if (width <= 0 || height <= 0) return;
    if (radius <= 0) {
        // memmove is used because source and target may be the same buffer.
        if (source != target) std::memmove(target, source, size_t(width) * height * 4);
        return;
    }
    const size_t stride = size_t(width) * 4;
    // resize keeps the vectors' capacity, so frames of a steady size allocate only once.
    scratch.rows.resize(stride * height);
    scratch.padded.resize(size_t(width + 2 * radius + 1) * 4);
    scratch.sums.resize(size_t(width) * 4);
    // Horizontal: each row padded by radius pixels on the left and radius + 1 on the right.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = source + stride * y;
        uint8_t* padded = scratch.padded.data();
        // Outside the row, each padding pixel is the edge pixel with expand edge, or zero bytes
        // without it.
        for (int32_t i = 0; i < width + 2 * radius + 1; ++i) {
            const int32_t x = i - radius;
            uint8_t* p = padded + 4 * size_t(i);
            if (x >= 0 && x < width) {
                std::memcpy(p, row + 4 * size_t(x), 4);
            } else if (expandEdge) {
                std::memcpy(p, row + 4 * size_t(x < 0 ? 0 : width - 1), 4);
            } else {
                std::memset(p, 0, 4);
            }
        }
        // The horizontal pass writes into scratch rather than target, so an in-place blur still
        // reads unblurred rows.
        uint8_t* out = scratch.rows.data() + stride * y;
        if (kernel == Kernel::Simd) {
            BlurRowPass_sse2(padded, out, width, radius);
        } else {
            BlurRowPassScalar(padded, out, width, radius);
        }
    }
    // Vertical: a running sum per column and channel over the rows of the horizontal pass.
    auto rowAt = [&](int32_t y) -> const uint8_t* {
        if (y >= 0 && y < height) return scratch.rows.data() + stride * y;
        // Without expand edge, a row outside the frame is null, and the column step counts it as
        // zeros.
        if (!expandEdge) return nullptr;
        return scratch.rows.data() + stride * (y < 0 ? 0 : height - 1);
    };
    int32_t* sums = scratch.sums.data();
    std::fill(scratch.sums.begin(), scratch.sums.end(), 0);
    // Starts with the window of output row 0, rows -r..r. With r = 1 and expand edge, that is rows
    // 0, 0 and 1.
    for (int32_t k = -radius; k <= radius; ++k) {
        if (const uint8_t* row = rowAt(k)) {
            for (size_t i = 0; i < stride; ++i) sums[i] += row[i];
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = target + stride * y;
        // Only the fourth bytes of source row y are read, in the step that writes target row y, so
        // target may be the same buffer as source.
        const uint8_t* keep = source + stride * y;
        // Row y + r + 1 enters and row y - r leaves, which gives the window of row y + 1.
        const uint8_t* enter = rowAt(y + radius + 1);
        const uint8_t* leave = rowAt(y - radius);
        if (kernel == Kernel::Simd) {
            BlurColumnStep_sse2(sums, width, radius, out, keep, enter, leave);
        } else {
            BlurColumnStepScalar(sums, width, radius, out, keep, enter, leave);
        }
    }
}

void Sharpen(uint8_t* pixels, int32_t width, int32_t height, int32_t radius, int32_t amount,
             SpatialScratch& scratch, Kernel kernel) {
    if (width <= 0 || height <= 0 || radius <= 0 || amount <= 0) return;
    const size_t count = size_t(width) * height;
    scratch.blurred.resize(count * 4);
    // The blur always expands the edge. It uses the scratch's rows, padded and sums, while blurred
    // is a separate vector.
    BoxBlur(pixels, scratch.blurred.data(), width, height, radius, true, scratch, kernel);
    if (kernel == Kernel::Simd) {
        SharpenCombine_sse2(pixels, scratch.blurred.data(), count, amount);
    } else {
        SharpenCombineScalar(pixels, scratch.blurred.data(), count, amount);
    }
}

void PictureAdjuster::Choose(const AdjustmentValues& values) {
    const AdjustmentValues a = ClampAdjustments(values);
    colour_ = BuildColourStage(a);
    blurRadius_ = WholeNumber(a.blurRadius, 0, 100);
    expandEdge_ = a.blurExpandEdge;
    sharpenRadius_ = WholeNumber(a.sharpenRadius, 0, 100);
    sharpenAmount_ = WholeNumber(a.sharpenAmount, 0, 50);
    // Sharpen needs both a radius and an amount. If either is 0, both are set to 0, so Apply can
    // test the radius alone.
    if (sharpenRadius_ == 0 || sharpenAmount_ == 0) sharpenRadius_ = sharpenAmount_ = 0;
    active_ = colour_.preActive || colour_.matrixActive || colour_.postActive || blurRadius_ > 0 ||
              sharpenRadius_ > 0;
    // Replacing the scratch with empty vectors gives its memory back.
    if (!active_) scratch_ = {};
}

void PictureAdjuster::Apply(uint8_t* pixels, int32_t width, int32_t height, Kernel kernel) {
    if (!active_ || !pixels || width <= 0 || height <= 0) return;
    // Colour runs first, then blur, then sharpen. Blur and sharpen share scratch_.
    ApplyColourStage(colour_, pixels, size_t(width) * height, kernel);
    if (blurRadius_ > 0) {
        BoxBlur(pixels, pixels, width, height, blurRadius_, expandEdge_, scratch_, kernel);
    }
    if (sharpenRadius_ > 0) {
        Sharpen(pixels, width, height, sharpenRadius_, sharpenAmount_, scratch_, kernel);
    }
}

}  // namespace mervane
