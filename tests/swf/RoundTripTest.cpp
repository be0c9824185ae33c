// Every record family written with the writer and read back equal, across tag versions.
#include <gtest/gtest.h>

#include "flash/swf/Reader.h"
#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"

namespace flash::swf {
namespace {

struct Sample {
    const char* name;
    TagBody body;
};

Rgba Opaque(uint32_t rgb) {
    return Rgba::FromRgb(rgb);
}

Gradient MakeGradient(int stops, bool alpha) {
    Gradient g;
    for (int i = 0; i < stops; ++i) {
        g.stops.push_back({static_cast<uint8_t>(i * 255 / std::max(1, stops - 1)),
                           {uint8_t(i * 16), 0x20, 0x80, uint8_t(alpha ? 0x40 + i : 255)}});
    }
    return g;
}

Matrix Scaled(double s, int32_t tx = 0) {
    return Matrix{s, 0.25, -0.5, s, tx, -tx};
}

std::vector<Sample> ShapeSamples() {
    std::vector<Sample> out;

    ShapeBuilder v1(1);
    v1.Fill0(v1.AddSolidFill(Opaque(0xFF0000))).Line(v1.AddLine(20, Opaque(0x000000)));
    v1.Rectangle(-200, -100, 400, 200).CurveTo(0, 300, 200, 100);
    out.push_back({"DefineShape", v1.Build(1)});

    // More than 255 styles (extended counts) and a second style section.
    ShapeBuilder v2(2);
    for (int i = 0; i < 300; ++i) v2.AddSolidFill(Opaque(0x010203 * uint32_t(i)));
    v2.Fill1(300).MoveTo(10, 10).LineTo(100000, 10).LineTo(10, 90);
    v2.NewStyles();
    v2.Fill0(v2.AddSolidFill(Opaque(0x00FF00))).MoveTo(0, 0).LineTo(50, 50);
    out.push_back({"DefineShape2", v2.Build(2)});

    ShapeBuilder v3(3);
    FillStyle linear;
    linear.type = FillType::LinearGradient;
    linear.matrix = Scaled(0.5, 100);
    linear.gradient = MakeGradient(8, true);
    FillStyle radial = linear;
    radial.type = FillType::RadialGradient;
    v3.AddFill(linear);
    v3.AddFill(radial);
    for (FillType t : {FillType::RepeatingBitmap, FillType::ClippedBitmap,
                       FillType::NonSmoothedRepeatingBitmap, FillType::NonSmoothedClippedBitmap}) {
        FillStyle bitmap;
        bitmap.type = t;
        bitmap.bitmapId = 7;
        bitmap.matrix = Scaled(20, 5);
        v3.AddFill(bitmap);
    }
    v3.AddLine(0, {1, 2, 3, 4});
    v3.Fill0(1).Fill1(6).Line(1).Rectangle(0, 0, 1000, 1000);
    out.push_back({"DefineShape3", v3.Build(3)});

    ShapeBuilder v4(4);
    FillStyle focal;
    focal.type = FillType::FocalRadialGradient;
    focal.matrix = Scaled(2);
    focal.gradient = MakeGradient(15, true);
    focal.gradient.spread = SpreadMode::Reflect;
    focal.gradient.interpolation = InterpolationMode::LinearRgb;
    focal.gradient.focalPoint = -0.75;
    v4.AddFill(focal);
    LineStyle fancy;
    fancy.width = 60;
    fancy.stroke = {
        CapStyle::Square, CapStyle::None, JoinStyle::Miter, true, false, true, true, 2.5};
    fancy.fill = focal;
    v4.AddLine(fancy);
    LineStyle plain;
    plain.width = 1;
    plain.color = {9, 8, 7, 6};
    plain.stroke.join = JoinStyle::Bevel;
    plain.stroke.noVScale = true;
    v4.AddLine(plain);
    v4.Fill1(1).Line(2).MoveTo(-500, -500).CurveTo(0, -800, 500, -500).Line(1).LineTo(0, 500);
    DefineShape s4 = v4.Build(4);
    s4.usesFillWindingRule = true;
    s4.usesScalingStrokes = true;
    out.push_back({"DefineShape4", s4});

    for (uint8_t version : {1, 2}) {
        DefineMorphShape m;
        m.id = 10 + version;
        m.version = version;
        m.startBounds = {0, 100, 0, 100};
        m.endBounds = {-50, 150, -50, 150};
        MorphFillStyle solid;
        solid.startColor = {255, 0, 0, 255};
        solid.endColor = {0, 0, 255, 128};
        MorphFillStyle gradient;
        gradient.type = version >= 2 ? FillType::FocalRadialGradient : FillType::LinearGradient;
        gradient.startMatrix = Scaled(0.5);
        gradient.endMatrix = Scaled(1.5, 40);
        gradient.gradient.stops = {{0, {1, 2, 3, 4}, 10, {5, 6, 7, 8}},
                                   {255, {9, 10, 11, 12}, 200, {13, 14, 15, 16}}};
        if (version >= 2) {
            gradient.gradient.startFocalPoint = 0.5;
            gradient.gradient.endFocalPoint = -0.5;
        }
        MorphFillStyle bitmap;
        bitmap.type = FillType::ClippedBitmap;
        bitmap.bitmapId = 3;
        bitmap.startMatrix = Scaled(20);
        bitmap.endMatrix = Scaled(10);
        m.fills = {solid, gradient, bitmap};
        MorphLineStyle line;
        line.startWidth = 20;
        line.endWidth = 80;
        line.startColor = {0, 0, 0, 255};
        line.endColor = {255, 255, 255, 0};
        m.lines = {line};
        if (version >= 2) {
            m.startEdgeBounds = {10, 90, 10, 90};
            m.endEdgeBounds = {-40, 140, -40, 140};
            m.usesNonScalingStrokes = true;
            MorphLineStyle filled = line;
            filled.startColor = filled.endColor = Rgba{};
            filled.stroke.join = JoinStyle::Miter;
            filled.stroke.miterLimit = 4;
            filled.fill = gradient;
            m.lines.push_back(filled);
        }
        ShapeBuilder start(3), end(3);
        start.Fill0(1).Line(1).Rectangle(0, 0, 100, 100);
        end.Rectangle(-50, -50, 200, 200);
        m.startEdges = start.Records();
        m.endEdges = end.Records();
        out.push_back({version == 1 ? "DefineMorphShape" : "DefineMorphShape2", m});
    }
    return out;
}

ShapeRecords Glyph(int size) {
    ShapeBuilder g(1);
    g.Fill1(1).MoveTo(0, 0).LineTo(size, 0).CurveTo(size, size, 0, size).LineTo(0, 0);
    return g.Records();
}

std::vector<Sample> TextSamples() {
    std::vector<Sample> out;
    DefineFont f1;
    f1.id = 20;
    f1.version = 1;
    f1.glyphs = {Glyph(100), Glyph(200), {}};
    out.push_back({"DefineFont", f1});

    DefineFont f2;
    f2.id = 21;
    f2.version = 2;
    f2.name = "Serif Thing";
    f2.bold = true;
    f2.ansi = true;
    f2.wideCodes = true;
    f2.languageCode = 1;
    f2.glyphs = {Glyph(1024), Glyph(512)};
    f2.codeTable = {'A', 0x263A};
    FontLayout layout;
    layout.ascent = 900;
    layout.descent = 200;
    layout.leading = -10;
    layout.advances = {1100, 600};
    layout.bounds = {{0, 1024, 0, 1024}, {0, 512, 0, 512}};
    layout.kerning = {{'A', 0x263A, -40}};
    f2.layout = layout;
    out.push_back({"DefineFont2", f2});

    DefineFont f3 = f2;
    f3.id = 22;
    f3.version = 3;
    f3.wideCodes = false;
    f3.wideOffsets = true;
    f3.italic = true;
    f3.codeTable = {'a', 'b'};
    f3.layout->kerning = {{'a', 'b', 12}};
    out.push_back({"DefineFont3", f3});

    DefineFont empty;
    empty.id = 23;
    empty.version = 2;
    empty.name = "Device";
    out.push_back({"DefineFont2 without glyphs", empty});

    DefineFontInfo i1;
    i1.fontId = 20;
    i1.name = "Old";
    i1.italic = true;
    i1.codeTable = {'x', 'y', 'z'};
    out.push_back({"DefineFontInfo", i1});
    DefineFontInfo i2 = i1;
    i2.version = 2;
    i2.wideCodes = true;
    i2.languageCode = 3;
    i2.codeTable = {0x4E00, 'y', 'z'};
    out.push_back({"DefineFontInfo2", i2});

    DefineFontAlignZones zones;
    zones.fontId = 22;
    zones.csmTableHint = 2;
    zones.zones = {{{{0.5f, 0.25f}, {-3.0f, 1024.0f}}, true, false},
                   {{{0.0f, 0.0f}, {65504.0f, 0.125f}}, false, true}};
    out.push_back({"DefineFontAlignZones", zones});
    out.push_back({"DefineFontName", DefineFontName{22, "Serif Thing", "(c) nobody"}});
    out.push_back({"DefineFont4", DefineFont4{24, true, false, true, "Cff", {1, 2, 3}}});
    out.push_back({"CSMTextSettings", CsmTextSettings{30, 1, 2, -1.5f, 200.0f}});

    for (uint8_t version : {1, 2}) {
        DefineText t;
        t.id = 30 + version;
        t.version = version;
        t.bounds = {0, 2000, -300, 100};
        t.matrix = Matrix{1, 0, 0, 1, 40, 400};
        TextRecord first;
        first.fontId = 21;
        first.height = 240;
        first.color = version == 1 ? Opaque(0x112233) : Rgba{0x11, 0x22, 0x33, 0x80};
        first.xOffset = -20;
        first.yOffset = 300;
        first.glyphs = {{0, 220}, {1, -5}, {1, 0}};
        TextRecord second;
        second.yOffset = 600;
        second.glyphs = {{0, 1000}};
        t.records = {first, second};
        out.push_back({version == 1 ? "DefineText" : "DefineText2", t});
    }

    DefineEditText e;
    e.id = 40;
    e.bounds = {-40, 2000, -40, 400};
    e.wordWrap = e.multiline = e.password = e.readOnly = e.autoSize = e.noSelect = e.border =
        e.wasStatic = e.html = e.useOutlines = true;
    e.fontId = 21;
    e.fontClass = "EmbeddedFont";
    e.fontHeight = 360;
    e.textColor = Rgba{0, 0, 255, 200};
    e.maxLength = 80;
    e.layout = EditTextLayout{TextAlign::Justify, 20, 40, 60, -80};
    e.variableName = "_root.name";
    e.initialText = "<p>Hello</p>";
    out.push_back({"DefineEditText with everything", e});
    DefineEditText plainText;
    plainText.id = 41;
    plainText.variableName = "";
    out.push_back({"DefineEditText bare", plainText});
    return out;
}

std::vector<Filter> AllFilters() {
    DropShadowFilter shadow{{0, 0, 0, 128}, 4, 4, 0.78125, 5, 1.5, true, false, true, 3};
    BlurFilter blur{8.5, 2.25, 2};
    GlowFilter glow{{255, 0, 0, 255}, 6, 6, 2, false, true, false, 1};
    BevelFilter bevel{
        {0, 0, 0, 255}, {255, 255, 255, 255}, 5, 5, 1, 4, 1, true, false, true, true, 1};
    GradientGlowFilter gradientGlow;
    gradientGlow.stops = {{0, {255, 255, 255, 0}}, {255, {255, 0, 0, 255}}};
    gradientGlow.blurX = 10;
    gradientGlow.onTop = true;
    gradientGlow.passes = 15;
    GradientBevelFilter gradientBevel;
    gradientBevel.stops = {{10, {1, 2, 3, 4}}};
    gradientBevel.distance = -3;
    ConvolutionFilter convolution;
    convolution.matrixX = 3;
    convolution.matrixY = 2;
    convolution.divisor = 6;
    convolution.bias = -1;
    convolution.matrix = {1, 2, 1, -1, -2, -1};
    convolution.defaultColor = {10, 20, 30, 40};
    convolution.preserveAlpha = true;
    ColorMatrixFilter colors;
    colors.matrix[4] = 64;
    colors.matrix[18] = 0.5f;
    return {shadow, blur, glow, bevel, gradientGlow, convolution, colors, gradientBevel};
}

std::vector<Sample> DisplaySamples(uint8_t swfVersion) {
    std::vector<Sample> out;
    PlaceObject p1;
    p1.version = 1;
    p1.characterId = 1;
    p1.depth = 3;
    p1.matrix = Matrix{2, 0, 0, 2, 100, 100};
    out.push_back({"PlaceObject", p1});
    p1.colorTransform = ColorTransform{128, 256, 256, 256, 10, -10, 0, 0};
    out.push_back({"PlaceObject with colour transform", p1});

    PlaceObject p2;
    p2.depth = 5;
    p2.move = true;
    p2.characterId = 2;
    p2.matrix = Matrix{0, 1, -1, 0, -20, 20};
    p2.colorTransform = ColorTransform{256, 256, 256, 64, 0, 0, 0, -255};
    p2.ratio = 65535;
    p2.name = "clip";
    p2.clipDepth = 9;
    ClipActions clip;
    clip.allEvents = ClipEvent::Load | ClipEvent::EnterFrame | ClipEvent::KeyDown;
    clip.records = {{ClipEvent::Load | ClipEvent::EnterFrame, 0, {0x07, 0x00}},
                    {ClipEvent::KeyDown, 0, {}}};
    if (swfVersion >= 6) {
        clip.allEvents |= ClipEvent::KeyPress | ClipEvent::Construct;
        clip.records.push_back({ClipEvent::KeyPress, 13, {0x06, 0x00}});
        clip.records.push_back({ClipEvent::Construct | ClipEvent::DragOut, 0, {0x00}});
    }
    p2.clipActions = clip;
    out.push_back({"PlaceObject2 with everything", p2});

    PlaceObject p3 = p2;
    p3.version = 3;
    p3.className = "Ball";
    p3.hasImage = true;
    p3.filters = AllFilters();
    p3.blendMode = BlendMode::HardLight;
    p3.cacheAsBitmap = true;
    p3.visible = false;
    p3.backgroundColor = Rgba{1, 2, 3, 255};
    out.push_back({"PlaceObject3 with everything", p3});
    PlaceObject p3bare;
    p3bare.version = 3;
    p3bare.depth = 1;
    p3bare.filters = std::vector<Filter>{};
    p3bare.blendMode = BlendMode::Normal1;
    out.push_back({"PlaceObject3 with few fields", p3bare});

    out.push_back({"RemoveObject", RemoveObject{1, 3, 1}});
    out.push_back({"RemoveObject2", RemoveObject{2, 5, 0}});
    out.push_back({"FrameLabel", FrameLabel{"intro", false}});
    out.push_back({"FrameLabel anchor", FrameLabel{"#deep", true}});
    out.push_back({"DefineSceneAndFrameLabelData",
                   DefineSceneAndFrameLabelData{{{0, "Scene 1"}, {200, "Scene 2"}},
                                                {{0, "a"}, {300000, "b"}}}});
    out.push_back({"SetBackgroundColor", SetBackgroundColor{Opaque(0x336699)}});
    out.push_back({"DefineScalingGrid", DefineScalingGrid{2, {100, 900, 100, 500}}});

    DefineButton b1;
    b1.id = 50;
    b1.version = 1;
    ButtonRecord up;
    up.stateUp = up.stateOver = true;
    up.characterId = 1;
    up.depth = 1;
    up.matrix = Matrix{1, 0, 0, 1, 5, 5};
    ButtonRecord hit = up;
    hit.stateUp = hit.stateOver = false;
    hit.stateDown = hit.stateHitTest = true;
    hit.depth = 2;
    b1.records = {up, hit};
    b1.actions = {ButtonAction{ButtonCondition::OverDownToOverUp, {0x07, 0x00}}};
    out.push_back({"DefineButton", b1});
    DefineButton b2;
    b2.id = 51;
    b2.trackAsMenu = true;
    ButtonRecord fancy = up;
    fancy.colorTransform.rMul = 0;
    fancy.filters = {BlurFilter{2, 2, 1}};
    fancy.blendMode = BlendMode::Screen;
    b2.records = {fancy, hit};
    b2.actions = {{ButtonCondition::IdleToOverUp, {0x06, 0x00}},
                  {ButtonCondition::OverDownToIdle | uint16_t(65 << 1), {0x07, 0x00}},
                  {ButtonCondition::OverUpToOverDown, {}}};
    out.push_back({"DefineButton2", b2});
    DefineButton b2bare;
    b2bare.id = 52;
    b2bare.records = {up};
    out.push_back({"DefineButton2 without actions", b2bare});
    out.push_back({"DefineButtonCxform",
                   DefineButtonCxform{50, ColorTransform{256, 0, 256, 256, 20, 0, -20, 0}}});
    DefineButtonSound sound;
    sound.buttonId = 51;
    sound.soundIds = {0, 60, 0, 61};
    sound.infos[1].syncStop = true;
    sound.infos[3].loopCount = 2;
    out.push_back({"DefineButtonSound", sound});

    DefineSprite inner;
    inner.id = 71;
    inner.frameCount = 1;
    inner.tags = {Tag{static_cast<uint16_t>(TagCode::ShowFrame), 0, ShowFrame{}}};
    DefineSprite sprite;
    sprite.id = 70;
    sprite.frameCount = 2;
    sprite.tags = {
        Tag{static_cast<uint16_t>(TagCode::PlaceObject2), 0, p2},
        Tag{static_cast<uint16_t>(TagCode::FrameLabel), 0, FrameLabel{"loop", false}},
        Tag{static_cast<uint16_t>(TagCode::ShowFrame), 0, ShowFrame{}},
        Tag{static_cast<uint16_t>(TagCode::DefineSprite), 0, inner},
        Tag{static_cast<uint16_t>(TagCode::DoAction), 0, DoAction{{0x07, 0x00}}},
        Tag{static_cast<uint16_t>(TagCode::ShowFrame), 0, ShowFrame{}},
    };
    out.push_back({"DefineSprite with a sprite inside", sprite});
    return out;
}

std::vector<Sample> MediaAndMiscSamples() {
    std::vector<Sample> out;
    out.push_back({"JPEGTables", JpegTables{{0xFF, 0xD8, 0xFF, 0xD9}}});
    out.push_back({"DefineBits", DefineBitsJpeg{60, 1, {0xFF, 0xD8, 1, 2}, {}, 0}});
    out.push_back({"DefineBitsJPEG2", DefineBitsJpeg{61, 2, {0x89, 'P', 'N', 'G'}, {}, 0}});
    out.push_back({"DefineBitsJPEG3", DefineBitsJpeg{62, 3, {0xFF, 0xD8, 3}, {0x78, 0x9C, 9}, 0}});
    out.push_back({"DefineBitsJPEG4", DefineBitsJpeg{63, 4, {0xFF, 0xD8, 4}, {1}, 1.5}});
    out.push_back({"DefineBitsLossless colour-mapped",
                   DefineBitsLossless{64, 1, LosslessFormat::ColorMapped8, 3, 2, 256, {1, 2}}});
    out.push_back({"DefineBitsLossless2 ARGB",
                   DefineBitsLossless{65, 2, LosslessFormat::Rgb24, 640, 480, 0, {3, 4}}});
    out.push_back({"DefineBitsLossless 15-bit",
                   DefineBitsLossless{66, 1, LosslessFormat::Rgb15, 1, 1, 0, {}}});

    out.push_back({"DefineSound", DefineSound{80, SoundFormat::Mp3, 3, true, true, 44100, {1, 2}}});
    SoundInfo full;
    full.syncNoMultiple = true;
    full.inPoint = 100;
    full.outPoint = 44100;
    full.loopCount = 3;
    full.envelope = std::vector<SoundEnvelopePoint>{{0, 32768, 0}, {44100, 0, 32768}};
    out.push_back({"StartSound", StartSound{1, 80, "", full}});
    SoundInfo emptyEnvelope;
    emptyEnvelope.envelope = std::vector<SoundEnvelopePoint>{};
    out.push_back({"StartSound2", StartSound{2, 0, "Boom", emptyEnvelope}});
    out.push_back({"SoundStreamHead",
                   SoundStreamHead{1, 3, true, true, SoundFormat::Adpcm, 2, true, false, 1837, 0}});
    out.push_back({"SoundStreamHead2 MP3",
                   SoundStreamHead{2, 2, true, false, SoundFormat::Mp3, 2, true, false, 576, -20}});
    out.push_back({"SoundStreamBlock", SoundStreamBlock{{0xFF, 0xFB, 0x90}}});
    out.push_back(
        {"DefineVideoStream", DefineVideoStream{90, 25, 320, 240, 2, true, VideoCodec::Vp6}});
    out.push_back({"VideoFrame", VideoFrame{90, 7, {0, 1, 2, 3}}});

    out.push_back({"DoAction", DoAction{{0x96, 0x02, 0x00, 0x08, 0x00, 0x26, 0x00}}});
    out.push_back({"DoInitAction", DoInitAction{70, {0x07, 0x00}}});
    out.push_back({"DoABC", DoAbc{true, 1, "frame1", {0x10, 0x00, 0x2E, 0x00}}});
    out.push_back({"DoABC without header", DoAbc{false, 0, "", {0x10, 0x00}}});
    out.push_back({"ExportAssets", ExportAssets{{{70, "clip"}, {80, "sound"}}}});
    out.push_back({"ImportAssets", ImportAssets{1, "lib.swf", {{100, "shared"}}}});
    out.push_back({"ImportAssets2", ImportAssets{2, "lib2.swf", {{101, "a"}, {102, "b"}}}});
    out.push_back({"SymbolClass", SymbolClass{{{0, "Main"}, {70, "Clip"}}}});
    out.push_back({"DefineBinaryData", DefineBinaryData{110, {9, 8, 7}}});
    out.push_back({"FileAttributes", FileAttributes{true, false, true, false, true}});
    out.push_back({"Metadata", Metadata{"<rdf:RDF/>"}});
    out.push_back({"ScriptLimits", ScriptLimits{1000, 60}});
    out.push_back({"SetTabIndex", SetTabIndex{4, 2}});
    out.push_back({"Protect", Protect{}});
    out.push_back({"Protect with password", Protect{std::string("$1$abc")}});
    out.push_back({"EnableDebugger", EnableDebugger{1, "$1$x"}});
    out.push_back({"EnableDebugger2", EnableDebugger{2, "$1$y"}});
    out.push_back({"ProductInfo", ProductInfo{3, 6, 10, 1, 0x100000002ull, 1234567890123ull}});
    out.push_back({"unknown tag", RawTag{1000, {1, 2, 3}}});
    return out;
}

// Writes each sample alone in a movie of the given version and reads it back.
void ExpectRoundTrip(const std::vector<Sample>& samples, uint8_t swfVersion) {
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        MovieHeader header;
        header.version = swfVersion;
        MovieWriter writer(header);
        writer.Add(sample.body);
        Movie movie = ReadMovie(writer.Finish());
        ASSERT_TRUE(movie.valid);
        for (const auto& e : movie.errors) ADD_FAILURE() << e.ToString();
        ASSERT_EQ(movie.tags.size(), 1u);
        EXPECT_EQ(movie.tags[0].code, EncodeTag(sample.body, swfVersion).code);
        EXPECT_TRUE(movie.tags[0].body == sample.body);
    }
}

TEST(SwfRoundTrip, ShapesAndMorphs) {
    ExpectRoundTrip(ShapeSamples(), 10);
}

TEST(SwfRoundTrip, FontsAndText) {
    ExpectRoundTrip(TextSamples(), 10);
}

TEST(SwfRoundTrip, DisplayListButtonsAndSprites) {
    ExpectRoundTrip(DisplaySamples(10), 10);
    ExpectRoundTrip(DisplaySamples(5), 5);  // clip event flags are 16-bit before SWF 6
}

TEST(SwfRoundTrip, BitmapsSoundVideoScriptsAndBookkeeping) {
    ExpectRoundTrip(MediaAndMiscSamples(), 10);
}

TEST(SwfRoundTrip, WholeMovieInEveryCompression) {
    std::vector<Tag> tags;
    for (auto samples : {ShapeSamples(), TextSamples(), DisplaySamples(9), MediaAndMiscSamples()}) {
        for (auto& s : samples) {
            const uint16_t code = EncodeTag(s.body, 9).code;
            tags.push_back(Tag{code, 0, std::move(s.body)});
            tags.push_back(Tag{static_cast<uint16_t>(TagCode::ShowFrame), 0, ShowFrame{}});
        }
    }
    for (Compression c : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        FileHeader header;
        header.compression = c;
        header.version = 9;
        header.frameSize = {0, 640 * 20, 0, 480 * 20};
        header.frameRate = (29 << 8) | 0xF0;
        header.frameCount = static_cast<uint16_t>(tags.size() / 2);
        std::vector<uint8_t> file = WriteMovie(header, tags);
        Movie movie = ReadMovie(file);
        ASSERT_TRUE(movie.Clean()) << static_cast<int>(c);
        EXPECT_EQ(movie.header.compression, c);
        EXPECT_EQ(movie.header.frameSize, header.frameSize);
        EXPECT_EQ(movie.header.frameRate, header.frameRate);
        EXPECT_EQ(movie.header.frameCount, header.frameCount);
        EXPECT_EQ(movie.header.fileLength, movie.uncompressedSize);
        EXPECT_TRUE(movie.tags == tags);
        // Offsets point at each tag's header in the uncompressed file.
        EXPECT_GT(movie.tags[1].offset, movie.tags[0].offset);
        EXPECT_LT(movie.tags.back().offset, movie.uncompressedSize);
    }
}

}  // namespace
}  // namespace flash::swf
