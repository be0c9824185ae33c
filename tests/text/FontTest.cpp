// Fonts: embedded glyph outlines (DefineFont2/3 scale, font info codes, kerning) drawn at a known
// size, and device fonts found through fontconfig with usable outlines.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flash/text/DeviceFont.h"
#include "flash/text/Font.h"
#include "flash/text/TextRun.h"
#include "flash/render/Renderer.h"

namespace flash::display {
namespace {

// A closed polygon glyph outline (file units), with the fill on the side given.
swf::ShapeRecords Polygon(const std::vector<std::pair<int32_t, int32_t>>& points,
                          bool fillRight = true) {
    swf::ShapeRecords records;
    swf::StyleChangeRecord start;
    start.moveTo = points.front();
    if (fillRight) {
        start.fillStyle1 = 1;
    } else {
        start.fillStyle0 = 1;
    }
    records.push_back(start);
    for (size_t i = 1; i <= points.size(); ++i) {
        const auto& from = points[i - 1];
        const auto& to = points[i % points.size()];
        records.push_back(swf::StraightEdgeRecord{to.first - from.first, to.second - from.second});
    }
    return records;
}

// A DefineFont2/3 with a full-EM square ('A'), a blank space and a triangle ('V'); coordinates
// and metrics are multiplied by `unit` (20 for DefineFont3).
swf::DefineFont SquareFont(uint8_t version) {
    const int32_t unit = version >= 3 ? 20 : 1;
    swf::DefineFont font;
    font.id = 1;
    font.version = version;
    font.name = "Squares";
    font.glyphs.push_back(
        Polygon({{0, -1024 * unit}, {1024 * unit, -1024 * unit}, {1024 * unit, 0}, {0, 0}}));
    font.glyphs.push_back({});
    font.glyphs.push_back(
        Polygon({{0, -1024 * unit}, {1024 * unit, -1024 * unit}, {512 * unit, 0}}, false));
    font.codeTable = {'A', ' ', 'V'};
    swf::FontLayout layout;
    layout.ascent = static_cast<int16_t>(800 * unit);
    layout.descent = static_cast<int16_t>(224 * unit);
    layout.leading = static_cast<int16_t>(100 * unit);
    layout.advances = {static_cast<int16_t>(1024 * unit), static_cast<int16_t>(512 * unit),
                       static_cast<int16_t>(1024 * unit)};
    layout.bounds.resize(3);
    layout.kerning.push_back(swf::KerningRecord{'A', 'V', static_cast<int16_t>(-100 * unit)});
    font.layout = layout;
    return font;
}

// A 64 x 64 white BGRX canvas.
struct Canvas {
    static constexpr int kSize = 64;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, 0xFFFFFFFF);
    std::unique_ptr<render::Renderer> renderer = render::CreateSoftwareRenderer();

    void Begin() {
        render::RenderTarget target;
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        target.width = kSize;
        target.height = kSize;
        target.stride = kSize * 4;
        renderer->BeginFrame(target);
    }
    void End() { renderer->EndFrame(); }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * kSize + size_t(x)] & 0xFFFFFF; }
};

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;

// Twips to pixels.
const render::Matrix kToPixels = render::Matrix::Scale(1.0 / 20, 1.0 / 20);

TEST(Font, EmbeddedGlyphsLandOnTheirPixels) {
    // Both fill sides and both font versions give the same picture.
    for (uint8_t version : {2, 3}) {
        SCOPED_TRACE(int(version));
        const FontPtr font = Font::FromDefineFont(SquareFont(version));
        ASSERT_EQ(font->GlyphCount(), 3u);
        // Height 400 twips: the square is 20 x 20 pixels standing on the baseline.
        TextRun run{font, 400, render::Rgba{255, 0, 0, 255}, {}};
        run.glyphs.push_back({font->GlyphForCode('A'), 10 * 20, 40 * 20});
        run.glyphs.push_back({font->GlyphForCode('V'), 40 * 20, 40 * 20});
        Canvas canvas;
        canvas.Begin();
        DrawTextRuns(*canvas.renderer, std::span<const TextRun>(&run, 1), kToPixels, {});
        canvas.End();
        // Square: x 10..30, y 20..40.
        EXPECT_EQ(canvas.At(10, 20), kRed);
        EXPECT_EQ(canvas.At(29, 39), kRed);
        EXPECT_EQ(canvas.At(20, 30), kRed);
        EXPECT_EQ(canvas.At(9, 30), kWhite);
        EXPECT_EQ(canvas.At(30, 30), kWhite);
        EXPECT_EQ(canvas.At(20, 19), kWhite);
        EXPECT_EQ(canvas.At(20, 40), kWhite);
        // Triangle: top edge y = 20 from x 40 to 60, apex at (50, 40).
        EXPECT_EQ(canvas.At(50, 22), kRed);
        EXPECT_EQ(canvas.At(50, 37), kRed);
        EXPECT_EQ(canvas.At(42, 37), kWhite);
        EXPECT_EQ(canvas.At(58, 37), kWhite);
    }
}

