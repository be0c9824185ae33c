#include "flash/display/ShapeConversion.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "flash/display/SwfToRender.h"

namespace flash::display {
namespace {

render::Gradient ConvertGradient(const swf::Gradient& g, const swf::Matrix& matrix) {
    render::Gradient out;
    out.matrix = ToRender(matrix);
    out.spread = ToRender(g.spread);
    out.interpolation = ToRender(g.interpolation);
    out.focalPoint = std::clamp(g.focalPoint, -1.0, 1.0);
    out.stops.reserve(g.stops.size());
    for (const auto& stop : g.stops) out.stops.push_back({stop.ratio, ToRender(stop.color)});
    return out;
}

render::FillStyle BitmapFill(swf::FillType type, uint16_t bitmapId, const swf::Matrix& matrix,
                             const BitmapLookup& bitmaps) {
    const bool repeat =
        type == swf::FillType::RepeatingBitmap || type == swf::FillType::NonSmoothedRepeatingBitmap;
    const bool smoothed =
        type == swf::FillType::RepeatingBitmap || type == swf::FillType::ClippedBitmap;
    render::BitmapPtr bitmap = bitmaps ? bitmaps(bitmapId) : nullptr;
    return render::FillStyle::BitmapFill(std::move(bitmap), ToRender(matrix), repeat, smoothed);
}

// Keeps a style index only when it names an existing style.
uint32_t Checked(uint32_t index, size_t count) {
    return index <= count ? index : 0;
}

// Writes edges into a builder while tracking the pen and the style group sizes.
class RecordWriter {
public:
    explicit RecordWriter(const BitmapLookup& bitmaps) : bitmaps_(bitmaps) {}

    void AddStyles(const swf::ShapeStyles& styles) {
        for (const auto& fill : styles.fills) builder_.AddFill(ConvertFill(fill, bitmaps_));
        for (const auto& line : styles.lines) builder_.AddLine(ConvertLine(line, bitmaps_));
        fillCount_ = styles.fills.size();
        lineCount_ = styles.lines.size();
    }

    void NewGroup(const swf::ShapeStyles& styles) {
        builder_.NewGroup();
        AddStyles(styles);
        groupStarted_ = false;
    }

    void SetFill0(uint32_t index) { builder_.SetFill0(Checked(index, fillCount_)); }
    void SetFill1(uint32_t index) { builder_.SetFill1(Checked(index, fillCount_)); }
    void SetLine(uint32_t index) { builder_.SetLine(Checked(index, lineCount_)); }

    void MoveTo(double x, double y) {
        x_ = x;
        y_ = y;
        builder_.MoveTo(x, y);
        groupStarted_ = true;
    }
    void LineTo(double x, double y) {
        StartGroup();
        builder_.LineTo(x, y);
        x_ = x;
        y_ = y;
    }
    void CurveTo(double cx, double cy, double x, double y) {
        StartGroup();
        builder_.CurveTo(cx, cy, x, y);
        x_ = x;
        y_ = y;
    }
    double X() const { return x_; }
    double Y() const { return y_; }

    render::ShapeBuilder& Builder() { return builder_; }

private:
    // A group's first edge starts where the previous group's pen stopped.
    void StartGroup() {
        if (!groupStarted_) {
            builder_.MoveTo(x_, y_);
            groupStarted_ = true;
        }
    }

    const BitmapLookup& bitmaps_;
    render::ShapeBuilder builder_;
    size_t fillCount_ = 0;
    size_t lineCount_ = 0;
    double x_ = 0;
    double y_ = 0;
    bool groupStarted_ = false;
};

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

uint8_t LerpByte(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::clamp(std::lround(Lerp(a, b, t)), 0L, 255L));
}

swf::Rgba LerpColor(swf::Rgba a, swf::Rgba b, double t) {
    return {LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t),
            LerpByte(a.a, b.a, t)};
}

swf::Matrix LerpMatrix(const swf::Matrix& a, const swf::Matrix& b, double t) {
    swf::Matrix m;
    m.a = Lerp(a.a, b.a, t);
    m.b = Lerp(a.b, b.b, t);
    m.c = Lerp(a.c, b.c, t);
    m.d = Lerp(a.d, b.d, t);
    m.tx = static_cast<int32_t>(std::lround(Lerp(a.tx, b.tx, t)));
    m.ty = static_cast<int32_t>(std::lround(Lerp(a.ty, b.ty, t)));
    return m;
}

