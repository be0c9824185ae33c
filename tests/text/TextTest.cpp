// Static text records, text field layout (alignment, margins, leading, wrapping, auto-size) and
// text field drawing, with an embedded font whose glyphs are squares of known size.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flash/display/EditText.h"
#include "flash/text/Font.h"
#include "flash/text/TextLayout.h"
#include "flash/display/TextStatic.h"
#include "flash/render/Renderer.h"
#include "flash/swf/Reader.h"
#include "flash/swf/Writer.h"
#include "tests/support/Glyphs.h"

namespace flash::display {
namespace {

// 'A' and 'B' are full-EM squares advancing 1024 units, space is blank and advances 512; ascent
// 800, descent 224. At a height of 400 twips: 'A' is 400 twips wide, space 200, and a line is
// 400 twips from top to bottom (ascent 312.5).
swf::DefineFont SquareFontTag() {
    swf::DefineFont tag;
    tag.id = 1;
    tag.version = 2;
    tag.name = "Squares";
    tag.glyphs = {testing_support::SquareGlyph(), testing_support::SquareGlyph(), {}};
    tag.codeTable = {'A', 'B', ' '};
    swf::FontLayout layout;
    layout.ascent = 800;
    layout.descent = 224;
    layout.advances = {1024, 1024, 512};
    layout.bounds.resize(3);
    tag.layout = layout;
    return tag;
}

FontPtr SquareFont() {
    return Font::FromDefineFont(SquareFontTag());
}

constexpr double kHeight = 400;
constexpr double kAscent = 312.5;
constexpr double kLine = 400;  // ascent + descent at kHeight

const FontLookup kFonts = [](uint16_t id) -> FontPtr {
    static const FontPtr font = SquareFont();
    return id == 1 ? font : nullptr;
};

// A 64 x 64 BGRX canvas cleared to grey.
struct Canvas {
    static constexpr int kSize = 64;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, 0);
    std::unique_ptr<render::Renderer> renderer = render::CreateSoftwareRenderer();

    Canvas() {
        render::RenderTarget target;
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        target.width = kSize;
        target.height = kSize;
        target.stride = kSize * 4;
        renderer->BeginFrame(target);
        renderer->Clear(render::Rgba{128, 128, 128, 255});
    }
    void End() { renderer->EndFrame(); }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * kSize + size_t(x)] & 0xFFFFFF; }
};

const render::Matrix kToPixels = render::Matrix::Scale(1.0 / 20, 1.0 / 20);

swf::TextRecord Record(std::optional<uint16_t> font, std::optional<swf::Rgba> color,
                       std::optional<int16_t> x, std::optional<int16_t> y,
                       std::vector<swf::GlyphEntry> glyphs) {
    swf::TextRecord record;
    record.fontId = font;
    if (font) record.height = 400;
    record.color = color;
    record.xOffset = x;
    record.yOffset = y;
    record.glyphs = std::move(glyphs);
    return record;
}

swf::DefineText ThreeRecordText(uint8_t version) {
    swf::DefineText tag;
    tag.id = 2;
    tag.version = version;
    tag.bounds = {0, 2000, 0, 2000};
    tag.matrix.tx = 100;
    tag.matrix.ty = 200;
    tag.records.push_back(Record(1, swf::Rgba{255, 0, 0, 128}, 20, 800, {{0, 400}, {1, 400}}));
    // Same font and line, new colour: the pen continues.
    tag.records.push_back(Record({}, swf::Rgba{0, 0, 255, 255}, {}, {}, {{0, 400}}));
    // A new line; an index outside the font places nothing but advances.
    tag.records.push_back(Record({}, {}, 0, 1600, {{99, 300}, {0, 400}}));
    // An unknown font places nothing.
    tag.records.push_back(Record(7, {}, 0, 1600, {{0, 400}}));
    return tag;
}

