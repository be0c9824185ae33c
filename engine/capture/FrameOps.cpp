/*
 * Pixel helpers for four-byte pixels: fitting a crop box into a frame, mapping coordinates between
 * output and movie, a brightness and contrast table, greying outside a trim box, a dashed outline,
 * and conversion to planar Y, U and V. ComputeOutputView builds on ComputeCropGeometry, and
 * OutputView maps with MulDivRound. ConvertToI420 hands the columns left after the SSE2 groups to
 * ConvertToI420Scalar.
 */
#include "engine/capture/FrameOps.h"

#include <algorithm>

namespace mervane {
namespace {

inline uint8_t Saturate(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Weights bytes 1, 2 and 0 and adds 16. No clamp is needed: all 255 gives (65535*255)>>17 = 127,
// so 143, and all 0 gives 16.
inline uint8_t Grey(const uint8_t* p) {
    return static_cast<uint8_t>(((38469 * p[1] + 19595 * p[2] + 7471 * p[0]) >> 17) + 16);
}

inline void GreyRun(uint8_t* p, int32_t count) {
    for (int32_t i = 0; i < count; ++i, p += 4) p[0] = p[1] = p[2] = Grey(p);
}

// All 255 gives (3517*255)>>12 = 218, plus 16 is 234; all 0 gives 16.
inline uint8_t Luma(const uint8_t* p) {
    return Saturate(((1052 * p[2] + 2064 * p[1] + 401 * p[0]) >> 12) + 16);
}

// Chroma of the pixels at a and b (two columns) of two rows.
inline void Chroma(const uint8_t* top, const uint8_t* bottom, int pixels, uint8_t& u, uint8_t& v) {
    // Sums over the given columns of both rows, so pixels = 2 covers four pixels. For a grey value
    // c in all four, both formulas give 4c*1 >> 14 = 0, so u = v = 128.
    int32_t sb = 0, sg = 0, sr = 0;
    for (int i = 0; i < pixels; ++i) {
        sb += top[4 * i] + bottom[4 * i];
        sg += top[4 * i + 1] + bottom[4 * i + 1];
        sr += top[4 * i + 2] + bottom[4 * i + 2];
    }
    // Arithmetic shifts of signed values round toward minus infinity.
    u = Saturate(((1798 * sb - 1191 * sg - 606 * sr) >> 14) + 128);
    v = Saturate(((1798 * sr - 1507 * sg - 290 * sb) >> 14) + 128);
}

}  // namespace

// Fits the trim box of an SW×SH movie into a W×H frame, keeping its aspect, and scales the whole
// movie by the same factor. With SW=1000, SH=500, box 100,50,500,250 and frame 640×480: 500*480 >
// 250*640, so the width fits, giving player 1280×640, content 640×320, offset 0,80 and crop
// 128,64.
CropGeometry ComputeCropGeometry(int32_t SW, int32_t SH, int32_t TL, int32_t TT, int32_t TW,
                                 int32_t TH, int32_t W, int32_t H) {
    CropGeometry g;
    g.active = TL != 0 || TT != 0 || TW != SW || TH != SH;
    if (!g.active || SW == 0 || SH == 0 || TW == 0 || TH == 0) {
        // A degenerate crop box cannot be scaled; the whole movie fills the frame.
        g.active = false;
        g.playerWidth = W;
        g.playerHeight = H;
        return g;
    }
    // Multiplies as unsigned, so a product beyond int32 wraps instead of being signed overflow.
    auto mul = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    };
    // Compares TW/TH with W/H by cross-multiplying; the relatively wider box fits the width, the
    // other the height.
    if (mul(TW, H) > mul(TH, W)) {
        g.playerWidth = mul(SW, W) / TW;
        g.playerHeight = mul(g.playerWidth, SH) / SW;
        g.contentWidth = W;
        g.contentHeight = mul(TH, W) / TW;
    } else {
        g.playerHeight = mul(SH, H) / TH;
        g.playerWidth = mul(g.playerHeight, SW) / SH;
        g.contentWidth = mul(TW, H) / TH;
        g.contentHeight = H;
    }
    g.offsetX = (W - g.contentWidth) / 2;
    g.offsetY = (H - g.contentHeight) / 2;
    g.cropX = mul(g.playerWidth, TL) / SW;
    g.cropY = mul(g.playerHeight, TT) / SH;
    return g;
}

namespace {

// round(value * num / den) for den > 0, halves away from zero, in 64 bits.
int32_t MulDivRound(int64_t value, int64_t num, int64_t den) {
    const int64_t product = value * num;
    const int64_t half = den / 2;
    // Rounds the magnitude: 3*2/4 gives 2 and -3*2/4 gives -2.
    const int64_t q = product >= 0 ? (product + half) / den : -((-product + half) / den);
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

}  // namespace

OutputView ComputeOutputView(int32_t SW, int32_t SH, int32_t TL, int32_t TT, int32_t TW,
                             int32_t TH, int32_t W, int32_t H) {
    OutputView v;
    v.outputWidth = W;
    v.outputHeight = H;
    const CropGeometry g = ComputeCropGeometry(SW, SH, TL, TT, TW, TH, W, H);
    if (g.active && g.contentWidth > 0 && g.contentHeight > 0) {
        v.trimLeft = TL;
        v.trimTop = TT;
        v.trimWidth = TW;
        v.trimHeight = TH;
        v.offsetX = g.offsetX;
        v.offsetY = g.offsetY;
        v.contentWidth = g.contentWidth;
        v.contentHeight = g.contentHeight;
    } else {
        // The max with 1 keeps every denominator passed to MulDivRound positive, as its den > 0
        // rule needs.
        v.trimWidth = std::max(SW, 1);
        v.trimHeight = std::max(SH, 1);
        v.contentWidth = std::max(W, 1);
        v.contentHeight = std::max(H, 1);
    }
    return v;
}

// Inverse of ToOutputX. With trimLeft 100, trimWidth 500, contentWidth 640 and offsetX 0, output x
// 320 maps to 100 + 320*500/640 = 350, and ToOutputX(350) gives 320.
int32_t OutputView::ToMovieX(int32_t x) const {
    return trimLeft + MulDivRound(int64_t{x} - offsetX, trimWidth, contentWidth);
}
int32_t OutputView::ToMovieY(int32_t y) const {
    return trimTop + MulDivRound(int64_t{y} - offsetY, trimHeight, contentHeight);
}
int32_t OutputView::ToOutputX(int32_t x) const {
    return offsetX + MulDivRound(int64_t{x} - trimLeft, contentWidth, trimWidth);
}
int32_t OutputView::ToOutputY(int32_t y) const {
    return offsetY + MulDivRound(int64_t{y} - trimTop, contentHeight, trimHeight);
}
int32_t OutputView::LengthToOutputX(int32_t dx) const {
    return MulDivRound(dx, contentWidth, trimWidth);
}
int32_t OutputView::LengthToOutputY(int32_t dy) const {
    return MulDivRound(dy, contentHeight, trimHeight);
}
bool OutputView::Identity() const {
    return trimLeft == 0 && trimTop == 0 && offsetX == 0 && offsetY == 0 &&
           trimWidth == contentWidth && trimHeight == contentHeight;
}

EffectTable BuildEffectTable(int32_t brightness, int32_t contrast) {
    EffectTable table{};
    // Each entry is acc/100, truncated toward zero and then clamped, with acc = (i + brightness -
    // 128)*k + 12800 grown by k per step. Brightness 0 with contrast 0 gives the identity;
    // brightness 0 with contrast 100 (k 200) gives 2i - 128, so 64 becomes 0 and 192 becomes 255.
    const int32_t k = contrast + 100;
    int32_t acc = (brightness - 128) * k + 12800;
    for (int i = 0; i < 256; ++i) {
        table[i] = Saturate(acc / 100);
        acc += k;
    }
    return table;
}

// Maps bytes 0 to 2 of count four-byte pixels through the table and leaves byte 3 as it is.
void ApplyEffectTable(const EffectTable& table, uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        pixels[0] = table[pixels[0]];
        pixels[1] = table[pixels[1]];
        pixels[2] = table[pixels[2]];
    }
}

void TrimShading(uint8_t* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                 int32_t right, int32_t bottom) {
    if (width <= 0 || height <= 0) return;
    // Keeps 0 <= left <= right <= width and 0 <= top <= bottom <= height, so both runs have
    // non-negative lengths. Left -5 and right 20 in a 10-wide frame leave the rows of the band
    // unshaded.
    left = std::clamp(left, 0, width);
    right = std::clamp(right, left, width);
    top = std::clamp(top, 0, height);
    bottom = std::clamp(bottom, top, height);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + stride * static_cast<size_t>(y);
        if (y < top || y >= bottom) {
            GreyRun(row, width);
        } else {
            GreyRun(row, left);
            GreyRun(row + 4 * static_cast<size_t>(right), width - right);
        }
    }
}

