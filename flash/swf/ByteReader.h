// Bounds-checked reading of SWF's little-endian bytes and most-significant-bit-first bit fields.
// A read past the end never touches memory outside the span: it puts the reader into the failed
// state, moves it to the end and returns zeros; every later read also returns zeros. Callers read
// a whole record and check Ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "flash/swf/Types.h"

namespace flash::swf {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    bool Ok() const { return !failed_; }
    // Why the reader failed: "truncated" for reads past the end, or the reason given to Fail().
    const std::string& FailReason() const { return reason_; }
    // Marks the record as malformed (the first reason is kept) and stops further reads.
    void Fail(std::string reason);

    size_t Position() const { return pos_; }
    size_t Size() const { return data_.size(); }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    std::span<const uint8_t> Data() const { return data_; }

    // Byte-level reads; each first drops the rest of a partly read byte.
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    int8_t S8() { return static_cast<int8_t>(U8()); }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    double Fixed16();  // FIXED: 16.16
    double Fixed8();   // FIXED8: 8.8
    float Float16();   // FLOAT16: IEEE half precision
    float Float();
    double Double();        // action-record double: high word first, each word little-endian
    uint32_t EncodedU32();  // 1 to 5 bytes, 7 bits each
    // A NUL-terminated string, without the NUL. A string running to the end fails the reader and
    // returns what was there.
    std::string String();
    // `count` raw bytes; an empty span (and failure) when fewer remain.
    std::span<const uint8_t> Bytes(size_t count);
    // Everything from the current byte to the end.
    std::span<const uint8_t> Rest();
    void Skip(size_t count);
    // Moves to an absolute byte position (at most Size()); fails past the end.
    void Seek(size_t position);

    // Bit fields, most significant bit first. Widths above 32 fail the reader.
    uint32_t UBits(int bits);
    int32_t SBits(int bits);
    double FBits(int bits);  // signed 16.16
    bool Flag() { return UBits(1) != 0; }
    void AlignToByte() { bitCount_ = 0; }
    // Bits still unread in the data (the rest of the current byte included).
    size_t RemainingBits() const { return Remaining() * 8 + bitCount_; }

    // Compound records.
    TwipsRect Rect();
    Matrix ReadMatrix();
    ColorTransform ReadColorTransform(bool withAlpha);
    Rgba Rgb();
    Rgba RgbaColor();
    Rgba Argb();

private:
    bool Need(size_t bytes);

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    uint8_t bitBuffer_ = 0;
    int bitCount_ = 0;  // unread bits left in bitBuffer_
    bool failed_ = false;
    std::string reason_;
};

}  // namespace flash::swf