TEST(StaticText, RecordsPlaceGlyphsWithCarriedState) {
    const StaticText text = StaticText::FromDefineText(ThreeRecordText(2), kFonts);
    ASSERT_EQ(text.Runs().size(), 3u);
    const auto& runs = text.Runs();
    EXPECT_EQ(runs[0].color, (render::Rgba{255, 0, 0, 128}));
    EXPECT_DOUBLE_EQ(runs[0].height, 400);
    ASSERT_EQ(runs[0].glyphs.size(), 2u);
    EXPECT_DOUBLE_EQ(runs[0].glyphs[0].x, 20);
    EXPECT_DOUBLE_EQ(runs[0].glyphs[1].x, 420);
    EXPECT_DOUBLE_EQ(runs[0].glyphs[1].y, 800);
    EXPECT_EQ(runs[1].color, (render::Rgba{0, 0, 255, 255}));
    ASSERT_EQ(runs[1].glyphs.size(), 1u);
    EXPECT_DOUBLE_EQ(runs[1].glyphs[0].x, 820);
    EXPECT_DOUBLE_EQ(runs[1].glyphs[0].y, 800);
    ASSERT_EQ(runs[2].glyphs.size(), 1u);
    EXPECT_DOUBLE_EQ(runs[2].glyphs[0].x, 300);
    EXPECT_DOUBLE_EQ(runs[2].glyphs[0].y, 1600);
    EXPECT_EQ(runs[2].color, runs[1].color);
    EXPECT_DOUBLE_EQ(text.TextMatrix().tx, 100);

    // DefineText (version 1) colours are opaque.
    const StaticText opaque = StaticText::FromDefineText(ThreeRecordText(1), kFonts);
    EXPECT_EQ(opaque.Runs()[0].color.a, 255);
}

TEST(StaticText, DrawsThroughTheTextMatrix) {
    const StaticText text = StaticText::FromDefineText(ThreeRecordText(2), kFonts);
    Canvas canvas;
    text.Draw(*canvas.renderer, kToPixels, {});
    canvas.End();
    // First glyph: origin (20, 800) + (100, 200) = (120, 1000) twips = (6, 50) pixels; a 20 px
    // square above the baseline, half-transparent red over grey.
    const uint32_t blended = canvas.At(16, 40);
    EXPECT_NEAR(int(blended >> 16), 191, 2);
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 64, 2);
    EXPECT_EQ(canvas.At(4, 40), 0x808080u);
    EXPECT_EQ(canvas.At(16, 28), 0x808080u);
    // Third glyph (blue) at x 820 + 100 = 920 twips = 46 px.
    EXPECT_EQ(canvas.At(50, 40), 0x0000FFu);
}

TextFormat SquareFormat(swf::TextAlign align) {
    TextFormat format;
    format.font = kFonts(1);
    format.height = kHeight;
    format.align = align;
    return format;
}

TEST(TextLayout, AlignmentMarginsAndIndentPlaceLineStarts) {
    struct Case {
        swf::TextAlign align;
        double left, right, indent;
        double firstX, secondX;  // two paragraphs: "AA" then "A" (both indented)
    };
    // Area 4000 twips; "AA" is 800 wide, "A" 400.
    const Case cases[] = {
        {swf::TextAlign::Left, 0, 0, 0, 0, 0},
        {swf::TextAlign::Center, 0, 0, 0, 1600, 1800},
        {swf::TextAlign::Right, 0, 0, 0, 3200, 3600},
        {swf::TextAlign::Left, 100, 300, 200, 300, 300},
        {swf::TextAlign::Center, 100, 300, 200, 1600, 1800},
        {swf::TextAlign::Right, 100, 300, 200, 2900, 3300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align) * 1000 + c.left);
        TextFormat format = SquareFormat(c.align);
        format.leftMargin = c.left;
        format.rightMargin = c.right;
        format.indent = c.indent;
        // Trailing spaces do not count when aligning.
        const TextLayoutResult layout = LayoutText(U"AA  \rA", format, 4000, false, 50, 70);
        ASSERT_EQ(layout.lines.size(), 2u);
        EXPECT_DOUBLE_EQ(layout.lines[0].x, 50 + c.firstX);
        EXPECT_DOUBLE_EQ(layout.lines[1].x, 50 + c.secondX);
        EXPECT_DOUBLE_EQ(layout.lines[0].width, 800);
        ASSERT_EQ(layout.run.glyphs.size(), 5u);  // spaces have (blank) glyphs too
        EXPECT_DOUBLE_EQ(layout.run.glyphs[1].x, 50 + c.firstX + 400);
    }
}

