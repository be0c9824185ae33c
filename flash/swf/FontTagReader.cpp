// DefineFont 1-4, DefineFontInfo 1-2, DefineFontAlignZones, DefineFontName, DefineText 1-2,
// DefineEditText and CSMTextSettings.
#include <string>

#include "flash/swf/RecordReaders_p.h"
#include "flash/swf/TagReaders_p.h"

namespace flash::swf::detail {

namespace {

// A length-prefixed name (UI8 length, then bytes); trailing NULs some writers add are dropped.
std::string ReadPascalName(ByteReader& r) {
    const size_t length = r.U8();
    auto bytes = r.Bytes(length);
    std::string name(bytes.begin(), bytes.end());
    while (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
}

// Reads the glyph outlines whose starts `offsets` gives (relative to `tableStart`), each ending
// where the next begins or at `tableEnd`.
void ReadGlyphTable(ByteReader& r, size_t tableStart, const std::vector<uint32_t>& offsets,
                    size_t tableEnd, std::vector<ShapeRecords>& glyphs) {
    for (size_t i = 0; i < offsets.size() && r.Ok(); ++i) {
        const size_t begin = tableStart + offsets[i];
        const size_t end = i + 1 < offsets.size() ? tableStart + offsets[i + 1] : tableEnd;
        if (begin > end || end > r.Size()) {
            r.Fail("glyph offset " + std::to_string(i) + " outside the glyph table");
            return;
        }
        ByteReader glyph(r.Data().subspan(begin, end - begin));
        glyphs.push_back(glyph.AtEnd() ? ShapeRecords{} : ReadShape(glyph, 1));
        if (!glyph.Ok()) r.Fail("glyph " + std::to_string(i) + ": " + glyph.FailReason());
    }
}

}  // namespace

DefineFont ReadDefineFont1(ByteReader& r) {
    DefineFont f;
    f.version = 1;
    f.id = r.U16();
    const size_t tableStart = r.Position();
    if (r.AtEnd()) return f;  // a font with no glyphs
    const uint16_t first = r.U16();
    const size_t count = first / 2;
    if (count == 0 || count * 2 > r.Size() - tableStart) {
        r.Fail("glyph offset table past the end");
        return f;
    }
    std::vector<uint32_t> offsets{first};
    for (size_t i = 1; i < count; ++i) offsets.push_back(r.U16());
    ReadGlyphTable(r, tableStart, offsets, r.Size(), f.glyphs);
    r.Seek(r.Size());
    return f;
}

DefineFont ReadDefineFont23(ByteReader& r, int version) {
    DefineFont f;
    f.version = static_cast<uint8_t>(version);
    f.id = r.U16();
    const bool hasLayout = r.Flag();
    f.shiftJis = r.Flag();
    f.smallText = r.Flag();
    f.ansi = r.Flag();
    f.wideOffsets = r.Flag();
    f.wideCodes = r.Flag();
    f.italic = r.Flag();
    f.bold = r.Flag();
    f.languageCode = r.U8();
    f.name = ReadPascalName(r);
    const size_t count = r.U16();
    const size_t offsetSize = f.wideOffsets ? 4 : 2;
    if (!r.Ok()) return f;
    if (count * offsetSize > r.Remaining()) {
        r.Fail("glyph count " + std::to_string(count) + " past the end");
        return f;
    }
    const size_t tableStart = r.Position();
    auto readOffset = [&]() -> uint32_t { return f.wideOffsets ? r.U32() : r.U16(); };
    std::vector<uint32_t> offsets;
    offsets.reserve(count);
    for (size_t i = 0; i < count; ++i) offsets.push_back(readOffset());
    // A font without glyphs may omit the code table offset.
    size_t codeTableStart = r.Position();
    if (count > 0 || r.Remaining() >= offsetSize + (hasLayout ? 8 : 0)) {
        codeTableStart = tableStart + readOffset();
    }
    if (!r.Ok()) return f;
    if (codeTableStart > r.Size()) {
        r.Fail("code table offset past the end");
        return f;
    }
    ReadGlyphTable(r, tableStart, offsets, codeTableStart, f.glyphs);
    r.Seek(codeTableStart);
    if (!r.Ok()) return f;
    if (count * (f.wideCodes ? 2 : 1) > r.Remaining()) {
        r.Fail("code table past the end");
        return f;
    }
    f.codeTable.reserve(count);
    for (size_t i = 0; i < count; ++i) f.codeTable.push_back(f.wideCodes ? r.U16() : r.U8());
    if (hasLayout) {
        FontLayout layout;
        layout.ascent = r.U16();
        layout.descent = r.U16();
        layout.leading = r.S16();
        if (count * 3 > r.Remaining()) {
            r.Fail("font layout tables past the end");
            return f;
        }
        layout.advances.reserve(count);
        for (size_t i = 0; i < count; ++i) layout.advances.push_back(r.S16());
        layout.bounds.reserve(count);
        for (size_t i = 0; i < count && r.Ok(); ++i) layout.bounds.push_back(r.Rect());
        // Some writers end the tag before the kerning count.
        const size_t kerningCount = r.AtEnd() ? 0 : r.U16();
        const size_t recordSize = f.wideCodes ? 6 : 4;
        if (kerningCount * recordSize > r.Remaining()) {
            r.Fail("kerning table past the end");
            return f;
        }
        for (size_t i = 0; i < kerningCount; ++i) {
            KerningRecord k;
            k.code1 = f.wideCodes ? r.U16() : r.U8();
            k.code2 = f.wideCodes ? r.U16() : r.U8();
            k.adjustment = r.S16();
            layout.kerning.push_back(k);
        }
        f.layout = std::move(layout);
    }
    return f;
}

DefineFontInfo ReadDefineFontInfo(ByteReader& r, int version) {
    DefineFontInfo info;
    info.version = static_cast<uint8_t>(version);
    info.fontId = r.U16();
    info.name = ReadPascalName(r);
    r.UBits(2);
    info.smallText = r.Flag();
    info.shiftJis = r.Flag();
    info.ansi = r.Flag();
    info.italic = r.Flag();
    info.bold = r.Flag();
    info.wideCodes = r.Flag();
    if (version >= 2) info.languageCode = r.U8();
    const bool wide = info.wideCodes || version >= 2;
    while (r.Ok() && r.Remaining() >= (wide ? 2u : 1u)) {
        info.codeTable.push_back(wide ? r.U16() : r.U8());
    }
    return info;
}

DefineFontAlignZones ReadDefineFontAlignZones(ByteReader& r) {
    DefineFontAlignZones z;
    z.fontId = r.U16();
    z.csmTableHint = static_cast<uint8_t>(r.UBits(2));
    r.AlignToByte();
    while (r.Ok() && !r.AtEnd()) {
        AlignZone zone;
        const size_t count = r.U8();
        for (size_t i = 0; i < count && r.Ok(); ++i) {
            AlignZoneData d;
            d.position = r.Float16();
            d.size = r.Float16();
            zone.data.push_back(d);
        }
        r.UBits(6);
        zone.maskY = r.Flag();
        zone.maskX = r.Flag();
        if (r.Ok()) z.zones.push_back(std::move(zone));
    }
    return z;
}

DefineText ReadDefineText(ByteReader& r, int version) {
    DefineText t;
    t.version = static_cast<uint8_t>(version);
    t.id = r.U16();
    t.bounds = r.Rect();
    t.matrix = r.ReadMatrix();
    const int glyphBits = r.U8();
    const int advanceBits = r.U8();
    if (glyphBits > 32 || advanceBits > 32) {
        r.Fail("glyph field widths over 32 bits");
        return t;
    }
    while (r.Ok()) {
        if (r.AtEnd()) break;  // a missing end byte ends the records
        const uint8_t flags = r.U8();
        if (flags == 0) break;
        TextRecord record;
        if (flags & 0x08) record.fontId = r.U16();
        if (flags & 0x04) record.color = version >= 2 ? r.RgbaColor() : r.Rgb();
        if (flags & 0x01) record.xOffset = r.S16();
        if (flags & 0x02) record.yOffset = r.S16();
        if (flags & 0x08) record.height = r.U16();
        const size_t count = r.U8();
        for (size_t i = 0; i < count && r.Ok(); ++i) {
            GlyphEntry g;
            g.index = r.UBits(glyphBits);
            g.advance = r.SBits(advanceBits);
            record.glyphs.push_back(g);
        }
        r.AlignToByte();
        if (r.Ok()) t.records.push_back(std::move(record));
    }
    return t;
}

DefineEditText ReadDefineEditText(ByteReader& r) {
    DefineEditText e;
    e.id = r.U16();
    e.bounds = r.Rect();
    const bool hasText = r.Flag();
    e.wordWrap = r.Flag();
    e.multiline = r.Flag();
    e.password = r.Flag();
    e.readOnly = r.Flag();
    const bool hasColor = r.Flag();
    const bool hasMaxLength = r.Flag();
    const bool hasFont = r.Flag();
    const bool hasFontClass = r.Flag();
    e.autoSize = r.Flag();
    const bool hasLayout = r.Flag();
    e.noSelect = r.Flag();
    e.border = r.Flag();
    e.wasStatic = r.Flag();
    e.html = r.Flag();
    e.useOutlines = r.Flag();
    if (hasFont) e.fontId = r.U16();
    if (hasFontClass) e.fontClass = r.String();
    if (hasFont || hasFontClass) e.fontHeight = r.U16();
    if (hasColor) e.textColor = r.RgbaColor();
    if (hasMaxLength) e.maxLength = r.U16();
    if (hasLayout) {
        EditTextLayout layout;
        layout.align = static_cast<TextAlign>(r.U8());
        layout.leftMargin = r.U16();
        layout.rightMargin = r.U16();
        layout.indent = r.U16();
        layout.leading = r.S16();
        e.layout = layout;
    }
    e.variableName = r.String();
    if (hasText) e.initialText = r.String();
    return e;
}

DefineFontName ReadDefineFontName(ByteReader& r) {
    DefineFontName n;
    n.fontId = r.U16();
    n.name = r.String();
    // The copyright string is sometimes missing.
    if (r.Ok() && !r.AtEnd()) n.copyright = r.String();
    return n;
}

DefineFont4 ReadDefineFont4(ByteReader& r) {
    DefineFont4 f;
    f.id = r.U16();
    const uint8_t flags = r.U8();
    f.hasFontData = flags & 0x04;
    f.italic = flags & 0x02;
    f.bold = flags & 0x01;
    f.name = r.String();
    auto rest = r.Rest();
    f.data = Bytes(rest.begin(), rest.end());
    return f;
}

CsmTextSettings ReadCsmTextSettings(ByteReader& r) {
    CsmTextSettings s;
    s.textId = r.U16();
    s.useFlashType = static_cast<uint8_t>(r.UBits(2));
    s.gridFit = static_cast<uint8_t>(r.UBits(3));
    r.AlignToByte();
    s.thickness = r.Float();
    s.sharpness = r.Float();
    return s;
}

}  // namespace flash::swf::detail
