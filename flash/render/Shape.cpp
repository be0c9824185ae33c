#include "flash/render/Shape.h"

#include <algorithm>

namespace flash::render {

FillStyle FillStyle::Solid(Rgba color) {
    FillStyle f;
    f.kind = Kind::Solid;
    f.color = color;
    return f;
}

FillStyle FillStyle::Linear(Gradient gradient) {
    FillStyle f;
    f.kind = Kind::LinearGradient;
    f.gradient = std::move(gradient);
    return f;
}

FillStyle FillStyle::Radial(Gradient gradient) {
    FillStyle f;
    f.kind = Kind::RadialGradient;
    f.gradient = std::move(gradient);
    return f;
}

FillStyle FillStyle::Focal(Gradient gradient) {
    FillStyle f;
    f.kind = Kind::FocalGradient;
    f.gradient = std::move(gradient);
    return f;
}

FillStyle FillStyle::BitmapFill(BitmapPtr bitmap, const Matrix& matrix, bool repeat,
                                bool smoothed) {
    FillStyle f;
    f.kind = Kind::Bitmap;
    f.bitmap = std::move(bitmap);
    f.bitmapMatrix = matrix;
    f.bitmapRepeat = repeat;
    f.bitmapSmoothed = smoothed;
    return f;
}

namespace {

Rect GroupEdgeBounds(const StyleGroup& group, Point& pen) {
    Rect r;
    for (const PathCommand& cmd : group.commands) {
        if (cmd.kind != PathCommand::Kind::MoveTo) {
            r.Include(pen);
            if (cmd.kind == PathCommand::Kind::CurveTo)
                r.Include(Point{cmd.controlX, cmd.controlY});
            r.Include(Point{cmd.x, cmd.y});
        }
        pen = {cmd.x, cmd.y};
    }
    return r;
}

}  // namespace

Rect EdgeBounds(const Shape& shape) {
    Rect r;
    Point pen;
    for (const StyleGroup& group : shape.groups) r.Include(GroupEdgeBounds(group, pen));
    return r;
}

Rect StrokedBounds(const Shape& shape) {
    Rect r;
    Point pen;
    for (const StyleGroup& group : shape.groups) {
        Rect edges = GroupEdgeBounds(group, pen);
        double halfWidth = 0;
        for (const PathCommand& cmd : group.commands) {
            if (cmd.kind != PathCommand::Kind::MoveTo && cmd.line > 0 &&
                cmd.line <= group.lines.size()) {
                const LineStyle& line = group.lines[cmd.line - 1];
                // Miter joins can reach miterLimit half-widths; square caps sqrt(2).
                double reach = line.join == JoinStyle::Miter ? std::max(1.5, line.miterLimit) : 1.5;
                halfWidth = std::max(halfWidth, line.width / 2 * reach);
            }
        }
        r.Include(edges.Expanded(halfWidth, halfWidth));
    }
    return r;
}

ShapeBuilder::ShapeBuilder() {
    shape_.groups.emplace_back();
}

ShapeBuilder& ShapeBuilder::NewGroup() {
    shape_.groups.emplace_back();
    fill0_ = fill1_ = line_ = 0;
    return *this;
}

uint32_t ShapeBuilder::AddFill(FillStyle fill) {
    shape_.groups.back().fills.push_back(std::move(fill));
    return uint32_t(shape_.groups.back().fills.size());
}

uint32_t ShapeBuilder::AddLine(LineStyle line) {
    shape_.groups.back().lines.push_back(std::move(line));
    return uint32_t(shape_.groups.back().lines.size());
}

ShapeBuilder& ShapeBuilder::SetFill0(uint32_t index) {
    fill0_ = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::SetFill1(uint32_t index) {
    fill1_ = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::SetLine(uint32_t index) {
    line_ = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::MoveTo(double x, double y) {
    PathCommand cmd;
    cmd.kind = PathCommand::Kind::MoveTo;
    cmd.x = x;
    cmd.y = y;
    shape_.groups.back().commands.push_back(cmd);
    return *this;
}

ShapeBuilder& ShapeBuilder::LineTo(double x, double y) {
    PathCommand cmd;
    cmd.kind = PathCommand::Kind::LineTo;
    cmd.fill0 = fill0_;
    cmd.fill1 = fill1_;
    cmd.line = line_;
    cmd.x = x;
    cmd.y = y;
    shape_.groups.back().commands.push_back(cmd);
    return *this;
}

ShapeBuilder& ShapeBuilder::CurveTo(double controlX, double controlY, double x, double y) {
    PathCommand cmd;
    cmd.kind = PathCommand::Kind::CurveTo;
    cmd.fill0 = fill0_;
    cmd.fill1 = fill1_;
    cmd.line = line_;
    cmd.controlX = controlX;
    cmd.controlY = controlY;
    cmd.x = x;
    cmd.y = y;
    shape_.groups.back().commands.push_back(cmd);
    return *this;
}

ShapeBuilder& ShapeBuilder::Rectangle(double x0, double y0, double x1, double y1) {
    return MoveTo(x0, y0).LineTo(x1, y0).LineTo(x1, y1).LineTo(x0, y1).LineTo(x0, y0);
}

Shape ShapeBuilder::Build() {
    Shape s = std::move(shape_);
    s.bounds = StrokedBounds(s);
    shape_ = Shape{};
    shape_.groups.emplace_back();
    fill0_ = fill1_ = line_ = 0;
    return s;
}

}  // namespace flash::render
