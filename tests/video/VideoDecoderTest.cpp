// Video packets decoded to premultiplied pictures: packets made by FFmpeg's encoders come back
// with their colours, keyframes are told apart, and damaged or foreign data gives no picture
// instead of a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "VideoFixtures.h"
#include "flash/video/VideoDecoder.h"

namespace {

using namespace video_fixtures;
using flash::video::IsKeyframe;
using flash::video::VideoDecoder;
using flash::video::YuvToRgb;

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = (a >> shift) & 0xFF;
        const int cb = (b >> shift) & 0xFF;
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}

struct CodecCase {
    const char* name;
    uint8_t codec;
    AVCodecID encoder;
    int tolerance;  // lossy codecs round solid colours a little
};

const CodecCase kCodecs[] = {
    {"h263", swf::VideoCodec::SorensonH263, AV_CODEC_ID_FLV1, 6},
    {"screen", swf::VideoCodec::ScreenVideo, AV_CODEC_ID_FLASHSV, 0},
    {"screen2", swf::VideoCodec::ScreenVideo2, AV_CODEC_ID_FLASHSV2, 0},
};

class VideoCodecs : public testing::TestWithParam<CodecCase> {};

TEST_P(VideoCodecs, PicturesKeepTheirColoursAndLayout) {
    const CodecCase& c = GetParam();
    // Red, then a picture with a blue left half, green right half and yellow top-left quarter,
    // then back to red: inter pictures of both kinds of change.
    const std::vector<Image> images = {
        Image::Solid(64, 32, 0xFF0000),
        Image::Quarters(64, 32, 0x0000FF, 0x00FF00, 0xFFFF00),
        Image::Solid(64, 32, 0xFF0000),
    };
    const auto packets = Encode(c.encoder, images, 10);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_TRUE(IsKeyframe(c.codec, packets[0]));

    std::string error;
    auto decoder = VideoDecoder::Create(c.codec, 0, &error);
    ASSERT_TRUE(decoder) << error;
    for (size_t n = 0; n < images.size(); ++n) {
        const auto picture = decoder->Decode(packets[n], &error);
        ASSERT_TRUE(picture) << c.name << " picture " << n << ": " << error;
        ASSERT_EQ(picture->Width(), 64);
        ASSERT_EQ(picture->Height(), 32);
        EXPECT_TRUE(picture->Opaque());
        // Pixels away from the edges between colours.
        for (const auto& [x, y] : {std::pair{8, 8}, {8, 24}, {56, 8}, {56, 24}}) {
            const uint32_t expected = 0xFF000000u | images[n].rgb[size_t(y) * 64 + x];
            EXPECT_TRUE(Near(picture->At(x, y), expected, c.tolerance))
                << c.name << " picture " << n << " at " << x << "," << y << ": " << std::hex
                << picture->At(x, y) << " not " << expected;
        }
    }
}

TEST_P(VideoCodecs, PicturesBuildingOnEarlierOnesAreNotKeyframes) {
    const CodecCase& c = GetParam();
    // The right half stays: Screen Video sends nothing or a difference for it.
    const std::vector<Image> images = {
        Image::Solid(128, 64, 0xFF0000),
        Image::Quarters(128, 64, 0x0000FF, 0xFF0000, 0x0000FF),
        Image::Solid(128, 64, 0x00FF00),
    };
    const auto packets = Encode(c.encoder, images, 2);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_TRUE(IsKeyframe(c.codec, packets[0]));
    EXPECT_FALSE(IsKeyframe(c.codec, packets[1]));
    EXPECT_TRUE(IsKeyframe(c.codec, packets[2]));
}

