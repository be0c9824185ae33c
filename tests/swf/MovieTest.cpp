// Loading whole files: signatures, compressed bodies (complete, cut short, too large), frames of a
// timeline, and the shape builder's geometry.
#include <gtest/gtest.h>

#include "flash/swf/Compression.h"
#include "flash/swf/Reader.h"
#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"

namespace flash::swf {
namespace {

// A movie with `frames` frames, each placing a shape and showing it, with a label on frame 2.
std::vector<uint8_t> SimpleMovie(Compression compression, int frames = 40, uint8_t version = 10) {
    MovieHeader header;
    header.version = version;
    header.compression = compression;
    MovieWriter movie(header);
    movie.SetBackgroundColor(0x102030);
    ShapeBuilder shape;
    shape.Fill0(shape.AddSolidFill({255, 0, 0, 255})).Rectangle(0, 0, 2000, 1000);
    movie.Add(shape.Build(1));
    for (int i = 0; i < frames; ++i) {
        if (i == 1) movie.Add(FrameLabel{"second", false});
        PlaceObject place;
        place.depth = 1;
        place.move = i > 0;
        if (i == 0) place.characterId = 1;
        place.matrix = Matrix{1, 0, 0, 1, i * 20, i * 40};
        movie.Add(place);
        movie.ShowFrame();
    }
    return movie.Finish();
}

TEST(SwfMovie, RejectsFilesThatAreNotSwf) {
    const std::vector<std::vector<uint8_t>> cases = {{},
                                                     {'F', 'W'},
                                                     {'G', 'W', 'S', 10, 0, 0, 0, 0},
                                                     {'C', 'W', 'S', 10},
                                                     {'Z', 'W', 'S', 10, 30, 0, 0, 0, 1}};
    for (const auto& file : cases) {
        Movie movie = ReadMovie(file);
        EXPECT_FALSE(movie.valid) << file.size();
        ASSERT_FALSE(movie.errors.empty());
        EXPECT_TRUE(movie.tags.empty());
    }
    // The header record itself cut short.
    Movie cut = ReadMovie(std::vector<uint8_t>{'F', 'W', 'S', 10, 10, 0, 0, 0, 0x78});
    EXPECT_FALSE(cut.valid);
    EXPECT_NE(cut.errors.back().message.find("header"), std::string::npos);
}

TEST(SwfMovie, CompressedBodiesReadLikeThePlainOne) {
    Movie plain = ReadMovie(SimpleMovie(Compression::None));
    ASSERT_TRUE(plain.Clean());
    for (Compression c : {Compression::Zlib, Compression::Lzma}) {
        std::vector<uint8_t> file = SimpleMovie(c);
        Movie movie = ReadMovie(file);
        ASSERT_TRUE(movie.Clean()) << (movie.errors.empty() ? "" : movie.errors[0].ToString());
        EXPECT_EQ(movie.header.compression, c);
        EXPECT_EQ(movie.uncompressedSize, plain.uncompressedSize);
        EXPECT_TRUE(movie.tags == plain.tags);
        std::vector<uint8_t> data;
        std::vector<ReadError> errors;
        ASSERT_TRUE(DecompressMovie(file, data, errors));
        EXPECT_EQ(std::string(data.begin(), data.begin() + 3), "FWS");
        EXPECT_TRUE(errors.empty());
    }
}

TEST(SwfMovie, LzmaDataReachingFarBackDecodes) {
    // A small random block repeated 6 MiB later: tiny compressed data whose matches reach further
    // back than the dictionary the reader tries first.
    std::vector<uint8_t> payload(16 * 1024);
    uint32_t seed = 12345;
    for (auto& b : payload) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    std::vector<uint8_t> data = payload;
    data.resize(data.size() + (6 << 20), 0);
    data.insert(data.end(), payload.begin(), payload.end());
    MovieHeader header;
    header.compression = Compression::Lzma;
    MovieWriter writer(header);
    writer.Add(DefineBinaryData{1, data});
    std::vector<uint8_t> file = writer.Finish();
    ASSERT_LT(file.size(), data.size() / 64);
    Movie movie = ReadMovie(file);
    ASSERT_TRUE(movie.Clean());
    ASSERT_EQ(movie.tags.size(), 1u);
    EXPECT_TRUE(std::get<DefineBinaryData>(movie.tags[0].body).data == data);
}

TEST(SwfMovie, TruncatedCompressedBodyKeepsWhatInflated) {
    for (Compression c : {Compression::Zlib, Compression::Lzma}) {
        std::vector<uint8_t> file = SimpleMovie(c, 400);
        Movie full = ReadMovie(file);
        ASSERT_TRUE(full.Clean());
        file.resize(file.size() / 2);
        Movie half = ReadMovie(file);
        ASSERT_TRUE(half.valid);
        ASSERT_FALSE(half.errors.empty());
        EXPECT_NE(half.errors[0].message.find("recovered"), std::string::npos)
            << half.errors[0].message;
        // Some frames survive, each exactly as in the full movie.
        ASSERT_GT(half.tags.size(), 10u);
        ASSERT_LT(half.tags.size(), full.tags.size());
        for (size_t i = 0; i < half.tags.size(); ++i) EXPECT_TRUE(half.tags[i] == full.tags[i]);
    }
}

TEST(SwfMovie, BodyOverTheSizeLimitIsCut) {
    ReadOptions options;
    options.maxUncompressedSize = 300;
    for (Compression c : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        Movie movie = ReadMovie(SimpleMovie(c, 200), options);
        ASSERT_TRUE(movie.valid);
        EXPECT_EQ(movie.uncompressedSize, 300u);
        ASSERT_FALSE(movie.errors.empty());
        EXPECT_NE(movie.errors[0].message.find("larger than 300"), std::string::npos);
    }
}

TEST(SwfMovie, FileShorterThanItsHeaderSaysIsReported) {
    std::vector<uint8_t> file = SimpleMovie(Compression::None);
    file.resize(file.size() - 2);  // drops the End tag
    Movie movie = ReadMovie(file);
    ASSERT_TRUE(movie.valid);
    ASSERT_EQ(movie.errors.size(), 1u);
    EXPECT_NE(movie.errors[0].message.find("2 bytes before"), std::string::npos);
}

TEST(SwfFrames, SplitsAtShowFrameWithLabelsAndTrailingTags) {
    Movie movie = ReadMovie(SimpleMovie(Compression::None, 3));
    ASSERT_TRUE(movie.Clean());
    std::vector<Frame> frames = SplitFrames(movie.tags);
    ASSERT_EQ(frames.size(), 3u);
    // Frame 1: background, shape, place, show.
    EXPECT_EQ(frames[0].tagBegin, 0u);
    EXPECT_EQ(frames[0].tagEnd, 4u);
    EXPECT_TRUE(frames[0].labels.empty());
    ASSERT_EQ(frames[1].labels.size(), 1u);
    EXPECT_EQ(frames[1].labels[0].name, "second");
    auto second = FrameTags(movie.tags, frames[1]);
    EXPECT_EQ(second.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<ShowFrame>(second.back().body));
    for (const Frame& f : frames) EXPECT_TRUE(f.shown);

    // Tags after the last ShowFrame form an unshown frame.
    std::vector<Tag> tags = movie.tags;
    tags.push_back(Tag{static_cast<uint16_t>(TagCode::DoAction), 0, DoAction{{0}}});
    frames = SplitFrames(tags);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FALSE(frames.back().shown);
    EXPECT_EQ(FrameTags(tags, frames.back()).size(), 1u);
    EXPECT_TRUE(SplitFrames({}).empty());
}

TEST(SwfShapeBuilder, EmitsRelativeEdgesMergedStylesAndBounds) {
    ShapeBuilder b(4);
    const uint32_t red = b.AddSolidFill({255, 0, 0, 255});
    const uint32_t thick = b.AddLine(100, {0, 0, 0, 255});
    b.Fill0(red).Line(thick).MoveTo(100, 200).LineTo(300, 200).CurveTo(400, 300, 300, 400);
    DefineShape s = b.Build(9);
    ASSERT_EQ(s.records.size(), 3u);
    const auto& change = std::get<StyleChangeRecord>(s.records[0]);
    EXPECT_EQ(change.fillStyle0, 1u);
    EXPECT_EQ(change.lineStyle, 1u);
    EXPECT_EQ(change.moveTo, std::make_pair(100, 200));
    EXPECT_EQ(std::get<StraightEdgeRecord>(s.records[1]), (StraightEdgeRecord{200, 0}));
    EXPECT_EQ(std::get<CurvedEdgeRecord>(s.records[2]), (CurvedEdgeRecord{100, 100, -100, 100}));
    EXPECT_EQ(s.edgeBounds, (TwipsRect{100, 400, 200, 400}));
    EXPECT_EQ(s.bounds, (TwipsRect{50, 450, 150, 450}));

    // An edge longer than one record holds is split into pieces that add up.
    ShapeBuilder longLine(3);
    longLine.MoveTo(0, 0).LineTo(200000, -70000);
    int64_t x = 0, y = 0;
    size_t edges = 0;
    for (const auto& r : longLine.Records()) {
        if (const auto* e = std::get_if<StraightEdgeRecord>(&r)) {
            EXPECT_LE(std::abs(e->dx), 65535);
            x += e->dx;
            y += e->dy;
            ++edges;
        }
    }
    EXPECT_EQ(edges, 4u);
    EXPECT_EQ(x, 200000);
    EXPECT_EQ(y, -70000);
}

TEST(SwfCompression, InflateStopsAtTheOutputLimit) {
    std::vector<uint8_t> plain(100000, 7);
    std::vector<uint8_t> packed = DeflateZlib(plain);
    std::vector<uint8_t> out;
    EXPECT_EQ(InflateZlib(packed, plain.size(), out), DecodeStatus::Complete);
    EXPECT_EQ(out, plain);
    EXPECT_EQ(InflateZlib(packed, 1000, out), DecodeStatus::TooLarge);
    EXPECT_EQ(out.size(), 1000u);
    packed[packed.size() / 2] ^= 0xFF;
    packed.resize(packed.size() - 3);
    const DecodeStatus damaged = InflateZlib(packed, plain.size() * 2, out);
    EXPECT_TRUE(damaged == DecodeStatus::Corrupt || damaged == DecodeStatus::Truncated);
    EXPECT_EQ(InflateZlib({}, 10, out), DecodeStatus::Truncated);
}

}  // namespace
}  // namespace flash::swf
