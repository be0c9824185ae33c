// ConvertToI420 for whole groups of four columns: 16 source bytes per row, two rows at a time,
// integer multiply-add with the same constants and shifts as the scalar twin, so the results are
// identical bit for bit.
#include <emmintrin.h>

#include "engine/capture/FrameOps.h"

namespace mervane {
namespace {

// Four 32-bit lanes holding pairs (lane 2i, 2i+1) summed into lanes 0 and 2.
inline __m128i SumPairs(__m128i m) {
    return _mm_add_epi32(m, _mm_srli_epi64(m, 32));
}

// Luma of the four pixels of one row's 16 bytes, as four 32-bit values in lanes 0..3.
inline __m128i Luma4(__m128i pixels, __m128i coefficients, __m128i zero) {
    const __m128i lo = _mm_unpacklo_epi8(pixels, zero);            // pixels 0, 1 as 16-bit B G R X
    const __m128i hi = _mm_unpackhi_epi8(pixels, zero);            // pixels 2, 3
    const __m128i a = SumPairs(_mm_madd_epi16(lo, coefficients));  // lanes 0, 2: pixels 0, 1
    const __m128i b = SumPairs(_mm_madd_epi16(hi, coefficients));  // lanes 0, 2: pixels 2, 3
    // Gather lanes 0 and 2 of each: p0 p1 p2 p3.
    const __m128i ab = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm_add_epi32(_mm_srai_epi32(ab, 12), _mm_set1_epi32(16));
}

}  // namespace

void ConvertToI420Groups_sse2(const uint8_t* source, int32_t width, int32_t height,
                              int32_t sourceStride, uint8_t* y, uint8_t* u, uint8_t* v,
                              int32_t yStride, int32_t chromaStride) {
    const int32_t groups = width / 4;
    if (height < 2 || groups <= 0) return;
    const __m128i zero = _mm_setzero_si128();
    const __m128i lumaK = _mm_setr_epi16(401, 2064, 1052, 0, 401, 2064, 1052, 0);
    const __m128i uK = _mm_setr_epi16(1798, -1191, -606, 0, 1798, -1191, -606, 0);
    const __m128i vK = _mm_setr_epi16(-290, -1507, 1798, 0, -290, -1507, 1798, 0);
    const __m128i bias = _mm_set1_epi32(128);
    for (int32_t r = 0; r < height / 2; ++r) {
        const uint8_t* top = source + static_cast<size_t>(2 * r) * sourceStride;
        const uint8_t* bottom = top + sourceStride;
        uint8_t* y0 = y + static_cast<size_t>(2 * r) * yStride;
        uint8_t* y1 = y0 + yStride;
        uint8_t* ur = u + static_cast<size_t>(r) * chromaStride;
        uint8_t* vr = v + static_cast<size_t>(r) * chromaStride;
        for (int32_t g = 0; g < groups; ++g) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 16 * g));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 16 * g));
            // Luma of both rows, saturated to bytes: packs go 32 -> 16 (signed) -> 8 (unsigned).
            const __m128i lt = Luma4(t, lumaK, zero);
            const __m128i lb = Luma4(b, lumaK, zero);
            const __m128i luma = _mm_packus_epi16(_mm_packs_epi32(lt, lb), zero);
            const uint64_t bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(luma));
            const uint32_t topLuma = static_cast<uint32_t>(bytes);
            const uint32_t bottomLuma = static_cast<uint32_t>(bytes >> 32);
            __builtin_memcpy(y0 + 4 * g, &topLuma, 4);
            __builtin_memcpy(y1 + 4 * g, &bottomLuma, 4);
            // Channel sums of the two 2 x 2 blocks: block 0 in the low, block 1 in the high half.
            const __m128i lo =
                _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i hi =
                _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
            const __m128i block0 = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
            const __m128i block1 = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
            const __m128i sums = _mm_unpacklo_epi64(block0, block1);
            const __m128i us = SumPairs(_mm_madd_epi16(sums, uK));
            const __m128i vs = SumPairs(_mm_madd_epi16(sums, vK));
            const __m128i uv = _mm_castps_si128(_mm_shuffle_ps(
                _mm_castsi128_ps(us), _mm_castsi128_ps(vs), _MM_SHUFFLE(2, 0, 2, 0)));
            // u0 u1 v0 v1, shifted arithmetically, biased and saturated.
            const __m128i chroma = _mm_add_epi32(_mm_srai_epi32(uv, 14), bias);
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(chroma, zero), zero);
            const uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
            ur[2 * g] = static_cast<uint8_t>(four);
            ur[2 * g + 1] = static_cast<uint8_t>(four >> 8);
            vr[2 * g] = static_cast<uint8_t>(four >> 16);
            vr[2 * g + 1] = static_cast<uint8_t>(four >> 24);
        }
    }
}

}  // namespace mervane
