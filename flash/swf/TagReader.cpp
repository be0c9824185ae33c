// The tag dispatcher, timelines (the main one and sprites'), and the display-list, button,
// script and bookkeeping tags.
#include <string>

#include "flash/swf/RecordReaders_p.h"
#include "flash/swf/TagReaders_p.h"

namespace flash::swf {

namespace detail {

namespace {

// Builds a Bytes value from the span's full range. Every raw payload kept in a parsed record comes
// through here.
Bytes ToBytes(std::span<const uint8_t> s) {
    return Bytes(s.begin(), s.end());
}

// Version 1 has a fixed layout: character id, depth and matrix. A colour transform without alpha
// follows only if the tag still has bytes after the matrix; otherwise colorTransform stays empty.
PlaceObject ReadPlaceObject1(ByteReader& r) {
    PlaceObject p;
    p.version = 1;
    p.characterId = r.U16();
    p.depth = r.U16();
    p.matrix = r.ReadMatrix();
    if (r.Ok() && !r.AtEnd()) p.colorTransform = r.ReadColorTransform(false);
    return p;
}

// Versions 2 and 3 start with a flag byte, plus a second one for version 3. Its bits say which
// optional fields follow, and those fields are read in one fixed order. For example, flags 0x06 in
// version 2 give a depth, a character id and a matrix, with move false.
PlaceObject ReadPlaceObject23(ByteReader& r, int version, uint8_t swfVersion) {
    PlaceObject p;
    p.version = static_cast<uint8_t>(version);
    const uint8_t flags = r.U8();
    // Version 2 has no second flag byte, and leaving flags3 at zero keeps every version-3-only
    // field unset.
    const uint8_t flags3 = version >= 3 ? r.U8() : 0;
    const bool hasClipActions = flags & 0x80;
    const bool hasClipDepth = flags & 0x40;
    const bool hasName = flags & 0x20;
    const bool hasRatio = flags & 0x10;
    const bool hasColorTransform = flags & 0x08;
    const bool hasMatrix = flags & 0x04;
    const bool hasCharacter = flags & 0x02;
    p.move = flags & 0x01;
    const bool hasBackground = flags3 & 0x40;
    const bool hasVisible = flags3 & 0x20;
    p.hasImage = flags3 & 0x10;
    const bool hasClassName = flags3 & 0x08;
    const bool hasCacheAsBitmap = flags3 & 0x04;
    const bool hasBlendMode = flags3 & 0x02;
    const bool hasFilters = flags3 & 0x01;
    p.depth = r.U16();
    // The class name comes before the character id. It is also present when hasImage and
    // hasCharacter are both set, even without its own flag, and the writer enforces the same
    // pairing.
    if (hasClassName || (p.hasImage && hasCharacter)) p.className = r.String();
    if (hasCharacter) p.characterId = r.U16();
    if (hasMatrix) p.matrix = r.ReadMatrix();
    if (hasColorTransform) p.colorTransform = r.ReadColorTransform(true);
    if (hasRatio) p.ratio = r.U16();
    if (hasName) p.name = r.String();
    if (hasClipDepth) p.clipDepth = r.U16();
    if (hasFilters) p.filters = ReadFilterList(r);
    if (hasBlendMode) p.blendMode = ReadBlendMode(r);
    // Some writers set the flag without the byte; the flag alone then means "cache".
    if (hasCacheAsBitmap) p.cacheAsBitmap = r.AtEnd() ? true : r.U8() != 0;
    if (hasVisible) p.visible = r.U8() != 0;
    if (hasBackground) p.backgroundColor = r.RgbaColor();
    // Clip actions come last. swfVersion is passed on because, as WriteClipActions shows, event
    // masks take four bytes from SWF 6 and two bytes before it.
    if (hasClipActions) p.clipActions = ReadClipActions(r, swfVersion);
    return p;
}

// The caller's loop has already read the flag byte, where zero marks the end of the records.
// Blend-mode and filter bits count only in version 2. Every version 2 record carries a colour
// transform with alpha.
ButtonRecord ReadButtonRecord(ByteReader& r, uint8_t flags, int version) {
    ButtonRecord b;
    const bool hasBlendMode = version >= 2 && (flags & 0x20);
    const bool hasFilters = version >= 2 && (flags & 0x10);
    b.stateHitTest = flags & 0x08;
    b.stateDown = flags & 0x04;
    b.stateOver = flags & 0x02;
    b.stateUp = flags & 0x01;
    b.characterId = r.U16();
    b.depth = r.U16();
    b.matrix = r.ReadMatrix();
    if (version >= 2) {
        b.colorTransform = r.ReadColorTransform(true);
        if (hasFilters) b.filters = ReadFilterList(r);
        if (hasBlendMode) b.blendMode = ReadBlendMode(r);
    }
    return b;
}

// Version 1 holds records followed by one action list that runs to the end of the body. Version 2
// adds a menu flag and an ActionOffset counted from the offset field's own position, then a chain
// of condition actions. For example, an offset field at position 3 holding 20 puts the first
// condition action at 23; an offset of 0 means there are none.
DefineButton ReadDefineButton(ByteReader& r, int version) {
    DefineButton b;
    b.version = static_cast<uint8_t>(version);
    b.id = r.U16();
    size_t actionsAt = 0;
    if (version >= 2) {
        b.trackAsMenu = r.U8() & 0x01;
        const size_t fieldAt = r.Position();
        const uint16_t actionOffset = r.U16();
        actionsAt = actionOffset ? fieldAt + actionOffset : 0;
    }
    while (r.Ok()) {
        const uint8_t flags = r.U8();
        if (flags == 0) break;
        ButtonRecord record = ReadButtonRecord(r, flags, version);
        if (r.Ok()) b.records.push_back(std::move(record));
    }
    // The partial button is returned as is, and the dispatcher, seeing the failed reader, keeps
    // the whole body as a RawTag.
    if (!r.Ok()) return b;
    if (version < 2) {
        ButtonAction action;
        action.actions = ToBytes(r.Rest());
        // An empty remainder adds no entry, so a version 1 button without actions reads back with
        // an empty actions vector.
        if (!action.actions.empty()) b.actions.push_back(std::move(action));
        return b;
    }
    if (actionsAt == 0) return b;
    r.Seek(actionsAt);
    while (r.Ok() && !r.AtEnd()) {
        const size_t recordAt = r.Position();
        const uint16_t size = r.U16();
        ButtonAction action;
        action.conditions = static_cast<uint16_t>(r.U8() << 8);
        action.conditions |= r.U8();
        // A size of 0 marks the last condition action, whose bytes run to the end of the tag.
        if (size == 0) {
            action.actions = ToBytes(r.Rest());
        } else {
            // The size counts from the start of the record, including its 2-byte size and 2-byte
            // conditions, so anything under 4 cannot hold its own header. A size reaching past the
            // body fails the tag.
            if (size < 4 || recordAt + size > r.Size()) {
                r.Fail("button condition action size past the end");
                break;
            }
            // After the four header bytes the position is recordAt + 4, so this reads size - 4
            // action bytes. For example, recordAt 40 with size 10 reads 6 bytes and leaves the
            // reader at 50, the next record.
            action.actions = ToBytes(r.Bytes(recordAt + size - r.Position()));
        }
        if (r.Ok()) b.actions.push_back(std::move(action));
        if (size == 0) break;
    }
    return b;
}

// Reads up to four sound slots and stops early if the body ends. A sound info follows a slot only
// when its id is nonzero; slots not reached keep their defaults.
DefineButtonSound ReadDefineButtonSound(ByteReader& r) {
    DefineButtonSound s;
    s.buttonId = r.U16();
    for (int i = 0; i < 4 && r.Ok() && !r.AtEnd(); ++i) {
        s.soundIds[i] = r.U16();
        if (s.soundIds[i] != 0) s.infos[i] = ReadSoundInfo(r);
    }
    return s;
}

// A 16-bit count, then that many id and string pairs; ExportAssets, ImportAssets and SymbolClass
// all use this layout. Reading stops at the first failure, and the half-read entry is dropped.
std::vector<AssetEntry> ReadAssetList(ByteReader& r) {
    std::vector<AssetEntry> entries;
    const size_t count = r.U16();
    for (size_t i = 0; i < count && r.Ok(); ++i) {
        AssetEntry e;
        e.id = r.U16();
        e.name = r.String();
        if (r.Ok()) entries.push_back(std::move(e));
    }
    return entries;
}

// Two counted lists, scenes then frame labels, with counts and frame numbers in EncodedU32 form. A
// failure ends both loops, and the dispatcher then discards the partial result.
DefineSceneAndFrameLabelData ReadSceneAndFrameLabels(ByteReader& r) {
    DefineSceneAndFrameLabelData d;
    const uint32_t scenes = r.EncodedU32();
    for (uint32_t i = 0; i < scenes && r.Ok(); ++i) {
        SceneEntry s;
        s.frameOffset = r.EncodedU32();
        s.name = r.String();
        if (r.Ok()) d.scenes.push_back(std::move(s));
    }
    const uint32_t labels = r.EncodedU32();
    for (uint32_t i = 0; i < labels && r.Ok(); ++i) {
        FrameLabelEntry l;
        l.frame = r.EncodedU32();
        l.label = r.String();
        if (r.Ok()) d.labels.push_back(std::move(l));
    }
    return d;
}

// Version 1 has the character id before the depth. Version 2 holds the depth alone and leaves
// characterId at its default.
RemoveObject ReadRemoveObject(ByteReader& r, int version) {
    RemoveObject o;
    o.version = static_cast<uint8_t>(version);
    if (version == 1) o.characterId = r.U16();
    o.depth = r.U16();
    return o;
}

// The anchor byte is read only when the body has bytes left after the name.
FrameLabel ReadFrameLabel(ByteReader& r) {
    FrameLabel l;
    l.name = r.String();
    if (r.Ok() && !r.AtEnd()) l.anchor = r.U8() != 0;
    return l;
}

DefineButtonCxform ReadDefineButtonCxform(ByteReader& r) {
    DefineButtonCxform c;
    c.buttonId = r.U16();
    c.colorTransform = r.ReadColorTransform(false);
    return c;
}

// A sprite is its id, its frame count and a nested tag list, read by ReadTagList one level deeper.
// With maxSpriteDepth 2, the main timeline (depth 0) and a sprite inside it (depth 1) may hold
// sprites. A sprite met at depth 2 fails the reader and is kept as a RawTag with an error.
DefineSprite ReadDefineSprite(ByteReader& r, const TagContext& ctx) {
    DefineSprite s;
    s.id = r.U16();
    s.frameCount = r.U16();
    if (!r.Ok()) return s;
    if (ctx.spriteDepth >= ctx.options->maxSpriteDepth) {
        r.Fail("sprites nested deeper than " + std::to_string(ctx.options->maxSpriteDepth) +
               " levels");
        return s;
    }
    TagContext inner = ctx;
    inner.spriteDepth = ctx.spriteDepth + 1;
    const size_t start = r.Position();
    // Nested offsets stay file positions: with the body at file offset 100, the 4 header bytes put
    // the nested base at 104. The nested list has its own reader and reports through the shared
    // error vector, so a bad inner tag does not fail this sprite.
    s.tags = ReadTagList(r.Rest(), ctx.bodyOffset + start, inner);
    return s;
}

DoInitAction ReadDoInitAction(ByteReader& r) {
    DoInitAction a;
    a.spriteId = r.U16();
    a.actions = ToBytes(r.Rest());
    return a;
}

// DoABC with its flags and name, or the older tag with the byte code alone.
DoAbc ReadDoAbc(ByteReader& r, bool hasHeader) {
    DoAbc a;
    a.hasHeader = hasHeader;
    if (hasHeader) {
        a.flags = r.U32();
        a.name = r.String();
    }
    a.data = ToBytes(r.Rest());
    return a;
}

// Version 2 has two extra bytes after the URL. They are skipped and not stored, and the writer
// recreates them.
ImportAssets ReadImportAssets(ByteReader& r, int version) {
    ImportAssets i;
    i.version = static_cast<uint8_t>(version);
    i.url = r.String();
    if (i.version == 2) r.Skip(2);  // reserved
    i.assets = ReadAssetList(r);
    return i;
}

// The four bytes after the id are dropped, and the writer puts zeros back.
DefineBinaryData ReadDefineBinaryData(ByteReader& r) {
    DefineBinaryData d;
    d.id = r.U16();
    r.U32();  // reserved
    d.data = ToBytes(r.Rest());
    return d;
}

DefineScalingGrid ReadDefineScalingGrid(ByteReader& r) {
    DefineScalingGrid g;
    g.characterId = r.U16();
    g.splitter = r.Rect();
    return g;
}

// Only the bits of the first byte are kept. Rest consumes the remaining bytes, which the writer
// replaces with three zero bytes.
FileAttributes ReadFileAttributes(ByteReader& r) {
    FileAttributes a;
    const uint8_t flags = r.U8();
    a.useDirectBlit = flags & 0x40;
    a.useGpu = flags & 0x20;
    a.hasMetadata = flags & 0x10;
    a.actionScript3 = flags & 0x08;
    a.useNetwork = flags & 0x01;
    r.Rest();  // reserved
    return a;
}

// The rest of the tag as text, without the terminator when there is one.
std::string ReadTrailingText(ByteReader& r) {
    auto rest = r.Rest();
    std::string text(rest.begin(), rest.end());
    // Only one trailing NUL is removed; earlier zero bytes stay in the text.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

Metadata ReadMetadata(ByteReader& r) {
    // Tolerate a missing terminator: the text is the rest of the tag.
    Metadata m;
    m.xml = ReadTrailingText(r);
    return m;
}

ScriptLimits ReadScriptLimits(ByteReader& r) {
    ScriptLimits s;
    s.maxRecursionDepth = r.U16();
    s.scriptTimeoutSeconds = r.U16();
    return s;
}

SetTabIndex ReadSetTabIndex(ByteReader& r) {
    SetTabIndex s;
    s.depth = r.U16();
    s.tabIndex = r.U16();
    return s;
}

// An empty body leaves password unset, and the writer turns that back into an empty body.
Protect ReadProtect(ByteReader& r) {
    Protect p;
    if (r.AtEnd()) return p;
    // Written as a reserved 16-bit zero and the password hash; older files have the hash alone.
    auto head = r.Data();
    // Nothing has been read yet, so these are the body's first two bytes. Only when both are zero
    // are they taken as the reserved field and skipped.
    if (head.size() >= 2 && head[0] == 0 && head[1] == 0) r.Skip(2);
    p.password = ReadTrailingText(r);
    return p;
}

// Version 2 starts with a reserved 16-bit field, which is dropped.
EnableDebugger ReadEnableDebugger(ByteReader& r, int version) {
    EnableDebugger d;
    d.version = static_cast<uint8_t>(version);
    if (version == 2) r.U16();  // reserved
    d.password = ReadTrailingText(r);
    return d;
}

// A fixed 26-byte layout: two 32-bit fields, two version bytes, then two 64-bit values.
ProductInfo ReadProductInfo(ByteReader& r) {
    ProductInfo p;
    p.productId = r.U32();
    p.edition = r.U32();
    p.majorVersion = r.U8();
    p.minorVersion = r.U8();
    p.build = r.U64();
    p.compilationDate = r.U64();
    return p;
}

// One body by its tag code; codes this library does not know come back as RawTag.
TagBody ReadKnownBody(ByteReader& r, const TagContext& ctx) {
    // Codes without a case fall to the default branch, including values outside TagCode's listed
    // ones.
    switch (static_cast<TagCode>(ctx.code)) {
        // Timelines and the display list.
        case TagCode::ShowFrame:
            return ShowFrame{};
        case TagCode::PlaceObject:
            return ReadPlaceObject1(r);
        case TagCode::PlaceObject2:
            return ReadPlaceObject23(r, 2, ctx.swfVersion);
        case TagCode::PlaceObject3:
            return ReadPlaceObject23(r, 3, ctx.swfVersion);
        case TagCode::RemoveObject:
            return ReadRemoveObject(r, 1);
        case TagCode::RemoveObject2:
            return ReadRemoveObject(r, 2);
        case TagCode::FrameLabel:
            return ReadFrameLabel(r);
        case TagCode::SetBackgroundColor:
            return SetBackgroundColor{r.Rgb()};
        case TagCode::DefineSprite:
            return ReadDefineSprite(r, ctx);
        case TagCode::DefineSceneAndFrameLabelData:
            return ReadSceneAndFrameLabels(r);
        case TagCode::SetTabIndex:
            return ReadSetTabIndex(r);
        // Shapes and bitmaps.
        case TagCode::DefineShape:
            return ReadDefineShape(r, 1);
        case TagCode::DefineShape2:
            return ReadDefineShape(r, 2);
        case TagCode::DefineShape3:
            return ReadDefineShape(r, 3);
        case TagCode::DefineShape4:
            return ReadDefineShape(r, 4);
        case TagCode::DefineMorphShape:
            return ReadDefineMorphShape(r, 1);
        case TagCode::DefineMorphShape2:
            return ReadDefineMorphShape(r, 2);
        case TagCode::DefineBits:
            return ReadDefineBitsJpeg(r, 1);
        case TagCode::DefineBitsJPEG2:
            return ReadDefineBitsJpeg(r, 2);
        case TagCode::DefineBitsJPEG3:
            return ReadDefineBitsJpeg(r, 3);
        case TagCode::DefineBitsJPEG4:
            return ReadDefineBitsJpeg(r, 4);
        case TagCode::JPEGTables:
            return JpegTables{ToBytes(r.Rest())};
        case TagCode::DefineBitsLossless:
            return ReadDefineBitsLossless(r, 1);
        case TagCode::DefineBitsLossless2:
            return ReadDefineBitsLossless(r, 2);
        case TagCode::DefineScalingGrid:
            return ReadDefineScalingGrid(r);
        // Fonts and text.
        case TagCode::DefineFont:
            return ReadDefineFont1(r);
        case TagCode::DefineFont2:
            return ReadDefineFont23(r, 2);
        case TagCode::DefineFont3:
            return ReadDefineFont23(r, 3);
        case TagCode::DefineFontInfo:
            return ReadDefineFontInfo(r, 1);
        case TagCode::DefineFontInfo2:
            return ReadDefineFontInfo(r, 2);
        case TagCode::DefineFontAlignZones:
            return ReadDefineFontAlignZones(r);
        case TagCode::DefineFontName:
            return ReadDefineFontName(r);
        case TagCode::DefineFont4:
            return ReadDefineFont4(r);
        case TagCode::CSMTextSettings:
            return ReadCsmTextSettings(r);
        case TagCode::DefineText:
            return ReadDefineText(r, 1);
        case TagCode::DefineText2:
            return ReadDefineText(r, 2);
        case TagCode::DefineEditText:
            return ReadDefineEditText(r);
        // Buttons.
        case TagCode::DefineButton:
            return ReadDefineButton(r, 1);
        case TagCode::DefineButton2:
            return ReadDefineButton(r, 2);
        case TagCode::DefineButtonCxform:
            return ReadDefineButtonCxform(r);
        case TagCode::DefineButtonSound:
            return ReadDefineButtonSound(r);
        // Sound and video.
        case TagCode::DefineSound:
            return ReadDefineSound(r);
        case TagCode::StartSound:
            return ReadStartSound(r, 1);
        case TagCode::StartSound2:
            return ReadStartSound(r, 2);
        case TagCode::SoundStreamHead:
            return ReadSoundStreamHead(r, 1);
        case TagCode::SoundStreamHead2:
            return ReadSoundStreamHead(r, 2);
        case TagCode::SoundStreamBlock:
            return SoundStreamBlock{ToBytes(r.Rest())};
        case TagCode::DefineVideoStream:
            return ReadDefineVideoStream(r);
        case TagCode::VideoFrame:
            return ReadVideoFrame(r);
        // Scripts and assets.
        case TagCode::DoAction:
            return DoAction{ToBytes(r.Rest())};
        case TagCode::DoInitAction:
            return ReadDoInitAction(r);
        case TagCode::DoABC:
            return ReadDoAbc(r, true);
        case TagCode::DoABCLegacy:
            return ReadDoAbc(r, false);
        case TagCode::ExportAssets:
            return ExportAssets{ReadAssetList(r)};
        case TagCode::ImportAssets:
            return ReadImportAssets(r, 1);
        case TagCode::ImportAssets2:
            return ReadImportAssets(r, 2);
        case TagCode::SymbolClass:
            return SymbolClass{ReadAssetList(r)};
        case TagCode::DefineBinaryData:
            return ReadDefineBinaryData(r);
        // File bookkeeping.
        case TagCode::FileAttributes:
            return ReadFileAttributes(r);
        case TagCode::Metadata:
            return ReadMetadata(r);
        case TagCode::ScriptLimits:
            return ReadScriptLimits(r);
        case TagCode::Protect:
            return ReadProtect(r);
        case TagCode::EnableDebugger:
            return ReadEnableDebugger(r, 1);
        case TagCode::EnableDebugger2:
            return ReadEnableDebugger(r, 2);
        case TagCode::ProductInfo:
            return ReadProductInfo(r);
        default:
            // The whole body is kept under its original code, so Encode(RawTag) writes it back
            // unchanged.
            return RawTag{ctx.code, ToBytes(r.Rest())};
    }
}

}  // namespace

// Parses one body with a fresh reader, and only the reader's failed state decides the outcome. A
// failure anywhere discards the partial record and appends an error with the code and header
// offset. The whole body is then returned as a RawTag. Bytes a reader leaves unread do not count
// as a failure.
TagBody ReadTagBodyInContext(std::span<const uint8_t> body, const TagContext& ctx) {
    ByteReader r(body);
    TagBody result = ReadKnownBody(r, ctx);
    if (r.Ok()) return result;
    ctx.errors->push_back({ctx.code, ctx.offset, r.FailReason() + "; kept as raw bytes"});
    return RawTag{ctx.code, ToBytes(body)};
}

// Walks tag headers and bodies. The 16-bit header holds the code in its top 10 bits and the length
// in its low 6; for example, 0x0040 is code 1 with an empty body. A length of 0x3F means a 32-bit
// length follows. The list stops at End, at a cut-short header, or at a length past the data, and
// tags read before the stop are returned.
std::vector<Tag> ReadTagList(std::span<const uint8_t> data, size_t baseOffset,
                             const TagContext& parent) {
    std::vector<Tag> tags;
    ByteReader r(data);
    while (!r.AtEnd()) {
        const size_t tagAt = r.Position();
        const uint16_t header = r.U16();
        uint32_t length = header & 0x3F;
        const uint16_t code = header >> 6;
        if (length == 0x3F) length = r.U32();
        if (!r.Ok()) {
            parent.errors->push_back(
                {-1, baseOffset + tagAt, "tag header cut short at the end of the data"});
            break;
        }
        // The End tag is not stored, and any bytes after it are ignored.
        if (code == static_cast<uint16_t>(TagCode::End)) break;
        // An oversize length leaves no reliable place to resume, so the rest of this timeline is
        // dropped.
        if (length > r.Remaining()) {
            parent.errors->push_back(
                {code, baseOffset + tagAt,
                 "tag length " + std::to_string(length) + " runs past the end of the data (" +
                     std::to_string(r.Remaining()) + " bytes left); the timeline ends here"});
            break;
        }
        const size_t bodyAt = r.Position();
        auto body = r.Bytes(length);
        // Each tag gets a copy of the parent context with its own code and offsets. Sprite depth,
        // the error vector and the options carry over.
        TagContext ctx = parent;
        ctx.code = code;
        ctx.offset = baseOffset + tagAt;
        ctx.bodyOffset = baseOffset + bodyAt;
        Tag tag;
        tag.code = code;
        tag.offset = ctx.offset;
        tag.body = ReadTagBodyInContext(body, ctx);
        tags.push_back(std::move(tag));
    }
    return tags;
}

}  // namespace detail

// Reads a top-level timeline from a fresh context at sprite depth 0. errors and options are held
// by pointer during the call, and errors gains one entry per problem, including problems inside
// sprites.
std::vector<Tag> ReadTags(std::span<const uint8_t> data, size_t baseOffset, uint8_t swfVersion,
                          std::vector<ReadError>& errors, const ReadOptions& options) {
    detail::TagContext ctx;
    ctx.swfVersion = swfVersion;
    ctx.errors = &errors;
    ctx.options = &options;
    return detail::ReadTagList(data, baseOffset, ctx);
}

TagBody ReadTagBody(uint16_t code, std::span<const uint8_t> body, uint8_t swfVersion, size_t offset,
                    std::vector<ReadError>& errors, const ReadOptions& options) {
    detail::TagContext ctx;
    ctx.code = code;
    ctx.offset = offset;
    // With no header in hand, the body offset assumes the 2-byte header for bodies under 63 bytes
    // and the 6-byte form otherwise. For example, a 10-byte body at offset 200 starts at 202, and
    // a 63-byte body at 206.
    ctx.bodyOffset = offset + (body.size() < 0x3F ? 2 : 6);
    ctx.swfVersion = swfVersion;
    ctx.errors = &errors;
    ctx.options = &options;
    return detail::ReadTagBodyInContext(body, ctx);
}

}  // namespace flash::swf
