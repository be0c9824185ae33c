// The picture adjustments of the effects dialog beyond brightness and contrast: hue, saturation,
// lightness, blur, sharpen, tint, colour balance, levels, exposure, density and white/black
// saturation. Shared by the preview and the recording (RenderTarget::Adjust), so both look alike.
//
// Where they run in a frame's processing:
//   1. brightness/contrast table (FrameOps: ApplyEffectTable)
//   2. the adjustments here, in this order:
//        colour, per pixel:  exposure -> density -> levels -> colour balance      (table "pre")
//                            -> hue -> saturation -> tint                         (3x3 matrix)
//                            -> lightness -> white saturation -> black saturation (table "post")
//        spatial:            blur -> sharpen
//   3. watermark (drawn after, so it is never adjusted)
//   4. crop copy into the output frame (recording) or trim shading and edit frames (preview)
//   5. conversion to I420 (recording)
// Every adjustment at its neutral value 0 changes nothing, bit for bit: a stage whose values are
// all neutral is skipped, and with every value neutral nothing runs at all.
//
// Definitions (v is one 8-bit colour channel, 0..255; round(x) = floor(x + 0.5);
// clamp(x) = min(max(x, 0), 255); every per-pixel step maps whole levels to whole levels, so a
// chain of steps is exactly the composition of its 256-entry tables):
//   exposure e (-100..100):   v' = clamp(round(v * 2^(e / 50)))           (+-2 stops)
//   density d (-100..100):    v' = clamp(round(v * 10^(-d / 100)))        (+-1 optical density)
//   levels shadow s, highlight h, midtone m (each 0..50): input black point B = 2s, input white
//     point W = 255 - 2h, gamma g = 1 + m / 50:
//                             v' = round(255 * clamp01((v - B) / (W - B))^(1 / g))
//   colour balance cyan-red c, magenta-green m, yellow-blue y (each -50..50): a gamma on one
//     channel each, black and white stay:
//                             R' = round(255 * (R / 255)^(2^(-c / 50)))   (likewise G with m,
//                             B with y); positive values strengthen red, green and blue
//   hue, saturation, tint: one matrix M = Tint * Saturation * Hue on (R, G, B), with the luma
//     weights w = (0.213, 0.715, 0.072) and 1 = (1, 1, 1):
//     hue h (-90..90), angle a = 2h degrees (the whole circle):
//                             Hue = 1 w^T + cos(a) * (I - 1 w^T) + sin(a) * K,
//                             K = [[-0.213, -0.715, 0.928], [0.143, 0.140, -0.283],
//                                  [-0.787, 0.715, 0.072]]
//     saturation s (-50..50), factor f = 1 + s / 50 (0 grey .. 2 twice as colourful):
//                             Saturation = (1 - f) * 1 w^T + f * I
//     tint hue t (-90..90) and amount n (-50..50): tint colour T = the fully saturated colour of
//     hue 2t degrees (0 red, 120 green, 240 blue; HSL lightness 1/2, components 0..1),
//     k = n / 50 (negative: towards the opposite colour):
//                             Tint = I + k * (T - (w . T) 1) w^T
//     (the pixel's luma w . v is kept; its colour moves towards T in proportion to its luma).
//     Applied in 4.12 fixed point: M12 = round(4096 M) per coefficient (clamped to int16), and
//                             c' = clamp((sum_j M12[c][j] * v_j + 2048) >> 12)
//   lightness l (-50..50):    v' = round(v + (255 - v) * l / 100) for l > 0,
//                             v' = round(v * (100 + l) / 100) for l < 0
//   white saturation ws (0..100): highlights clip to white with a knee, shadows and midtones
//     stay: clip point T = 255 - round(1.28 ws), knee a = max(0, 2T - 255):
//                             v' = v for v <= a, 255 for v >= T,
//                             else round(a + (v - a) * (255 - a) / (T - a))
//     (a channel saturates at T, as an overexposed sensor channel does)
//   black saturation bs (0..100): shadows clip to black with a knee: clip point K = round(1.28 bs),
//     knee b = min(255, 2K):  v' = 0 for v <= K, v for v >= b, else round((v - K) * b / (b - K))
//   blur radius r (0..100, whole pixels) with expand edge: a box blur, horizontal then vertical,
//     window n = 2r + 1: out(x) = floor((sum_{i = x-r}^{x+r} in(i) + r) / n) per channel; a sample
//     outside the frame is the nearest edge pixel with expand edge, else 0 (black), so without
//     expand edge the border fades towards black over r pixels. The horizontal pass rounds to
//     8 bits before the vertical pass.
//   sharpen radius r (0..100) and amount A (0..50): an unsharp mask against the box blur of
//     radius r with expand edge (b): v' = clamp(v + ((v - b) * A + 8) >> 4), i.e. the detail
//     v - b is added A / 16 times (up to about 3x); the shift is arithmetic.
// The fourth byte of every pixel is left alone by every adjustment. Blur and sharpen work on the
// whole frame the movie is drawn into, before the crop: at a crop edge they see the picture
// beyond it, and "expand edge" concerns the drawn frame's own edges.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mervane {

