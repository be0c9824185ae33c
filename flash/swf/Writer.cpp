#include "flash/swf/Writer.h"

#include "flash/swf/Compression.h"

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

void ByteWriter::Color(const swf::Rgba& color, bool withAlpha) {
    U8(color.r);
    U8(color.g);
    U8(color.b);
    if (withAlpha) U8(color.a);
}

void ByteWriter::Argb(const swf::Rgba& color) {
    U8(color.a);
    U8(color.r);
    U8(color.g);
    U8(color.b);
}

void ByteWriter::Float16(float v) {
    // Through the exact bits of a float: sign, exponent rebiased from 127 to 15, mantissa
    // rounded to 10 bits; out-of-range values saturate to infinity, tiny ones go subnormal.
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFF;
    uint16_t half;
    if (exponent == 0xFF) {
        half = static_cast<uint16_t>(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    } else {
        const int e = exponent - 127 + 15;
        if (e >= 31) {
            half = static_cast<uint16_t>(sign | 0x7C00);
        } else if (e <= 0) {
            if (e < -10) {
                half = sign;
            } else {
                mantissa |= 0x800000;
                const int shift = 14 - e;
                uint32_t m = mantissa >> shift;
                if ((mantissa >> (shift - 1)) & 1) ++m;
                half = static_cast<uint16_t>(sign | m);
            }
        } else {
            uint32_t m = mantissa >> 13;
            uint32_t out = (uint32_t(e) << 10) | m;
            if (mantissa & 0x1000) ++out;  // may carry into the exponent, which is right
            half = static_cast<uint16_t>(sign | std::min<uint32_t>(out, 0x7C00));
        }
    }
    U16(half);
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

void ByteWriter::FBits(double value, int bits) {
    SBits(ToFixed16(value), bits);
}

int32_t ToFixed16(double v) {
    const double scaled = std::round(v * 65536.0);
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) {
        throw std::invalid_argument("value does not fit 16.16 fixed point");
    }
    return static_cast<int32_t>(scaled);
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

void ByteWriter::WriteMatrix(const Matrix& m) {
    FlushBits();
    const bool hasScale = m.a != 1.0 || m.d != 1.0;
    UBits(hasScale, 1);
    if (hasScale) {
        const int32_t a = ToFixed16(m.a), d = ToFixed16(m.d);
        const int bits = std::max(SignedBitsNeeded(a), SignedBitsNeeded(d));
        if (bits > 31) throw std::invalid_argument("matrix scale does not fit 31 bits");
        UBits(static_cast<uint32_t>(bits), 5);
        SBits(a, bits);
        SBits(d, bits);
    }
    const bool hasRotate = m.b != 0.0 || m.c != 0.0;
    UBits(hasRotate, 1);
    if (hasRotate) {
        const int32_t b = ToFixed16(m.b), c = ToFixed16(m.c);
        const int bits = std::max(SignedBitsNeeded(b), SignedBitsNeeded(c));
        if (bits > 31) throw std::invalid_argument("matrix rotation does not fit 31 bits");
        UBits(static_cast<uint32_t>(bits), 5);
        SBits(b, bits);
        SBits(c, bits);
    }
    const int bits =
        (m.tx == 0 && m.ty == 0) ? 0 : std::max(SignedBitsNeeded(m.tx), SignedBitsNeeded(m.ty));
    if (bits > 31) throw std::invalid_argument("matrix translation does not fit 31 bits");
    UBits(static_cast<uint32_t>(bits), 5);
    SBits(m.tx, bits);
    SBits(m.ty, bits);
    FlushBits();
}

void ByteWriter::WriteColorTransform(const ColorTransform& cx, bool withAlpha) {
    FlushBits();
    const bool hasMul =
        cx.rMul != 256 || cx.gMul != 256 || cx.bMul != 256 || (withAlpha && cx.aMul != 256);
    const bool hasAdd = cx.rAdd != 0 || cx.gAdd != 0 || cx.bAdd != 0 || (withAlpha && cx.aAdd != 0);
    std::vector<int16_t> terms;
    if (hasMul) terms.insert(terms.end(), {cx.rMul, cx.gMul, cx.bMul});
    if (hasMul && withAlpha) terms.push_back(cx.aMul);
    if (hasAdd) terms.insert(terms.end(), {cx.rAdd, cx.gAdd, cx.bAdd});
    if (hasAdd && withAlpha) terms.push_back(cx.aAdd);
    int bits = 1;
    for (int16_t t : terms) bits = std::max(bits, SignedBitsNeeded(t));
    UBits(hasAdd, 1);
    UBits(hasMul, 1);
    UBits(static_cast<uint32_t>(bits), 4);
    for (int16_t t : terms) SBits(t, bits);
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

void MovieWriter::Add(const TagBody& body) {
    EncodedTag tag = EncodeTag(body, header_.version);
    AppendTag(tags_, static_cast<TagCode>(tag.code), tag.body);
    if (std::holds_alternative<swf::ShowFrame>(body)) ++frames_;
}

namespace {

// The file around an uncompressed body (everything after the 8-byte prefix).
std::vector<uint8_t> PackMovie(uint8_t version, Compression compression,
                               std::optional<uint32_t> fileLengthOverride,
                               std::span<const uint8_t> plain) {
    const uint32_t fileLength =
        fileLengthOverride.value_or(static_cast<uint32_t>(plain.size() + 8));
    std::vector<uint8_t> out;
    out.push_back(compression == Compression::Zlib   ? 'C'
                  : compression == Compression::Lzma ? 'Z'
                                                     : 'F');
    out.push_back('W');
    out.push_back('S');
    out.push_back(version);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(fileLength >> (8 * i)));
    switch (compression) {
        case Compression::None:
            out.insert(out.end(), plain.begin(), plain.end());
            break;
        case Compression::Zlib: {
            std::vector<uint8_t> packed = DeflateZlib(plain);
            out.insert(out.end(), packed.begin(), packed.end());
            break;
        }
        case Compression::Lzma: {
            // ZWS: the LZMA data length, the 5 property bytes, then the data.
            LzmaPacked packed = EncodeLzma(plain);
            const uint32_t length = static_cast<uint32_t>(packed.data.size());
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
            out.insert(out.end(), packed.properties.begin(), packed.properties.end());
            out.insert(out.end(), packed.data.begin(), packed.data.end());
            break;
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> MovieWriter::Finish() {
    if (!ended_) End();

    ByteWriter body;
    body.Rect(header_.frameSize);
    body.U16(header_.frameRate);
    body.U16(header_.frameCount.value_or(static_cast<uint16_t>(frames_)));
    body.Bytes(tags_);
    return PackMovie(header_.version, header_.compression, header_.fileLength, body.Take());
}

std::vector<uint8_t> EncodeTagList(std::span<const Tag> tags, uint8_t swfVersion) {
    std::vector<uint8_t> out;
    for (const Tag& tag : tags) {
        EncodedTag encoded = EncodeTag(tag.body, swfVersion);
        AppendTag(out, static_cast<TagCode>(encoded.code), encoded.body);
    }
    AppendTag(out, TagCode::End, {});
    return out;
}

std::vector<uint8_t> WriteMovie(const FileHeader& header, std::span<const Tag> tags) {
    ByteWriter body;
    body.Rect(header.frameSize);
    body.U16(header.frameRate);
    body.U16(header.frameCount);
    body.Bytes(EncodeTagList(tags, header.version));
    return PackMovie(header.version, header.compression, std::nullopt, body.Take());
}

bool WriteFile(const char* path, std::span<const uint8_t> bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace flash::swf