TEST_P(VideoCodecs, ResetDecodesFromTheKeyframeAgain) {
    const CodecCase& c = GetParam();
    const std::vector<Image> images = {Image::Solid(32, 32, 0x00FF00),
                                       Image::Solid(32, 32, 0x0000FF)};
    const auto packets = Encode(c.encoder, images, 10);
    ASSERT_EQ(packets.size(), 2u);
    std::string error;
    auto decoder = VideoDecoder::Create(c.codec, 0, &error);
    ASSERT_TRUE(decoder) << error;
    ASSERT_TRUE(decoder->Decode(packets[0], &error)) << error;
    ASSERT_TRUE(decoder->Decode(packets[1], &error)) << error;
    decoder->Reset();
    const auto again = decoder->Decode(packets[0], &error);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(Near(again->At(16, 16), 0xFF00FF00, c.tolerance)) << std::hex << again->At(16, 16);
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoCodecs, testing::ValuesIn(kCodecs),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(VideoDecoder, YuvIsLimitedRangeBt601) {
    EXPECT_EQ(YuvToRgb(16, 128, 128), 0xFF000000u);
    EXPECT_EQ(YuvToRgb(235, 128, 128), 0xFFFFFFFFu);
    EXPECT_EQ(YuvToRgb(126, 128, 128), 0xFF808080u);
    // Pure red of limited range: Y 81, Cb 90, Cr 240.
    EXPECT_TRUE(Near(YuvToRgb(81, 90, 240), 0xFFFF0000u, 1)) << std::hex << YuvToRgb(81, 90, 240);
    // Out-of-range values clamp.
    EXPECT_EQ(YuvToRgb(0, 128, 128), 0xFF000000u);
    EXPECT_EQ(YuvToRgb(255, 128, 128), 0xFFFFFFFFu);
}

// Largest step between horizontally adjacent pixels across the 8-pixel block edges of a row.
int LargestEdgeStep(const flash::render::Bitmap& picture, int y) {
    int largest = 0;
    for (int x = 8; x < picture.Width(); x += 8) {
        const int left = picture.At(x - 1, y) & 0xFF, right = picture.At(x, y) & 0xFF;
        largest = std::max(largest, std::abs(left - right));
    }
    return largest;
}

TEST(VideoDecoder, H263DeblockingSmoothsBlockEdgesUnlessTheStreamTurnsItOff) {
    // A smooth grey ramp quantized coarsely turns into blocks with steps at their edges.
    Image ramp = Image::Solid(64, 16, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) ramp.rgb[size_t(y) * 64 + x] = 0x010101u * uint32_t(64 + x * 2);
    }
    const auto packets = Encode(AV_CODEC_ID_FLV1, {ramp}, 1, 31);
    ASSERT_EQ(packets.size(), 1u);
    auto decode = [&](uint8_t deblocking) {
        std::string error;
        auto decoder = VideoDecoder::Create(swf::VideoCodec::SorensonH263, deblocking, &error);
        EXPECT_TRUE(decoder) << error;
        auto picture = decoder ? decoder->Decode(packets[0], &error) : nullptr;
        EXPECT_TRUE(picture) << error;
        return picture;
    };
    const auto off = decode(1);
    const auto asThePacketSays = decode(0);  // FFmpeg's encoder sets the packet's flag
    const auto on = decode(4);
    ASSERT_TRUE(off && asThePacketSays && on);
    int stepsOff = 0, stepsPacket = 0, stepsOn = 0;
    for (int y = 0; y < 16; ++y) {
        stepsOff += LargestEdgeStep(*off, y);
        stepsPacket += LargestEdgeStep(*asThePacketSays, y);
        stepsOn += LargestEdgeStep(*on, y);
    }
    EXPECT_LT(stepsOn, stepsOff);
    EXPECT_EQ(stepsPacket, stepsOn);
    // Away from the edges the picture is the same.
    EXPECT_EQ(off->At(4, 4), on->At(4, 4));
}

