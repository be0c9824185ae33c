// SSE2 twin of BlendRowScalar: four pixels a step in 16-bit lanes. Every lane computes
// t = s * a + d * (255 - a) + 128 and (t + (t >> 8)) >> 8, which never exceeds 16 bits, so the
// result equals the scalar one byte for byte (alpha 0 and 255 included).
#include "engine/imaging/Blend_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mervane::imaging {

#if defined(__SSE2__)

namespace {

inline __m128i BlendHalf(__m128i s, __m128i d) {
    // Lanes: B G R A of two pixels; broadcast each pixel's alpha over its four lanes.
    __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, inverse));
    t = _mm_add_epi16(t, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

}  // namespace

bool BlendRowSse2(uint8_t* destination, const uint8_t* source, int32_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i keepFourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        // Nothing to do where all four pixels are fully transparent.
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, keepFourth), zero)) & 0x8888) ==
            0x8888)
            continue;
        __m128i* at = reinterpret_cast<__m128i*>(destination + i * 4);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i low = BlendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = BlendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        const __m128i blended = _mm_packus_epi16(low, high);
        _mm_storeu_si128(
            at, _mm_or_si128(_mm_andnot_si128(keepFourth, blended), _mm_and_si128(keepFourth, d)));
    }
    if (i < count) BlendRowScalar(destination + i * 4, source + i * 4, count - i);
    return true;
}

#else

bool BlendRowSse2(uint8_t*, const uint8_t*, int32_t) {
    return false;
}

#endif

}  // namespace mervane::imaging