void DashedFrame(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t left,
                 int32_t top, int32_t right, int32_t bottom) {
    // Points outside the frame are skipped, so a partly visible box is clipped; bit 2 of i
    // switches the colour every four pixels.
    auto put = [&](int32_t x, int32_t y, int32_t i) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const uint32_t color = (i & 4) ? 0xFFFF0000u : 0xFF0000FFu;
        uint8_t* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride) +
                     4 * static_cast<size_t>(x);
        // Stored low byte first: the first colour sets bytes 2 and 3, the second sets bytes 0 and
        // 3.
        p[0] = static_cast<uint8_t>(color);
        p[1] = static_cast<uint8_t>(color >> 8);
        p[2] = static_cast<uint8_t>(color >> 16);
        p[3] = static_cast<uint8_t>(color >> 24);
    };
    for (int32_t x = left; x < right; ++x) {
        put(x, top, x - left);
        put(x, bottom - 1, x - left);
    }
    // Vertical edges index dashes by y itself, so they count from row 0 and not from top.
    for (int32_t y = top; y < bottom; ++y) {
        put(left, y, y);
        put(right - 1, y, y);
    }
}

void ConvertToI420Scalar(const uint8_t* source, int32_t width, int32_t height, int32_t sourceStride,
                         uint8_t* y, uint8_t* u, uint8_t* v, int32_t yStride, int32_t chromaStride,
                         int32_t firstGroup) {
    // Groups of four columns, both rows of a pair at once; columns after the last whole group
    // are converted one by one the same way.
    if (height < 2 || width <= 0) return;
    // A group is four pixels, or 16 source bytes, giving four luma bytes per row and two chroma
    // pairs; height/2 pairs leave an odd last row unconverted.
    const int32_t groups = width / 4;
    for (int32_t r = 0; r < height / 2; ++r) {
        const uint8_t* top = source + static_cast<size_t>(2 * r) * sourceStride;
        const uint8_t* bottom = top + sourceStride;
        uint8_t* y0 = y + static_cast<size_t>(2 * r) * yStride;
        uint8_t* y1 = y0 + yStride;
        uint8_t* ur = u + static_cast<size_t>(r) * chromaStride;
        uint8_t* vr = v + static_cast<size_t>(r) * chromaStride;
        // firstGroup skips groups that are already converted; ConvertToI420 passes width/4, so
        // only leftover columns run here.
        for (int32_t g = firstGroup; g < groups; ++g) {
            const uint8_t* t = top + 16 * g;
            const uint8_t* b = bottom + 16 * g;
            for (int i = 0; i < 4; ++i) {
                y0[4 * g + i] = Luma(t + 4 * i);
                y1[4 * g + i] = Luma(b + 4 * i);
            }
            Chroma(t, b, 2, ur[2 * g], vr[2 * g]);
            Chroma(t + 8, b + 8, 2, ur[2 * g + 1], vr[2 * g + 1]);
        }
        // Width 10 gives 2 groups, so columns 8 and 9 are done here and chroma index 4 comes from
        // them. With width 11, column 10 gets luma but no chroma, since chroma stops at width/2.
        for (int32_t x = 4 * groups; x < width; ++x) {
            y0[x] = Luma(top + 4 * x);
            y1[x] = Luma(bottom + 4 * x);
        }
        for (int32_t c = 2 * groups; c < width / 2; ++c) {
            Chroma(top + 8 * c, bottom + 8 * c, 2, ur[c], vr[c]);
        }
    }
}

void ConvertToI420(const uint8_t* source, int32_t width, int32_t height, int32_t sourceStride,
                   uint8_t* y, uint8_t* u, uint8_t* v, int32_t yStride, int32_t chromaStride) {
    if (height < 2 || width <= 0) return;
    // Whole groups of four columns with SSE2, the rest the scalar way.
    ConvertToI420Groups_sse2(source, width, height, sourceStride, y, u, v, yStride, chromaStride);
    ConvertToI420Scalar(source, width, height, sourceStride, y, u, v, yStride, chromaStride,
                        width / 4);
}

}  // namespace mervane
