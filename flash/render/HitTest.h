// Whether a point lies on a shape, as Flash Player decides it for the mouse and hitTest: inside a
// fill (even-odd per fill style, or non-zero winding for shapes that ask for it) or on a stroke
// (within half its width, at least half a pixel for hairlines and thin lines).
#pragma once

#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"

namespace flash::render {

// `point` is in the shape's twips.
bool ShapeContains(const Shape& shape, Point point);

}  // namespace flash::render
