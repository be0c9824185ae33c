// The byte and bit encodings: reading primitives back, bounds behaviour, and records whose exact
// bytes follow from the field layout of the format.
#include <gtest/gtest.h>

#include <cmath>

#include "flash/swf/ByteReader.h"
#include "flash/swf/Reader.h"
#include "flash/swf/Writer.h"

namespace flash::swf {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SwfByteReader, LittleEndianIntegersAndFixedPoint) {
    Bytes data = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE,
                  0xFF, 0x00, 0x80, 0x01, 0x00, 0x80, 0x01};
    ByteReader r(data);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.S16(), -2);
    EXPECT_DOUBLE_EQ(r.Fixed16(), 1.5);  // 0x00018000
    EXPECT_DOUBLE_EQ(r.Fixed8(), 1.5);   // 0x0180
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(SwfByteReader, EncodedU32UsesSevenBitGroups) {
    struct Case {
        Bytes bytes;
        uint32_t value;
    } cases[] = {{{0x00}, 0},
                 {{0x7F}, 127},
                 {{0x80, 0x01}, 128},
                 {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        EXPECT_EQ(r.EncodedU32(), c.value);
        EXPECT_TRUE(r.Ok() && r.AtEnd());
        ByteWriter w;
        w.EncodedU32(c.value);
        EXPECT_EQ(w.Data(), c.bytes) << c.value;
    }
}

TEST(SwfByteReader, FloatsAndSwfDoubleWordOrder) {
    // FLOAT16 1.0 and -2.5 (IEEE half), FLOAT 0.5, then 1.0 as an action double: the high
    // 32-bit word first, each word little-endian.
    Bytes data = {0x00, 0x3C, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x3F,
                  0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00};
    ByteReader r(data);
    EXPECT_EQ(r.Float16(), 1.0f);
    EXPECT_EQ(r.Float16(), -2.5f);
    EXPECT_EQ(r.Float(), 0.5f);
    EXPECT_EQ(r.Double(), 1.0);
    EXPECT_TRUE(r.Ok());
    ByteWriter w;
    w.Float16(1.0f);
    w.Float16(-2.5f);
    w.Float(0.5f);
    w.Double(1.0);
    EXPECT_EQ(w.Data(), data);
}

TEST(SwfByteReader, BitFieldsSignExtendAndAlignOnByteReads) {
    // 101 | 11111 | then a byte-level read skips to the next byte.
    Bytes data = {0b10111111, 0b11000000, 0x42};
    ByteReader r(data);
    EXPECT_EQ(r.UBits(3), 5u);
    EXPECT_EQ(r.SBits(5), -1);
    EXPECT_EQ(r.SBits(2), -1);
    EXPECT_EQ(r.U8(), 0x42);  // the rest of the second byte is dropped
    EXPECT_TRUE(r.Ok());
}

TEST(SwfByteReader, ReadsPastTheEndFailAndReturnZeros) {
    Bytes data = {0xF1, 2, 3};  // as a RECT: 30-bit fields
    struct Case {
        const char* name;
        std::function<bool(ByteReader&)> read;  // true when the value is the zero value
    } cases[] = {
        {"U32", [](ByteReader& r) { return r.U32() == 0; }},
        {"Bytes", [](ByteReader& r) { return r.Bytes(4).empty(); }},
        {"UBits", [](ByteReader& r) { return r.UBits(25) == 0; }},
        {"Rect", [](ByteReader& r) { return r.Rect() == TwipsRect{}; }},
        {"String", [](ByteReader& r) { return r.String() == "\xF1\x02\x03"; }},
        {"Seek",
         [](ByteReader& r) {
             r.Seek(4);
             return true;
         }},
    };
    for (const auto& c : cases) {
        ByteReader r(data);
        EXPECT_TRUE(c.read(r)) << c.name;
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_FALSE(r.FailReason().empty()) << c.name;
        // Once failed, everything reads as zero.
        EXPECT_EQ(r.U8(), 0) << c.name;
        EXPECT_EQ(r.UBits(8), 0u) << c.name;
    }
    ByteReader wide(data);
    wide.UBits(33);
    EXPECT_FALSE(wide.Ok());
}

TEST(SwfEncoding, MatrixAndColorTransformBits) {
    // Translate only (20, -20): HasScale 0, HasRotate 0, NTranslateBits 6, 010100, 101100.
    ByteWriter m;
    m.WriteMatrix(Matrix{1, 0, 0, 1, 20, -20});
    EXPECT_EQ(m.Data(), (Bytes{0x0C, 0xA5, 0x80}));
    // Identity: seven zero bits.
    ByteWriter identity;
    identity.WriteMatrix(Matrix{});
    EXPECT_EQ(identity.Data(), (Bytes{0x00}));
    // Alpha at 50% only: HasAdd 0, HasMult 1, Nbits 10, then 256, 256, 256, 128.
    ByteWriter cx;
    ColorTransform half;
    half.aMul = 128;
    cx.WriteColorTransform(half, true);
    EXPECT_EQ(cx.Data(), (Bytes{0x69, 0x00, 0x40, 0x10, 0x02, 0x00}));

    ByteReader r(m.Data());
    EXPECT_EQ(r.ReadMatrix(), (Matrix{1, 0, 0, 1, 20, -20}));
    ByteReader rc(cx.Data());
    EXPECT_EQ(rc.ReadColorTransform(true), half);
}

TEST(SwfEncoding, MatrixWithScaleAndRotationRoundTrips) {
    const Matrix cases[] = {{1.5, 0, 0, -0.25, 0, 0},
                            {0.7071, 0.7071, -0.7071, 0.7071, 1000, -5000},
                            {-16383.5, 1.0 / 65536, -1.0 / 65536, 3, -(1 << 30), (1 << 30) - 1}};
    for (const Matrix& in : cases) {
        ByteWriter w;
        w.WriteMatrix(in);
        ByteReader r(w.Data());
        Matrix out = r.ReadMatrix();
        EXPECT_TRUE(r.Ok() && r.AtEnd());
        EXPECT_EQ(out.tx, in.tx);
        EXPECT_EQ(out.ty, in.ty);
        for (auto [a, b] : {std::pair{out.a, in.a}, {out.b, in.b}, {out.c, in.c}, {out.d, in.d}}) {
            EXPECT_NEAR(a, b, 1.0 / 65536);
        }
    }
}

TEST(SwfEncoding, WriterRefusesValuesTheFormatCannotHold) {
    ByteWriter w;
    EXPECT_THROW(w.WriteMatrix(Matrix{20000, 0, 0, 1, 0, 0}), std::invalid_argument);
    DefineShape shape;
    shape.records = {StraightEdgeRecord{70000, 0}};
    EXPECT_THROW(EncodeTag(shape, 10), std::invalid_argument);
    Gradient tooMany;
    tooMany.stops.resize(16);
    FillStyle fill;
    fill.type = FillType::LinearGradient;
    fill.gradient = tooMany;
    shape.records.clear();
    shape.styles.fills = {fill};
    EXPECT_THROW(EncodeTag(shape, 10), std::invalid_argument);
}

TEST(SwfEncoding, ShapeWithOneVerticalEdge) {
    // DefineShape id 1, empty RECT (Nbits 1), no styles, index widths 0/0, one vertical edge of
    // 100 twips (11 0110 0 1 01100100), then the end record.
    DefineShape shape;
    shape.id = 1;
    shape.version = 1;
    shape.records = {StraightEdgeRecord{0, 100}};
    EncodedTag tag = EncodeTag(shape, 10);
    EXPECT_EQ(tag.code, static_cast<uint16_t>(TagCode::DefineShape));
    EXPECT_EQ(tag.body, (Bytes{0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0xD9, 0x64, 0x00}));
}

TEST(SwfEncoding, PlaceObject2AndSceneData) {
    PlaceObject place;
    place.depth = 1;
    place.characterId = 1;
    place.matrix = Matrix{};
    std::vector<uint8_t> framed;
    EncodedTag tag = EncodeTag(place, 10);
    AppendTag(framed, static_cast<TagCode>(tag.code), tag.body);
    // Code 26, length 6; HasMatrix|HasCharacter, depth 1, character 1, identity matrix.
    EXPECT_EQ(framed, (Bytes{0x86, 0x06, 0x06, 0x01, 0x00, 0x01, 0x00, 0x00}));

    DefineSceneAndFrameLabelData scenes;
    scenes.scenes = {{0, "Scene 1"}};
    EXPECT_EQ(EncodeTag(scenes, 10).body,
              (Bytes{0x01, 0x00, 'S', 'c', 'e', 'n', 'e', ' ', '1', 0x00, 0x00}));
}

}  // namespace
}  // namespace flash::swf
