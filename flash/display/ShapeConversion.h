// Shape records of the file in the renderer's shape model: DefineShape 1-4, glyph outlines and
// morph shapes at a given ratio. Style indices out of range become "no style"; bitmap fills
// whose bitmap is unknown keep a null bitmap (the renderer draws nothing for them).
#pragma once

#include <cstdint>
#include <functional>

#include "flash/render/Bitmap.h"
#include "flash/render/Shape.h"
#include "flash/swf/Types.h"

namespace flash::display {

// The bitmap a bitmap fill names, or null when the id is not a bitmap.
using BitmapLookup = std::function<render::BitmapPtr(uint16_t id)>;

render::FillStyle ConvertFill(const swf::FillStyle& fill, const BitmapLookup& bitmaps);
render::LineStyle ConvertLine(const swf::LineStyle& line, const BitmapLookup& bitmaps);

// Records drawn with the given initial styles (a shape's, or empty for glyph outlines whose
// callers add their own fill as style 1).
render::Shape ConvertRecords(const swf::ShapeStyles& styles, const swf::ShapeRecords& records,
                             bool nonZeroWinding, const BitmapLookup& bitmaps);

render::Shape ConvertShape(const swf::DefineShape& shape, const BitmapLookup& bitmaps);

// The morph shape at ratio/65535 between its start (0) and end (65535) shapes.
render::Shape InterpolateMorph(const swf::DefineMorphShape& morph, uint16_t ratio,
                               const BitmapLookup& bitmaps);

}  // namespace flash::display
