// Embedded video played from movies: the placed video covers its stream's size under its matrix
// and colour transform, its ratio picks the picture (also when a goto goes back past keyframes),
// sprites carry video too, and broken streams draw nothing and say so once.
#include <gtest/gtest.h>

#include <string>

#include "tests/display/DisplayFixtures.h"
#include "VideoFixtures.h"
#include "flash/control/PlayerVersion.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace {

using namespace display_fixtures;
using video_fixtures::Encode;
using video_fixtures::Frame;
using video_fixtures::Image;
using video_fixtures::Stream;
using flash::display::MoviePlayer;

// Colours are 0xRRGGBB with no alpha byte, compared against what the rendered picture returns;
// kWhite is what every probe outside a drawn video expects.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kCyan = 0x00FFFF;
// Sorenson H.263 rounds solid colours by a few steps.
constexpr int kLossy = 8;

// The ratio picks which of the stream's pictures is shown; the timeline movies place with ratio 0
// for picture 0.
swf::PlaceObject PlaceVideo(uint16_t depth, uint16_t id, swf::Matrix matrix = {},
                            uint16_t ratio = 0) {
    swf::PlaceObject p = Place(depth, id, matrix);
    p.ratio = ratio;
    return p;
}

// A version 2 move with only a depth and a ratio changes which picture the video at that depth
// shows, leaving the placed character, id and matrix unset; TimelineMovie uses it for every frame
// after the first.
swf::PlaceObject MoveRatio(uint16_t depth, uint16_t ratio) {
    swf::PlaceObject p;
    p.version = 2;
    p.depth = depth;
    p.move = true;
    p.ratio = ratio;
    return p;
}

// The player's log lines are collected here, one entry per line, so tests can check that a failure
// is reported.
struct Loaded {
    std::unique_ptr<MoviePlayer> player = std::make_unique<MoviePlayer>(kPlayerVersion);
    std::vector<std::string> log;
};

// Loaded lives on the heap so the raw pointer captured by the log callback keeps pointing at the
// same log after the unique_ptr is returned; returning the struct by value would move the log and
// leave the callback writing into the old object. A failed load is only an EXPECT, so the test
// still renders and reports its own probes.
std::unique_ptr<Loaded> Load(const std::vector<uint8_t>& movie) {
    auto loaded = std::make_unique<Loaded>();
    Loaded* raw = loaded.get();
    loaded->player->SetLogOutput([raw](std::string_view line) { raw->log.emplace_back(line); });
    std::string error;
    EXPECT_TRUE(loaded->player->LoadBytes(movie, &error)) << error;
    return loaded;
}

// Coordinates are pixels of the rendered picture; colour is 0xRRGGBB.
struct Probe {
    int x;
    int y;
    uint32_t colour;
};

// Each probe is checked on its own within `tolerance`, and `what` labels every failing probe with
// its position and both colours.
void ExpectColours(const Picture& picture, const std::vector<Probe>& probes, int tolerance,
                   const std::string& what) {
    for (const Probe& p : probes) {
        EXPECT_TRUE(Near(picture.At(p.x, p.y), p.colour, tolerance))
            << what << " at " << p.x << "," << p.y << ": " << std::hex << picture.At(p.x, p.y)
            << " not " << p.colour;
    }
}

// A 32 x 32 picture: blue left half, green right half, yellow top-left quarter.
std::vector<uint8_t> QuartersPacket() {
    // A key interval of 1 makes the single picture an intra picture; an encoder failure gives an
    // empty packet, which callers ASSERT against.
    const auto packets = Encode(AV_CODEC_ID_FLV1, {Image::Quarters(32, 32, kBlue, kGreen, kYellow)}, 1);
    return packets.empty() ? std::vector<uint8_t>{} : packets[0];
}

// One placement of the 32 x 32 quarters picture: the stream size the video is stretched to, its
// matrix and colour transform, and pixels to check.
struct PlacementCase {
    const char* name;
    int streamWidth;
    int streamHeight;
    swf::Matrix matrix;
    swf::ColorTransform colorTransform;
    std::vector<Probe> probes;
};

// Translation is in twips, 20 per pixel. Local (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty) =
// (tx - y, ty + x); with tx 60 * 20 and ty 10 * 20, the yellow local pixel (8, 8) lands at pixel
// (52, 18).
swf::Matrix Rotated90(int tx, int ty) {
    swf::Matrix m;
    m.a = 0;
    m.b = 1;
    m.c = -1;
    m.d = 0;
    m.tx = tx;
    m.ty = ty;
    return m;
}

