// Static text (DefineText, DefineText2): text records turned into glyph runs in the text's
// coordinate space, drawn through the text matrix.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "flash/text/Font.h"
#include "flash/text/TextRun.h"
#include "flash/render/Geometry.h"
#include "flash/render/Renderer.h"
#include "flash/swf/Types.h"

namespace flash::display {

// The font a text record names by character id, or null when the id is not a font.
using FontLookup = std::function<FontPtr(uint16_t id)>;

class StaticText {
public:
    // Glyph indices outside their font, and records whose font is unknown, place nothing (their
    // advances still move the pen).
    static StaticText FromDefineText(const swf::DefineText& tag, const FontLookup& fonts);

    // The tag's bounds (character space, twips).
    const render::Rect& Bounds() const { return bounds_; }
    // The text matrix: from the records' coordinate space to character space.
    const render::Matrix& TextMatrix() const { return matrix_; }
    const std::vector<TextRun>& Runs() const { return runs_; }

    // Draws the text: toDevice maps character space (twips) to device pixels.
    void Draw(render::Renderer& renderer, const render::Matrix& toDevice,
              const render::ColorTransform& colorTransform) const;

private:
    render::Rect bounds_;
    render::Matrix matrix_;
    std::vector<TextRun> runs_;
};

}  // namespace flash::display