swf::FillStyle LerpFill(const swf::MorphFillStyle& f, double t) {
    swf::FillStyle out;
    out.type = f.type;
    out.color = LerpColor(f.startColor, f.endColor, t);
    out.matrix = LerpMatrix(f.startMatrix, f.endMatrix, t);
    out.bitmapId = f.bitmapId;
    out.gradient.spread = f.gradient.spread;
    out.gradient.interpolation = f.gradient.interpolation;
    out.gradient.focalPoint = Lerp(f.gradient.startFocalPoint, f.gradient.endFocalPoint, t);
    for (const auto& stop : f.gradient.stops) {
        out.gradient.stops.push_back({LerpByte(stop.startRatio, stop.endRatio, t),
                                      LerpColor(stop.startColor, stop.endColor, t)});
    }
    return out;
}

swf::LineStyle LerpLine(const swf::MorphLineStyle& l, double t) {
    swf::LineStyle out;
    out.width = static_cast<uint16_t>(
        std::clamp(std::lround(Lerp(l.startWidth, l.endWidth, t)), 0L, 65535L));
    out.color = LerpColor(l.startColor, l.endColor, t);
    out.stroke = l.stroke;
    if (l.fill) out.fill = LerpFill(*l.fill, t);
    return out;
}

// An edge as absolute points: a line (control on the midpoint) or a quadratic curve.
struct Segment {
    bool curve = false;
    double cx = 0, cy = 0, x = 0, y = 0;
};

Segment SegmentOf(const swf::ShapeRecord& record, double penX, double penY) {
    Segment s;
    if (const auto* line = std::get_if<swf::StraightEdgeRecord>(&record)) {
        s.x = penX + line->dx;
        s.y = penY + line->dy;
        s.cx = (penX + s.x) / 2;
        s.cy = (penY + s.y) / 2;
    } else if (const auto* curve = std::get_if<swf::CurvedEdgeRecord>(&record)) {
        s.curve = true;
        s.cx = penX + curve->controlDx;
        s.cy = penY + curve->controlDy;
        s.x = s.cx + curve->anchorDx;
        s.y = s.cy + curve->anchorDy;
    }
    return s;
}

bool IsEdge(const swf::ShapeRecord& record) {
    return !std::holds_alternative<swf::StyleChangeRecord>(record);
}

}  // namespace

render::FillStyle ConvertFill(const swf::FillStyle& fill, const BitmapLookup& bitmaps) {
    switch (fill.type) {
        case swf::FillType::Solid:
            return render::FillStyle::Solid(ToRender(fill.color));
        case swf::FillType::LinearGradient:
            return render::FillStyle::Linear(ConvertGradient(fill.gradient, fill.matrix));
        case swf::FillType::RadialGradient:
            return render::FillStyle::Radial(ConvertGradient(fill.gradient, fill.matrix));
        case swf::FillType::FocalRadialGradient:
            return render::FillStyle::Focal(ConvertGradient(fill.gradient, fill.matrix));
        case swf::FillType::RepeatingBitmap:
        case swf::FillType::ClippedBitmap:
        case swf::FillType::NonSmoothedRepeatingBitmap:
        case swf::FillType::NonSmoothedClippedBitmap:
            return BitmapFill(fill.type, fill.bitmapId, fill.matrix, bitmaps);
    }
    return render::FillStyle::Solid(ToRender(fill.color));
}

render::LineStyle ConvertLine(const swf::LineStyle& line, const BitmapLookup& bitmaps) {
    render::LineStyle out;
    out.width = line.width;
    out.color = ToRender(line.color);
    auto cap = [](swf::CapStyle c) {
        switch (c) {
            case swf::CapStyle::None:
                return render::CapStyle::None;
            case swf::CapStyle::Square:
                return render::CapStyle::Square;
            default:
                return render::CapStyle::Round;
        }
    };
    out.startCap = cap(line.stroke.startCap);
    out.endCap = cap(line.stroke.endCap);
    switch (line.stroke.join) {
        case swf::JoinStyle::Bevel:
            out.join = render::JoinStyle::Bevel;
            break;
        case swf::JoinStyle::Miter:
            out.join = render::JoinStyle::Miter;
            break;
        default:
            out.join = render::JoinStyle::Round;
            break;
    }
    out.miterLimit = line.stroke.miterLimit;
    out.noHScale = line.stroke.noHScale;
    out.noVScale = line.stroke.noVScale;
    out.pixelHinting = line.stroke.pixelHinting;
    out.noClose = line.stroke.noClose;
    if (line.fill) out.fill = ConvertFill(*line.fill, bitmaps);
    return out;
}

