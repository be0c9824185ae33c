// DefineText records to glyph runs.
#include "flash/display/TextStatic.h"

namespace flash::display {

StaticText StaticText::FromDefineText(const swf::DefineText& tag, const FontLookup& fonts) {
    StaticText text;
    text.bounds_ = render::Rect{double(tag.bounds.xMin), double(tag.bounds.yMin),
                                double(tag.bounds.xMax), double(tag.bounds.yMax)};
    text.matrix_ = render::Matrix{tag.matrix.a, tag.matrix.b,          tag.matrix.c,
                                  tag.matrix.d, double(tag.matrix.tx), double(tag.matrix.ty)};
    // State carried from record to record.
    FontPtr font;
    double height = 0;
    render::Rgba color{0, 0, 0, 255};
    double x = 0;
    double y = 0;
    for (const swf::TextRecord& record : tag.records) {
        if (record.fontId) {
            font = fonts ? fonts(*record.fontId) : nullptr;
            height = record.height;
        }
        if (record.color) {
            color = render::Rgba{record.color->r, record.color->g, record.color->b,
                                 tag.version >= 2 ? record.color->a : uint8_t{255}};
        }
        if (record.xOffset) x = *record.xOffset;
        if (record.yOffset) y = *record.yOffset;
        if (record.glyphs.empty()) continue;

        TextRun run;
        run.font = font;
        run.height = height;
        run.color = color;
        run.glyphs.reserve(record.glyphs.size());
        for (const swf::GlyphEntry& entry : record.glyphs) {
            const Glyph* glyph = font ? font->GlyphAt(entry.index) : nullptr;
            if (glyph) run.glyphs.push_back(PlacedGlyph{glyph, x, y});
            x += entry.advance;
        }
        if (!run.glyphs.empty()) text.runs_.push_back(std::move(run));
    }
    return text;
}

void StaticText::Draw(render::Renderer& renderer, const render::Matrix& toDevice,
                      const render::ColorTransform& colorTransform) const {
    DrawTextRuns(renderer, runs_, toDevice * matrix_, colorTransform);
}

}  // namespace flash::display
