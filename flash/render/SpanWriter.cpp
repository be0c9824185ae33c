#include "flash/render/SpanWriter_p.h"

#include <algorithm>

#include "flash/render/CompositeOver_p.h"
#include "flash/render/Pixels_p.h"

namespace flash::render::detail {

namespace {

constexpr int kChunk = 256;

// Coverage times the mask's coverage.
void ClipCovers(const uint8_t* covers, const uint8_t* mask, int n, uint8_t* out) {
    for (int i = 0; i < n; ++i) out[i] = uint8_t(Div255((covers ? covers[i] : 255) * mask[i]));
}

}  // namespace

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
    ptrdiff_t offset = ptrdiff_t(y - originY) * maskStride + (x - originX);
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
    ptrdiff_t maskOffset = ptrdiff_t(y - originY) * maskStride + (x - originX);
    const uint32_t opaqueBits = opaque ? 0xFF000000u : 0;
    if (!clip) {
        CompositeOver(pixels + offset, colors, covers, len, opaqueBits);
    } else {
        for (int start = 0; start < len; start += kChunk) {
            int n = std::min(kChunk, len - start);
            uint8_t clipped[kChunk];
            ClipCovers(covers ? covers + start : nullptr, clip + maskOffset + start, n, clipped);
            CompositeOver(pixels + offset + start, colors + start, clipped, n, opaqueBits);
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
    ptrdiff_t maskOffset = ptrdiff_t(y - originY) * maskStride + (x - originX);
    uint32_t* out = pixels + offset;
    const uint32_t opaqueBits = opaque ? 0xFF000000u : 0;
    if (!clip) {
        if (!covers && Alpha(color) == 255) {
            std::fill_n(out, len, color | opaqueBits);
        } else {
            CompositeSolidOver(out, color, covers, len, opaqueBits);
        }
    } else {
        for (int start = 0; start < len; start += kChunk) {
            int n = std::min(kChunk, len - start);
            uint8_t clipped[kChunk];
            ClipCovers(covers ? covers + start : nullptr, clip + maskOffset + start, n, clipped);
            CompositeSolidOver(out + start, color, clipped, n, opaqueBits);
        }
    }
    Touch(x, y, len);
}

}  // namespace flash::render::detail
