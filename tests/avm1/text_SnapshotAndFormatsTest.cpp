// Text as scripts read it: TextSnapshot over a clip's static text (whose font the movie may
// define after the text), the argument counts its methods answer to, HTML text and alignment by
// SWF version, plain text in the new text format, the height of text with leading, a scaled
// field's size, and the rendering settings a CSMTextSettings tag gives a field.
#include <cmath>
#include <string>
#include <vector>

#include "flash/display/DisplayText.h"
#include "flash/display/MovieClip.h"
#include "tests/avm1/StageFixture.h"
#include "tests/support/Glyphs.h"

namespace avm1_stage_test {
namespace {

using testing_support::SquareGlyph;

// "Blocks": glyphs for "ABCabc " (indices in that order), each a full-EM square advancing 1024
// units; ascent 800, descent 224, so a line at 20 px is 20 px high.
swf::DefineFont BlockFont(uint16_t id) {
    swf::DefineFont tag;
    tag.id = id;
    tag.version = 2;
    tag.name = "Blocks";
    swf::FontLayout layout;
    layout.ascent = 800;
    layout.descent = 224;
    for (char c : std::string("ABCabc ")) {
        tag.codeTable.push_back(uint16_t(c));
        tag.glyphs.push_back(c == ' ' ? swf::ShapeRecords{} : SquareGlyph());
        layout.advances.push_back(1024);
    }
    layout.bounds.resize(tag.glyphs.size());
    tag.layout = layout;
    return tag;
}

// Static text showing `indices` of font `fontId` on one line.
swf::DefineText StaticText(uint16_t id, uint16_t fontId, std::vector<uint32_t> indices) {
    swf::DefineText text;
    text.id = id;
    text.bounds = {0, 2000, 0, 400};
    swf::TextRecord record;
    record.fontId = fontId;
    record.color = swf::Rgba{0, 0, 0, 255};
    record.yOffset = 300;
    record.height = 400;
    for (uint32_t index : indices) record.glyphs.push_back(swf::GlyphEntry{index, 400});
    text.records.push_back(record);
    return text;
}

swf::DefineEditText Field(uint16_t id, uint16_t fontId, int widthPx, int heightPx) {
    swf::DefineEditText tag;
    tag.id = id;
    tag.bounds = {0, widthPx * 20, 0, heightPx * 20};
    tag.fontId = fontId;
    tag.fontHeight = 400;
    tag.useOutlines = true;
    tag.textColor = swf::Rgba{0, 0, 0, 255};
    return tag;
}

class TextScriptTest : public StageTest {
protected:
    Object* Construct(const std::string& name, std::vector<Value> args) {
        return machine.Construct(machine.Global()->Get(name), args).GetObject();
    }
    std::string TypeOf(const Value& value) {
        if (value.IsUndefined()) return "undefined";
        if (value.IsNull()) return "null";
        if (value.IsBoolean()) return "boolean";
        if (value.IsNumber()) return "number";
        if (value.IsString()) return "string";
        return "object";
    }
    Value FormatAttr(Object* field, const char* attr, std::vector<Value> range = {}) {
        Object* format = Call(field, "getTextFormat", range).GetObject();
        return format ? format->Get(attr) : Value();
    }
};

// The movie defines its font after the static text that uses it: the text still reads (and
// draws) with that font.
TEST_F(TextScriptTest, SnapshotReadsStaticTextWhoseFontComesLater) {
    MovieBuilder movie(200, 100, 12, 1, 8);
    movie.Add(StaticText(2, 1, {0, 1, 2}));  // "ABC"
    movie.Add(StaticText(3, 1, {3, 4}));     // "ab"
    movie.Add(BlockFont(1));
    movie.Add(PlaceAt(2, 3));
    movie.Add(PlaceAt(1, 2));
    movie.ShowFrame();
    Load(movie);

    auto* shown = dynamic_cast<display::StaticTextObject*>(player.Root()->ChildAtDepth(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Text().Runs().size(), 1u);

    Object* snapshot = Call(Root(), "getTextSnapshot").GetObject();
    ASSERT_NE(snapshot, nullptr);
    // Depth order: "ABC" at depth 1 before "ab" at depth 2.
    EXPECT_EQ(machine.ToNumber(Call(snapshot, "getCount")), 5);
    EXPECT_EQ(Text(Call(snapshot, "getText", {Value(0), Value(100)})), "ABCab");
    EXPECT_EQ(Text(Call(snapshot, "getText", {Value(1), Value(3)})), "BC");
    EXPECT_EQ(machine.ToNumber(Call(snapshot, "findText", {Value(0), Value("CA"), Value(false)})),
              2);
    EXPECT_EQ(machine.ToNumber(Call(snapshot, "findText", {Value(0), Value("CA"), Value(true)})),
              -1);
    EXPECT_EQ(machine.ToNumber(Call(snapshot, "findText", {Value(3), Value("ab"), Value(true)})),
              3);
}

// Methods answer only to the arguments they take; a snapshot of anything but one clip answers
// nothing.
TEST_F(TextScriptTest, SnapshotMethodsAnswerOnlyToTheirArgumentCounts) {
    MovieBuilder movie(200, 100, 12, 1, 8);
    movie.ShowFrame();
    Load(movie);
    Object* snapshot = Construct("TextSnapshot", {Value(Root())});
    ASSERT_NE(snapshot, nullptr);
    struct Case {
        const char* method;
        std::vector<Value> args;
        const char* type;
    };
    const Case cases[] = {
        {"getCount", {}, "number"},
        {"getCount", {Value(0)}, "undefined"},
        {"getText", {Value(0)}, "undefined"},
        {"getText", {Value(0), Value(1)}, "string"},
        {"getText", {Value(0), Value(1), Value(true)}, "string"},
        {"getText", {Value(0), Value(1), Value(true), Value(1)}, "undefined"},
        {"findText", {Value(0), Value("a")}, "undefined"},
        {"findText", {Value(0), Value("a"), Value(true)}, "number"},
        {"getSelected", {Value(0)}, "undefined"},
        {"getSelected", {Value(0), Value(1)}, "boolean"},
        {"getSelectedText", {Value(0)}, "string"},
        {"getSelectedText", {Value(0), Value(1)}, "undefined"},
        {"hitTestTextNearPos", {Value(0)}, "undefined"},
        {"hitTestTextNearPos", {Value(0), Value(0)}, "number"},
        {"setSelected", {Value(0), Value(1), Value(true)}, "undefined"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeOf(Call(snapshot, c.method, c.args)), c.type)
            << c.method << " with " << c.args.size();
    }
    EXPECT_EQ(machine.ToNumber(Call(snapshot, "getCount")), 0);

    for (std::vector<Value> args : {std::vector<Value>{Value("clip")}, std::vector<Value>{},
                                    std::vector<Value>{Value(Root()), Value(true)}}) {
        Object* invalid = Construct("TextSnapshot", args);
        ASSERT_NE(invalid, nullptr);
        EXPECT_TRUE(Call(invalid, "getCount").IsUndefined()) << args.size();
        EXPECT_TRUE(Call(invalid, "getText", {Value(0), Value(1)}).IsUndefined());
    }
}

// HTML text before SWF 8 aligns left unless it says otherwise; from SWF 8 it keeps the field's
// alignment. A field that stops being HTML aligns its new text format left.
TEST_F(TextScriptTest, HtmlAlignmentFollowsTheMovieVersion) {
    for (int version : {7, 8}) {
        MovieBuilder movie(200, 100, 12, 1, version);
        movie.Add(BlockFont(1));
        swf::DefineEditText centered = Field(2, 1, 100, 40);
        centered.html = true;
        centered.layout = swf::EditTextLayout{};
        centered.layout->align = swf::TextAlign::Center;
        centered.initialText = "abc";
        movie.Add(centered);
        movie.Add(PlaceAt(1, 2, "html"));
        movie.Add(PlaceAt(2, 2, "plain"));
        movie.ShowFrame();
        Load(movie);
        const std::string expected = version >= 8 ? "center" : "left";
        Object* html = Clip("html");
        ASSERT_NE(html, nullptr);
        EXPECT_EQ(Text(FormatAttr(html, "align")), expected) << version;
        html->Set("htmlText", Value("<b>x</b>"));
        EXPECT_EQ(Text(FormatAttr(html, "align")), expected) << version;
        html->Set("htmlText", Value("<p align=\"right\">x</p>"));
        EXPECT_EQ(Text(FormatAttr(html, "align", {Value(0)})), "right") << version;

        Object* plain = Clip("plain");
        ASSERT_NE(plain, nullptr);
        plain->Set("html", Value(false));
        plain->Set("text", Value("abc"));
        EXPECT_EQ(Text(FormatAttr(plain, "align")), "left") << version;
    }
}

// Plain text replaces the text in the new text format, not the format of the text it replaces;
// an HTML attribute value without quotes ends the HTML text.
TEST_F(TextScriptTest, PlainTextTakesTheNewFormatAndUnquotedHtmlEndsTheText) {
    MovieBuilder movie(200, 100, 12, 1, 8);
    movie.ShowFrame();
    Load(movie);
    Call(Root(), "createTextField",
         {Value("t"), Value(1), Value(0), Value(0), Value(100), Value(20)});
    Object* field = Clip("t");
    ASSERT_NE(field, nullptr);
    field->Set("html", Value(true));
    field->Set("htmlText", Value("<i>slanted</i>"));
    EXPECT_EQ(FormatAttr(field, "italic").Boolean(), true);
    field->Set("text", Value("upright"));
    EXPECT_EQ(FormatAttr(field, "italic").Boolean(), false);

    field->Set("htmlText", Value("<font color=\"#00FF00\">green</font>"));
    EXPECT_EQ(Text(field->Get("text")), "green");
    field->Set("htmlText", Value("<font color=#00FF00>green</font>"));
    EXPECT_EQ(Text(field->Get("text")), "");
    field->Set("htmlText", Value("<font color=\"#\t0000FF\">blue</font>"));
    EXPECT_EQ(machine.ToNumber(FormatAttr(field, "color")), 0x0000FF);
}

// Text height counts every line's leading but the last's; a field's _width and _height set its
// own size whatever its scale.
TEST_F(TextScriptTest, TextHeightLeavesOutTheLastLeadingAndScaledFieldsResize) {
    MovieBuilder movie(400, 300, 12, 1, 8);
    movie.Add(BlockFont(1));
    swf::DefineEditText lines = Field(2, 1, 200, 200);
    lines.multiline = true;
    lines.layout = swf::EditTextLayout{};
    lines.layout->leading = 100;  // 5 px
    lines.initialText = "ab\rab\rab";
    movie.Add(lines);
    movie.Add(PlaceAt(1, 2, "f"));
    movie.ShowFrame();
    Load(movie);
    Object* field = Clip("f");
    ASSERT_NE(field, nullptr);
    // Three 20 px lines and two leadings.
    EXPECT_EQ(machine.ToNumber(field->Get("textHeight")), 70);
    // A single line keeps its leading.
    field->Set("text", Value("ab"));
    EXPECT_EQ(machine.ToNumber(field->Get("textHeight")), 25);

    field->Set("_xscale", Value(200));
    field->Set("_width", Value(50));
    EXPECT_EQ(machine.ToNumber(field->Get("_width")), 100);
    EXPECT_EQ(machine.ToNumber(field->Get("_xscale")), 200);
}

// A CSMTextSettings tag gives a field its anti-aliasing, grid fitting, thickness and sharpness;
// scripts read and set them, names that are not settings leave them.
TEST_F(TextScriptTest, RenderingSettingsComeFromTheTagAndScripts) {
    MovieBuilder movie(200, 100, 12, 1, 8);
    movie.Add(BlockFont(1));
    movie.Add(Field(2, 1, 100, 20));
    swf::CsmTextSettings settings;
    settings.textId = 2;
    settings.useFlashType = 1;
    settings.gridFit = 2;
    settings.thickness = 3;
    settings.sharpness = -4;
    movie.Add(settings);
    movie.Add(Field(3, 1, 100, 20));
    movie.Add(PlaceAt(1, 2, "tuned"));
    movie.Add(PlaceAt(2, 3, "plain"));
    movie.ShowFrame();
    Load(movie);
    Object* tuned = Clip("tuned");
    Object* plain = Clip("plain");
    ASSERT_NE(tuned, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Text(tuned->Get("antiAliasType")), "advanced");
    EXPECT_EQ(Text(tuned->Get("gridFitType")), "subpixel");
    EXPECT_EQ(machine.ToNumber(tuned->Get("thickness")), 3);
    EXPECT_EQ(machine.ToNumber(tuned->Get("sharpness")), -4);
    EXPECT_EQ(Text(plain->Get("antiAliasType")), "normal");
    EXPECT_EQ(Text(plain->Get("gridFitType")), "pixel");
    EXPECT_EQ(machine.ToNumber(plain->Get("thickness")), 0);

    plain->Set("gridFitType", Value("none"));
    plain->Set("gridFitType", Value("sideways"));
    EXPECT_EQ(Text(plain->Get("gridFitType")), "none");
    plain->Set("sharpness", Value("x"));
    EXPECT_TRUE(std::isnan(machine.ToNumber(plain->Get("sharpness"))));
}

// StyleSheet.transform reads a style object's CSS properties into a TextFormat: values that are
// false as booleans are passed over, numbers are read as the integer a value starts with.
TEST_F(TextScriptTest, StyleSheetTransformReadsCssProperties) {
    MovieBuilder movie(200, 100, 12, 1, 8);
    movie.ShowFrame();
    Load(movie);
    Object* textField = machine.Global()->Get("TextField").GetObject();
    ASSERT_NE(textField, nullptr);
    Object* sheet = machine.Construct(textField->Get("StyleSheet"), {}).GetObject();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(Call(sheet, "transform").IsNull());
    EXPECT_TRUE(Call(sheet, "transform", {Value::Null()}).IsNull());

    struct Case {
        const char* property;
        Value value;
        const char* attribute;
        const char* expected;  // the attribute as a string; "null" when left unset
    };
    const Case cases[] = {
        {"color", Value("#faFAfa"), "color", "16448250"},
        {"color", Value("#faFAfa "), "color", "null"},
        {"color", Value("#456"), "color", "null"},
        {"fontFamily", Value("  A  ,  B ,, C"), "font", "A  ,B ,C"},
        {"fontSize", Value("42px"), "size", "42"},
        {"fontSize", Value(-5), "size", "null"},
        {"fontSize", Value(1.9), "size", "1"},
        {"fontWeight", Value("bold"), "bold", "true"},
        {"fontWeight", Value("Bold"), "bold", "null"},
        {"fontStyle", Value("normal"), "italic", "false"},
        {"kerning", Value("true"), "kerning", "true"},
        {"kerning", Value(true), "kerning", "false"},
        {"kerning", Value(" -10"), "kerning", "true"},
        {"leading", Value("- 10"), "leading", "0"},
        {"leading", Value("10suffix"), "leading", "10"},
        {"leading", Value(0), "leading", "null"},
        {"letterSpacing", Value("x"), "letterSpacing", "NaN"},
        {"marginLeft", Value(-3), "leftMargin", "0"},
        {"textAlign", Value("CENTER"), "align", "center"},
        {"textAlign", Value(" center"), "align", "null"},
        {"textDecoration", Value("underline"), "underline", "true"},
        {"textIndent", Value(5), "indent", "null"},
        {"display", Value("inline"), "display", "inline"},
        {"display", Value("Inline"), "display", "block"},
    };
    for (const Case& c : cases) {
        Object* style = machine.NewObject();
        style->Set(c.property, c.value);
        Object* format = Call(sheet, "transform", {Value(style)}).GetObject();
        ASSERT_NE(format, nullptr) << c.property;
        EXPECT_EQ(Text(format->Get(c.attribute)), c.expected)
            << c.property << " = " << Text(c.value);
    }
}

}  // namespace
}  // namespace avm1_stage_test
