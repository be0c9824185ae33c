// Writing SWF movies: the byte and bit encodings of the format, the encoding of every record of
// Types.h, and a movie builder that frames tags and produces FWS, CWS or ZWS files. Tests build
// their fixtures with it and the build writes the demo movie with it. The writer trusts its input
// but refuses values the format cannot hold (std::invalid_argument).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "flash/swf/TagCodes.h"
#include "flash/swf/Types.h"

namespace flash::swf {

// Number of bits a signed value needs in a bit field (sign bit included).
int SignedBitsNeeded(int32_t value);
// Number of bits an unsigned value needs.
int UnsignedBitsNeeded(uint32_t value);

// Little-endian bytes with bit fields packed most significant bit first, as SWF stores them.
class ByteWriter {
public:
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void S16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Fixed8(double v);   // 8.8 fixed point
    void Fixed16(double v);  // 16.16 fixed point
    void Float(float v);
    void Double(double v);
    void EncodedU32(uint32_t v);
    void String(std::string_view text);  // NUL-terminated
    void Bytes(std::span<const uint8_t> data);
    void Rgb(uint32_t rgb);    // 0xRRGGBB
    void Rgba(uint32_t rgba);  // 0xRRGGBBAA
    void Color(const swf::Rgba& color, bool withAlpha);
    void Argb(const swf::Rgba& color);
    void Float16(float v);  // IEEE half precision, rounded to nearest

    // Bit fields. Byte-level writes first flush a partly filled byte.
    void UBits(uint32_t value, int bits);
    void SBits(int32_t value, int bits);
    void FBits(double value, int bits);  // signed 16.16
    void FlushBits();

    // A RECT record with the smallest field width that holds all four values (or the given width).
    void Rect(const TwipsRect& rect, int minBits = 0);
    // MATRIX with the smallest field widths; scale and rotate parts only when not identity.
    void WriteMatrix(const Matrix& m);
    // CXFORM / CXFORMWITHALPHA with the smallest field width; only the parts that differ from the
    // identity.
    void WriteColorTransform(const ColorTransform& cx, bool withAlpha);

    const std::vector<uint8_t>& Data();
    std::vector<uint8_t> Take();
    size_t Size() const { return bytes_.size() + (bitCount_ ? 1 : 0); }

private:
    std::vector<uint8_t> bytes_;
    uint8_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

// The 16.16 fixed-point encoding of a value (rounded), checked to fit in 32 bits.
int32_t ToFixed16(double v);

struct MovieHeader {
    uint8_t version = 10;
    TwipsRect frameSize{0, 550 * 20, 0, 400 * 20};
    uint16_t frameRate = 24 << 8;  // 8.8 fixed point
    // The frame count stored in the header; when empty, the number of ShowFrame tags written.
    std::optional<uint16_t> frameCount;
    Compression compression = Compression::None;
    // Override for the FileLength header field; when empty, the true uncompressed length.
    std::optional<uint32_t> fileLength;
};

// Frames one tag: the short form for bodies under 63 bytes unless a long header is forced.
void AppendTag(std::vector<uint8_t>& out, TagCode code, std::span<const uint8_t> body,
               bool forceLongHeader = false);

class MovieWriter {
public:
    explicit MovieWriter(MovieHeader header = {});

    void Tag(TagCode code, std::span<const uint8_t> body = {}, bool forceLongHeader = false);
    // A tag with a code the format may not know; bytes go out as given.
    void RawTag(uint16_t code, std::span<const uint8_t> body, bool forceLongHeader = false);
    // Raw bytes appended to the tag stream unframed (for malformed fixtures).
    void RawBytes(std::span<const uint8_t> bytes);

    void SetBackgroundColor(uint32_t rgb);
    void ShowFrame();
    void End();

    // Encodes any record (see EncodeTag) for this movie's version and appends it.
    void Add(const TagBody& body);

    int FramesWritten() const { return frames_; }

    // The whole file. Writes the End tag when none was written.
    std::vector<uint8_t> Finish();

private:
    MovieHeader header_;
    std::vector<uint8_t> tags_;
    int frames_ = 0;
    bool ended_ = false;
};

// One record as a tag: the code follows from the record (and its `version`); RawTag keeps its own.
struct EncodedTag {
    uint16_t code = 0;
    std::vector<uint8_t> body;
};
EncodedTag EncodeTag(const TagBody& body, uint8_t swfVersion);

// Frames a list of tags (sprites' tags too) and appends the End tag.
std::vector<uint8_t> EncodeTagList(std::span<const Tag> tags, uint8_t swfVersion);

// A whole file from a header and tags: the compression, version, frame size, rate and count come
// from `header`; the file length is computed.
std::vector<uint8_t> WriteMovie(const FileHeader& header, std::span<const Tag> tags);

// Writes bytes to a file; false when it cannot be written.
bool WriteFile(const char* path, std::span<const uint8_t> bytes);

}  // namespace flash::swf
