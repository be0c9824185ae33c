#include "flash/swf/Writer.h"

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace flash::swf {

int SignedBitsNeeded(int32_t value) {
    uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return 33 - std::countl_zero(magnitude);
}

int UnsignedBitsNeeded(uint32_t value) {
    return 32 - std::countl_zero(value);
}

void ByteWriter::U8(uint8_t v) {
    FlushBits();
    bytes_.push_back(v);
}

void ByteWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void ByteWriter::Fixed8(double v) {
    S16(static_cast<int16_t>(std::lround(v * 256.0)));
}

void ByteWriter::Fixed16(double v) {
    S32(static_cast<int32_t>(std::llround(v * 65536.0)));
}

void ByteWriter::Float(float v) {
    U32(std::bit_cast<uint32_t>(v));
}

void ByteWriter::Double(double v) {
    // SWF 5+ action doubles store the high word first, each word little-endian.
    uint64_t bits = std::bit_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(bits >> 32));
    U32(static_cast<uint32_t>(bits));
}

void ByteWriter::EncodedU32(uint32_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        U8(b);
    } while (v);
}

void ByteWriter::String(std::string_view text) {
    FlushBits();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
}

void ByteWriter::Bytes(std::span<const uint8_t> data) {
    FlushBits();
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void ByteWriter::Rgb(uint32_t rgb) {
    U8(static_cast<uint8_t>(rgb >> 16));
    U8(static_cast<uint8_t>(rgb >> 8));
    U8(static_cast<uint8_t>(rgb));
}

void ByteWriter::Rgba(uint32_t rgba) {
    Rgb(rgba >> 8);
    U8(static_cast<uint8_t>(rgba));
}

void ByteWriter::UBits(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        bitBuffer_ = static_cast<uint8_t>((bitBuffer_ << 1) | ((value >> i) & 1));
        if (++bitCount_ == 8) {
            bytes_.push_back(bitBuffer_);
            bitBuffer_ = 0;
            bitCount_ = 0;
        }
    }
}

void ByteWriter::SBits(int32_t value, int bits) {
    UBits(static_cast<uint32_t>(value), bits);
}

void ByteWriter::FlushBits() {
    if (bitCount_ == 0) return;
    bytes_.push_back(static_cast<uint8_t>(bitBuffer_ << (8 - bitCount_)));
    bitBuffer_ = 0;
    bitCount_ = 0;
}

void ByteWriter::Rect(const TwipsRect& rect, int minBits) {
    int bits = minBits;
    for (int32_t v : {rect.xMin, rect.xMax, rect.yMin, rect.yMax}) {
        bits = std::max(bits, SignedBitsNeeded(v));
    }
    bits = std::min(bits, 31);
    FlushBits();
    UBits(static_cast<uint32_t>(bits), 5);
    SBits(rect.xMin, bits);
    SBits(rect.xMax, bits);
    SBits(rect.yMin, bits);
    SBits(rect.yMax, bits);
    FlushBits();
}

const std::vector<uint8_t>& ByteWriter::Data() {
    FlushBits();
    return bytes_;
}

std::vector<uint8_t> ByteWriter::Take() {
    FlushBits();
    return std::move(bytes_);
}

void AppendTag(std::vector<uint8_t>& out, TagCode code, std::span<const uint8_t> body,
               bool forceLongHeader) {
    ByteWriter w;
    uint16_t c = static_cast<uint16_t>(code);
    if (body.size() < 0x3F && !forceLongHeader) {
        w.U16(static_cast<uint16_t>((c << 6) | body.size()));
    } else {
        w.U16(static_cast<uint16_t>((c << 6) | 0x3F));
        w.U32(static_cast<uint32_t>(body.size()));
    }
    w.Bytes(body);
    const auto& framed = w.Data();
    out.insert(out.end(), framed.begin(), framed.end());
}

MovieWriter::MovieWriter(MovieHeader header) : header_(header) {}

void MovieWriter::Tag(TagCode code, std::span<const uint8_t> body, bool forceLongHeader) {
    AppendTag(tags_, code, body, forceLongHeader);
    if (code == TagCode::ShowFrame) ++frames_;
    if (code == TagCode::End) ended_ = true;
}

void MovieWriter::RawTag(uint16_t code, std::span<const uint8_t> body, bool forceLongHeader) {
    AppendTag(tags_, static_cast<TagCode>(code), body, forceLongHeader);
}

void MovieWriter::RawBytes(std::span<const uint8_t> bytes) {
    tags_.insert(tags_.end(), bytes.begin(), bytes.end());
}

void MovieWriter::SetBackgroundColor(uint32_t rgb) {
    ByteWriter w;
    w.Rgb(rgb);
    Tag(TagCode::SetBackgroundColor, w.Data());
}

void MovieWriter::ShowFrame() {
    Tag(TagCode::ShowFrame);
}

void MovieWriter::End() {
    Tag(TagCode::End);
}

std::vector<uint8_t> MovieWriter::Finish() {
    if (!ended_) End();

    ByteWriter body;
    body.Rect(header_.frameSize);
    body.U16(header_.frameRate);
    body.U16(header_.frameCount.value_or(static_cast<uint16_t>(frames_)));
    body.Bytes(tags_);
    std::vector<uint8_t> plain = body.Take();

    const uint32_t fileLength =
        header_.fileLength.value_or(static_cast<uint32_t>(plain.size() + 8));
    std::vector<uint8_t> out;
    out.push_back(header_.compression == Compression::Zlib ? 'C' : 'F');
    out.push_back('W');
    out.push_back('S');
    out.push_back(header_.version);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(fileLength >> (8 * i)));

    if (header_.compression == Compression::None) {
        out.insert(out.end(), plain.begin(), plain.end());
        return out;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(packedSize));
    return out;
}

bool WriteFile(const char* path, std::span<const uint8_t> bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace flash::swf
