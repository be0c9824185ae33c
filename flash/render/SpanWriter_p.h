// Where the spans of one draw go: a surface's premultiplied pixels (source-over), or the
// coverage buffer of a mask being defined; optionally clipped by an active mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/render/Geometry.h"

namespace flash::render::detail {

struct SpanWriter {
    // Surface pixels; row y, column x of device space is at
    // pixels[(y - originY) * stride + (x - originX)].
    uint32_t* pixels = nullptr;
    ptrdiff_t stride = 0;  // in pixels
    int originX = 0;
    int originY = 0;
    bool opaque = false;  // alpha of the surface is always 255
    // When set, spans add their coverage here instead: row y, column x of device space is at
    // coverage[(y - originY) * maskStride + (x - originX)].
    uint8_t* coverage = nullptr;
    // Active mask clipping the writes (laid out like coverage), or null.
    const uint8_t* clip = nullptr;
    ptrdiff_t maskStride = 0;
    // Grown to include every written span.
    PixelRect* dirty = nullptr;

    // colors: len premultiplied pixels; covers: len coverage values or null for full coverage.
    void Write(int x, int y, int len, const uint32_t* colors, const uint8_t* covers) const;
    void WriteSolid(int x, int y, int len, uint32_t color, const uint8_t* covers) const;

private:
    void Touch(int x, int y, int len) const;
    void WriteCoverage(int x, int y, int len, const uint8_t* covers) const;
};

}  // namespace flash::render::detail
