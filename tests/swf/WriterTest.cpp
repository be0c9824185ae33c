#include "flash/swf/Writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace flash::swf {
namespace {

TEST(SwfBits, FieldWidthsCoverSignAndMagnitude) {
    struct Case {
        int32_t value;
        int bits;
    } cases[] = {{0, 1}, {1, 2}, {-1, 1}, {-2, 2}, {255, 9}, {-256, 9}, {11000, 15}, {-32768, 16}};
    for (const auto& c : cases) EXPECT_EQ(SignedBitsNeeded(c.value), c.bits) << c.value;
    EXPECT_EQ(UnsignedBitsNeeded(0), 0);
    EXPECT_EQ(UnsignedBitsNeeded(8), 4);
}

TEST(SwfBits, RectPacksMostSignificantBitFirst) {
    ByteWriter w;
    w.Rect({0, 11000, 0, 8000});
    // Nbits 15: 01111 then 0, 11000, 0, 8000 in 15 bits each; 65 bits -> 9 bytes.
    std::vector<uint8_t> expected = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    EXPECT_EQ(w.Data(), expected);
}

TEST(SwfMovie, UncompressedHeaderAndTagFraming) {
    MovieHeader header;
    header.version = 8;
    header.frameRate = (12 << 8) | 128;
    MovieWriter movie(header);
    movie.SetBackgroundColor(0x336699);
    movie.ShowFrame();
    movie.ShowFrame();
    auto bytes = movie.Finish();

    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "FWS");
    EXPECT_EQ(bytes[3], 8);
    uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    EXPECT_EQ(length, bytes.size());
    // After the 9-byte rect: rate fraction, rate integer, frame count 2.
    EXPECT_EQ(bytes[17], 128);
    EXPECT_EQ(bytes[18], 12);
    EXPECT_EQ(bytes[19] | bytes[20] << 8, 2);
    // SetBackgroundColor: code 9, length 3.
    EXPECT_EQ(bytes[21] | bytes[22] << 8, (9 << 6) | 3);
    EXPECT_EQ(bytes[23], 0x33);
    // Ends with ShowFrame, ShowFrame, End.
    std::vector<uint8_t> tail(bytes.end() - 6, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x40, 0x00, 0x40, 0x00, 0x00, 0x00}));
}

TEST(SwfMovie, LongHeaderForLargeOrForcedBodies) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> body(3, 0xAA);
    AppendTag(out, TagCode::SetBackgroundColor, body, true);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x7F, 0x02, 3, 0, 0, 0, 0xAA, 0xAA, 0xAA}));
    out.clear();
    AppendTag(out, TagCode::DefineBinaryData, std::vector<uint8_t>(63, 1));
    EXPECT_EQ(out.size(), 6u + 63u);
}

TEST(SwfMovie, CompressedBodyInflatesToTheUncompressedMovie) {
    MovieHeader header;
    MovieWriter plain(header);
    plain.SetBackgroundColor(0xFFFFFF);
    plain.ShowFrame();
    auto expected = plain.Finish();

    header.compression = Compression::Zlib;
    MovieWriter packed(header);
    packed.SetBackgroundColor(0xFFFFFF);
    packed.ShowFrame();
    auto bytes = packed.Finish();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "CWS");
    uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    EXPECT_EQ(length, expected.size());

    std::vector<uint8_t> body(length - 8);
    uLongf size = body.size();
    ASSERT_EQ(uncompress(body.data(), &size, bytes.data() + 8, bytes.size() - 8), Z_OK);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), expected.begin() + 8));
}

}  // namespace
}  // namespace flash::swf