// The other fields keep their defaults. Yellow 0xFFFF00 becomes red 0xFF * 128 / 256 = 0x80, green
// 0 and blue 0 + 255, giving 0x8000FF; green turns to 0x0000FF.
swf::ColorTransform HalfRedNoGreen() {
    swf::ColorTransform t;
    t.rMul = 128;
    t.gMul = 0;
    t.bAdd = 255;
    return t;
}

// Translate(200, 400) puts the video's top-left at pixel (10, 20), so the 32 x 32 picture spans
// 10..41 by 20..51: (14, 26) is local (4, 6) in the yellow quarter and (46, 30) lies right of it.
// With a 64-wide stream each picture pixel is two wide: (60, 26) is local x 50, picture x 25,
// green, and (78, 30) is past x 74.
TEST(VideoPlayback, PlacedVideoCoversItsStreamSizeUnderItsTransforms) {
    const std::vector<PlacementCase> cases = {
        {"at its position",
         32, 32, Translate(200, 400), {},
         {{14, 26, kYellow}, {14, 46, kBlue}, {36, 26, kGreen}, {36, 46, kGreen},
          {6, 30, kWhite}, {46, 30, kWhite}, {20, 56, kWhite}}},
        {"stretched to a larger stream size",
         64, 32, Translate(200, 400), {},
         {{20, 26, kYellow}, {20, 46, kBlue}, {60, 26, kGreen}, {70, 46, kGreen},
          {78, 30, kWhite}, {20, 56, kWhite}}},
        {"rotated a quarter turn",
         32, 32, Rotated90(60 * 20, 10 * 20), {},
         // Local (x, y) lands at (60 - y, 10 + x).
         {{52, 18, kYellow}, {36, 18, kBlue}, {52, 34, kGreen}, {36, 34, kGreen},
          {64, 20, kWhite}, {20, 20, kWhite}}},
        {"colour transformed",
         32, 32, Translate(200, 400), HalfRedNoGreen(),
         // Yellow loses green and halves red; blue gains nothing; green turns to blue.
         {{14, 26, 0x8000FF}, {14, 46, kBlue}, {36, 26, kBlue}}},
    };
    const std::vector<uint8_t> packet = QuartersPacket();
    ASSERT_FALSE(packet.empty());
    for (const auto& c : cases) {
        swf::PlaceObject place = PlaceVideo(1, 5, c.matrix);
        // Identity transforms are left off the tag so those cases place the video with no colour
        // transform at all.
        if (!c.colorTransform.IsIdentity()) place.colorTransform = c.colorTransform;
        auto loaded = Load(Movie({
            Stream(5, swf::VideoCodec::SorensonH263, c.streamWidth, c.streamHeight, 1),
            Frame(5, 0, packet),
            place,
            swf::ShowFrame{},
        }));
        ExpectColours(Render(*loaded->player, 100, 100), c.probes, kLossy, c.name);
        // The streamed message, and so log.front(), is evaluated only when the check fails, that
        // is when the log is not empty.
        EXPECT_TRUE(loaded->log.empty()) << c.name << ": " << loaded->log.front();
    }
}

// Tolerance is the largest per-channel difference allowed for this codec: Screen Video is lossless
// and needs none.
struct CodecCase {
    const char* name;
    uint8_t codec;
    AVCodecID encoder;
    int tolerance;
};

class VideoTimeline : public testing::TestWithParam<CodecCase> {};

// Six pictures with keyframes at 0 and 3: the left half changes colour each picture, the right
// half stays green (Screen Video sends it only in keyframes).
const std::vector<uint32_t> kLeftColours = {kRed, kBlue, kYellow, kMagenta, kCyan, kBlue};

// Picture n is defined, shown and given ratio n in movie frame n + 1: the first frame places the
// video and each later frame only moves its ratio, so one video object sees the whole stream.
std::vector<uint8_t> TimelineMovie(const CodecCase& c, std::vector<std::vector<uint8_t>> packets) {
    std::vector<swf::TagBody> tags = {Stream(3, c.codec, 128, 64, 6)};
    for (uint16_t n = 0; n < packets.size(); ++n) {
        tags.push_back(Frame(3, n, std::move(packets[n])));
        tags.push_back(n == 0 ? PlaceVideo(1, 3) : MoveRatio(1, n));
        tags.push_back(swf::ShowFrame{});
    }
    return Movie(tags, 128, 64);
}

// Both left probes lie in the left half; the corner quarter has the left half's colour in these
// pictures, so the left half is one colour. The right probes (84, 32) and (120, 56) stay green.
void ExpectPicture(MoviePlayer& player, const CodecCase& c, size_t index, const std::string& when) {
    ExpectColours(Render(player, 128, 64),
                  {{20, 32, kLeftColours[index]}, {44, 12, kLeftColours[index]},
                   {84, 32, kGreen}, {120, 56, kGreen}},
                  c.tolerance, std::string(c.name) + " " + when);
}

