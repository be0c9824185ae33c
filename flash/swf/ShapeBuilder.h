// Builds shapes with pen commands instead of raw records: styles are added and selected by index,
// the pen moves in absolute twips and the builder emits the relative edge records, merges style
// selections into the next move, splits edges too long for one record, and computes the bounds.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>

#include "flash/swf/Types.h"

namespace flash::swf {

class ShapeBuilder {
public:
    // `version` is the DefineShape version (1..4) the styles are meant for.
    explicit ShapeBuilder(uint8_t version = 3) : version_(version) {}

    // Adds a style to the current style arrays and returns its 1-based index.
    uint32_t AddFill(const FillStyle& fill);
    uint32_t AddSolidFill(Rgba color);
    uint32_t AddLine(const LineStyle& line);
    uint32_t AddLine(uint16_t width, Rgba color);

    // Style selection for the edges that follow (0 = none).
    ShapeBuilder& Fill0(uint32_t index);
    ShapeBuilder& Fill1(uint32_t index);
    ShapeBuilder& Line(uint32_t index);
    // Starts new style arrays (DefineShape2 and later); later Add* calls fill them.
    ShapeBuilder& NewStyles();

    ShapeBuilder& MoveTo(int32_t x, int32_t y);
    ShapeBuilder& LineTo(int32_t x, int32_t y);
    ShapeBuilder& CurveTo(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY);
    // A closed rectangle path from (x, y), clockwise in screen coordinates.
    ShapeBuilder& Rectangle(int32_t x, int32_t y, int32_t width, int32_t height);

    // The edge records so far (the style arrays of the first section are not part of them).
    ShapeRecords Records() const;
    // A complete DefineShape; bounds are the edge bounds (control points included) grown by half
    // the widest line; edgeBounds are set for version 4 only.
    DefineShape Build(uint16_t id) const;

private:
    StyleChangeRecord& Pending();
    void Flush();
    void Extend(int32_t x, int32_t y);

    uint8_t version_;
    ShapeStyles firstStyles_;
    ShapeRecords records_;
    std::optional<StyleChangeRecord> pending_;
    // Index of the record whose newStyles the Add* calls fill, when a NewStyles() is open.
    std::optional<size_t> newStylesRecord_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    TwipsRect edgeBounds_{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    uint16_t widestLine_ = 0;
};

}  // namespace flash::swf
