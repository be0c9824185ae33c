// The SIMD passes of the adjustments: the colour matrix, the two box-blur passes and the
// sharpen's combination. Integer arithmetic only, with the same constants, roundings and
// saturations as the scalar twins in Adjustments.cpp, so the results are identical bit for bit.
#include <emmintrin.h>

#include <cstring>

#include "engine/capture/Adjustments.h"

namespace mervane {
namespace {

// memcpy allows any alignment. The pixel lands in lane 0, and the other lanes are zero.
inline __m128i LoadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(static_cast<int32_t>(v));
}

inline void StorePixel(uint8_t* p, __m128i v) {
    const uint32_t bits = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &bits, 4);
}

// One pixel's four bytes as four 32-bit lanes.
inline __m128i Widen(__m128i pixel, __m128i zero) {
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(pixel, zero), zero);
}

// floor(a / n) for 0 <= a < 2^32 / n as floor(a * magic / 2^32), magic = ceil(2^32 / n): the error
// of magic is below 1, so a * error / 2^32 < 1 / n never carries the quotient past a whole number.
inline __m128i Divide(__m128i a, __m128i magic, __m128i oddLanes) {
    // _mm_mul_epu32 multiplies only lanes 0 and 2 into 64-bit products, and shifting right by 32
    // leaves their quotients. For lanes 1 and 3, the input is shifted down into lanes 0 and 2. The
    // high halves of those products already sit in lanes 1 and 3, and the mask keeps them.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a, magic), 32);
    const __m128i odd = _mm_and_si128(_mm_mul_epu32(_mm_srli_epi64(a, 32), magic), oddLanes);
    return _mm_or_si128(even, odd);
}

// Computes ceil(2^32 / n) in 64-bit arithmetic. BoxBlur calls the passes only with radius >= 1, so
// n >= 3. Example r = 1: magic is 1431655766, and 6 * magic / 2^32 = 2.0000000009, whose floor is
// 2.
inline __m128i Magic(int32_t radius) {
    const uint64_t n = 2 * uint64_t(radius) + 1;
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(((1ull << 32) + n - 1) / n)));
}

// Output channel c of four pixels (16 bytes) as four 32-bit values.
inline __m128i Channel(__m128i lo, __m128i hi, __m128i k) {
    // lo holds pixels 0 and 1 as 16-bit B, G, R, X, and k is (mB, mG, mR, 0) twice. madd gives
    // B*mB + G*mG and R*mR per pixel. The float shuffles only move bits: even gathers the B-G
    // partial sums of pixels 0..3 and odd gathers the R partial sums.
    const __m128i a = _mm_madd_epi16(lo, k);  // p0: BG, RX; p1: BG, RX
    const __m128i b = _mm_madd_epi16(hi, k);
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(2048)), 12);
}

struct MatrixKernel {
    __m128i k[3];
    __m128i zero = _mm_setzero_si128();

    explicit MatrixKernel(const ColourStage& stage) {
        for (int c = 0; c < 3; ++c) {
            const auto& row = stage.matrix[c];
            // The zero weight for X keeps the fourth byte out of every sum.
            k[c] = _mm_setr_epi16(row[0], row[1], row[2], 0, row[0], row[1], row[2], 0);
        }
    }

    // packs then packus together clamp to 0..255, as Saturate does. The unpacks then interleave B,
    // G, R and the original fourth bytes back into pixel order.
    __m128i Four(__m128i pixels) const {
        const __m128i lo = _mm_unpacklo_epi8(pixels, zero);
        const __m128i hi = _mm_unpackhi_epi8(pixels, zero);
        const __m128i b = Channel(lo, hi, k[0]);
        const __m128i g = Channel(lo, hi, k[1]);
        const __m128i r = Channel(lo, hi, k[2]);
        const __m128i x = _mm_srli_epi32(pixels, 24);
        const __m128i bg = _mm_packs_epi32(b, g);  // B0..B3 G0..G3
        const __m128i rx = _mm_packs_epi32(r, x);  // R0..R3 X0..X3
        const __m128i br = _mm_unpacklo_epi16(bg, rx);  // B0 R0 B1 R1 ..
        const __m128i gx = _mm_unpackhi_epi16(bg, rx);  // G0 X0 G1 X1 ..
        return _mm_packus_epi16(_mm_unpacklo_epi16(br, gx), _mm_unpackhi_epi16(br, gx));
    }
};

}  // namespace

void ApplyColourMatrix_sse2(const ColourStage& stage, uint8_t* pixels, size_t count) {
    const MatrixKernel kernel(stage);
    size_t i = 0;
    // Uses unaligned 16-byte steps, then handles the remaining 0..3 pixels one by one. In a
    // single-pixel vector the other lanes compute values that StorePixel drops.
    for (; i + 4 <= count; i += 4, pixels += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), kernel.Four(v));
    }
    for (; i < count; ++i, pixels += 4) StorePixel(pixels, kernel.Four(LoadPixel(pixels)));
}