// The adjustment fields of the task record, as read once when the effects are chosen.
struct AdjustmentValues {
    int32_t hue = 0;         // -90..90
    int32_t saturation = 0;  // -50..50
    int32_t lightness = 0;   // -50..50
    float blurRadius = 0;    // 0..100, whole numbers
    bool blurExpandEdge = false;
    float sharpenRadius = 0;  // 0..100
    float sharpenAmount = 0;  // 0..50
    int32_t tintHue = 0;      // -90..90
    int32_t tintAmount = 0;   // -50..50
    int32_t highlight = 0;    // 0..50
    int32_t midtone = 0;      // 0..50
    int32_t shadow = 0;       // 0..50
    int32_t cyanRed = 0;      // -50..50
    int32_t magentaGreen = 0;
    int32_t yellowBlue = 0;
    int32_t exposure = 0;         // -100..100
    int32_t density = 0;          // -100..100
    int32_t whiteSaturation = 0;  // 0..100
    int32_t blackSaturation = 0;  // 0..100
};

// Values outside their ranges (and NaN radii) are brought into them.
AdjustmentValues ClampAdjustments(const AdjustmentValues& values);

// A radius or amount field as the whole number it stands for (NaN: 0).
int32_t WholeNumber(float value, int32_t low, int32_t high);

using LevelTable = std::array<uint8_t, 256>;

// The per-pixel part: tables per channel (index 0 blue, 1 green, 2 red, the byte order of a
// pixel) and the matrix in 4.12 fixed point, rows and columns in B, G, R order.
struct ColourStage {
    bool preActive = false;
    bool matrixActive = false;
    bool postActive = false;
    std::array<LevelTable, 3> pre{};
    std::array<LevelTable, 3> post{};
    std::array<std::array<int16_t, 3>, 3> matrix{};
};

ColourStage BuildColourStage(const AdjustmentValues& values);
// The tables of one adjustment alone, for tests: the level v of channel c (0 B, 1 G, 2 R) after
// the table steps (exposure .. colour balance, lightness .. black saturation).
uint8_t ColourTableStep(const AdjustmentValues& values, int channel, int level, bool post);

enum class Kernel { Scalar, Simd };

// count pixels B, G, R, X in place.
void ApplyColourStage(const ColourStage& stage, uint8_t* pixels, size_t count,
                      Kernel kernel = Kernel::Simd);
void ApplyColourMatrixScalar(const ColourStage& stage, uint8_t* pixels, size_t count);
void ApplyColourMatrix_sse2(const ColourStage& stage, uint8_t* pixels, size_t count);

// Work memory of the spatial adjustments, kept between frames.
struct SpatialScratch {
    std::vector<uint8_t> rows;     // width x height pixels after the horizontal pass
    std::vector<uint8_t> padded;   // one padded row
    std::vector<int32_t> sums;     // one running sum per column and channel
    std::vector<uint8_t> blurred;  // the sharpen's blurred copy
};

// Box blur (definition above) of a packed width x height frame from source into target (they may
// be the same buffer); target's fourth bytes are source's.
void BoxBlur(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, int32_t radius,
             bool expandEdge, SpatialScratch& scratch, Kernel kernel = Kernel::Simd);
// Unsharp mask (definition above) in place.
void Sharpen(uint8_t* pixels, int32_t width, int32_t height, int32_t radius, int32_t amount,
             SpatialScratch& scratch, Kernel kernel = Kernel::Simd);

// The SIMD passes; each has its scalar twin in Adjustments.cpp, identical bit for bit.
void BlurRowPass_sse2(const uint8_t* padded, uint8_t* out, int32_t width, int32_t radius);
// One output row of the vertical pass: out := the rounded window means held in sums (the fourth
// bytes from keep), then sums += enter - leave (a null row counts as zeros).
void BlurColumnStep_sse2(int32_t* sums, int32_t width, int32_t radius, uint8_t* out,
                         const uint8_t* keep, const uint8_t* enter, const uint8_t* leave);
void SharpenCombine_sse2(uint8_t* pixels, const uint8_t* blurred, size_t count, int32_t amount);

// Everything above as one step over a frame, chosen once from the task's values.
class PictureAdjuster {
public:
    void Choose(const AdjustmentValues& values);
    // False when every value is neutral (Apply then does nothing).
    bool active() const { return active_; }
    void Apply(uint8_t* pixels, int32_t width, int32_t height, Kernel kernel = Kernel::Simd);

private:
    bool active_ = false;
    ColourStage colour_;
    int32_t blurRadius_ = 0;
    bool expandEdge_ = false;
    int32_t sharpenRadius_ = 0;
    int32_t sharpenAmount_ = 0;
    SpatialScratch scratch_;
};

}  // namespace mervane