// With a key interval of 3, pictures 0 and 3 are intra and the others build on the picture before
// them.
TEST_P(VideoTimeline, RatioPicksThePictureForwardsAndBackwards) {
    const CodecCase& c = GetParam();
    std::vector<Image> images;
    for (uint32_t colour : kLeftColours) {
        images.push_back(Image::Quarters(128, 64, colour, kGreen, colour));
    }
    auto packets = Encode(c.encoder, images, 3);
    ASSERT_EQ(packets.size(), images.size());
    auto loaded = Load(TimelineMovie(c, std::move(packets)));
    MoviePlayer& player = *loaded->player;
    // Stopping keeps the root on frame 1 so each render shows the frame the test went to.
    player.Root()->Stop();
    ExpectPicture(player, c, 0, "first frame");
    for (uint32_t frame : {2u, 3u, 4u, 5u, 6u}) {
        player.Root()->GotoFrame(frame, true);
        ExpectPicture(player, c, frame - 1, "playing on to frame " + std::to_string(frame));
    }
    // Backwards: before the cached picture, within its keyframe's run and before it.
    for (uint32_t frame : {5u, 2u, 1u, 6u, 3u, 4u}) {
        // Picture 4 builds on 3 and picture 1 on 0, so reaching frame 5 from 6 or frame 2 from 5
        // cannot start from the last decoded picture; the right picture has to come from the
        // keyframe of its run.
        player.Root()->GotoFrame(frame, true);
        ExpectPicture(player, c, frame - 1, "after a goto to frame " + std::to_string(frame));
    }
    // Skipping forward over pictures still decodes them in order.
    player.Root()->GotoFrame(1, true);
    // The render makes picture 0 the decoded one; going to frame 3 without rendering frame 2 then
    // needs picture 1 decoded on the way to picture 2.
    Render(player, 128, 64);
    player.Root()->GotoFrame(3, true);
    ExpectPicture(player, c, 2, "after skipping to frame 3");
    EXPECT_TRUE(loaded->log.empty()) << loaded->log.front();
}

