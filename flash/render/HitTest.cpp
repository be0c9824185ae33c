#include "flash/render/HitTest.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace flash::render {

namespace {

// Quadratic edges are flattened into this many chords; a hit test needs no finer curve.
constexpr int kCurveSteps = 12;
// Strokes thinner than a pixel still catch the mouse within half a pixel.
constexpr double kMinHalfStroke = 10;

double SegmentDistanceSquared(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double x = a.x + t * dx - p.x, y = a.y + t * dy - p.y;
    return x * x + y * y;
}

// The winding of segment a-b around p for a ray towards +x: +1 going down, -1 going up.
int Crossing(Point p, Point a, Point b) {
    if ((a.y <= p.y) == (b.y <= p.y)) return 0;
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (x <= p.x) return 0;
    return b.y > a.y ? 1 : -1;
}

}  // namespace

bool ShapeContains(const Shape& shape, Point point) {
    if (!shape.bounds.Empty()) {
        const Rect& b = shape.bounds;
        if (point.x < b.xMin || point.x > b.xMax || point.y < b.yMin || point.y > b.yMax) {
            return false;
        }
    }
    Point pen{0, 0};
    for (const StyleGroup& group : shape.groups) {
        // Per fill style: the winding (non-zero) or the crossing count (even-odd) of its borders.
        std::map<uint32_t, int> winding;
        auto edge = [&](Point a, Point b, const PathCommand& command) {
            const int crossing = Crossing(point, a, b);
            if (crossing) {
                // Fill 1 lies on the right of the edge, fill 0 on its left: seen from the fill,
                // their borders run in opposite directions.
                if (command.fill1 && command.fill1 <= group.fills.size()) {
                    winding[command.fill1] += crossing;
                }
                if (command.fill0 && command.fill0 <= group.fills.size()) {
                    winding[command.fill0] -= crossing;
                }
            }
            if (command.line && command.line <= group.lines.size()) {
                const double half = std::max(group.lines[command.line - 1].width / 2, kMinHalfStroke);
                if (SegmentDistanceSquared(point, a, b) <= half * half) return true;
            }
            return false;
        };
        for (const PathCommand& command : group.commands) {
            const Point to{command.x, command.y};
            switch (command.kind) {
                case PathCommand::Kind::MoveTo:
                    break;
                case PathCommand::Kind::LineTo:
                    if (edge(pen, to, command)) return true;
                    break;
                case PathCommand::Kind::CurveTo: {
                    Point from = pen;
                    for (int i = 1; i <= kCurveSteps; ++i) {
                        const double t = double(i) / kCurveSteps, u = 1 - t;
                        const Point next{u * u * pen.x + 2 * u * t * command.controlX + t * t * to.x,
                                         u * u * pen.y + 2 * u * t * command.controlY + t * t * to.y};
                        if (edge(from, next, command)) return true;
                        from = next;
                    }
                    break;
                }
            }
            pen = to;
        }
        for (const auto& [fill, count] : winding) {
            if (shape.nonZeroWinding ? count != 0 : (count & 1) != 0) return true;
        }
    }
    return false;
}

}  // namespace flash::render