// Processes one pixel per step with its four channels in the lanes, using the same sliding window
// as the scalar twin. q is at most 255, so the packs only narrow it.
void BlurRowPass_sse2(const uint8_t* padded, uint8_t* out, int32_t width, int32_t radius) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i magic = Magic(radius);
    // Selects lanes 1 and 3, since _mm_set_epi32 lists lanes from 3 down to 0.
    const __m128i oddLanes = _mm_set_epi32(-1, 0, -1, 0);
    const __m128i bias = _mm_set1_epi32(radius);
    __m128i sum = zero;
    for (int32_t i = 0; i <= 2 * radius; ++i) {
        sum = _mm_add_epi32(sum, Widen(LoadPixel(padded + 4 * size_t(i)), zero));
    }
    for (int32_t x = 0; x < width; ++x) {
        const __m128i q = Divide(_mm_add_epi32(sum, bias), magic, oddLanes);
        StorePixel(out + 4 * size_t(x), _mm_packus_epi16(_mm_packs_epi32(q, zero), zero));
        const __m128i enter = Widen(LoadPixel(padded + 4 * size_t(x + 2 * radius + 1)), zero);
        const __m128i leave = Widen(LoadPixel(padded + 4 * size_t(x)), zero);
        sum = _mm_sub_epi32(_mm_add_epi32(sum, enter), leave);
    }
}

void BlurColumnStep_sse2(int32_t* sums, int32_t width, int32_t radius, uint8_t* out,
                         const uint8_t* keep, const uint8_t* enter, const uint8_t* leave) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i magic = Magic(radius);
    const __m128i oddLanes = _mm_set_epi32(-1, 0, -1, 0);
    const __m128i bias = _mm_set1_epi32(radius);
    // Selects byte 3 of each 32-bit lane, which is the fourth byte of a pixel.
    const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    // sums holds four int32 per pixel, so sumsAt(x) is one pixel's channel sums.
    auto sumsAt = [&](int32_t x) { return reinterpret_cast<__m128i*>(sums + 4 * size_t(x)); };
    // Pixel k of 16 bytes as four 32-bit lanes.
    auto pixelOf = [&](__m128i pixels, int k) {
        const __m128i words =
            k < 2 ? _mm_unpacklo_epi8(pixels, zero) : _mm_unpackhi_epi8(pixels, zero);
        // The 8-bit unpack picks pixels 0-1 or 2-3, and the 16-bit unpack picks one pixel of that
        // pair.
        return (k & 1) ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
    };
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i q[4];
        for (int k = 0; k < 4; ++k) {
            q[k] = Divide(_mm_add_epi32(_mm_loadu_si128(sumsAt(x + k)), bias), magic, oddLanes);
        }
        const __m128i packed =
            _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 4 * size_t(x)));
        // keep is loaded before out is stored, so keep and out may be the same row.
        const __m128i merged =
            _mm_or_si128(_mm_andnot_si128(fourth, packed), _mm_and_si128(fourth, kept));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * size_t(x)), merged);
        // out is written before the sums change, as in the scalar twin. A null row adds zeros.
        const __m128i in = enter ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                       enter + 4 * size_t(x)))
                                 : zero;
        const __m128i gone = leave ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                         leave + 4 * size_t(x)))
                                   : zero;
        for (int k = 0; k < 4; ++k) {
            const __m128i s = _mm_loadu_si128(sumsAt(x + k));
            _mm_storeu_si128(sumsAt(x + k), _mm_sub_epi32(_mm_add_epi32(s, pixelOf(in, k)),
                                                          pixelOf(gone, k)));
        }
    }
    for (; x < width; ++x) {
        const __m128i q = Divide(_mm_add_epi32(_mm_loadu_si128(sumsAt(x)), bias), magic, oddLanes);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q, zero), zero);
        const __m128i kept = LoadPixel(keep + 4 * size_t(x));
        StorePixel(out + 4 * size_t(x),
                   _mm_or_si128(_mm_andnot_si128(fourth, packed), _mm_and_si128(fourth, kept)));
        const __m128i in = enter ? Widen(LoadPixel(enter + 4 * size_t(x)), zero) : zero;
        const __m128i gone = leave ? Widen(LoadPixel(leave + 4 * size_t(x)), zero) : zero;
        const __m128i s = _mm_loadu_si128(sumsAt(x));
        _mm_storeu_si128(sumsAt(x), _mm_sub_epi32(_mm_add_epi32(s, in), gone));
    }
}

void SharpenCombine_sse2(uint8_t* pixels, const uint8_t* blurred, size_t count, int32_t amount) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(amount));
    const __m128i eight = _mm_set1_epi16(8);
    const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    // 16-bit lanes are enough: v - b is in -255..255, and with amount at most 50, as Choose gives,
    // the value plus 8 stays within 12758 either way. _mm_srai_epi16 floors like the scalar shift.
    auto half = [&](__m128i v, __m128i b) {
        const __m128i detail = _mm_mullo_epi16(_mm_sub_epi16(v, b), factor);
        return _mm_add_epi16(v, _mm_srai_epi16(_mm_add_epi16(detail, eight), 4));
    };
    auto four = [&](__m128i v, __m128i b) {
        const __m128i sharp =
            _mm_packus_epi16(half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(b, zero)),
                             half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(b, zero)));
        // packus clamps to 0..255, and the mask puts back the original fourth bytes.
        return _mm_or_si128(_mm_andnot_si128(fourth, sharp), _mm_and_si128(fourth, v));
    };
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(pixels + 4 * i);
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blurred + 4 * i));
        _mm_storeu_si128(p, four(_mm_loadu_si128(p), b));
    }
    for (; i < count; ++i) {
        StorePixel(pixels + 4 * i, four(LoadPixel(pixels + 4 * i), LoadPixel(blurred + 4 * i)));
    }
}

}  // namespace mervane
