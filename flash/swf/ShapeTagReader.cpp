// DefineShape 1-4 and DefineMorphShape 1-2.
#include "flash/swf/RecordReaders_p.h"
#include "flash/swf/TagReaders_p.h"

namespace flash::swf::detail {

DefineShape ReadDefineShape(ByteReader& r, int version) {
    DefineShape s;
    s.version = static_cast<uint8_t>(version);
    s.id = r.U16();
    s.bounds = r.Rect();
    if (version >= 4) {
        s.edgeBounds = r.Rect();
        r.UBits(5);
        s.usesFillWindingRule = r.Flag();
        s.usesNonScalingStrokes = r.Flag();
        s.usesScalingStrokes = r.Flag();
    }
    s.styles = ReadShapeStyles(r, version);
    s.records = ReadShape(r, version);
    return s;
}

DefineMorphShape ReadDefineMorphShape(ByteReader& r, int version) {
    DefineMorphShape m;
    m.version = static_cast<uint8_t>(version);
    m.id = r.U16();
    m.startBounds = r.Rect();
    m.endBounds = r.Rect();
    if (version >= 2) {
        m.startEdgeBounds = r.Rect();
        m.endEdgeBounds = r.Rect();
        r.UBits(6);
        m.usesNonScalingStrokes = r.Flag();
        m.usesScalingStrokes = r.Flag();
    }
    const uint32_t endEdgesOffset = r.U32();
    const size_t endEdgesAt = r.Position() + endEdgesOffset;
    size_t fills = r.U8();
    if (fills == 0xFF) fills = r.U16();
    for (size_t i = 0; i < fills && r.Ok(); ++i) m.fills.push_back(ReadMorphFillStyle(r));
    size_t lines = r.U8();
    if (lines == 0xFF) lines = r.U16();
    for (size_t i = 0; i < lines && r.Ok(); ++i) m.lines.push_back(ReadMorphLineStyle(r, version));
    // Morph edges use RGBA styles like DefineShape3; new styles inside them are not allowed.
    m.startEdges = ReadShape(r, 1);
    if (!r.Ok()) return m;
    if (endEdgesOffset == 0 || endEdgesAt >= r.Size()) {
        // Some writers leave the offset 0 when the end shape is empty.
        if (!r.AtEnd()) m.endEdges = ReadShape(r, 1);
        return m;
    }
    r.Seek(endEdgesAt);
    m.endEdges = ReadShape(r, 1);
    return m;
}

}  // namespace flash::swf::detail
