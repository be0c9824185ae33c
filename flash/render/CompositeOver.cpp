#include "flash/render/CompositeOver_p.h"

#include <cstring>

#include "flash/render/Pixels_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace flash::render::detail {

namespace {

inline uint32_t OverOne(uint32_t src, uint32_t cover, uint32_t dst) {
    if (cover != 255) src = ScalePixel(src, cover);
    return Over(src, dst);
}

}  // namespace

void CompositeOverScalar(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len,
                         uint32_t opaqueBits) {
    for (int i = 0; i < len; ++i) {
        dst[i] = OverOne(src[i], covers ? covers[i] : 255, dst[i]) | opaqueBits;
    }
}

void CompositeSolidOverScalar(uint32_t* dst, uint32_t color, const uint8_t* covers, int len,
                              uint32_t opaqueBits) {
    for (int i = 0; i < len; ++i) {
        dst[i] = OverOne(color, covers ? covers[i] : 255, dst[i]) | opaqueBits;
    }
}

#if defined(__SSE2__)

namespace {

// x / 255 rounded for products of two bytes in 16-bit lanes, as Div255.
inline __m128i Div255Epi16(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Each of four coverage bytes repeated over the four channels of its pixel, in 16-bit lanes.
inline void ExpandCovers(const uint8_t* covers, __m128i& lo, __m128i& hi) {
    uint32_t c4;
    std::memcpy(&c4, covers, 4);
    __m128i c = _mm_cvtsi32_si128(int(c4));
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);
    const __m128i zero = _mm_setzero_si128();
    lo = _mm_unpacklo_epi8(c, zero);
    hi = _mm_unpackhi_epi8(c, zero);
}

inline __m128i AlphaLanes(__m128i pixels16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}

// Four pixels: source (already in 16-bit lanes, two pixels per register) over dst.
inline __m128i OverFour(__m128i sLo, __m128i sHi, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(255);
    __m128i dLo = _mm_unpacklo_epi8(d, zero);
    __m128i dHi = _mm_unpackhi_epi8(d, zero);
    dLo = Div255Epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(ff, AlphaLanes(sLo))));
    dHi = Div255Epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(ff, AlphaLanes(sHi))));
    return _mm_add_epi8(_mm_packus_epi16(sLo, sHi), _mm_packus_epi16(dLo, dHi));
}

template <bool kSolid>
void OverSse2(uint32_t* dst, const uint32_t* src, uint32_t color, const uint8_t* covers, int len,
              uint32_t opaqueBits) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bits = _mm_set1_epi32(int(opaqueBits));
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i solid = _mm_set1_epi32(int(color));
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        __m128i s = kSolid ? solid : _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i sLo = _mm_unpacklo_epi8(s, zero);
        __m128i sHi = _mm_unpackhi_epi8(s, zero);
        if (covers) {
            __m128i cLo, cHi;
            ExpandCovers(covers + i, cLo, cHi);
            sLo = Div255Epi16(_mm_mullo_epi16(sLo, cLo));
            sHi = Div255Epi16(_mm_mullo_epi16(sHi, cHi));
            s = _mm_packus_epi16(sLo, sHi);
        }
        __m128i a = _mm_and_si128(s, alphaMask);
        __m128i* out = reinterpret_cast<__m128i*>(dst + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(out, _mm_or_si128(s, bits));
            continue;
        }
        __m128i d = _mm_loadu_si128(out);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) {
            if (opaqueBits) _mm_storeu_si128(out, _mm_or_si128(d, bits));
            continue;
        }
        _mm_storeu_si128(out, _mm_or_si128(OverFour(sLo, sHi, d), bits));
    }
    for (; i < len; ++i) {
        dst[i] = OverOne(kSolid ? color : src[i], covers ? covers[i] : 255, dst[i]) | opaqueBits;
    }
}

}  // namespace

void CompositeOver(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len,
                   uint32_t opaqueBits) {
    OverSse2<false>(dst, src, 0, covers, len, opaqueBits);
}

void CompositeSolidOver(uint32_t* dst, uint32_t color, const uint8_t* covers, int len,
                        uint32_t opaqueBits) {
    OverSse2<true>(dst, nullptr, color, covers, len, opaqueBits);
}

#else

void CompositeOver(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len,
                   uint32_t opaqueBits) {
    CompositeOverScalar(dst, src, covers, len, opaqueBits);
}

void CompositeSolidOver(uint32_t* dst, uint32_t color, const uint8_t* covers, int len,
                        uint32_t opaqueBits) {
    CompositeSolidOverScalar(dst, color, covers, len, opaqueBits);
}

#endif

}  // namespace flash::render::detail