TEST(TextLayout, LinesAdvanceByAscentDescentAndLeading) {
    for (double leading : {0.0, 60.0, -40.0}) {
        TextFormat format = SquareFormat(swf::TextAlign::Left);
        format.leading = leading;
        // CR, LF and CR LF each break once; an empty paragraph is a line too.
        const TextLayoutResult layout =
            LayoutText(U"A\rA\nA\r\nA\r\rA", format, 4000, false, 0, 40);
        ASSERT_EQ(layout.lines.size(), 6u);
        for (size_t i = 0; i < layout.lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(layout.lines[i].baseline,
                             40 + kAscent + double(i) * (kLine + leading));
        }
        EXPECT_DOUBLE_EQ(layout.textHeight, 6 * (kLine + leading));
        EXPECT_EQ(layout.lines[4].begin, layout.lines[4].end);
    }
}

TEST(TextLayout, WordWrapBreaksAtSpacesAndInsideLongWords) {
    const TextFormat format = SquareFormat(swf::TextAlign::Left);
    // Five 'A's fit on a 2000-twip line.
    const std::u32string text = U"AA AA AAAAAAAAAAAA";
    const TextLayoutResult layout = LayoutText(text, format, 2000, true);
    ASSERT_EQ(layout.lines.size(), 4u);
    const std::pair<size_t, size_t> expected[] = {{0, 6}, {6, 11}, {11, 16}, {16, 18}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layout.lines[i].begin, expected[i].first) << i;
        EXPECT_EQ(layout.lines[i].end, expected[i].second) << i;
        EXPECT_DOUBLE_EQ(layout.lines[i].x, 0);
    }
    EXPECT_DOUBLE_EQ(layout.lines[0].width, 1800);
    EXPECT_DOUBLE_EQ(layout.lines[3].width, 800);
    // The first line's margins and indent narrow it.
    TextFormat indented = format;
    indented.indent = 400;
    const TextLayoutResult narrower = LayoutText(U"AA AA", indented, 2000, true);
    ASSERT_EQ(narrower.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(narrower.lines[0].x, 400);
    EXPECT_DOUBLE_EQ(narrower.lines[1].x, 0);
    // Without word wrap nothing breaks.
    EXPECT_EQ(LayoutText(text, format, 2000, false).lines.size(), 1u);
}

TEST(TextLayout, JustifyStretchesInnerSpacesExceptOnParagraphEnds) {
    const TextFormat format = SquareFormat(swf::TextAlign::Justify);
    const TextLayoutResult layout = LayoutText(U"AA AA AA", format, 2400, true);
    ASSERT_EQ(layout.lines.size(), 2u);
    // Line one "AA AA " is 1800 wide: its one inner space takes the 600 left over.
    EXPECT_DOUBLE_EQ(layout.run.glyphs[3].x, 800 + 200 + 600);
    EXPECT_DOUBLE_EQ(layout.lines[0].width, 2400);
    // The last line stays as it is.
    EXPECT_DOUBLE_EQ(layout.lines[1].width, 800);
    EXPECT_DOUBLE_EQ(layout.run.glyphs[7].x, 400);
}

swf::DefineEditText SquareField() {
    swf::DefineEditText tag;
    tag.id = 3;
    tag.bounds = {0, 4000, 0, 1000};
    tag.fontId = 1;
    tag.fontHeight = 400;
    tag.useOutlines = true;
    tag.textColor = swf::Rgba{0, 128, 0, 255};
    tag.initialText = "AA";
    return tag;
}

