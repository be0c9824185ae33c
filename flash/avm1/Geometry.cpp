/*
 * Maps display objects between their own twips and stage twips by composing matrices up the parent
 * chain; inverting that product gives stage-to-local, and chaining both maps bounds across
 * objects.
 */
#include "flash/avm1/Geometry.h"

#include "flash/display/DisplayObject.h"

namespace flash::avm1 {

render::Matrix LocalToGlobalMatrix(const display::DisplayObject& object) {
    render::Matrix matrix = object.Matrix();
    for (const display::DisplayObject* parent = object.Parent(); parent; parent = parent->Parent()) {
        // Parent on the left, so the object's own matrix applies first, then each ancestor
        // outward.
        matrix = parent->Matrix() * matrix;
    }
    return matrix;
}

render::Matrix GlobalToLocalMatrix(const display::DisplayObject& object) {
    return LocalToGlobalMatrix(object).Inverted();
}

render::Point GlobalToLocal(const display::DisplayObject& object, render::Point point) {
    return GlobalToLocalMatrix(object).Apply(point);
}

render::Rect BoundsIn(const display::DisplayObject& object, const display::DisplayObject& space) {
    const render::Rect bounds = object.LocalBounds();
    // Same object: no matrix round trip.
    if (&object == &space) return bounds;
    // Object to stage, then stage into `space`.
    return (GlobalToLocalMatrix(space) * LocalToGlobalMatrix(object)).Apply(bounds);
}

}  // namespace flash::avm1
