// Malformed files: cut at every byte, random bytes, absurd counts and lengths, sprites nested
// without end. The reader must report clear errors, keep what is valid, and never read outside
// its input (the sanitizer build checks that).
#include <gtest/gtest.h>

#include <random>

#include "flash/swf/Reader.h"
#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"

namespace flash::swf {
namespace {

using Bytes = std::vector<uint8_t>;

// A small movie touching many record kinds.
Bytes VariedMovie(Compression compression) {
    MovieHeader header;
    header.version = 8;
    header.compression = compression;
    MovieWriter movie(header);
    movie.SetBackgroundColor(0xFFFFFF);
    ShapeBuilder shape(3);
    shape.Fill0(shape.AddSolidFill({0, 128, 0, 200})).Rectangle(-100, -100, 200, 200);
    movie.Add(shape.Build(1));
    DefineFont font;
    font.id = 2;
    font.version = 2;
    font.name = "F";
    ShapeBuilder glyph(1);
    glyph.Fill1(1).Rectangle(0, 0, 500, 700);
    font.glyphs = {glyph.Records()};
    font.codeTable = {'I'};
    movie.Add(font);
    DefineText text;
    text.id = 3;
    text.records = {TextRecord{2, Rgba{}, 0, 0, 200, {{0, 300}}}};
    movie.Add(text);
    DefineSprite sprite;
    sprite.id = 4;
    sprite.frameCount = 1;
    PlaceObject inner;
    inner.depth = 1;
    inner.characterId = 1;
    sprite.tags = {Tag{26, 0, inner}, Tag{1, 0, ShowFrame{}}};
    movie.Add(sprite);
    PlaceObject place;
    place.version = 3;
    place.depth = 1;
    place.characterId = 4;
    place.matrix = Matrix{1.5, 0, 0, 1.5, 100, 100};
    place.filters = std::vector<Filter>{BlurFilter{4, 4, 1}, GlowFilter{}};
    place.blendMode = BlendMode::Multiply;
    movie.Add(place);
    movie.Add(DoAction{{0x07, 0x00}});
    movie.ShowFrame();
    return movie.Finish();
}

// Tags read from a damaged copy must be the undamaged tags up to where the damage starts.
void ExpectPrefixOf(const std::vector<Tag>& part, const std::vector<Tag>& whole) {
    ASSERT_LE(part.size(), whole.size());
    for (size_t i = 0; i < part.size(); ++i) EXPECT_TRUE(part[i] == whole[i]) << "tag " << i;
}

TEST(SwfHostile, TruncatedAtEveryByte) {
    for (Compression c : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        SCOPED_TRACE(static_cast<int>(c));
        const Bytes file = VariedMovie(c);
        const Movie full = ReadMovie(file);
        ASSERT_TRUE(full.Clean());
        for (size_t size = 0; size < file.size(); ++size) {
            Movie movie = ReadMovie(std::span(file).first(size));
            if (!movie.valid) {
                EXPECT_FALSE(movie.errors.empty()) << size;
                continue;
            }
            ExpectPrefixOf(movie.tags, full.tags);
            // An uncompressed file cut anywhere says so; a compressed one may lose only its
            // checksum and still be whole.
            if (c == Compression::None) {
                EXPECT_FALSE(movie.errors.empty()) << size;
            }
            if (movie.errors.empty()) {
                EXPECT_TRUE(movie.tags == full.tags) << size;
            }
        }
    }
}

TEST(SwfHostile, RandomBytesAndRandomDamage) {
    std::mt19937 random(20240611);
    // Random bodies behind a valid signature.
    for (int round = 0; round < 300; ++round) {
        Bytes file = {'F', 'W', 'S', static_cast<uint8_t>(random() % 12)};
        const size_t size = random() % 400;
        for (size_t i = 0; i < size + 4; ++i) file.push_back(static_cast<uint8_t>(random()));
        ReadMovie(file);
        file[0] = 'C';
        ReadMovie(file);
        file[0] = 'Z';
        ReadMovie(file);
    }
    // A valid movie with a few bytes changed, or a tag body read directly with every code.
    const Bytes original = VariedMovie(Compression::None);
    for (int round = 0; round < 3000; ++round) {
        Bytes file = original;
        const int flips = 1 + random() % 4;
        for (int i = 0; i < flips; ++i) {
            file[8 + random() % (file.size() - 8)] = static_cast<uint8_t>(random());
        }
        Movie movie = ReadMovie(file);
        EXPECT_TRUE(movie.valid || !movie.errors.empty());
    }
    std::vector<ReadError> errors;
    for (uint16_t code = 0; code < 100; ++code) {
        for (int round = 0; round < 30; ++round) {
            Bytes body(random() % 64);
            for (auto& b : body) b = static_cast<uint8_t>(random());
            ReadTagBody(code, body, 10, 0, errors);
        }
    }
}

// A file around one tag with a body given as bytes.
Bytes MovieWithTag(uint16_t code, const Bytes& body) {
    MovieWriter movie;
    movie.RawTag(code, body);
    return movie.Finish();
}

TEST(SwfHostile, AbsurdCountsAreBoundedByTheData) {
    struct Case {
        const char* name;
        TagCode code;
        Bytes body;
        const char* expected;  // part of the error message
    } cases[] = {
        // DefineFont2: 65535 glyphs announced, a few bytes present.
        {"font glyph count",
         TagCode::DefineFont2,
         {1, 0, 0x00, 0, 1, 'F', 0xFF, 0xFF, 0, 0, 0, 0},
         "glyph count 65535"},
        // DefineFont3 with wide offsets, glyph offsets far past the end.
        {"font glyph offsets",
         TagCode::DefineFont3,
         {1, 0, 0x08, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 8, 0, 0, 0},
         "outside the glyph table"},
        // DefineFont: the first offset claims 32767 glyphs.
        {"font offset table", TagCode::DefineFont, {1, 0, 0xFE, 0xFF, 0, 0}, "past the end"},
        // DefineText: glyph index width 200 bits.
        {"text glyph bits", TagCode::DefineText, {1, 0, 0, 0, 200, 8, 0x80, 1}, "32 bits"},
        // PlaceObject3 with a filter list: a 255x255 convolution in a few bytes.
        {"convolution size",
         TagCode::PlaceObject3,
         {0, 0x01, 1, 0, 1, 5, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0},
         "convolution matrix"},
        // Scene count 2^32-1.
        {"scene count",
         TagCode::DefineSceneAndFrameLabelData,
         {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 'a', 0},
         "truncated"},
        // DefineShape2: 65535 fill styles announced.
        {"fill style count",
         TagCode::DefineShape2,
         {1, 0, 0, 0xFF, 0xFF, 0xFF, 0, 1, 2, 3},
         "truncated"},
        // DefineBitsJPEG3: alpha offset past the end.
        {"alpha offset", TagCode::DefineBitsJPEG3, {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, "alpha"},
        // Clip action record claiming 4 GiB of actions.
        {"clip action size",
         TagCode::PlaceObject2,
         {0x80, 1, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1},
         "clip action record"},
        // Gradient filter with 255 colours in a few bytes.
        {"gradient filter colours",
         TagCode::PlaceObject3,
         {0, 0x01, 1, 0, 1, 4, 255, 1, 2, 3},
         "gradient filter"},
        // DefineButton2 condition action longer than the tag.
        {"button action size",
         TagCode::DefineButton2,
         {1, 0, 0, 3, 0, 0, 0xF0, 0x00, 0, 8, 0},
         "button condition"},
        // Unknown fill style type.
        {"fill style type", TagCode::DefineShape, {1, 0, 0, 1, 0x77, 0, 0}, "fill style type 119"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie = ReadMovie(MovieWithTag(static_cast<uint16_t>(c.code), c.body));
        ASSERT_TRUE(movie.valid);
        ASSERT_EQ(movie.tags.size(), 1u);
        const auto* raw = std::get_if<RawTag>(&movie.tags[0].body);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(raw->data, c.body);
        ASSERT_EQ(movie.errors.size(), 1u);
        const ReadError& e = movie.errors[0];
        EXPECT_EQ(e.tagCode, static_cast<int>(c.code));
        EXPECT_EQ(e.offset, movie.tags[0].offset);
        EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.message;
        EXPECT_NE(e.ToString().find(TagName(static_cast<uint16_t>(c.code))), std::string::npos);
    }
}

TEST(SwfHostile, TagLengthPastTheEndStopsTheTimeline) {
    MovieWriter movie;
    movie.SetBackgroundColor(0x000000);
    movie.ShowFrame();
    // DoAction claiming 4 GiB; then a tag that must not be read.
    movie.RawBytes(Bytes{0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    movie.ShowFrame();
    Movie m = ReadMovie(movie.Finish());
    ASSERT_TRUE(m.valid);
    EXPECT_EQ(m.tags.size(), 2u);
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_EQ(m.errors[0].tagCode, static_cast<int>(TagCode::DoAction));
    EXPECT_NE(m.errors[0].message.find("runs past the end"), std::string::npos);

    // Inside a sprite the same cuts the sprite's timeline and leaves the movie's.
    Bytes spriteBody = {5, 0, 1, 0, 0x40, 0x00, 0x3F, 0x03, 0xFF, 0, 0, 0};
    MovieWriter outer;
    outer.RawTag(static_cast<uint16_t>(TagCode::DefineSprite), spriteBody);
    outer.ShowFrame();
    Movie o = ReadMovie(outer.Finish());
    ASSERT_EQ(o.tags.size(), 2u);
    const auto& sprite = std::get<DefineSprite>(o.tags[0].body);
    EXPECT_EQ(sprite.tags.size(), 1u);
    ASSERT_EQ(o.errors.size(), 1u);
    // The error's offset is the inner tag's place in the file.
    EXPECT_EQ(o.errors[0].offset, o.tags[0].offset + 2 + 4 + 2);
}

TEST(SwfHostile, SpritesNestedWithoutEnd) {
    // 200 sprites, each inside the previous one.
    Bytes body;
    for (int level = 0; level < 200; ++level) {
        ByteWriter w;
        w.U16(static_cast<uint16_t>(1000 - level));
        w.U16(1);
        w.Bytes(body);
        w.U16(0);  // End
        std::vector<uint8_t> framed;
        AppendTag(framed, TagCode::DefineSprite, w.Data(), true);
        body = std::move(framed);
    }
    MovieWriter movie;
    movie.RawBytes(body);
    Movie m = ReadMovie(movie.Finish());
    ASSERT_TRUE(m.valid);
    ASSERT_EQ(m.tags.size(), 1u);
    int depth = 0;
    const Tag* tag = &m.tags[0];
    while (const auto* s = std::get_if<DefineSprite>(&tag->body)) {
        ++depth;
        if (s->tags.empty()) break;
        tag = &s->tags[0];
    }
    EXPECT_EQ(depth, ReadOptions{}.maxSpriteDepth);
    EXPECT_TRUE(std::holds_alternative<RawTag>(tag->body));
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_NE(m.errors[0].message.find("nested deeper"), std::string::npos);
}

TEST(SwfHostile, LzmaHeaderAskingForAHugeDictionary) {
    Bytes file = {'Z', 'W',  'S',  10,   0xFF, 0xFF, 0xFF, 0x7F, 5, 0, 0,
                  0,   0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0,    1,    2, 3, 4};
    Movie m = ReadMovie(file);
    EXPECT_FALSE(m.errors.empty());
}

}  // namespace
}  // namespace flash::swf