TEST(VideoDecoder, Vp6KeyframesAreTheirFirstBitClear) {
    const std::vector<uint8_t> key = {0x64, 0x30}, inter = {0xE4, 0x30};
    EXPECT_TRUE(IsKeyframe(swf::VideoCodec::Vp6, key));
    EXPECT_FALSE(IsKeyframe(swf::VideoCodec::Vp6, inter));
    // With alpha, a 24-bit offset to the alpha data leads.
    const std::vector<uint8_t> alphaKey = {0, 0, 9, 0x64}, alphaInter = {0, 0, 9, 0xE4};
    EXPECT_TRUE(IsKeyframe(swf::VideoCodec::Vp6Alpha, alphaKey));
    EXPECT_FALSE(IsKeyframe(swf::VideoCodec::Vp6Alpha, alphaInter));
}

TEST(VideoDecoder, UnknownCodecsHaveNoDecoder) {
    for (uint8_t codec : {0, 1, 7, 255}) {
        std::string error;
        EXPECT_FALSE(VideoDecoder::Create(codec, 0, &error)) << int(codec);
        EXPECT_NE(error.find("not known"), std::string::npos) << error;
    }
}

// Damaged and foreign packets, each given to a fresh decoder of every codec (VP6 included):
// no picture or some picture, but no crash and no picture larger than the cap.
TEST(VideoDecoder, HostilePacketsNeverCrash) {
    const auto good = Encode(AV_CODEC_ID_FLV1, {Image::Solid(32, 32, 0xFF0000)}, 1);
    ASSERT_EQ(good.size(), 1u);
    const auto screen = Encode(AV_CODEC_ID_FLASHSV, {Image::Solid(32, 32, 0xFF0000)}, 1);
    ASSERT_EQ(screen.size(), 1u);
    std::vector<uint8_t> truncated(good[0].begin(), good[0].begin() + good[0].size() / 3);
    std::vector<uint8_t> screenTruncated(screen[0].begin(), screen[0].begin() + 6);
    // H.263 header claiming 65535 x 65535 pixels (size code 1).
    const std::vector<uint8_t> huge = {0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Screen Video header of 4095 x 4095 pixels with no blocks.
    const std::vector<uint8_t> screenHuge = {0xFF, 0xFF, 0xFF, 0xFF};
    // VP6 key picture header of 255 x 255 macroblocks, then nothing.
    const std::vector<uint8_t> vp6Huge = {0x00, 0x30, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> vp6AlphaBadOffset = {0xFF, 0xFF, 0xFF, 0x00, 0x30, 0x00};
    std::vector<uint8_t> noise(500);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 >> 3);
    const std::vector<std::vector<uint8_t>> packets = {
        {}, {0}, {0xFF}, truncated, screenTruncated, huge, screenHuge, vp6Huge,
        vp6AlphaBadOffset, noise, good[0], screen[0],
    };
    for (uint8_t codec : {swf::VideoCodec::SorensonH263, swf::VideoCodec::ScreenVideo,
                          swf::VideoCodec::ScreenVideo2, swf::VideoCodec::Vp6,
                          swf::VideoCodec::Vp6Alpha}) {
        for (size_t n = 0; n < packets.size(); ++n) {
            std::string error;
            auto decoder = VideoDecoder::Create(codec, 0, &error);
            ASSERT_TRUE(decoder) << error;
            IsKeyframe(codec, packets[n]);
            const auto picture = decoder->Decode(packets[n], &error);
            if (picture) {
                EXPECT_LE(int64_t{picture->Width()} * picture->Height(),
                          flash::video::kMaxPicturePixels);
            } else {
                EXPECT_FALSE(error.empty()) << int(codec) << " packet " << n;
            }
            // The decoder still takes packets afterwards.
            decoder->Decode(packets[n], &error);
        }
    }
    std::string error;
    auto decoder = VideoDecoder::Create(swf::VideoCodec::SorensonH263, 0, &error);
    EXPECT_FALSE(decoder->Decode(huge, &error));
    EXPECT_FALSE(decoder->Decode({}, &error));
}

}  // namespace
