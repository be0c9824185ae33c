// 9-slice scaling (DefineScalingGrid): when a clip with a scaling grid is scaled, the shapes
// directly inside it keep their corners at their authored size, stretch their edges along one
// axis and only the centre in both. Applies while the clip's own matrix has no rotation or skew,
// per axis only when the scaled clip is wide (tall) enough for the unscaled corners.
#pragma once

#include <map>
#include <optional>

#include "flash/display/DisplayObject.h"
#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"

namespace flash::display {

class ScalingGridMap {
public:
    // Null when the grid does not apply: a rotated or skewed clip, an empty grid or one that
    // leaves no centre inside the clip's bounds, or a scale that changes nothing.
    static std::optional<ScalingGridMap> For(const render::Rect& grid,
                                             const render::Matrix& clipMatrix,
                                             const std::map<int, DisplayObjectPtr>& children);

    // Where a point of the clip's twips goes so that the clip's own scale then puts it in place.
    render::Point Map(render::Point p) const { return {x_.Map(p.x), y_.Map(p.y)}; }
    // A shape of a child (its points in the child's twips) in the clip's twips, 9-sliced.
    render::Shape Apply(const render::Shape& shape, const render::Matrix& childMatrix) const;

    // Draws a shape or morph shape child 9-sliced (`world`: the clip's); false for other kinds,
    // which the caller draws as usual.
    bool Render(RenderContext& context, DisplayObject& child, const WorldTransform& world) const;

private:
    struct Axis {
        bool active = false;
        double bounds0 = 0, grid0 = 0, grid1 = 0, bounds1 = 0;
        double scale = 1;  // the clip's scale on this axis, absolute
        double Map(double v) const;
        // The centre's mapping as v' = v * factor + offset.
        double Factor() const;
        double Offset() const;
    };
    Axis x_;
    Axis y_;
};

}  // namespace flash::display
