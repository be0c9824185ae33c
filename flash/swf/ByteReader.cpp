#include "flash/swf/ByteReader.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace flash::swf {

void ByteReader::Fail(std::string reason) {
    if (!failed_) reason_ = std::move(reason);
    failed_ = true;
    pos_ = data_.size();
    bitCount_ = 0;
}

bool ByteReader::Need(size_t bytes) {
    bitCount_ = 0;
    if (failed_) return false;
    if (bytes > Remaining()) {
        Fail("truncated");
        return false;
    }
    return true;
}

uint8_t ByteReader::U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
}

uint16_t ByteReader::U16() {
    if (!Need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t ByteReader::U32() {
    if (!Need(4)) return 0;
    uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 |
                 uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

uint64_t ByteReader::U64() {
    uint64_t low = U32();
    uint64_t high = U32();
    return low | (high << 32);
}

double ByteReader::Fixed16() {
    return S32() / 65536.0;
}

double ByteReader::Fixed8() {
    return S16() / 256.0;
}

float ByteReader::Float16() {
    uint16_t h = U16();
    const int sign = (h & 0x8000) ? -1 : 1;
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    if (exponent == 0) return static_cast<float>(sign * std::ldexp(mantissa, -24));
    if (exponent == 31) {
        return mantissa ? std::numeric_limits<float>::quiet_NaN()
                        : sign * std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(sign * std::ldexp(mantissa | 0x400, exponent - 25));
}

float ByteReader::Float() {
    return std::bit_cast<float>(U32());
}

double ByteReader::Double() {
    uint64_t high = U32();
    uint64_t low = U32();
    return std::bit_cast<double>((high << 32) | low);
}

uint32_t ByteReader::EncodedU32() {
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = U8();
        value |= uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    return value;
}

std::string ByteReader::String() {
    bitCount_ = 0;
    if (failed_) return {};
    const uint8_t* begin = data_.data() + pos_;
    const void* nul = std::memchr(begin, 0, Remaining());
    if (!nul) {
        std::string partial(reinterpret_cast<const char*>(begin), Remaining());
        Fail("string without terminator");
        return partial;
    }
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - begin);
    std::string text(reinterpret_cast<const char*>(begin), length);
    pos_ += length + 1;
    return text;
}

std::span<const uint8_t> ByteReader::Bytes(size_t count) {
    if (!Need(count)) return {};
    auto out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
}

std::span<const uint8_t> ByteReader::Rest() {
    bitCount_ = 0;
    auto out = data_.subspan(pos_);
    pos_ = data_.size();
    return out;
}

void ByteReader::Skip(size_t count) {
    Bytes(count);
}

void ByteReader::Seek(size_t position) {
    bitCount_ = 0;
    if (failed_) return;
    if (position > data_.size()) {
        Fail("offset past the end of the record");
        return;
    }
    pos_ = position;
}

uint32_t ByteReader::UBits(int bits) {
    if (bits <= 0 || failed_) return 0;
    if (bits > 32) {
        Fail("bit field wider than 32 bits");
        return 0;
    }
    if (static_cast<size_t>(bits) > RemainingBits()) {
        Fail("truncated");
        return 0;
    }
    uint64_t value = 0;
    for (int left = bits; left > 0;) {
        if (bitCount_ == 0) {
            bitBuffer_ = data_[pos_++];
            bitCount_ = 8;
        }
        int take = left < bitCount_ ? left : bitCount_;
        uint32_t chunk = (bitBuffer_ >> (bitCount_ - take)) & ((1u << take) - 1);
        value = (value << take) | chunk;
        bitCount_ -= take;
        left -= take;
    }
    return static_cast<uint32_t>(value);
}

int32_t ByteReader::SBits(int bits) {
    uint32_t raw = UBits(bits);
    if (bits <= 0 || bits >= 32) return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>((raw ^ sign) - sign);
}

double ByteReader::FBits(int bits) {
    return SBits(bits) / 65536.0;
}

TwipsRect ByteReader::Rect() {
    AlignToByte();
    int bits = static_cast<int>(UBits(5));
    TwipsRect r;
    r.xMin = SBits(bits);
    r.xMax = SBits(bits);
    r.yMin = SBits(bits);
    r.yMax = SBits(bits);
    AlignToByte();
    return r;
}

Matrix ByteReader::ReadMatrix() {
    AlignToByte();
    Matrix m;
    if (Flag()) {
        int bits = static_cast<int>(UBits(5));
        m.a = FBits(bits);
        m.d = FBits(bits);
    }
    if (Flag()) {
        int bits = static_cast<int>(UBits(5));
        m.b = FBits(bits);
        m.c = FBits(bits);
    }
    int bits = static_cast<int>(UBits(5));
    m.tx = SBits(bits);
    m.ty = SBits(bits);
    AlignToByte();
    return m;
}

ColorTransform ByteReader::ReadColorTransform(bool withAlpha) {
    AlignToByte();
    ColorTransform cx;
    bool hasAdd = Flag();
    bool hasMul = Flag();
    int bits = static_cast<int>(UBits(4));
    auto term = [&] { return static_cast<int16_t>(SBits(bits)); };
    if (hasMul) {
        cx.rMul = term();
        cx.gMul = term();
        cx.bMul = term();
        if (withAlpha) cx.aMul = term();
    }
    if (hasAdd) {
        cx.rAdd = term();
        cx.gAdd = term();
        cx.bAdd = term();
        if (withAlpha) cx.aAdd = term();
    }
    AlignToByte();
    return cx;
}

Rgba ByteReader::Rgb() {
    if (!Need(3)) return {0, 0, 0, 0};
    Rgba c{data_[pos_], data_[pos_ + 1], data_[pos_ + 2], 255};
    pos_ += 3;
    return c;
}

Rgba ByteReader::RgbaColor() {
    if (!Need(4)) return {0, 0, 0, 0};
    Rgba c{data_[pos_], data_[pos_ + 1], data_[pos_ + 2], data_[pos_ + 3]};
    pos_ += 4;
    return c;
}

Rgba ByteReader::Argb() {
    if (!Need(4)) return {0, 0, 0, 0};
    Rgba c{data_[pos_ + 1], data_[pos_ + 2], data_[pos_ + 3], data_[pos_]};
    pos_ += 4;
    return c;
}

}  // namespace flash::swf
