// Encoding of every tag body; the inverse of the tag readers.
#include <stdexcept>
#include <string>

#include "flash/swf/RecordWriters_p.h"
#include "flash/swf/Writer.h"

namespace flash::swf {

namespace detail {

namespace {

// The shared tail of the bevel and gradient filters: four Fixed16 values, a Fixed8 strength, then
// one byte of four flag bits and a 4-bit pass count, flushed to a byte boundary.
void WriteBevelTail(ByteWriter& w, double blurX, double blurY, double angle, double distance,
                    double strength, bool inner, bool knockout, bool composite, bool onTop,
                    uint8_t passes) {
    w.Fixed16(blurX);
    w.Fixed16(blurY);
    w.Fixed16(angle);
    w.Fixed16(distance);
    w.Fixed8(strength);
    w.UBits(inner, 1);
    w.UBits(knockout, 1);
    w.UBits(composite, 1);
    w.UBits(onTop, 1);
    w.UBits(passes, 4);
    w.FlushBits();
}

// A count byte, then every colour with alpha, then every ratio, so colours and ratios form two
// separate runs rather than pairs. The count byte limits the stops to 255.
void WriteGradientFilter(ByteWriter& w, const GradientFilter& g) {
    if (g.stops.size() > 255) throw std::invalid_argument("too many gradient filter colours");
    w.U8(static_cast<uint8_t>(g.stops.size()));
    for (const auto& s : g.stops) w.Color(s.color, true);
    for (const auto& s : g.stops) w.U8(s.ratio);
    WriteBevelTail(w, g.blurX, g.blurY, g.angle, g.distance, g.strength, g.innerShadow, g.knockout,
                   g.compositeSource, g.onTop, g.passes);
}

}  // namespace

// Each filter is written as an id byte taken from its variant index, then its body. The order of
// Filter's alternatives therefore fixes the ids in the file.
void WriteFilterList(ByteWriter& w, const std::vector<Filter>& filters) {
    if (filters.size() > 255) throw std::invalid_argument("too many filters");
    w.U8(static_cast<uint8_t>(filters.size()));
    for (const Filter& filter : filters) {
        w.U8(static_cast<uint8_t>(filter.index()));
        std::visit(
            [&](const auto& f) {
                using T = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<T, DropShadowFilter>) {
                    w.Color(f.color, true);
                    w.Fixed16(f.blurX);
                    w.Fixed16(f.blurY);
                    w.Fixed16(f.angle);
                    w.Fixed16(f.distance);
                    w.Fixed8(f.strength);
                    w.UBits(f.innerShadow, 1);
                    w.UBits(f.knockout, 1);
                    w.UBits(f.compositeSource, 1);
                    // Three flag bits and a 5-bit pass count fill exactly one byte.
                    w.UBits(f.passes, 5);
                    w.FlushBits();
                } else if constexpr (std::is_same_v<T, BlurFilter>) {
                    w.Fixed16(f.blurX);
                    w.Fixed16(f.blurY);
                    w.UBits(f.passes, 5);
                    // The 5-bit pass count plus three zero bits make up one whole byte.
                    w.UBits(0, 3);
                } else if constexpr (std::is_same_v<T, GlowFilter>) {
                    w.Color(f.color, true);
                    w.Fixed16(f.blurX);
                    w.Fixed16(f.blurY);
                    w.Fixed8(f.strength);
                    w.UBits(f.innerGlow, 1);
                    w.UBits(f.knockout, 1);
                    w.UBits(f.compositeSource, 1);
                    w.UBits(f.passes, 5);
                    w.FlushBits();
                } else if constexpr (std::is_same_v<T, BevelFilter>) {
                    w.Color(f.highlightColor, true);
                    w.Color(f.shadowColor, true);
                    WriteBevelTail(w, f.blurX, f.blurY, f.angle, f.distance, f.strength,
                                   f.innerShadow, f.knockout, f.compositeSource, f.onTop, f.passes);
                } else if constexpr (std::is_same_v<T, ConvolutionFilter>) {
                    // The matrix must hold exactly matrixX * matrixY values, for example 9 for a 3
                    // by 3 kernel, because only the two dimensions are written as a count.
                    if (f.matrix.size() != size_t{f.matrixX} * f.matrixY) {
                        throw std::invalid_argument("convolution matrix size mismatch");
                    }
                    w.U8(f.matrixX);
                    w.U8(f.matrixY);
                    w.Float(f.divisor);
                    w.Float(f.bias);
                    for (float v : f.matrix) w.Float(v);
                    w.Color(f.defaultColor, true);
                    // Six zero bits, then the clamp and preserve-alpha bits, form the closing
                    // byte.
                    w.UBits(0, 6);
                    w.UBits(f.clamp, 1);
                    w.UBits(f.preserveAlpha, 1);
                } else if constexpr (std::is_same_v<T, ColorMatrixFilter>) {
                    // Only the elements are written, with no count.
                    for (float v : f.matrix) w.Float(v);
                } else {
                    // Every alternative without its own branch ends up here, so a new Filter type
                    // needs a branch above or it is passed to WriteGradientFilter.
                    WriteGradientFilter(w, f);  // gradient glow and gradient bevel
                }
            },
            filter);
    }
    w.FlushBits();
}

// The flag byte holds two zero bits, the two sync bits, then presence bits for envelope, loop
// count, out point and in point. The present fields follow in reverse order, in point first. With
// only loopCount 3 set, the flag byte is followed by the 16-bit value 3.
void WriteSoundInfo(ByteWriter& w, const SoundInfo& info) {
    w.UBits(0, 2);
    w.UBits(info.syncStop, 1);
    w.UBits(info.syncNoMultiple, 1);
    w.UBits(info.envelope.has_value(), 1);
    w.UBits(info.loopCount.has_value(), 1);
    w.UBits(info.outPoint.has_value(), 1);
    w.UBits(info.inPoint.has_value(), 1);
    if (info.inPoint) w.U32(*info.inPoint);
    if (info.outPoint) w.U32(*info.outPoint);
    if (info.loopCount) w.U16(*info.loopCount);
    if (info.envelope) {
        if (info.envelope->size() > 255) throw std::invalid_argument("too many envelope points");
        w.U8(static_cast<uint8_t>(info.envelope->size()));
        for (const auto& p : *info.envelope) {
            w.U32(p.position44);
            w.U16(p.leftLevel);
            w.U16(p.rightLevel);
        }
    }
}

// The layout is a reserved zero U16 and the all-events mask. Then each record gives its event
// mask, a U32 byte count, an optional key code and its action bytes, and an all-zero mask ends the
// list. Before SWF 6 only the top 16 bits of each mask are written, so 0x00040000 becomes the
// bytes 00 04 and bits in the low half are dropped.
void WriteClipActions(ByteWriter& w, const ClipActions& clip, uint8_t swfVersion) {
    auto writeFlags = [&](uint32_t flags) {
        w.U8(static_cast<uint8_t>(flags >> 24));
        w.U8(static_cast<uint8_t>(flags >> 16));
        if (swfVersion >= 6) {
            w.U8(static_cast<uint8_t>(flags >> 8));
            w.U8(static_cast<uint8_t>(flags));
        }
    };
    w.U16(0);
    writeFlags(clip.allEvents);
    for (const auto& record : clip.records) {
        writeFlags(record.events);
        const bool key = record.events & ClipEvent::KeyPress;
        // The byte count includes the key code byte: 10 action bytes with KeyPress set give 11.
        w.U32(static_cast<uint32_t>(record.actions.size() + (key ? 1 : 0)));
        if (key) w.U8(record.keyCode);
        w.Bytes(record.actions);
    }
    writeFlags(0);
}

namespace {

// A length byte, then the raw name bytes with no terminator. Names over 255 bytes throw.
void WritePascalName(ByteWriter& w, const std::string& name) {
    if (name.size() > 255) throw std::invalid_argument("name longer than 255 bytes");
    w.U8(static_cast<uint8_t>(name.size()));
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
}

// A U16 count of id and name pairs, the layout ReadAssetList reads.
void WriteAssets(ByteWriter& w, const std::vector<AssetEntry>& assets) {
    if (assets.size() > 0xFFFF) throw std::invalid_argument("too many assets");
    w.U16(static_cast<uint16_t>(assets.size()));
    for (const auto& a : assets) {
        w.U16(a.id);
        w.String(a.name);
    }
}

uint16_t Code(TagCode c) {
    return static_cast<uint16_t>(c);
}

// Glyphs use the version 1 shape record form with one fill style and no line styles, in DefineFont
// as well as DefineFont2 and 3.
void WriteGlyph(ByteWriter& w, const ShapeRecords& glyph) {
    WriteShapeRecords(w, glyph, 1, 1, 0, true);
}

// Each Encode writes one record's body and returns its tag code; invalid records throw
// std::invalid_argument.

// ---- Timeline and display list --------------------------------------------------------------

uint16_t Encode(ByteWriter& w, const RawTag& t, uint8_t) {
    // The stored bytes go out unchanged under the stored code, so bodies the reader could not
    // parse, or did not know, are written back byte for byte.
    w.Bytes(t.data);
    return t.code;
}

uint16_t Encode(ByteWriter&, const ShowFrame&, uint8_t) {
    return Code(TagCode::ShowFrame);
}

uint16_t Encode(ByteWriter& w, const PlaceObject& p, uint8_t swfVersion) {
    // Version 1 writes a fixed layout, using 0 for a missing character id and a default Matrix for
    // a missing matrix. Versions 2 and 3 set one flag bit per present optional and write the
    // fields in the order ReadPlaceObject23 reads them. p.version, not which fields are used,
    // picks the tag.
    if (p.version == 1) {
        w.U16(p.characterId.value_or(0));
        w.U16(p.depth);
        w.WriteMatrix(p.matrix.value_or(Matrix{}));
        if (p.colorTransform) w.WriteColorTransform(*p.colorTransform, false);
        return Code(TagCode::PlaceObject);
    }
    const bool v3 = p.version >= 3;
    uint8_t flags = 0;
    if (p.clipActions) flags |= 0x80;
    if (p.clipDepth) flags |= 0x40;
    if (p.name) flags |= 0x20;
    if (p.ratio) flags |= 0x10;
    if (p.colorTransform) flags |= 0x08;
    if (p.matrix) flags |= 0x04;
    if (p.characterId) flags |= 0x02;
    if (p.move) flags |= 0x01;
    w.U8(flags);
    if (v3) {
        uint8_t flags3 = 0;
        if (p.backgroundColor) flags3 |= 0x40;
        if (p.visible) flags3 |= 0x20;
        if (p.hasImage) flags3 |= 0x10;
        if (p.className) flags3 |= 0x08;
        if (p.cacheAsBitmap) flags3 |= 0x04;
        if (p.blendMode) flags3 |= 0x02;
        if (p.filters) flags3 |= 0x01;
        w.U8(flags3);
    } else if (p.className || p.filters || p.blendMode || p.cacheAsBitmap || p.visible ||
               p.backgroundColor || p.hasImage) {
        // Version-3-only fields on a version 2 record throw instead of being silently dropped.
        throw std::invalid_argument("PlaceObject3 fields in a PlaceObject2");
    }
    w.U16(p.depth);
    // The reader expects a class name whenever hasImage and a character are both present, so
    // writing one without the other would shift every later field.
    if (p.className) {
        w.String(*p.className);
    } else if (p.hasImage && p.characterId) {
        throw std::invalid_argument(
            "PlaceObject3 with hasImage and a character needs a class name");
    }
    if (p.characterId) w.U16(*p.characterId);
    if (p.matrix) w.WriteMatrix(*p.matrix);
    if (p.colorTransform) w.WriteColorTransform(*p.colorTransform, true);
    if (p.ratio) w.U16(*p.ratio);
    if (p.name) w.String(*p.name);
    if (p.clipDepth) w.U16(*p.clipDepth);
    if (p.filters) WriteFilterList(w, *p.filters);
    if (p.blendMode) w.U8(static_cast<uint8_t>(*p.blendMode));
    // The presence flag is set from the optional itself, so a cacheAsBitmap or visible holding
    // false still sets its bit and writes a 0 byte.
    if (p.cacheAsBitmap) w.U8(*p.cacheAsBitmap ? 1 : 0);
    if (p.visible) w.U8(*p.visible ? 1 : 0);
    if (p.backgroundColor) w.Color(*p.backgroundColor, true);
    if (p.clipActions) WriteClipActions(w, *p.clipActions, swfVersion);
    return Code(v3 ? TagCode::PlaceObject3 : TagCode::PlaceObject2);
}

uint16_t Encode(ByteWriter& w, const RemoveObject& t, uint8_t) {
    if (t.version == 1) {
        w.U16(t.characterId);
        w.U16(t.depth);
        return Code(TagCode::RemoveObject);
    }
    w.U16(t.depth);
    return Code(TagCode::RemoveObject2);
}

uint16_t Encode(ByteWriter& w, const FrameLabel& t, uint8_t) {
    w.String(t.name);
    if (t.anchor) w.U8(1);
    return Code(TagCode::FrameLabel);
}

uint16_t Encode(ByteWriter& w, const SetBackgroundColor& t, uint8_t) {
    w.Color(t.color, false);
    return Code(TagCode::SetBackgroundColor);
}

uint16_t Encode(ByteWriter& w, const DefineSprite& t, uint8_t swfVersion) {
    w.U16(t.id);
    w.U16(t.frameCount);
    // The nested timeline comes from EncodeTagList with the same swfVersion, after the id and
    // frame count.
    w.Bytes(EncodeTagList(t.tags, swfVersion));
    return Code(TagCode::DefineSprite);
}

uint16_t Encode(ByteWriter& w, const DefineSceneAndFrameLabelData& t, uint8_t) {
    w.EncodedU32(static_cast<uint32_t>(t.scenes.size()));
    for (const auto& s : t.scenes) {
        w.EncodedU32(s.frameOffset);
        w.String(s.name);
    }
    w.EncodedU32(static_cast<uint32_t>(t.labels.size()));
    for (const auto& l : t.labels) {
        w.EncodedU32(l.frame);
        w.String(l.label);
    }
    return Code(TagCode::DefineSceneAndFrameLabelData);
}

uint16_t Encode(ByteWriter& w, const SetTabIndex& t, uint8_t) {
    w.U16(t.depth);
    w.U16(t.tabIndex);
    return Code(TagCode::SetTabIndex);
}

// ---- Shapes and bitmaps ---------------------------------------------------------------------

uint16_t Encode(ByteWriter& w, const DefineShape& t, uint8_t) {
    // The version is checked first because it indexes codes below and decides whether the version
    // 4 fields are written. Version 4 adds edge bounds and one byte of five zero bits and three
    // stroke flags. The record writer is given both style counts.
    if (t.version < 1 || t.version > 4) throw std::invalid_argument("shape version");
    w.U16(t.id);
    w.Rect(t.bounds);
    if (t.version >= 4) {
        w.Rect(t.edgeBounds);
        w.UBits(0, 5);
        w.UBits(t.usesFillWindingRule, 1);
        w.UBits(t.usesNonScalingStrokes, 1);
        w.UBits(t.usesScalingStrokes, 1);
        w.FlushBits();
    }
    WriteShapeStyles(w, t.styles, t.version);
    WriteShapeRecords(w, t.records, t.version, t.styles.fills.size(), t.styles.lines.size(), true);
    static constexpr TagCode codes[] = {TagCode::DefineShape, TagCode::DefineShape2,
                                        TagCode::DefineShape3, TagCode::DefineShape4};
    return Code(codes[t.version - 1]);
}

uint16_t Encode(ByteWriter& w, const DefineMorphShape& t, uint8_t) {
    WriteMorphShapeBody(w, t);
    return Code(t.version >= 2 ? TagCode::DefineMorphShape2 : TagCode::DefineMorphShape);
}

uint16_t Encode(ByteWriter& w, const DefineBitsJpeg& t, uint8_t) {
    w.U16(t.id);
    // From version 3 the image length comes first, so the alpha bytes that follow can be told
    // apart. Version 4 puts a Fixed8 deblocking value between the two. For example, 1000 image
    // bytes and 200 alpha bytes give a length field of 1000 followed by 1200 bytes.
    if (t.version >= 3) {
        w.U32(static_cast<uint32_t>(t.imageData.size()));
        if (t.version >= 4) w.Fixed8(t.deblocking);
        w.Bytes(t.imageData);
        w.Bytes(t.alphaData);
    } else {
        w.Bytes(t.imageData);
    }
    static constexpr TagCode codes[] = {TagCode::DefineBits, TagCode::DefineBitsJPEG2,
                                        TagCode::DefineBitsJPEG3, TagCode::DefineBitsJPEG4};
    // A version outside 1 to 4 throws before codes is indexed.
    if (t.version < 1 || t.version > 4) throw std::invalid_argument("JPEG version");
    return Code(codes[t.version - 1]);
}

uint16_t Encode(ByteWriter& w, const JpegTables& t, uint8_t) {
    w.Bytes(t.data);
    return Code(TagCode::JPEGTables);
}

uint16_t Encode(ByteWriter& w, const DefineBitsLossless& t, uint8_t) {
    w.U16(t.id);
    w.U8(static_cast<uint8_t>(t.format));
    w.U16(t.width);
    w.U16(t.height);
    // Only the colour-mapped format carries a table size, stored minus one. 256 entries are
    // written as 255, and 0 or more than 256 entries throw.
    if (t.format == LosslessFormat::ColorMapped8) {
        if (t.colorTableSize < 1 || t.colorTableSize > 256) {
            throw std::invalid_argument("colour table holds 1 to 256 entries");
        }
        w.U8(static_cast<uint8_t>(t.colorTableSize - 1));
    }
    w.Bytes(t.zlibData);
    return Code(t.version >= 2 ? TagCode::DefineBitsLossless2 : TagCode::DefineBitsLossless);
}

uint16_t Encode(ByteWriter& w, const DefineScalingGrid& t, uint8_t) {
    w.U16(t.characterId);
    w.Rect(t.splitter);
    return Code(TagCode::DefineScalingGrid);
}

// ---- Fonts and text -------------------------------------------------------------------------

uint16_t Encode(ByteWriter& w, const DefineFont& f, uint8_t) {
    // Version 1 encodes the glyphs first so their sizes are known. It then writes a U16 offset per
    // glyph, measured from the start of the offset table, then the shapes. Three glyphs of 10, 12
    // and 8 bytes give offsets 6, 16 and 28; any offset over 0xFFFF throws.
    if (f.version == 1) {
        w.U16(f.id);
        std::vector<std::vector<uint8_t>> shapes;
        for (const auto& g : f.glyphs) {
            ByteWriter gw;
            WriteGlyph(gw, g);
            shapes.push_back(gw.Take());
        }
        size_t offset = shapes.size() * 2;
        for (const auto& s : shapes) {
            if (offset > 0xFFFF) throw std::invalid_argument("DefineFont glyphs exceed 64 KiB");
            w.U16(static_cast<uint16_t>(offset));
            offset += s.size();
        }
        for (const auto& s : shapes) w.Bytes(s);
        return Code(TagCode::DefineFont);
    }
    // The glyph count is written once and governs every table, so a non-empty code table and any
    // layout arrays must match it.
    const size_t count = f.glyphs.size();
    if (count > 0xFFFF) throw std::invalid_argument("too many glyphs");
    if (!f.codeTable.empty() && f.codeTable.size() != count) {
        throw std::invalid_argument("code table size differs from the glyph count");
    }
    if (f.layout && (f.layout->advances.size() != count || f.layout->bounds.size() != count)) {
        throw std::invalid_argument("font layout tables differ from the glyph count");
    }
    std::vector<std::vector<uint8_t>> shapes;
    size_t shapeBytes = 0;
    for (const auto& g : f.glyphs) {
        ByteWriter gw;
        WriteGlyph(gw, g);
        shapes.push_back(gw.Take());
        shapeBytes += shapes.back().size();
    }
    // Wide codes are turned on whenever a code or kerning code needs more than 8 bits, even if
    // f.wideCodes is false.
    bool wideCodes = f.wideCodes;
    for (uint16_t c : f.codeTable) wideCodes = wideCodes || c > 0xFF;
    if (f.layout) {
        for (const auto& k : f.layout->kerning)
            wideCodes = wideCodes || k.code1 > 0xFF || k.code2 > 0xFF;
    }
    // Wide offsets are chosen when the table and shapes would not fit 16-bit offsets, measured
    // with 2-byte entries. For example, 100 glyphs with 66,000 shape bytes give 202 + 66,000 >
    // 0xFFFF, so 4-byte offsets are used.
    const bool wideOffsets = f.wideOffsets || (count + 1) * 2 + shapeBytes > 0xFFFF;
    const size_t offsetSize = wideOffsets ? 4 : 2;
    w.U16(f.id);
    // Flag bits in write order: layout, Shift-JIS, small text, ANSI, wide offsets, wide codes,
    // italic, bold.
    w.UBits(f.layout.has_value(), 1);
    w.UBits(f.shiftJis, 1);
    w.UBits(f.smallText, 1);
    w.UBits(f.ansi, 1);
    w.UBits(wideOffsets, 1);
    w.UBits(wideCodes, 1);
    w.UBits(f.italic, 1);
    w.UBits(f.bold, 1);
    w.U8(f.languageCode);
    WritePascalName(w, f.name);
    w.U16(static_cast<uint16_t>(count));
    // The table holds count + 1 entries, the last pointing at the code table, and offsets count
    // from the table's start. Two glyphs of 20 and 30 bytes with 2-byte entries give offsets 6, 26
    // and 56.
    size_t offset = (count + 1) * offsetSize;
    auto writeOffset = [&](size_t v) {
        if (wideOffsets) {
            w.U32(static_cast<uint32_t>(v));
        } else {
            w.U16(static_cast<uint16_t>(v));
        }
    };
    for (const auto& s : shapes) {
        writeOffset(offset);
        offset += s.size();
    }
    writeOffset(offset);  // the code table
    for (const auto& s : shapes) w.Bytes(s);
    for (size_t i = 0; i < count; ++i) {
        // Without a code table each glyph still gets a code, written as 0.
        const uint16_t code = i < f.codeTable.size() ? f.codeTable[i] : 0;
        if (wideCodes) {
            w.U16(code);
        } else {
            w.U8(static_cast<uint8_t>(code));
        }
    }
    if (f.layout) {
        const FontLayout& l = *f.layout;
        w.U16(l.ascent);
        w.U16(l.descent);
        w.S16(l.leading);
        for (int16_t a : l.advances) w.S16(a);
        for (const auto& b : l.bounds) w.Rect(b);
        if (l.kerning.size() > 0xFFFF) throw std::invalid_argument("too many kerning pairs");
        w.U16(static_cast<uint16_t>(l.kerning.size()));
        for (const auto& k : l.kerning) {
            if (wideCodes) {
                w.U16(k.code1);
                w.U16(k.code2);
            } else {
                w.U8(static_cast<uint8_t>(k.code1));
                w.U8(static_cast<uint8_t>(k.code2));
            }
            w.S16(k.adjustment);
        }
    }
    // Any version other than 1 and 3 is written as DefineFont2.
    return Code(f.version == 3 ? TagCode::DefineFont3 : TagCode::DefineFont2);
}

uint16_t Encode(ByteWriter& w, const DefineFontInfo& t, uint8_t) {
    // Version 2 always writes wide codes and adds a language byte. The code table has no count and
    // runs to the end of the body.
    const bool wide = t.wideCodes || t.version >= 2;
    w.U16(t.fontId);
    WritePascalName(w, t.name);
    w.UBits(0, 2);
    w.UBits(t.smallText, 1);
    w.UBits(t.shiftJis, 1);
    w.UBits(t.ansi, 1);
    w.UBits(t.italic, 1);
    w.UBits(t.bold, 1);
    w.UBits(wide, 1);
    if (t.version >= 2) w.U8(t.languageCode);
    for (uint16_t c : t.codeTable) {
        if (wide) {
            w.U16(c);
        } else {
            w.U8(static_cast<uint8_t>(c));
        }
    }
    return Code(t.version >= 2 ? TagCode::DefineFontInfo2 : TagCode::DefineFontInfo);
}

uint16_t Encode(ByteWriter& w, const DefineFontAlignZones& t, uint8_t) {
    // No zone count is written; zones run to the end of the body. Each zone is a count byte,
    // Float16 position and size pairs, and a byte of six zero bits followed by the Y and X mask
    // bits.
    w.U16(t.fontId);
    w.UBits(t.csmTableHint, 2);
    w.UBits(0, 6);
    for (const auto& z : t.zones) {
        w.U8(static_cast<uint8_t>(z.data.size()));
        for (const auto& d : z.data) {
            w.Float16(d.position);
            w.Float16(d.size);
        }
        w.UBits(0, 6);
        w.UBits(z.maskY, 1);
        w.UBits(z.maskX, 1);
    }
    return Code(TagCode::DefineFontAlignZones);
}

uint16_t Encode(ByteWriter& w, const DefineFontName& t, uint8_t) {
    w.U16(t.fontId);
    w.String(t.name);
    w.String(t.copyright);
    return Code(TagCode::DefineFontName);
}

uint16_t Encode(ByteWriter& w, const DefineFont4& t, uint8_t) {
    w.U16(t.id);
    w.U8(static_cast<uint8_t>((t.hasFontData ? 4 : 0) | (t.italic ? 2 : 0) | (t.bold ? 1 : 0)));
    w.String(t.name);
    w.Bytes(t.data);
    return Code(TagCode::DefineFont4);
}

uint16_t Encode(ByteWriter& w, const CsmTextSettings& t, uint8_t) {
    w.U16(t.textId);
    // Two bits of FlashType, three of grid fit and three zero bits form one byte. Two floats and a
    // reserved zero byte follow.
    w.UBits(t.useFlashType, 2);
    w.UBits(t.gridFit, 3);
    w.UBits(0, 3);
    w.Float(t.thickness);
    w.Float(t.sharpness);
    w.U8(0);
    return Code(TagCode::CSMTextSettings);
}

uint16_t Encode(ByteWriter& w, const DefineText& t, uint8_t) {
    // The glyph-index and advance field widths are set in the header and shared by every record,
    // so they are computed over all records first. Zero advances do not widen the field, so
    // advanceBits stays 0 when every advance is 0.
    uint32_t maxIndex = 0;
    int advanceBits = 0;
    for (const auto& r : t.records) {
        if (r.glyphs.size() > 255) throw std::invalid_argument("a text record holds 255 glyphs");
        for (const auto& g : r.glyphs) {
            maxIndex = std::max(maxIndex, g.index);
            if (g.advance != 0) advanceBits = std::max(advanceBits, SignedBitsNeeded(g.advance));
        }
    }
    const int glyphBits = UnsignedBitsNeeded(maxIndex);
    w.U16(t.id);
    w.Rect(t.bounds);
    w.WriteMatrix(t.matrix);
    w.U8(static_cast<uint8_t>(glyphBits));
    w.U8(static_cast<uint8_t>(advanceBits));
    for (const auto& r : t.records) {
        // 0x80 marks a style record, and the low bits flag font, colour, Y offset and X offset.
        // The height follows only with a font id, and colours carry alpha from version 2.
        w.U8(static_cast<uint8_t>(0x80 | (r.fontId ? 0x08 : 0) | (r.color ? 0x04 : 0) |
                                  (r.yOffset ? 0x02 : 0) | (r.xOffset ? 0x01 : 0)));
        if (r.fontId) w.U16(*r.fontId);
        if (r.color) w.Color(*r.color, t.version >= 2);
        if (r.xOffset) w.S16(*r.xOffset);
        if (r.yOffset) w.S16(*r.yOffset);
        if (r.fontId) w.U16(r.height);
        w.U8(static_cast<uint8_t>(r.glyphs.size()));
        for (const auto& g : r.glyphs) {
            w.UBits(g.index, glyphBits);
            w.SBits(g.advance, advanceBits);
        }
        // Each record's glyph bits are padded to a byte, and a zero byte after the loop ends the
        // list.
        w.FlushBits();
    }
    w.U8(0);
    return Code(t.version >= 2 ? TagCode::DefineText2 : TagCode::DefineText);
}

uint16_t Encode(ByteWriter& w, const DefineEditText& e, uint8_t) {
    // Sixteen flag bits come first, then the optional fields in a fixed order. The font height is
    // written when either a font id or a font class is present, and the variable name always
    // precedes any initial text.
    w.U16(e.id);
    w.Rect(e.bounds);
    w.UBits(e.initialText.has_value(), 1);
    w.UBits(e.wordWrap, 1);
    w.UBits(e.multiline, 1);
    w.UBits(e.password, 1);
    w.UBits(e.readOnly, 1);
    w.UBits(e.textColor.has_value(), 1);
    w.UBits(e.maxLength.has_value(), 1);
    w.UBits(e.fontId.has_value(), 1);
    w.UBits(e.fontClass.has_value(), 1);
    w.UBits(e.autoSize, 1);
    w.UBits(e.layout.has_value(), 1);
    w.UBits(e.noSelect, 1);
    w.UBits(e.border, 1);
    w.UBits(e.wasStatic, 1);
    w.UBits(e.html, 1);
    w.UBits(e.useOutlines, 1);
    if (e.fontId) w.U16(*e.fontId);
    if (e.fontClass) w.String(*e.fontClass);
    if (e.fontId || e.fontClass) w.U16(e.fontHeight);
    if (e.textColor) w.Color(*e.textColor, true);
    if (e.maxLength) w.U16(*e.maxLength);
    if (e.layout) {
        w.U8(static_cast<uint8_t>(e.layout->align));
        w.U16(e.layout->leftMargin);
        w.U16(e.layout->rightMargin);
        w.U16(e.layout->indent);
        w.S16(e.layout->leading);
    }
    w.String(e.variableName);
    if (e.initialText) w.String(*e.initialText);
    return Code(TagCode::DefineEditText);
}

// ---- Buttons --------------------------------------------------------------------------------

uint16_t Encode(ByteWriter& w, const DefineButton& b, uint8_t) {
    // Records are built in a separate writer because their length sets the version 2 action
    // offset. A Normal blend mode and an empty filter list are encoded as absent. A zero flag byte
    // would read back as the end of the records, so a record with no state throws.
    const bool v2 = b.version >= 2;
    w.U16(b.id);
    ByteWriter records;
    for (const auto& r : b.records) {
        const bool hasBlend = v2 && r.blendMode != BlendMode::Normal;
        const bool hasFilters = v2 && !r.filters.empty();
        uint8_t flags = static_cast<uint8_t>(
            (hasBlend ? 0x20 : 0) | (hasFilters ? 0x10 : 0) | (r.stateHitTest ? 0x08 : 0) |
            (r.stateDown ? 0x04 : 0) | (r.stateOver ? 0x02 : 0) | (r.stateUp ? 0x01 : 0));
        if (flags == 0) throw std::invalid_argument("a button record needs at least one state");
        records.U8(flags);
        records.U16(r.characterId);
        records.U16(r.depth);
        records.WriteMatrix(r.matrix);
        if (v2) {
            records.WriteColorTransform(r.colorTransform, true);
            if (hasFilters) WriteFilterList(records, r.filters);
            if (hasBlend) records.U8(static_cast<uint8_t>(r.blendMode));
        }
    }
    records.U8(0);
    if (!v2) {
        w.Bytes(records.Data());
        // Version 1 has room for one action list only, running to the end of the body.
        if (b.actions.size() > 1) throw std::invalid_argument("DefineButton has one action list");
        if (!b.actions.empty()) w.Bytes(b.actions.front().actions);
        return Code(TagCode::DefineButton);
    }
    w.U8(b.trackAsMenu ? 1 : 0);
    // ActionOffset counts from its own field: 2 bytes of itself plus the records.
    const size_t offset = b.actions.empty() ? 0 : 2 + records.Size();
    // For example, 15 bytes of records, terminator included, give an offset of 17, which the
    // reader adds to the field's own position.
    if (offset > 0xFFFF) throw std::invalid_argument("button records exceed 64 KiB");
    w.U16(static_cast<uint16_t>(offset));
    w.Bytes(records.Data());
    for (size_t i = 0; i < b.actions.size(); ++i) {
        const auto& a = b.actions[i];
        // Each condition action's size covers its 4 header bytes plus its actions. The last one is
        // written with size 0 so the reader takes the rest of the body, which is why only the
        // non-final sizes must fit in 16 bits.
        const bool last = i + 1 == b.actions.size();
        const size_t size = 4 + a.actions.size();
        if (!last && size > 0xFFFF) throw std::invalid_argument("button action exceeds 64 KiB");
        w.U16(last ? 0 : static_cast<uint16_t>(size));
        w.U8(static_cast<uint8_t>(a.conditions >> 8));
        w.U8(static_cast<uint8_t>(a.conditions));
        w.Bytes(a.actions);
    }
    return Code(TagCode::DefineButton2);
}

uint16_t Encode(ByteWriter& w, const DefineButtonCxform& t, uint8_t) {
    w.U16(t.buttonId);
    w.WriteColorTransform(t.colorTransform, false);
    return Code(TagCode::DefineButtonCxform);
}

uint16_t Encode(ByteWriter& w, const DefineButtonSound& t, uint8_t) {
    w.U16(t.buttonId);
    // All four slots are always written, with a sound info only after nonzero ids, as
    // ReadDefineButtonSound expects.
    for (int i = 0; i < 4; ++i) {
        w.U16(t.soundIds[i]);
        if (t.soundIds[i] != 0) WriteSoundInfo(w, t.infos[i]);
    }
    return Code(TagCode::DefineButtonSound);
}

// ---- Sound and video ------------------------------------------------------------------------

uint16_t Encode(ByteWriter& w, const DefineSound& t, uint8_t) {
    w.U16(t.id);
    // Format, rate and the two sample flags pack into one byte of 4, 2, 1 and 1 bits.
    w.UBits(t.format, 4);
    w.UBits(t.rate, 2);
    w.UBits(t.is16Bit, 1);
    w.UBits(t.stereo, 1);
    w.U32(t.sampleCount);
    w.Bytes(t.data);
    return Code(TagCode::DefineSound);
}

uint16_t Encode(ByteWriter& w, const StartSound& t, uint8_t) {
    // Version 2 names the sound by class name instead of by id.
    if (t.version >= 2) {
        w.String(t.className);
    } else {
        w.U16(t.soundId);
    }
    WriteSoundInfo(w, t.info);
    return Code(t.version >= 2 ? TagCode::StartSound2 : TagCode::StartSound);
}

uint16_t Encode(ByteWriter& w, const SoundStreamHead& t, uint8_t) {
    // Two bytes of bit fields, playback settings then stream settings. The latency seek follows
    // only for Mp3.
    w.UBits(0, 4);
    w.UBits(t.playbackRate, 2);
    w.UBits(t.playback16Bit, 1);
    w.UBits(t.playbackStereo, 1);
    w.UBits(t.format, 4);
    w.UBits(t.streamRate, 2);
    w.UBits(t.stream16Bit, 1);
    w.UBits(t.streamStereo, 1);
    w.U16(t.samplesPerBlock);
    if (t.format == SoundFormat::Mp3) w.S16(t.latencySeek);
    return Code(t.version >= 2 ? TagCode::SoundStreamHead2 : TagCode::SoundStreamHead);
}

uint16_t Encode(ByteWriter& w, const SoundStreamBlock& t, uint8_t) {
    w.Bytes(t.data);
    return Code(TagCode::SoundStreamBlock);
}

uint16_t Encode(ByteWriter& w, const DefineVideoStream& t, uint8_t) {
    w.U16(t.id);
    w.U16(t.frameCount);
    w.U16(t.width);
    w.U16(t.height);
    // Four zero bits, 3 bits of deblocking and the smoothing bit make one byte before the codec
    // byte.
    w.UBits(0, 4);
    w.UBits(t.deblocking, 3);
    w.UBits(t.smoothing, 1);
    w.U8(t.codec);
    return Code(TagCode::DefineVideoStream);
}

uint16_t Encode(ByteWriter& w, const VideoFrame& t, uint8_t) {
    w.U16(t.streamId);
    w.U16(t.frame);
    w.Bytes(t.data);
    return Code(TagCode::VideoFrame);
}

// ---- Scripts and assets ---------------------------------------------------------------------

uint16_t Encode(ByteWriter& w, const DoAction& t, uint8_t) {
    w.Bytes(t.actions);
    return Code(TagCode::DoAction);
}

uint16_t Encode(ByteWriter& w, const DoInitAction& t, uint8_t) {
    w.U16(t.spriteId);
    w.Bytes(t.actions);
    return Code(TagCode::DoInitAction);
}

uint16_t Encode(ByteWriter& w, const DoAbc& t, uint8_t) {
    // hasHeader alone picks the tag: without it, only the bytecode is written, as DoABCLegacy.
    if (!t.hasHeader) {
        w.Bytes(t.data);
        return Code(TagCode::DoABCLegacy);
    }
    w.U32(t.flags);
    w.String(t.name);
    w.Bytes(t.data);
    return Code(TagCode::DoABC);
}

uint16_t Encode(ByteWriter& w, const ExportAssets& t, uint8_t) {
    WriteAssets(w, t.assets);
    return Code(TagCode::ExportAssets);
}

uint16_t Encode(ByteWriter& w, const ImportAssets& t, uint8_t) {
    w.String(t.url);
    // Version 2 writes the bytes 1 and 0 after the URL, the two bytes ReadImportAssets skips.
    if (t.version >= 2) {
        w.U8(1);
        w.U8(0);
    }
    WriteAssets(w, t.assets);
    return Code(t.version >= 2 ? TagCode::ImportAssets2 : TagCode::ImportAssets);
}

uint16_t Encode(ByteWriter& w, const SymbolClass& t, uint8_t) {
    WriteAssets(w, t.symbols);
    return Code(TagCode::SymbolClass);
}

uint16_t Encode(ByteWriter& w, const DefineBinaryData& t, uint8_t) {
    w.U16(t.id);
    w.U32(0);
    w.Bytes(t.data);
    return Code(TagCode::DefineBinaryData);
}

// ---- File bookkeeping -----------------------------------------------------------------------

uint16_t Encode(ByteWriter& w, const FileAttributes& t, uint8_t) {
    // A flag byte and three zero bytes, so the body is always four bytes.
    w.U8(static_cast<uint8_t>((t.useDirectBlit ? 0x40 : 0) | (t.useGpu ? 0x20 : 0) |
                              (t.hasMetadata ? 0x10 : 0) | (t.actionScript3 ? 0x08 : 0) |
                              (t.useNetwork ? 0x01 : 0)));
    w.U8(0);
    w.U8(0);
    w.U8(0);
    return Code(TagCode::FileAttributes);
}

uint16_t Encode(ByteWriter& w, const Metadata& t, uint8_t) {
    w.String(t.xml);
    return Code(TagCode::Metadata);
}

uint16_t Encode(ByteWriter& w, const ScriptLimits& t, uint8_t) {
    w.U16(t.maxRecursionDepth);
    w.U16(t.scriptTimeoutSeconds);
    return Code(TagCode::ScriptLimits);
}

uint16_t Encode(ByteWriter& w, const Protect& t, uint8_t) {
    // An absent password leaves the body empty, which ReadProtect reads back as no password.
    // Otherwise a zero U16 comes before the text.
    if (t.password) {
        w.U16(0);
        w.String(*t.password);
    }
    return Code(TagCode::Protect);
}

uint16_t Encode(ByteWriter& w, const EnableDebugger& t, uint8_t) {
    if (t.version >= 2) w.U16(0);
    w.String(t.password);
    return Code(t.version >= 2 ? TagCode::EnableDebugger2 : TagCode::EnableDebugger);
}

uint16_t Encode(ByteWriter& w, const ProductInfo& t, uint8_t) {
    w.U32(t.productId);
    w.U32(t.edition);
    w.U8(t.majorVersion);
    w.U8(t.minorVersion);
    // Each 64-bit value goes out as its low 32 bits, then its high 32 bits.
    w.U32(static_cast<uint32_t>(t.build));
    w.U32(static_cast<uint32_t>(t.build >> 32));
    w.U32(static_cast<uint32_t>(t.compilationDate));
    w.U32(static_cast<uint32_t>(t.compilationDate >> 32));
    return Code(TagCode::ProductInfo);
}

}  // namespace

}  // namespace detail

// The visit picks the Encode overload for the body's alternative. Only body bytes are produced,
// and they are returned with the tag code that Encode chose.
EncodedTag EncodeTag(const TagBody& body, uint8_t swfVersion) {
    ByteWriter w;
    // Every record type has its Encode above; a new one fails to compile until it has.
    const uint16_t code =
        std::visit([&](const auto& t) { return detail::Encode(w, t, swfVersion); }, body);
    return {code, w.Take()};
}

}  // namespace flash::swf
