#include "flash/render/SpanWriter_p.h"

#include <algorithm>

#include "flash/render/Pixels_p.h"

namespace flash::render::detail {

void SpanWriter::Touch(int x, int y, int len) const {
    if (!dirty) return;
    PixelRect& d = *dirty;
    if (d.Empty()) {
        d = {x, y, x + len, y + 1};
        return;
    }
    if (x < d.x0) d.x0 = x;
    if (x + len > d.x1) d.x1 = x + len;
    if (y < d.y0) d.y0 = y;
    if (y + 1 > d.y1) d.y1 = y + 1;
}

void SpanWriter::WriteCoverage(int x, int y, int len, const uint8_t* covers) const {
    ptrdiff_t offset = ptrdiff_t(y - originY) * stride + (x - originX);
    uint8_t* out = coverage + offset;
    const uint8_t* m = clip ? clip + offset : nullptr;
    for (int i = 0; i < len; ++i) {
        uint32_t c = covers ? covers[i] : 255;
        if (m) c = Div255(c * m[i]);
        // Union of coverages: a + b - a*b.
        out[i] = uint8_t(out[i] + c - Div255(out[i] * c));
    }
    Touch(x, y, len);
}

void SpanWriter::Write(int x, int y, int len, const uint32_t* colors, const uint8_t* covers) const {
    if (len <= 0) return;
    if (coverage) {
        // Mask definitions take the shape's coverage only where it paints something.
        uint8_t buffer[256];
        for (int start = 0; start < len; start += 256) {
            int n = len - start < 256 ? len - start : 256;
            for (int i = 0; i < n; ++i) {
                uint32_t c = covers ? covers[start + i] : 255;
                buffer[i] = Alpha(colors[start + i]) ? uint8_t(c) : 0;
            }
            WriteCoverage(x + start, y, n, buffer);
        }
        return;
    }
    ptrdiff_t offset = ptrdiff_t(y - originY) * stride + (x - originX);
    uint32_t* out = pixels + offset;
    const uint8_t* m = clip ? clip + offset : nullptr;
    const uint32_t opaqueBits = opaque ? 0xFF000000u : 0;
    if (!m) {
        for (int i = 0; i < len; ++i) {
            uint32_t src = colors[i];
            uint32_t c = covers ? covers[i] : 255;
            if (c == 255) {
                if (Alpha(src) == 255) {
                    out[i] = src | opaqueBits;
                    continue;
                }
            } else {
                src = ScalePixel(src, c);
            }
            if (Alpha(src) == 0) continue;
            out[i] = Over(src, out[i]) | opaqueBits;
        }
    } else {
        for (int i = 0; i < len; ++i) {
            uint32_t src = colors[i];
            uint32_t c = Div255((covers ? covers[i] : 255) * m[i]);
            if (c != 255) src = ScalePixel(src, c);
            if (Alpha(src) == 0) continue;
            out[i] = Over(src, out[i]) | opaqueBits;
        }
    }
    Touch(x, y, len);
}

void SpanWriter::WriteSolid(int x, int y, int len, uint32_t color, const uint8_t* covers) const {
    if (len <= 0) return;
    if (coverage) {
        if (Alpha(color) == 0) return;
        WriteCoverage(x, y, len, covers);
        return;
    }
    ptrdiff_t offset = ptrdiff_t(y - originY) * stride + (x - originX);
    uint32_t* out = pixels + offset;
    const uint8_t* m = clip ? clip + offset : nullptr;
    const uint32_t opaqueBits = opaque ? 0xFF000000u : 0;
    const uint32_t sa = Alpha(color);
    const uint32_t solid = color | opaqueBits;
    if (!m && !covers) {
        if (sa == 255) {
            std::fill_n(out, len, solid);
        } else {
            for (int i = 0; i < len; ++i) out[i] = Over(color, out[i]) | opaqueBits;
        }
    } else if (!m) {
        for (int i = 0; i < len; ++i) {
            uint32_t c = covers[i];
            if (c == 255) {
                out[i] = sa == 255 ? solid : Over(color, out[i]) | opaqueBits;
            } else if (c != 0) {
                out[i] = Over(ScalePixel(color, c), out[i]) | opaqueBits;
            }
        }
    } else {
        for (int i = 0; i < len; ++i) {
            uint32_t c = Div255((covers ? covers[i] : 255) * m[i]);
            if (c == 0) continue;
            uint32_t src = c == 255 ? color : ScalePixel(color, c);
            out[i] = Over(src, out[i]) | opaqueBits;
        }
    }
    Touch(x, y, len);
}

}  // namespace flash::render::detail