TEST(EditText, TextSitsInsideTheGutter) {
    swf::DefineEditText tag = SquareField();
    tag.layout = swf::EditTextLayout{swf::TextAlign::Center, 0, 0, 0, 60};
    EditText field(tag, kFonts);
    EXPECT_FALSE(field.UsesDeviceFont());
    const TextLayoutResult& layout = field.Layout();
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(layout.lines[0].x, 40 + (4000 - 80 - 800) / 2.0);
    EXPECT_DOUBLE_EQ(layout.lines[0].baseline, 40 + kAscent);
    EXPECT_EQ(layout.run.color, (render::Rgba{0, 128, 0, 255}));

    field.SetText("AAAA\rB");
    EXPECT_EQ(field.Text(), "AAAA\rB");
    ASSERT_EQ(field.Layout().lines.size(), 2u);
    EXPECT_DOUBLE_EQ(field.Layout().lines[1].baseline, 40 + kAscent + kLine + 60);
    EXPECT_DOUBLE_EQ(field.Bounds().xMax, 4000);  // no auto-size
}

TEST(EditText, AutoSizeFitsTheTextOnTheAlignedSide) {
    struct Case {
        swf::TextAlign align;
        double xMin, xMax;
    };
    // Text "AA\rAAA": 1200 wide, two lines; the field is 80 twips wider and taller.
    const Case cases[] = {{swf::TextAlign::Left, 100, 1380},
                          {swf::TextAlign::Right, 3000 - 1280, 3000},
                          {swf::TextAlign::Center, 1550 - 640, 1550 + 640}};
    for (const Case& c : cases) {
        swf::DefineEditText tag = SquareField();
        tag.bounds = {100, 3000, 100, 200};
        tag.autoSize = true;
        tag.multiline = true;
        tag.initialText = "AA\rAAA";
        tag.layout = swf::EditTextLayout{c.align, 0, 0, 0, 0};
        EditText field(tag, kFonts);
        const render::Rect bounds = field.Bounds();
        EXPECT_DOUBLE_EQ(bounds.xMin, c.xMin) << int(c.align);
        EXPECT_DOUBLE_EQ(bounds.xMax, c.xMax) << int(c.align);
        EXPECT_DOUBLE_EQ(bounds.yMin, 100);
        EXPECT_DOUBLE_EQ(bounds.yMax, 100 + 2 * kLine + 80);
    }
}

TEST(EditText, HtmlPasswordAndDeviceFonts) {
    swf::DefineEditText tag = SquareField();
    tag.html = true;
    tag.multiline = true;
    tag.initialText = "<p align=\"left\">A&amp;<b>B</b>&#65;</p><p>B<br/>A</p>";
    EXPECT_EQ(EditText(tag, kFonts).Text(), "A&BA\rB\rA\r");

    tag = SquareField();
    tag.password = true;
    tag.initialText = "AB";
    EditText secret(tag, kFonts);
    EXPECT_EQ(secret.Text(), "AB");
    EXPECT_TRUE(secret.Layout().run.glyphs.empty());  // '*' is not in the font

    // Without outlines the field draws with the system font of the same name.
    tag = SquareField();
    tag.useOutlines = false;
    EditText device(tag, kFonts);
    EXPECT_TRUE(device.UsesDeviceFont());
    ASSERT_TRUE(device.Format().font);
    EXPECT_TRUE(device.Format().font->IsDevice());
    EXPECT_EQ(device.Layout().run.glyphs.size(), 2u);
    EXPECT_FALSE(TextRunBounds(std::span(&device.Layout().run, 1)).Empty());

    // No font at all: Flash's default font, 12 points.
    tag.fontId.reset();
    EditText plain(tag, kFonts);
    EXPECT_TRUE(plain.UsesDeviceFont());
    EXPECT_DOUBLE_EQ(plain.Format().height, 240);
}