render::Shape ConvertRecords(const swf::ShapeStyles& styles, const swf::ShapeRecords& records,
                             bool nonZeroWinding, const BitmapLookup& bitmaps) {
    RecordWriter writer(bitmaps);
    writer.AddStyles(styles);
    for (const auto& record : records) {
        if (const auto* change = std::get_if<swf::StyleChangeRecord>(&record)) {
            if (change->newStyles) writer.NewGroup(*change->newStyles);
            if (change->fillStyle0) writer.SetFill0(*change->fillStyle0);
            if (change->fillStyle1) writer.SetFill1(*change->fillStyle1);
            if (change->lineStyle) writer.SetLine(*change->lineStyle);
            if (change->moveTo) writer.MoveTo(change->moveTo->first, change->moveTo->second);
        } else if (const auto* line = std::get_if<swf::StraightEdgeRecord>(&record)) {
            writer.LineTo(writer.X() + line->dx, writer.Y() + line->dy);
        } else if (const auto* curve = std::get_if<swf::CurvedEdgeRecord>(&record)) {
            const double cx = writer.X() + curve->controlDx;
            const double cy = writer.Y() + curve->controlDy;
            writer.CurveTo(cx, cy, cx + curve->anchorDx, cy + curve->anchorDy);
        }
    }
    render::Shape shape = writer.Builder().Build();
    shape.nonZeroWinding = nonZeroWinding;
    return shape;
}

render::Shape ConvertShape(const swf::DefineShape& shape, const BitmapLookup& bitmaps) {
    return ConvertRecords(shape.styles, shape.records, shape.usesFillWindingRule, bitmaps);
}

render::Shape InterpolateMorph(const swf::DefineMorphShape& morph, uint16_t ratio,
                               const BitmapLookup& bitmaps) {
    const double t = ratio / 65535.0;
    swf::ShapeStyles styles;
    styles.fills.reserve(morph.fills.size());
    for (const auto& fill : morph.fills) styles.fills.push_back(LerpFill(fill, t));
    styles.lines.reserve(morph.lines.size());
    for (const auto& line : morph.lines) styles.lines.push_back(LerpLine(line, t));

    RecordWriter writer(bitmaps);
    writer.AddStyles(styles);
    // The start and end pens; edges pair one to one, style changes of the end shape only move.
    double sx = 0, sy = 0, ex = 0, ey = 0;
    size_t j = 0;
    const auto& end = morph.endEdges;
    for (const auto& record : morph.startEdges) {
        if (const auto* change = std::get_if<swf::StyleChangeRecord>(&record)) {
            if (change->fillStyle0) writer.SetFill0(*change->fillStyle0);
            if (change->fillStyle1) writer.SetFill1(*change->fillStyle1);
            if (change->lineStyle) writer.SetLine(*change->lineStyle);
            bool moved = false;
            if (change->moveTo) {
                sx = change->moveTo->first;
                sy = change->moveTo->second;
                moved = true;
            }
            if (j < end.size()) {
                if (const auto* endChange = std::get_if<swf::StyleChangeRecord>(&end[j])) {
                    if (endChange->moveTo) {
                        ex = endChange->moveTo->first;
                        ey = endChange->moveTo->second;
                        moved = true;
                    }
                    ++j;
                }
            }
            if (moved) writer.MoveTo(Lerp(sx, ex, t), Lerp(sy, ey, t));
            continue;
        }
        // An edge: pair it with the next edge of the end shape.
        while (j < end.size() && !IsEdge(end[j])) {
            const auto& endChange = std::get<swf::StyleChangeRecord>(end[j]);
            if (endChange.moveTo) {
                ex = endChange.moveTo->first;
                ey = endChange.moveTo->second;
            }
            ++j;
        }
        const Segment a = SegmentOf(record, sx, sy);
        const Segment b = j < end.size() ? SegmentOf(end[j], ex, ey) : SegmentOf(record, ex, ey);
        if (j < end.size()) ++j;
        if (a.curve || b.curve) {
            writer.CurveTo(Lerp(a.cx, b.cx, t), Lerp(a.cy, b.cy, t), Lerp(a.x, b.x, t),
                           Lerp(a.y, b.y, t));
        } else {
            writer.LineTo(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t));
        }
        sx = a.x;
        sy = a.y;
        ex = b.x;
        ey = b.y;
    }
    return writer.Builder().Build();
}

}  // namespace flash::display
