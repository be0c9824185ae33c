// Drawing placed glyph runs.
#include "flash/text/TextRun.h"

namespace flash::display {

// Scales font units uniformly so that the EM square spans `height` twips, then moves the glyph's
// origin to its baseline point; y is not flipped.
render::Matrix GlyphMatrix(const PlacedGlyph& placed, double height) {
    const double scale = height / kFontEmUnits;
    return render::Matrix{scale, 0, 0, scale, placed.x, placed.y};
}

// Only multipliers, with no offsets: each channel is the component over 255, so 255 gives 1.0 and
// 128 about 0.502, and a white fill comes out as `color`.
render::ColorTransform GlyphColorTransform(render::Rgba color) {
    render::ColorTransform transform;
    transform.mulR = color.r / 255.0;
    transform.mulG = color.g / 255.0;
    transform.mulB = color.b / 255.0;
    transform.mulA = color.a / 255.0;
    return transform;
}

render::Rect TextRunBounds(std::span<const TextRun> runs) {
    render::Rect bounds;
    for (const TextRun& run : runs) {
        for (const PlacedGlyph& placed : run.glyphs) {
            // Glyphs without ink, such as spaces, are skipped so they do not widen the bounds.
            if (!placed.glyph || placed.glyph->Bounds().Empty()) continue;
            bounds.Include(GlyphMatrix(placed, run.height).Apply(placed.glyph->Bounds()));
        }
    }
    return bounds;
}

void DrawTextRuns(render::Renderer& renderer, std::span<const TextRun> runs,
                  const render::Matrix& toDevice, const render::ColorTransform& colorTransform) {
    for (const TextRun& run : runs) {
        // A run of zero or negative height would collapse its glyphs and is skipped.
        if (run.height <= 0) continue;
        // Combined once per run, since every glyph in a run shares its colour.
        const render::ColorTransform runTransform = colorTransform * GlyphColorTransform(run.color);
        for (const PlacedGlyph& placed : run.glyphs) {
            if (!placed.glyph || placed.glyph->outline.groups.empty() ||
                placed.glyph->Bounds().Empty()) {
                continue;
            }
            renderer.DrawShape(placed.glyph->outline, toDevice * GlyphMatrix(placed, run.height),
                               runTransform);
        }
    }
}

}  // namespace flash::display