// The lambda names each instance after its codec, e.g.
// Codecs/VideoTimeline.RatioPicksThePictureForwardsAndBackwards/h263.
INSTANTIATE_TEST_SUITE_P(
    Codecs, VideoTimeline,
    testing::Values(CodecCase{"h263", swf::VideoCodec::SorensonH263, AV_CODEC_ID_FLV1, kLossy},
                    CodecCase{"screen", swf::VideoCodec::ScreenVideo, AV_CODEC_ID_FLASHSV, 0},
                    CodecCase{"screen2", swf::VideoCodec::ScreenVideo2, AV_CODEC_ID_FLASHSV2, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// The stream is defined on the root but its packets and placements are inside sprite 9, placed at
// pixel (20, 20): (30, 30) is inside the 32 x 32 video and (10, 10) outside. Screen Video is
// lossless, so the colours must match exactly.
TEST(VideoPlayback, SpritesPlayTheirOwnVideoFrames) {
    auto packets = Encode(AV_CODEC_ID_FLASHSV,
                          {Image::Solid(32, 32, kRed), Image::Solid(32, 32, kCyan)}, 10);
    ASSERT_EQ(packets.size(), 2u);
    auto loaded = Load(Movie({
        Stream(4, swf::VideoCodec::ScreenVideo, 32, 32, 2),
        Sprite(9, {Frame(4, 0, packets[0]), PlaceVideo(1, 4), swf::ShowFrame{},
                   Frame(4, 1, packets[1]), MoveRatio(1, 1), swf::ShowFrame{}}),
        Place(1, 9, Translate(400, 400)),
        swf::ShowFrame{},
    }));
    MoviePlayer& player = *loaded->player;
    ExpectColours(Render(player, 100, 100), {{30, 30, kRed}, {10, 10, kWhite}}, 0, "frame 1");
    // One advance takes the sprite to its second frame, whose ratio 1 shows the cyan picture.
    player.AdvanceFrame();
    ExpectColours(Render(player, 100, 100), {{30, 30, kCyan}, {10, 10, kWhite}}, 0, "frame 2");
}

// The 16 x 16 picture is drawn 64 x 64 at the origin, four pixels per source pixel: source column
// 7, the last red one, covers 28..31 and blue column 8 starts at 32.
TEST(VideoPlayback, SmoothingBlendsScaledPixels) {
    // Lossless red and blue halves, shown four times their size: pixels just left of the
    // middle blend with blue only when the stream asks for smoothing.
    auto packets = Encode(AV_CODEC_ID_FLASHSV, {Image::Quarters(16, 16, kRed, kBlue, kRed)}, 1);
    ASSERT_EQ(packets.size(), 1u);
    for (bool smoothing : {false, true}) {
        auto loaded = Load(Movie({
            Stream(2, swf::VideoCodec::ScreenVideo, 64, 64, 1, smoothing),
            Frame(2, 0, packets[0]),
            PlaceVideo(1, 2),
            swf::ShowFrame{},
        }));
        const Picture picture = Render(*loaded->player, 100, 100);
        // Column 31 is the red pixel next to blue: without smoothing it stays exactly red, with
        // smoothing it must gain blue above 0x20 while keeping red above 0x80.
        const uint32_t edge = picture.At(31, 32);
        EXPECT_TRUE(Near(picture.At(20, 32), kRed, 0));
        if (smoothing) {
            EXPECT_GT(edge & 0xFF, 0x20u) << std::hex << edge;
            EXPECT_GT(edge >> 16, 0x80u) << std::hex << edge;
        } else {
            EXPECT_EQ(edge, kRed) << std::hex << edge;
        }
    }
}

struct HostileCase {
    const char* name;
    swf::DefineVideoStream stream;
    std::vector<swf::VideoFrame> frames;
    uint16_t ratio;
    // Only blank cases have their pixels checked and must log exactly once; the others may log at
    // most once.
    bool blank;  // nothing may be drawn (damaged H.263 may still show concealed pixels)
};

TEST(VideoPlayback, BrokenStreamsDrawNothingAndSaySoOnce) {
    const std::vector<uint8_t> good = QuartersPacket();
    ASSERT_FALSE(good.empty());
    // A quarter of a valid packet: H.263 may conceal the missing part and still draw, so this case
    // is not blank.
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 4);
    std::vector<uint8_t> noise(300);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 131 + 7);
    using swf::VideoCodec::SorensonH263;
    const std::vector<HostileCase> cases = {
        {"unknown codec", Stream(6, 9, 32, 32, 1), {Frame(6, 0, good)}, 0, true},
        {"no packets", Stream(6, SorensonH263, 32, 32, 1), {}, 0, true},
        {"ratio past the packets", Stream(6, SorensonH263, 32, 32, 1), {Frame(6, 0, good)}, 7,
         true},
        {"zero size", Stream(6, SorensonH263, 0, 0, 1), {Frame(6, 0, good)}, 0, true},
        {"empty packet", Stream(6, SorensonH263, 32, 32, 1), {Frame(6, 0, {})}, 0, true},
        {"noise", Stream(6, SorensonH263, 32, 32, 1), {Frame(6, 0, noise)}, 0, true},
        {"VP6 noise", Stream(6, swf::VideoCodec::Vp6, 32, 32, 1), {Frame(6, 0, noise)}, 0, true},
        {"VP6 alpha noise", Stream(6, swf::VideoCodec::Vp6Alpha, 32, 32, 1), {Frame(6, 0, noise)},
         0, true},
        {"Screen Video noise", Stream(6, swf::VideoCodec::ScreenVideo, 32, 32, 1),
         {Frame(6, 0, noise)}, 0, true},
        {"truncated", Stream(6, SorensonH263, 32, 32, 1), {Frame(6, 0, truncated)}, 0, false},
        {"huge stream size", Stream(6, SorensonH263, 65535, 65535, 1), {Frame(6, 0, noise)}, 0,
         true},
    };
    for (const auto& c : cases) {
        std::vector<swf::TagBody> tags = {c.stream};
        for (const auto& frame : c.frames) tags.push_back(frame);
        // The video sits at pixel (10, 10), so the probes at (14, 14) and (30, 30) fall inside the
        // 32 x 32 stream and white there means nothing was drawn.
        tags.push_back(PlaceVideo(1, 6, Translate(200, 200), c.ratio));
        tags.push_back(swf::ShowFrame{});
        // The second ShowFrame gives the movie a second frame on which the video stays placed and
        // is drawn again.
        tags.push_back(swf::ShowFrame{});
        auto loaded = Load(Movie(tags));
        Picture picture = Render(*loaded->player, 100, 100);
        loaded->player->AdvanceFrame();
        // The first picture is thrown away: rendering both frames draws the broken video twice,
        // and counting log lines afterwards shows it is reported once rather than on every draw.
        picture = Render(*loaded->player, 100, 100);
        if (c.blank) {
            ExpectColours(picture, {{14, 14, kWhite}, {30, 30, kWhite}}, 0, c.name);
        }
        size_t lines = 0;
        // Lines are counted by the stream id in their text, so other messages in the log are
        // ignored.
        for (const auto& line : loaded->log) lines += line.find("video 6") != std::string::npos;
        if (c.blank) {
            EXPECT_EQ(lines, 1u) << c.name;
        }
        EXPECT_LE(lines, 1u) << c.name;
    }
}

}  // namespace