TEST(Font, DefineFont3UnitsAreTwentyTimesFiner) {
    const FontPtr v2 = Font::FromDefineFont(SquareFont(2));
    const FontPtr v3 = Font::FromDefineFont(SquareFont(3));
    for (const FontPtr& font : {v2, v3}) {
        EXPECT_DOUBLE_EQ(font->Ascent(), 800);
        EXPECT_DOUBLE_EQ(font->Descent(), 224);
        EXPECT_DOUBLE_EQ(font->Leading(), 100);
        EXPECT_DOUBLE_EQ(font->GlyphForCode('A')->advance, 1024);
        EXPECT_DOUBLE_EQ(font->GlyphForCode(' ')->advance, 512);
        EXPECT_DOUBLE_EQ(font->Kerning('A', 'V'), -100);
        EXPECT_DOUBLE_EQ(font->Kerning('V', 'A'), 0);
        const render::Rect bounds = font->GlyphForCode('A')->Bounds();
        EXPECT_DOUBLE_EQ(bounds.xMin, 0);
        EXPECT_DOUBLE_EQ(bounds.xMax, 1024);
        EXPECT_DOUBLE_EQ(bounds.yMin, -1024);
        EXPECT_DOUBLE_EQ(bounds.yMax, 0);
        EXPECT_TRUE(font->GlyphForCode(' ')->Bounds().Empty());
        EXPECT_EQ(font->GlyphForCode('Z'), nullptr);
        EXPECT_EQ(font->GlyphAt(3), nullptr);
    }
    // At a text height the outline scales by height / 1024.
    const render::Shape shape =
        GlyphShapeAtHeight(*v3->GlyphForCode('A'), 200, render::Rgba{0, 0, 255, 255});
    EXPECT_DOUBLE_EQ(shape.bounds.yMin, -200);
    EXPECT_DOUBLE_EQ(shape.bounds.xMax, 200);
    ASSERT_EQ(shape.groups.size(), 1u);
    ASSERT_EQ(shape.groups[0].fills.size(), 1u);
    EXPECT_EQ(shape.groups[0].fills[0].color, (render::Rgba{0, 0, 255, 255}));
}

TEST(Font, FontInfoGivesNamesAndCodesToDefineFont1) {
    swf::DefineFont tag = SquareFont(1);
    tag.codeTable.clear();
    tag.layout.reset();
    tag.name.clear();
    auto font = Font::FromDefineFont(tag);
    EXPECT_EQ(font->GlyphForCode('A'), nullptr);
    // Without a layout record the metrics come from the outlines.
    EXPECT_DOUBLE_EQ(font->Ascent(), 1024);
    EXPECT_DOUBLE_EQ(font->Descent(), 0);

    swf::DefineFontInfo info;
    info.fontId = 1;
    info.name = "Info Name";
    info.bold = true;
    info.codeTable = {'x', 'y'};  // shorter than the glyph list
    font->ApplyFontInfo(info);
    EXPECT_EQ(font->Name(), "Info Name");
    EXPECT_TRUE(font->Bold());
    EXPECT_EQ(font->GlyphForCode('x'), font->GlyphAt(0));
    EXPECT_EQ(font->GlyphForCode('y'), font->GlyphAt(1));
    EXPECT_EQ(font->GlyphIndexForCode('V'), std::nullopt);
}

TEST(DeviceFont, GenericNamesFindFontsWithOutlines) {
    DeviceFontLibrary library;
    for (const char* name : {"_sans", "_serif", "_typewriter", "No Such Font Anywhere"}) {
        SCOPED_TRACE(name);
        const FontPtr font = library.Find(name);
        ASSERT_TRUE(font);
        EXPECT_TRUE(font->IsDevice());
        EXPECT_FALSE(font->DeviceFile().empty());
        EXPECT_GT(font->Ascent(), 500);
        EXPECT_LT(font->Ascent(), 1200);
        EXPECT_GT(font->Descent(), 100);
        const Glyph* glyph = font->GlyphForCode('A');
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->advance, 300);
        const render::Rect bounds = glyph->Bounds();
        ASSERT_FALSE(bounds.Empty());
        EXPECT_LT(bounds.yMin, -500);  // above the baseline
        EXPECT_NEAR(bounds.yMax, 0, 30);
        EXPECT_EQ(font->GlyphForCode('A'), glyph);  // loaded once
        EXPECT_TRUE(font->GlyphForCode(' ')->Bounds().Empty());
    }
    // The same request gives the same font; the monospace face has equal advances.
    EXPECT_EQ(library.Find("_sans"), library.Find("_SANS"));
    const FontPtr mono = library.Find("_typewriter");
    EXPECT_DOUBLE_EQ(mono->GlyphForCode('i')->advance, mono->GlyphForCode('W')->advance);
    const FontPtr sans = library.Find("_sans");
    EXPECT_LT(sans->GlyphForCode('i')->advance, sans->GlyphForCode('W')->advance);
}

TEST(DeviceFont, OutlinesFillWithTheirCountersOpen) {
    const FontPtr font = DeviceFontLibrary::Shared().Find("_sans");
    ASSERT_TRUE(font);
    const Glyph* o = font->GlyphForCode('O');
    ASSERT_NE(o, nullptr);
    // 'O' at 1024 twips (51.2 pixels): ink on the left stroke, nothing in the counter.
    TextRun run{font, 1024, render::Rgba{255, 0, 0, 255}, {}};
    run.glyphs.push_back({o, 4 * 20, 58 * 20});
    Canvas canvas;
    canvas.Begin();
    DrawTextRuns(*canvas.renderer, std::span<const TextRun>(&run, 1), kToPixels, {});
    canvas.End();
    const render::Rect ink = TextRunBounds(std::span<const TextRun>(&run, 1));
    const int centreX = int((ink.xMin + ink.xMax) / 2 / 20);
    const int centreY = int((ink.yMin + ink.yMax) / 2 / 20);
    EXPECT_EQ(canvas.At(centreX, centreY), kWhite);
    // Walk right from the left edge of the ink: the stroke is red.
    int red = 0;
    for (int x = int(ink.xMin / 20); x < centreX; ++x) red += canvas.At(x, centreY) == kRed;
    EXPECT_GE(red, 3);
}

}  // namespace
}  // namespace flash::display
