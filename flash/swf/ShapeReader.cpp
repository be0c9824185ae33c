// Styles, shape records and morph styles.
#include <string>

#include "flash/swf/RecordReaders_p.h"

namespace flash::swf::detail {

namespace {

bool KnownFillType(uint8_t type) {
    switch (type) {
        case 0x00:
        case 0x10:
        case 0x12:
        case 0x13:
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
            return true;
        default:
            return false;
    }
}

Rgba ReadStyleColor(ByteReader& r, int shapeVersion) {
    return shapeVersion >= 3 ? r.RgbaColor() : r.Rgb();
}

// FILLSTYLEARRAY / LINESTYLEARRAY count: 0xFF escapes to a 16-bit count from DefineShape2 on.
size_t ReadStyleCount(ByteReader& r, int shapeVersion) {
    size_t count = r.U8();
    if (count == 0xFF && shapeVersion >= 2) count = r.U16();
    return count;
}

void ReadStrokeFlags(ByteReader& r, StrokeOptions& stroke, bool& hasFill) {
    stroke.startCap = static_cast<CapStyle>(r.UBits(2));
    stroke.join = static_cast<JoinStyle>(r.UBits(2));
    hasFill = r.Flag();
    stroke.noHScale = r.Flag();
    stroke.noVScale = r.Flag();
    stroke.pixelHinting = r.Flag();
    r.UBits(5);
    stroke.noClose = r.Flag();
    stroke.endCap = static_cast<CapStyle>(r.UBits(2));
    if (static_cast<uint8_t>(stroke.join) == 2) stroke.miterLimit = r.Fixed8();
}

}  // namespace

Gradient ReadGradient(ByteReader& r, int shapeVersion, bool focal) {
    Gradient g;
    r.AlignToByte();
    g.spread = static_cast<SpreadMode>(r.UBits(2));
    g.interpolation = static_cast<InterpolationMode>(r.UBits(2));
    const int count = static_cast<int>(r.UBits(4));
    for (int i = 0; i < count && r.Ok(); ++i) {
        GradientStop stop;
        stop.ratio = r.U8();
        stop.color = ReadStyleColor(r, shapeVersion);
        g.stops.push_back(stop);
    }
    if (focal) g.focalPoint = r.Fixed8();
    return g;
}

FillStyle ReadFillStyle(ByteReader& r, int shapeVersion) {
    FillStyle f;
    const uint8_t type = r.U8();
    if (!r.Ok()) return f;
    if (!KnownFillType(type)) {
        r.Fail("unknown fill style type " + std::to_string(type));
        return f;
    }
    f.type = static_cast<FillType>(type);
    if (f.type == FillType::Solid) {
        f.color = ReadStyleColor(r, shapeVersion);
    } else if (IsGradientFill(f.type)) {
        f.matrix = r.ReadMatrix();
        f.gradient = ReadGradient(r, shapeVersion, f.type == FillType::FocalRadialGradient);
    } else {
        f.bitmapId = r.U16();
        f.matrix = r.ReadMatrix();
    }
    return f;
}

LineStyle ReadLineStyle(ByteReader& r, int shapeVersion) {
    LineStyle l;
    l.width = r.U16();
    if (shapeVersion < 4) {
        l.color = ReadStyleColor(r, shapeVersion);
        return l;
    }
    bool hasFill = false;
    ReadStrokeFlags(r, l.stroke, hasFill);
    if (hasFill) {
        l.fill = ReadFillStyle(r, shapeVersion);
    } else {
        l.color = r.RgbaColor();
    }
    return l;
}

ShapeStyles ReadShapeStyles(ByteReader& r, int shapeVersion) {
    ShapeStyles styles;
    size_t fills = ReadStyleCount(r, shapeVersion);
    for (size_t i = 0; i < fills && r.Ok(); ++i)
        styles.fills.push_back(ReadFillStyle(r, shapeVersion));
    size_t lines = ReadStyleCount(r, shapeVersion);
    for (size_t i = 0; i < lines && r.Ok(); ++i)
        styles.lines.push_back(ReadLineStyle(r, shapeVersion));
    return styles;
}

ShapeRecords ReadShapeRecords(ByteReader& r, int shapeVersion, int fillBits, int lineBits) {
    ShapeRecords records;
    while (r.Ok()) {
        // Some writers drop the end record when the data runs out; the shape ends there.
        if (r.RemainingBits() < 6) break;
        if (r.Flag()) {
            const bool straight = r.Flag();
            const int bits = static_cast<int>(r.UBits(4)) + 2;
            if (straight) {
                StraightEdgeRecord e;
                if (r.Flag()) {
                    e.dx = r.SBits(bits);
                    e.dy = r.SBits(bits);
                } else if (r.Flag()) {
                    e.dy = r.SBits(bits);
                } else {
                    e.dx = r.SBits(bits);
                }
                if (r.Ok()) records.emplace_back(e);
            } else {
                CurvedEdgeRecord e;
                e.controlDx = r.SBits(bits);
                e.controlDy = r.SBits(bits);
                e.anchorDx = r.SBits(bits);
                e.anchorDy = r.SBits(bits);
                if (r.Ok()) records.emplace_back(e);
            }
            continue;
        }
        const uint32_t flags = r.UBits(5);
        if (flags == 0) break;  // end of shape
        const bool newStyles = (flags & 0x10) != 0;
        const bool hasLine = (flags & 0x08) != 0;
        const bool hasFill1 = (flags & 0x04) != 0;
        const bool hasFill0 = (flags & 0x02) != 0;
        const bool hasMove = (flags & 0x01) != 0;
        StyleChangeRecord s;
        if (hasMove) {
            const int bits = static_cast<int>(r.UBits(5));
            const int32_t x = r.SBits(bits);
            const int32_t y = r.SBits(bits);
            s.moveTo = std::make_pair(x, y);
        }
        if (hasFill0) s.fillStyle0 = r.UBits(fillBits);
        if (hasFill1) s.fillStyle1 = r.UBits(fillBits);
        if (hasLine) s.lineStyle = r.UBits(lineBits);
        if (newStyles && shapeVersion >= 2) {
            s.newStyles = ReadShapeStyles(r, shapeVersion);
            fillBits = static_cast<int>(r.UBits(4));
            lineBits = static_cast<int>(r.UBits(4));
        }
        if (r.Ok()) records.emplace_back(std::move(s));
    }
    r.AlignToByte();
    return records;
}

ShapeRecords ReadShape(ByteReader& r, int shapeVersion) {
    r.AlignToByte();
    const int fillBits = static_cast<int>(r.UBits(4));
    const int lineBits = static_cast<int>(r.UBits(4));
    return ReadShapeRecords(r, shapeVersion, fillBits, lineBits);
}

namespace {

MorphGradient ReadMorphGradient(ByteReader& r, bool focal) {
    MorphGradient g;
    r.AlignToByte();
    g.spread = static_cast<SpreadMode>(r.UBits(2));
    g.interpolation = static_cast<InterpolationMode>(r.UBits(2));
    const int count = static_cast<int>(r.UBits(4));
    for (int i = 0; i < count && r.Ok(); ++i) {
        MorphGradientStop stop;
        stop.startRatio = r.U8();
        stop.startColor = r.RgbaColor();
        stop.endRatio = r.U8();
        stop.endColor = r.RgbaColor();
        g.stops.push_back(stop);
    }
    if (focal) {
        g.startFocalPoint = r.Fixed8();
        g.endFocalPoint = r.Fixed8();
    }
    return g;
}

}  // namespace

MorphFillStyle ReadMorphFillStyle(ByteReader& r) {
    MorphFillStyle f;
    const uint8_t type = r.U8();
    if (!r.Ok()) return f;
    if (!KnownFillType(type)) {
        r.Fail("unknown morph fill style type " + std::to_string(type));
        return f;
    }
    f.type = static_cast<FillType>(type);
    if (f.type == FillType::Solid) {
        f.startColor = r.RgbaColor();
        f.endColor = r.RgbaColor();
    } else if (IsGradientFill(f.type)) {
        f.startMatrix = r.ReadMatrix();
        f.endMatrix = r.ReadMatrix();
        f.gradient = ReadMorphGradient(r, f.type == FillType::FocalRadialGradient);
    } else {
        f.bitmapId = r.U16();
        f.startMatrix = r.ReadMatrix();
        f.endMatrix = r.ReadMatrix();
    }
    return f;
}

MorphLineStyle ReadMorphLineStyle(ByteReader& r, int morphVersion) {
    MorphLineStyle l;
    l.startWidth = r.U16();
    l.endWidth = r.U16();
    if (morphVersion < 2) {
        l.startColor = r.RgbaColor();
        l.endColor = r.RgbaColor();
        return l;
    }
    bool hasFill = false;
    ReadStrokeFlags(r, l.stroke, hasFill);
    if (hasFill) {
        l.fill = ReadMorphFillStyle(r);
    } else {
        l.startColor = r.RgbaColor();
        l.endColor = r.RgbaColor();
    }
    return l;
}

}  // namespace flash::swf::detail
