#include "flash/swf/ShapeBuilder.h"

#include <algorithm>
#include <cstdlib>

namespace flash::swf {

namespace {

// The largest delta one edge record holds (17-bit signed fields).
constexpr int32_t kMaxEdgeDelta = 65535;

ShapeStyles& StylesOf(ShapeRecords& records, size_t index) {
    return *std::get<StyleChangeRecord>(records[index]).newStyles;
}

}  // namespace

StyleChangeRecord& ShapeBuilder::Pending() {
    if (!pending_) pending_.emplace();
    return *pending_;
}

void ShapeBuilder::Flush() {
    if (!pending_) return;
    records_.emplace_back(std::move(*pending_));
    pending_.reset();
}

void ShapeBuilder::Extend(int32_t x, int32_t y) {
    edgeBounds_.xMin = std::min(edgeBounds_.xMin, x);
    edgeBounds_.xMax = std::max(edgeBounds_.xMax, x);
    edgeBounds_.yMin = std::min(edgeBounds_.yMin, y);
    edgeBounds_.yMax = std::max(edgeBounds_.yMax, y);
}

uint32_t ShapeBuilder::AddFill(const FillStyle& fill) {
    ShapeStyles& styles = newStylesRecord_ ? StylesOf(records_, *newStylesRecord_) : firstStyles_;
    styles.fills.push_back(fill);
    return static_cast<uint32_t>(styles.fills.size());
}

uint32_t ShapeBuilder::AddSolidFill(Rgba color) {
    FillStyle f;
    f.color = color;
    return AddFill(f);
}

uint32_t ShapeBuilder::AddLine(const LineStyle& line) {
    ShapeStyles& styles = newStylesRecord_ ? StylesOf(records_, *newStylesRecord_) : firstStyles_;
    styles.lines.push_back(line);
    widestLine_ = std::max(widestLine_, line.width);
    return static_cast<uint32_t>(styles.lines.size());
}

uint32_t ShapeBuilder::AddLine(uint16_t width, Rgba color) {
    LineStyle l;
    l.width = width;
    l.color = color;
    return AddLine(l);
}

ShapeBuilder& ShapeBuilder::Fill0(uint32_t index) {
    Pending().fillStyle0 = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::Fill1(uint32_t index) {
    Pending().fillStyle1 = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::Line(uint32_t index) {
    Pending().lineStyle = index;
    return *this;
}

ShapeBuilder& ShapeBuilder::NewStyles() {
    Flush();
    StyleChangeRecord s;
    s.newStyles.emplace();
    records_.emplace_back(std::move(s));
    newStylesRecord_ = records_.size() - 1;
    return *this;
}

ShapeBuilder& ShapeBuilder::MoveTo(int32_t x, int32_t y) {
    Pending().moveTo = std::make_pair(x, y);
    x_ = x;
    y_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::LineTo(int32_t x, int32_t y) {
    Flush();
    Extend(x_, y_);
    int64_t dx = int64_t(x) - x_;
    int64_t dy = int64_t(y) - y_;
    const int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
    const int64_t pieces = std::max<int64_t>(1, (longest + kMaxEdgeDelta - 1) / kMaxEdgeDelta);
    int64_t doneX = 0, doneY = 0;
    for (int64_t i = 1; i <= pieces; ++i) {
        const int64_t toX = dx * i / pieces, toY = dy * i / pieces;
        records_.emplace_back(StraightEdgeRecord{static_cast<int32_t>(toX - doneX),
                                                 static_cast<int32_t>(toY - doneY)});
        doneX = toX;
        doneY = toY;
    }
    x_ = x;
    y_ = y;
    Extend(x_, y_);
    return *this;
}

ShapeBuilder& ShapeBuilder::CurveTo(int32_t controlX, int32_t controlY, int32_t anchorX,
                                    int32_t anchorY) {
    Flush();
    Extend(x_, y_);
    records_.emplace_back(
        CurvedEdgeRecord{controlX - x_, controlY - y_, anchorX - controlX, anchorY - controlY});
    Extend(controlX, controlY);
    x_ = anchorX;
    y_ = anchorY;
    Extend(x_, y_);
    return *this;
}

ShapeBuilder& ShapeBuilder::Rectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    MoveTo(x, y);
    LineTo(x + width, y);
    LineTo(x + width, y + height);
    LineTo(x, y + height);
    LineTo(x, y);
    return *this;
}

ShapeRecords ShapeBuilder::Records() const {
    ShapeRecords out = records_;
    if (pending_) out.emplace_back(*pending_);
    return out;
}

DefineShape ShapeBuilder::Build(uint16_t id) const {
    DefineShape s;
    s.id = id;
    s.version = version_;
    s.styles = firstStyles_;
    s.records = Records();
    if (edgeBounds_.xMin <= edgeBounds_.xMax) {
        if (version_ >= 4) s.edgeBounds = edgeBounds_;
        const int32_t grow = widestLine_ / 2;
        s.bounds = {edgeBounds_.xMin - grow, edgeBounds_.xMax + grow, edgeBounds_.yMin - grow,
                    edgeBounds_.yMax + grow};
    }
    return s;
}

}  // namespace flash::swf
