// Coordinates between display objects, as the clip methods and properties need them: matrices
// from an object's twips to the stage's and back, bounds in another object's space.
#pragma once

#include "flash/render/Geometry.h"

namespace flash::display {
class DisplayObject;
}

namespace flash::avm1 {

// An object's twips to stage twips: the matrices of the object and its ancestors.
render::Matrix LocalToGlobalMatrix(const display::DisplayObject& object);
// Stage twips to the object's twips (the identity when the object's matrix is singular).
render::Matrix GlobalToLocalMatrix(const display::DisplayObject& object);
// A stage point (twips) in the object's twips.
render::Point GlobalToLocal(const display::DisplayObject& object, render::Point point);
// The object's bounds (its content and children, twips) in `space`'s twips; the object's own
// bounds when `space` is the object itself.
render::Rect BoundsIn(const display::DisplayObject& object, const display::DisplayObject& space);

}  // namespace flash::avm1
