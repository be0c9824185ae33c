// Encoding of styles, shape records and morph styles.
#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "flash/swf/RecordWriters_p.h"

namespace flash::swf::detail {

namespace {

void WriteStyleColor(ByteWriter& w, const Rgba& c, int shapeVersion) {
    w.Color(c, shapeVersion >= 3);
}

void WriteStyleCount(ByteWriter& w, size_t count, int shapeVersion) {
    if (count < 0xFF) {
        w.U8(static_cast<uint8_t>(count));
        return;
    }
    if (shapeVersion < 2 || count > 0xFFFF) {
        throw std::invalid_argument("too many styles for this shape version");
    }
    w.U8(0xFF);
    w.U16(static_cast<uint16_t>(count));
}

void WriteStrokeFlags(ByteWriter& w, const StrokeOptions& s, bool hasFill) {
    w.UBits(static_cast<uint32_t>(s.startCap), 2);
    w.UBits(static_cast<uint32_t>(s.join), 2);
    w.UBits(hasFill, 1);
    w.UBits(s.noHScale, 1);
    w.UBits(s.noVScale, 1);
    w.UBits(s.pixelHinting, 1);
    w.UBits(0, 5);
    w.UBits(s.noClose, 1);
    w.UBits(static_cast<uint32_t>(s.endCap), 2);
    w.FlushBits();
    if (s.join == JoinStyle::Miter) w.Fixed8(s.miterLimit);
}

void WriteGradientHeader(ByteWriter& w, SpreadMode spread, InterpolationMode interpolation,
                         size_t stops) {
    if (stops > 15) throw std::invalid_argument("a gradient holds at most 15 stops");
    w.UBits(static_cast<uint32_t>(spread), 2);
    w.UBits(static_cast<uint32_t>(interpolation), 2);
    w.UBits(static_cast<uint32_t>(stops), 4);
}

int EdgeBits(std::initializer_list<int32_t> values) {
    int bits = 2;
    for (int32_t v : values) bits = std::max(bits, SignedBitsNeeded(v));
    if (bits > 17) throw std::invalid_argument("edge delta does not fit 17 bits");
    return bits;
}

// The index widths a run of records needs: from `first` up to the next record with new styles.
std::pair<int, int> IndexBits(const ShapeRecords& records, size_t first, size_t fillCount,
                              size_t lineCount) {
    uint32_t maxFill = static_cast<uint32_t>(fillCount);
    uint32_t maxLine = static_cast<uint32_t>(lineCount);
    for (size_t i = first; i < records.size(); ++i) {
        const auto* s = std::get_if<StyleChangeRecord>(&records[i]);
        if (!s) continue;
        if (s->newStyles && i != first) break;
        maxFill = std::max({maxFill, s->fillStyle0.value_or(0), s->fillStyle1.value_or(0)});
        maxLine = std::max(maxLine, s->lineStyle.value_or(0));
    }
    const int fillBits = UnsignedBitsNeeded(maxFill);
    const int lineBits = UnsignedBitsNeeded(maxLine);
    if (fillBits > 15 || lineBits > 15) throw std::invalid_argument("style index over 15 bits");
    return {fillBits, lineBits};
}

}  // namespace

void WriteGradient(ByteWriter& w, const Gradient& g, int shapeVersion, bool focal) {
    WriteGradientHeader(w, g.spread, g.interpolation, g.stops.size());
    for (const auto& stop : g.stops) {
        w.U8(stop.ratio);
        WriteStyleColor(w, stop.color, shapeVersion);
    }
    if (focal) w.Fixed8(g.focalPoint);
}

void WriteFillStyle(ByteWriter& w, const FillStyle& f, int shapeVersion) {
    w.U8(static_cast<uint8_t>(f.type));
    if (f.type == FillType::Solid) {
        WriteStyleColor(w, f.color, shapeVersion);
    } else if (IsGradientFill(f.type)) {
        w.WriteMatrix(f.matrix);
        WriteGradient(w, f.gradient, shapeVersion, f.type == FillType::FocalRadialGradient);
    } else {
        w.U16(f.bitmapId);
        w.WriteMatrix(f.matrix);
    }
}

void WriteLineStyle(ByteWriter& w, const LineStyle& l, int shapeVersion) {
    w.U16(l.width);
    if (shapeVersion < 4) {
        WriteStyleColor(w, l.color, shapeVersion);
        return;
    }
    WriteStrokeFlags(w, l.stroke, l.fill.has_value());
    if (l.fill) {
        WriteFillStyle(w, *l.fill, shapeVersion);
    } else {
        w.Color(l.color, true);
    }
}

void WriteShapeStyles(ByteWriter& w, const ShapeStyles& styles, int shapeVersion) {
    WriteStyleCount(w, styles.fills.size(), shapeVersion);
    for (const auto& f : styles.fills) WriteFillStyle(w, f, shapeVersion);
    WriteStyleCount(w, styles.lines.size(), shapeVersion);
    for (const auto& l : styles.lines) WriteLineStyle(w, l, shapeVersion);
}

void WriteShapeRecords(ByteWriter& w, const ShapeRecords& records, int shapeVersion,
                       size_t fillCount, size_t lineCount, bool writeWidths) {
    auto [fillBits, lineBits] = IndexBits(records, 0, fillCount, lineCount);
    if (writeWidths) {
        w.UBits(static_cast<uint32_t>(fillBits), 4);
        w.UBits(static_cast<uint32_t>(lineBits), 4);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const ShapeRecord& record = records[i];
        if (const auto* e = std::get_if<StraightEdgeRecord>(&record)) {
            const int bits = EdgeBits({e->dx, e->dy});
            w.UBits(0b11, 2);
            w.UBits(static_cast<uint32_t>(bits - 2), 4);
            if (e->dx != 0 && e->dy != 0) {
                w.UBits(1, 1);
                w.SBits(e->dx, bits);
                w.SBits(e->dy, bits);
            } else if (e->dx == 0) {
                w.UBits(0b01, 2);  // vertical
                w.SBits(e->dy, bits);
            } else {
                w.UBits(0b00, 2);  // horizontal
                w.SBits(e->dx, bits);
            }
        } else if (const auto* c = std::get_if<CurvedEdgeRecord>(&record)) {
            const int bits = EdgeBits({c->controlDx, c->controlDy, c->anchorDx, c->anchorDy});
            w.UBits(0b10, 2);
            w.UBits(static_cast<uint32_t>(bits - 2), 4);
            w.SBits(c->controlDx, bits);
            w.SBits(c->controlDy, bits);
            w.SBits(c->anchorDx, bits);
            w.SBits(c->anchorDy, bits);
        } else {
            const auto& s = std::get<StyleChangeRecord>(record);
            const bool newStyles = s.newStyles.has_value();
            if (newStyles && shapeVersion < 2) {
                throw std::invalid_argument("new styles need DefineShape2 or later");
            }
            uint32_t flags = (newStyles ? 0x10 : 0) | (s.lineStyle ? 0x08 : 0) |
                             (s.fillStyle1 ? 0x04 : 0) | (s.fillStyle0 ? 0x02 : 0) |
                             (s.moveTo ? 0x01 : 0);
            if (flags == 0) {
                // An empty style change would read as the end record; a zero move keeps it.
                flags = 0x01;
            }
            w.UBits(0, 1);
            w.UBits(flags, 5);
            if (flags & 0x01) {
                const auto [x, y] = s.moveTo.value_or(std::make_pair(0, 0));
                const int bits =
                    (x == 0 && y == 0) ? 0 : std::max(SignedBitsNeeded(x), SignedBitsNeeded(y));
                if (bits > 31) throw std::invalid_argument("move-to does not fit 31 bits");
                w.UBits(static_cast<uint32_t>(bits), 5);
                w.SBits(x, bits);
                w.SBits(y, bits);
            }
            if (s.fillStyle0) w.UBits(*s.fillStyle0, fillBits);
            if (s.fillStyle1) w.UBits(*s.fillStyle1, fillBits);
            if (s.lineStyle) w.UBits(*s.lineStyle, lineBits);
            if (newStyles) {
                WriteShapeStyles(w, *s.newStyles, shapeVersion);
                std::tie(fillBits, lineBits) =
                    IndexBits(records, i, s.newStyles->fills.size(), s.newStyles->lines.size());
                w.UBits(static_cast<uint32_t>(fillBits), 4);
                w.UBits(static_cast<uint32_t>(lineBits), 4);
            }
        }
    }
    w.UBits(0, 6);  // end of shape
    w.FlushBits();
}

namespace {

void WriteMorphFillStyle(ByteWriter& w, const MorphFillStyle& f) {
    w.U8(static_cast<uint8_t>(f.type));
    if (f.type == FillType::Solid) {
        w.Color(f.startColor, true);
        w.Color(f.endColor, true);
    } else if (IsGradientFill(f.type)) {
        w.WriteMatrix(f.startMatrix);
        w.WriteMatrix(f.endMatrix);
        WriteGradientHeader(w, f.gradient.spread, f.gradient.interpolation,
                            f.gradient.stops.size());
        for (const auto& stop : f.gradient.stops) {
            w.U8(stop.startRatio);
            w.Color(stop.startColor, true);
            w.U8(stop.endRatio);
            w.Color(stop.endColor, true);
        }
        if (f.type == FillType::FocalRadialGradient) {
            w.Fixed8(f.gradient.startFocalPoint);
            w.Fixed8(f.gradient.endFocalPoint);
        }
    } else {
        w.U16(f.bitmapId);
        w.WriteMatrix(f.startMatrix);
        w.WriteMatrix(f.endMatrix);
    }
}

}  // namespace

void WriteMorphShapeBody(ByteWriter& w, const DefineMorphShape& m) {
    w.U16(m.id);
    w.Rect(m.startBounds);
    w.Rect(m.endBounds);
    if (m.version >= 2) {
        w.Rect(m.startEdgeBounds);
        w.Rect(m.endEdgeBounds);
        w.UBits(0, 6);
        w.UBits(m.usesNonScalingStrokes, 1);
        w.UBits(m.usesScalingStrokes, 1);
        w.FlushBits();
    }
    ByteWriter styles;
    WriteStyleCount(styles, m.fills.size(), 2);
    for (const auto& f : m.fills) WriteMorphFillStyle(styles, f);
    WriteStyleCount(styles, m.lines.size(), 2);
    for (const auto& l : m.lines) {
        styles.U16(l.startWidth);
        styles.U16(l.endWidth);
        if (m.version < 2) {
            styles.Color(l.startColor, true);
            styles.Color(l.endColor, true);
            continue;
        }
        WriteStrokeFlags(styles, l.stroke, l.fill.has_value());
        if (l.fill) {
            WriteMorphFillStyle(styles, *l.fill);
        } else {
            styles.Color(l.startColor, true);
            styles.Color(l.endColor, true);
        }
    }
    WriteShapeRecords(styles, m.startEdges, 1, m.fills.size(), m.lines.size(), true);
    // The offset counts from after the offset field to the end edges.
    w.U32(static_cast<uint32_t>(styles.Size()));
    w.Bytes(styles.Data());
    WriteShapeRecords(w, m.endEdges, 1, 0, 0, true);
}

}  // namespace flash::swf::detail
