#include "flash/display/ScalingGrid.h"

#include <cmath>

#include "flash/display/Graphic.h"
#include "flash/display/MorphShape.h"
#include "flash/display/MovieClip.h"

namespace flash::display {
namespace {

// Sets up one axis; inactive when the scaled extent cannot hold the two unscaled ends.
bool SetUp(double bounds0, double bounds1, double grid0, double grid1, double scale,
           double& outScale) {
    const double s = std::fabs(scale);
    if (!(s > 0) || !std::isfinite(s) || std::fabs(s - 1) < 1e-9) return false;
    if (!(bounds0 <= grid0 && grid0 < grid1 && grid1 <= bounds1)) return false;
    const double ends = (grid0 - bounds0) + (bounds1 - grid1);
    if ((bounds1 - bounds0) * s < ends) return false;
    outScale = s;
    return true;
}

}  // namespace

double ScalingGridMap::Axis::Map(double v) const {
    if (!active) return v;
    if (v <= grid0) return bounds0 + (v - bounds0) / scale;
    if (v >= grid1) return bounds1 - (bounds1 - v) / scale;
    return v * Factor() + Offset();
}

double ScalingGridMap::Axis::Factor() const {
    if (!active) return 1;
    const double low = bounds0 + (grid0 - bounds0) / scale;
    const double high = bounds1 - (bounds1 - grid1) / scale;
    return (high - low) / (grid1 - grid0);
}

double ScalingGridMap::Axis::Offset() const {
    if (!active) return 0;
    const double low = bounds0 + (grid0 - bounds0) / scale;
    return low - grid0 * Factor();
}

std::optional<ScalingGridMap> ScalingGridMap::For(const render::Rect& grid,
                                                  const render::Matrix& clipMatrix,
                                                  const std::map<int, DisplayObjectPtr>& children) {
    if (grid.Empty() || clipMatrix.b != 0 || clipMatrix.c != 0) return std::nullopt;
    const render::Rect bounds = ChildrenBounds(children);
    if (bounds.Empty()) return std::nullopt;
    ScalingGridMap map;
    map.x_ = {false, bounds.xMin, grid.xMin, grid.xMax, bounds.xMax, 1};
    map.y_ = {false, bounds.yMin, grid.yMin, grid.yMax, bounds.yMax, 1};
    map.x_.active =
        SetUp(bounds.xMin, bounds.xMax, grid.xMin, grid.xMax, clipMatrix.a, map.x_.scale);
    map.y_.active =
        SetUp(bounds.yMin, bounds.yMax, grid.yMin, grid.yMax, clipMatrix.d, map.y_.scale);
    if (!map.x_.active && !map.y_.active) return std::nullopt;
    return map;
}

render::Shape ScalingGridMap::Apply(const render::Shape& shape,
                                    const render::Matrix& childMatrix) const {
    // Fills follow the centre's stretch.
    const render::Matrix centre{x_.Factor(), 0, 0, y_.Factor(), x_.Offset(), y_.Offset()};
    const render::Matrix fillTransform = centre * childMatrix;
    render::Shape out = shape;
    auto mapFill = [&](render::FillStyle& fill) {
        fill.gradient.matrix = fillTransform * fill.gradient.matrix;
        fill.bitmapMatrix = fillTransform * fill.bitmapMatrix;
    };
    for (auto& group : out.groups) {
        for (auto& fill : group.fills) mapFill(fill);
        for (auto& line : group.lines) {
            if (line.fill) mapFill(*line.fill);
        }
        for (auto& command : group.commands) {
            const render::Point p = Map(childMatrix.Apply(render::Point{command.x, command.y}));
            command.x = p.x;
            command.y = p.y;
            if (command.kind == render::PathCommand::Kind::CurveTo) {
                const render::Point c =
                    Map(childMatrix.Apply(render::Point{command.controlX, command.controlY}));
                command.controlX = c.x;
                command.controlY = c.y;
            }
        }
    }
    out.bounds = render::Rect{};
    return out;
}

bool ScalingGridMap::Render(RenderContext& context, DisplayObject& child,
                            const WorldTransform& world) const {
    const render::Shape* shape = nullptr;
    if (auto* graphic = dynamic_cast<Graphic*>(&child)) {
        shape = &graphic->GetShape();
    } else if (auto* morph = dynamic_cast<MorphShape*>(&child)) {
        shape = &morph->CurrentShape();
    }
    if (!shape) return false;
    const render::Shape sliced = Apply(*shape, child.Matrix());
    context.renderer.DrawShape(sliced, world.matrix, world.colorTransform * child.ColorTransform());
    return true;
}

}  // namespace flash::display