TEST(EditText, DrawsBackgroundBorderAndClipsText) {
    swf::DefineEditText tag = SquareField();
    tag.bounds = {20, 1000, 20, 1000};  // pixels 1..50
    tag.border = true;
    tag.initialText = "AAAAA";  // 100 pixels wide: runs past the field
    EditText field(tag, kFonts);
    Canvas canvas;
    field.Draw(*canvas.renderer, kToPixels, {});
    canvas.End();
    // Background inside, grey outside.
    EXPECT_EQ(canvas.At(25, 45), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(55, 45), 0x808080u);
    // Text: the first square spans x 3..23, y 4.6..24.6 (gutter 2 px, ascent 15.6 px).
    EXPECT_EQ(canvas.At(10, 15), 0x008000u);
    EXPECT_EQ(canvas.At(45, 15), 0x008000u);
    // Clipped at the right edge of the field.
    EXPECT_EQ(canvas.At(55, 15), 0x808080u);
    // A dark border at the left edge.
    bool border = false;
    for (int x = 0; x <= 2; ++x) border |= canvas.At(x, 30) == 0;
    EXPECT_TRUE(border);
}

// The same font, text and field as a movie carries them: written with the project's writer (the
// font as DefineFont3, 20 times finer), read back and built from the parsed tags.
TEST(TextTags, BuildFromAWrittenMovie) {
    swf::DefineFont font = SquareFontTag();
    font.version = 3;
    for (swf::ShapeRecords& glyph : font.glyphs) {
        for (swf::ShapeRecord& record : glyph) {
            if (auto* change = std::get_if<swf::StyleChangeRecord>(&record)) {
                if (change->moveTo) {
                    change->moveTo->first *= 20;
                    change->moveTo->second *= 20;
                }
            } else if (auto* line = std::get_if<swf::StraightEdgeRecord>(&record)) {
                line->dx *= 20;
                line->dy *= 20;
            }
        }
    }
    font.layout->ascent = 800 * 20;
    font.layout->descent = 224 * 20;
    for (int16_t& advance : font.layout->advances) advance = int16_t(advance * 20);
    font.layout->bounds.assign(3, swf::TwipsRect{});

    swf::MovieWriter writer;
    writer.Add(font);
    writer.Add(ThreeRecordText(2));
    swf::DefineEditText field = SquareField();
    field.layout = swf::EditTextLayout{swf::TextAlign::Right, 0, 0, 0, 0};
    writer.Add(field);
    writer.ShowFrame();
    const swf::Movie movie = swf::ReadMovie(writer.Finish());
    ASSERT_TRUE(movie.Clean());

    FontPtr readFont;
    const swf::DefineText* text = nullptr;
    const swf::DefineEditText* edit = nullptr;
    for (const swf::Tag& tag : movie.tags) {
        if (const auto* f = std::get_if<swf::DefineFont>(&tag.body))
            readFont = Font::FromDefineFont(*f);
        if (const auto* t = std::get_if<swf::DefineText>(&tag.body)) text = t;
        if (const auto* e = std::get_if<swf::DefineEditText>(&tag.body)) edit = e;
    }
    ASSERT_TRUE(readFont && text && edit);
    EXPECT_DOUBLE_EQ(readFont->Ascent(), 800);
    EXPECT_DOUBLE_EQ(readFont->GlyphForCode('A')->advance, 1024);
    EXPECT_DOUBLE_EQ(readFont->GlyphForCode('A')->Bounds().yMin, -1024);
    const FontLookup lookup = [&](uint16_t id) { return id == 1 ? readFont : nullptr; };

    const StaticText staticText = StaticText::FromDefineText(*text, lookup);
    ASSERT_EQ(staticText.Runs().size(), 3u);
    EXPECT_DOUBLE_EQ(staticText.Runs()[1].glyphs[0].x, 820);
    EXPECT_EQ(staticText.Runs()[0].color, (render::Rgba{255, 0, 0, 128}));

    EditText editText(*edit, lookup);
    ASSERT_EQ(editText.Layout().lines.size(), 1u);
    EXPECT_DOUBLE_EQ(editText.Layout().lines[0].x, 4000 - 40 - 800);
    EXPECT_DOUBLE_EQ(editText.Layout().lines[0].baseline, 40 + kAscent);
}

}  // namespace
}  // namespace flash::display
