// Per-family tag body readers, shared by the dispatcher in TagReader.cpp.
#pragma once

#include <vector>

#include "flash/swf/ByteReader.h"
#include "flash/swf/Reader.h"
#include "flash/swf/Types.h"

namespace flash::swf::detail {

struct TagContext {
    uint16_t code = 0;
    size_t offset = 0;      // the tag header's position in the uncompressed file
    size_t bodyOffset = 0;  // the body's position in the uncompressed file
    uint8_t swfVersion = 0;
    int spriteDepth = 0;  // 0 on the main timeline
    std::vector<ReadError>* errors = nullptr;
    const ReadOptions* options = nullptr;
};

// Shapes (ShapeTagReader.cpp).
DefineShape ReadDefineShape(ByteReader& r, int version);
DefineMorphShape ReadDefineMorphShape(ByteReader& r, int version);

// Fonts and text (FontTagReader.cpp).
DefineFont ReadDefineFont1(ByteReader& r);
DefineFont ReadDefineFont23(ByteReader& r, int version);
DefineFontInfo ReadDefineFontInfo(ByteReader& r, int version);
DefineFontAlignZones ReadDefineFontAlignZones(ByteReader& r);
DefineText ReadDefineText(ByteReader& r, int version);
DefineEditText ReadDefineEditText(ByteReader& r);
DefineFontName ReadDefineFontName(ByteReader& r);
DefineFont4 ReadDefineFont4(ByteReader& r);
CsmTextSettings ReadCsmTextSettings(ByteReader& r);

// Bitmaps, sound and video (MediaTagReader.cpp).
DefineBitsJpeg ReadDefineBitsJpeg(ByteReader& r, int version);
DefineBitsLossless ReadDefineBitsLossless(ByteReader& r, int version);
DefineSound ReadDefineSound(ByteReader& r);
SoundStreamHead ReadSoundStreamHead(ByteReader& r, int version);
DefineVideoStream ReadDefineVideoStream(ByteReader& r);
StartSound ReadStartSound(ByteReader& r, int version);
VideoFrame ReadVideoFrame(ByteReader& r);

// One tag body; a body that fails to parse is reported and comes back as RawTag.
TagBody ReadTagBodyInContext(std::span<const uint8_t> body, const TagContext& ctx);

// Tags of a timeline, with sprite nesting tracked.
std::vector<Tag> ReadTagList(std::span<const uint8_t> data, size_t baseOffset,
                             const TagContext& parent);

}  // namespace flash::swf::detail
