// Text ready to draw: runs of glyphs of one font, height and colour, placed at baseline origins in
// the text's own coordinate space (twips). Static text and edit text both produce runs; drawing
// them goes through the renderer like any shape.
#pragma once

#include <span>
#include <vector>

#include "flash/text/Font.h"
#include "flash/render/Geometry.h"
#include "flash/render/Renderer.h"

namespace flash::display {

struct PlacedGlyph {
    const Glyph* glyph = nullptr;  // owned by the run's font
    double x = 0;                  // baseline origin, twips
    double y = 0;
};

struct TextRun {
    FontPtr font;        // keeps the glyphs alive
    double height = 0;   // text height in twips (the EM square's size)
    render::Rgba color;  // straight alpha
    std::vector<PlacedGlyph> glyphs;
};

// The transform from a glyph's font units to the text's coordinate space.
render::Matrix GlyphMatrix(const PlacedGlyph& placed, double height);

// The colour transform that turns a glyph outline's white fill into `color`.
render::ColorTransform GlyphColorTransform(render::Rgba color);

// Bounds of the runs' glyph outlines in the text's coordinate space (empty when none has ink).
render::Rect TextRunBounds(std::span<const TextRun> runs);

// Draws the runs: toDevice maps the text's coordinate space (twips) to device pixels and the
// colour transform applies on top of each run's colour.
void DrawTextRuns(render::Renderer& renderer, std::span<const TextRun> runs,
                  const render::Matrix& toDevice, const render::ColorTransform& colorTransform);

}  // namespace flash::display
