// Text fields as script objects: htmlText in and out, createTextField with text formats over
// ranges, fields bound to timeline variables, auto-size, and the layout of a field whose width
// exactly fits its text. Fields use an embedded font whose glyphs are squares, so sizes are known.
#include <cmath>
#include <string>
#include <vector>

#include "flash/display/DisplayText.h"
#include "flash/display/MovieClip.h"
#include "tests/avm1/StageFixture.h"
#include "tests/support/Glyphs.h"

namespace avm1_stage_test {
namespace {

using display::EditTextObject;
using testing_support::SquareGlyph;

// "Squares": every letter of "Hello World" is a full-EM square advancing 1024 units and the
// space advances 512; ascent 800, descent 224. At 20 px a letter is 20 px wide, a space 10 px.
swf::DefineFont SquareFont(uint16_t id) {
    swf::DefineFont tag;
    tag.id = id;
    tag.version = 2;
    tag.name = "Squares";
    swf::FontLayout layout;
    layout.ascent = 800;
    layout.descent = 224;
    // Code table, glyph list and advances are filled in the same order, so entry k of each
    // describes the same character of "HWdelor "; the font covers only those eight characters.
    for (char c : std::string("HWdelor ")) {
        tag.codeTable.push_back(uint16_t(c));
        // The space gets empty shape records, so it draws nothing yet is still a glyph, which the
        // one-line test below counts among its eleven glyphs.
        tag.glyphs.push_back(c == ' ' ? swf::ShapeRecords{} : SquareGlyph());
        // 1024 units are a full EM, so at 20 px a letter advances 20 px and the space's 512 gives
        // 10 px; "Hello" is 5 × 20 = 100 px, as the auto-size test reads back.
        layout.advances.push_back(c == ' ' ? 512 : 1024);
    }
    // The layout keeps one bounds entry per glyph, so it is sized to the glyph list and left at
    // default values.
    layout.bounds.resize(tag.glyphs.size());
    tag.layout = layout;
    return tag;
}

swf::DefineEditText Field(uint16_t id, uint16_t fontId, int widthPx, int heightPx) {
    swf::DefineEditText tag;
    tag.id = id;
    // Pixel sizes become twips at 20 a pixel; a 50 by 40 field gives 1000 and 800.
    tag.bounds = {0, widthPx * 20, 0, heightPx * 20};
    tag.fontId = fontId;
    tag.fontHeight = 400;  // 20 px
    // The field draws with the embedded square font, so the widths the tests expect follow from
    // the advances above.
    tag.useOutlines = true;
    tag.textColor = swf::Rgba{0, 0, 0, 255};
    return tag;
}

// Adds helpers over StageTest that make text fields and TextFormat objects the way a script would,
// and reach the display-side object behind a field's script object.
class TextFieldTest : public StageTest {
protected:
    // An empty one-frame movie of `version`.
    void LoadEmpty(int version = 8) {
        // A 200 by 100 stage at 12 frames a second with a single frame and no content.
        MovieBuilder movie(200, 100, 12, 1, version);
        movie.ShowFrame();
        Load(movie);
    }
    // Calls createTextField(name, depth, x, y, width, height) at the origin and returns the field
    // found by name, not the call's result, since SWF 7 movies get nothing back.
    Object* NewField(const std::string& name, int depth, int w = 100, int h = 20) {
        Call(Root(), "createTextField", {Value(name), Value(depth), Value(0), Value(0), Value(w),
                                         Value(h)});
        return Clip(name);
    }
    Object* NewFormat(std::vector<Value> args = {}) {
        // Runs the global TextFormat constructor with `args` as the positional arguments of new
        // TextFormat(...).
        return machine.Construct(machine.Global()->Get("TextFormat"), args).GetObject();
    }
    // The cast yields null when the display object is not an edit text; callers assert before
    // using it.
    EditTextObject* FieldObject(Object* object) {
        return dynamic_cast<EditTextObject*>(object->AsDisplayObject());
    }
};

// The FONT tag htmlText writes for the default format: Times New Roman at 12, black, no letter
// spacing or kerning.
constexpr const char* kDefaultFont =
    "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
    "KERNING=\"0\">";

// Wraps `body` as htmlText writes a paragraph, e.g. Paragraph("x") gives <P ALIGN="LEFT"> plus the
// default FONT, then x</FONT></P>.
std::string Paragraph(const std::string& body, const std::string& align = "LEFT") {
    return "<P ALIGN=\"" + align + "\">" + kDefaultFont + body + "</FONT></P>";
}

TEST_F(TextFieldTest, HtmlTextIsReadAndWrittenBackAsFlashPlayerDoes) {
    LoadEmpty();
    Object* field = NewField("t", 1);
    ASSERT_NE(field, nullptr);
    // html and multiline are turned on first: markup is parsed only in html mode, and paragraph
    // breaks survive only in multiline mode, as the end of this test shows.
    field->Set("html", Value(true));
    field->Set("multiline", Value(true));
    // One case: the markup assigned, the plain text it yields, and the htmlText read back.
    struct Case {
        const char* html;
        const char* text;
        std::string written;
    };
    const Case cases[] = {
        {"plain", "plain", Paragraph("plain")},
        {"a &amp; &lt;b&gt; &quot;", "a & <b> \"", Paragraph("a &amp; &lt;b&gt; &quot;")},
        {"<b>bold</b> and <i><u>both</u></i>", "bold and both",
         Paragraph("<B>bold</B> and <I><U>both</U></I>")},
        {"<p align=\"center\">one</p><p>two</p>", "one\rtwo\r",
         Paragraph("one", "CENTER") + Paragraph("two")},
        {"line<br>break", "line\rbreak", Paragraph("line") + Paragraph("break")},
        // The paragraph's FONT is that of its first character.
        {"black <font color=\"#FF0000\">red</font>", "black red",
         Paragraph("black <FONT COLOR=\"#FF0000\">red</FONT>")},
        {"<font color=\"#FF0000\">red</font> black", "red black",
         "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#FF0000\" "
         "LETTERSPACING=\"0\" KERNING=\"0\">red<FONT COLOR=\"#000000\"> black</FONT></FONT></P>"},
        {"a<font size=\"20\" face=\"Arial\">big</font>", "abig",
         Paragraph("a<FONT FACE=\"Arial\" SIZE=\"20\">big</FONT>")},
        {"<a href=\"http://x/\" target=\"_blank\">link</a>", "link",
         Paragraph("<A HREF=\"http://x/\" TARGET=\"_blank\">link</A>")},
        {"<li>item</li>", "item\r", std::string("<LI>") + kDefaultFont + "item</FONT></LI>"},
        {"<textformat leftmargin=\"5\" leading=\"2\"><p>tf</p></textformat>", "tf\r",
         "<TEXTFORMAT LEFTMARGIN=\"5\" LEADING=\"2\">" + Paragraph("tf") + "</TEXTFORMAT>"},
        {"", "", Paragraph("")},
        {"<unknown>x</unknown>", "x", Paragraph("x")},
    };
    // Each assignment replaces the whole content; later cases expect the default font again, so no
    // formatting carries over from an earlier case.
    for (const Case& c : cases) {
        field->Set("htmlText", Value(c.html));
        // Entities are decoded, tags dropped, and both a paragraph end and a <br> become "\r".
        EXPECT_EQ(Text(field->Get("text")), c.text) << c.html;
        EXPECT_EQ(Text(field->Get("htmlText")), c.written) << c.html;
    }

    // A single-line field drops paragraph breaks; a plain field shows the tags as text.
    field->Set("multiline", Value(false));
    // With multiline off the two paragraphs run together as "ab" with no "\r" between them.
    field->Set("htmlText", Value("<p>a</p><p>b</p>"));
    EXPECT_EQ(Text(field->Get("text")), "ab");
    field->Set("html", Value(false));
    // With html off the markup is stored as plain text, and htmlText reads back those same
    // characters.
    field->Set("htmlText", Value("<b>x</b>"));
    EXPECT_EQ(Text(field->Get("text")), "<b>x</b>");
    EXPECT_EQ(Text(field->Get("htmlText")), "<b>x</b>");
}

TEST_F(TextFieldTest, CreateTextFieldAndFormatsOverRanges) {
    // Each version reloads an empty movie, so the field from the SWF 7 pass does not survive into
    // the SWF 8 pass.
    for (int version : {7, 8}) {
        LoadEmpty(version);
        // Arguments are name, depth, x, y, width and height; the checks below read each back.
        const Value made = Call(Root(), "createTextField",
                                {Value("t"), Value(3), Value(10), Value(20), Value(100), Value(30)});
        Object* field = Clip("t");
        ASSERT_NE(field, nullptr) << version;
        // Only SWF 8 movies get the field back.
        EXPECT_EQ(made.GetObject(), version >= 8 ? field : nullptr) << version;
        EXPECT_EQ(machine.ToNumber(field->Get("_x")), 10);
        EXPECT_EQ(machine.ToNumber(field->Get("_width")), 100);
        EXPECT_EQ(machine.ToNumber(field->Get("_height")), 30);
        EXPECT_EQ(machine.ToNumber(Call(field, "getDepth")), 3);
        EXPECT_EQ(Text(field->Get("type")), "dynamic");
        EXPECT_EQ(Text(field->Get("autoSize")), "none");
        // A field made by script has no bound variable, so `variable` is null.
        EXPECT_TRUE(field->Get("variable").IsNull());
    }
    // A second field at the same depth replaces the first.
    NewField("u", 3);
    // The SWF 8 movie is still loaded; placing "u" at depth 3 removed "t".
    EXPECT_EQ(Clip("t"), nullptr);
    Object* field = Clip("u");
    ASSERT_NE(field, nullptr);

    // html is on so htmlText writes the formats back as FONT tags.
    field->Set("html", Value(true));
    field->Set("text", Value("hello bolded world"));
    Object* face = NewFormat({Value("Arial")});
    // The constructor's arguments are positional; the null first argument leaves the font unset
    // and sets only the size.
    Object* big = NewFormat({Value::Null(), Value(14)});
    Object* times = NewFormat({Value("Times New Roman")});
    // Ranges are half-open: 4..10 covers "o bold" (indices 4 to 9), 8..15 covers "lded wo", and
    // 10..15 replaces Arial with Times New Roman over "ed wo", giving the nesting expected below.
    Call(field, "setTextFormat", {Value(4), Value(10), Value(face)});
    Call(field, "setTextFormat", {Value(8), Value(15), Value(big)});
    Call(field, "setTextFormat", {Value(10), Value(15), Value(times)});
    EXPECT_EQ(Text(field->Get("htmlText")),
              Paragraph("hell<FONT FACE=\"Arial\">o bo<FONT SIZE=\"14\">ld<FONT "
                        "FACE=\"Times New Roman\">ed wo</FONT></FONT></FONT>rld"));

    // getTextFormat: attributes the range shares, null where they differ.
    Object* whole = Call(field, "getTextFormat").GetObject();
    ASSERT_NE(whole, nullptr);
    // The whole text mixes Times New Roman with Arial and sizes 12 with 14, so font and size are
    // null; every character is black, so color is 0.
    EXPECT_TRUE(whole->Get("font").IsNull());
    EXPECT_TRUE(whole->Get("size").IsNull());
    EXPECT_EQ(machine.ToNumber(whole->Get("color")), 0);
    EXPECT_EQ(Text(whole->Get("align")), "left");
    // A single index gives the format of that one character: index 5 is the space inside the Arial
    // run, still at size 12.
    Object* one = Call(field, "getTextFormat", {Value(5)}).GetObject();
    EXPECT_EQ(Text(one->Get("font")), "Arial");
    EXPECT_EQ(machine.ToNumber(one->Get("size")), 12);
    // 8..10 is "ld", which lies in both the Arial and the size 14 ranges.
    Object* range = Call(field, "getTextFormat", {Value(8), Value(10)}).GetObject();
    EXPECT_EQ(Text(range->Get("font")), "Arial");
    EXPECT_EQ(machine.ToNumber(range->Get("size")), 14);
    // An empty range 3..3 shares nothing, so even the paragraph attribute align comes back null.
    Object* none = Call(field, "getTextFormat", {Value(3), Value(3)}).GetObject();
    EXPECT_TRUE(none->Get("font").IsNull());
    EXPECT_TRUE(none->Get("align").IsNull());

    // Paragraph attributes reach the whole paragraph; the new text format is separate.
    Object* centre = NewFormat();
    centre->Set("align", Value("CENTER"));
    Call(field, "setTextFormat", {Value(2), Value(3), Value(centre)});
    // align was set only over 2..3 yet character 0 reads "center", since alignment applies to the
    // whole paragraph.
    EXPECT_EQ(Text(Call(field, "getTextFormat", {Value(0)}).GetObject()->Get("align")),
              "center");
    // getNewTextFormat is untouched by setTextFormat: it still reads left and the default Times
    // New Roman.
    Object* fresh = Call(field, "getNewTextFormat").GetObject();
    EXPECT_EQ(Text(fresh->Get("align")), "left");
    EXPECT_EQ(Text(fresh->Get("font")), "Times New Roman");
}

TEST_F(TextFieldTest, TextFormatConvertsItsArguments) {
    LoadEmpty();
    Object* empty = NewFormat();
    for (const char* name : {"font", "size", "color", "bold", "url", "align", "leading"}) {
        EXPECT_TRUE(empty->Get(name).IsNull()) << name;
    }
    // With no arguments every attribute checked is null except display, which is "block".
    EXPECT_EQ(Text(empty->Get("display")), "block");
    // Positional arguments: font, size, color, bold, italic, underline, url, target, align,
    // leftMargin; the undefined ones stay null.
    Object* tf = NewFormat({Value("F"), Value(-10.9), Value(-10), Value(1), Value(), Value(),
                            Value(3), Value(), Value("middle"), Value(1.5)});
    EXPECT_EQ(Text(tf->Get("font")), "F");
    // The constructor truncates toward zero, -10.9 to -10, unlike the rounding setters below.
    EXPECT_EQ(machine.ToNumber(tf->Get("size")), -10);
    // -10 is read as an unsigned 32-bit value: 4294967296 - 10 = 4294967286.
    EXPECT_EQ(machine.ToNumber(tf->Get("color")), 4294967286.0);
    EXPECT_TRUE(tf->Get("bold").IsBoolean());
    EXPECT_TRUE(tf->Get("italic").IsNull());
    // A number passed as url is kept as the string "3".
    EXPECT_EQ(Text(tf->Get("url")), "3");
    EXPECT_TRUE(tf->Get("align").IsNull());  // not an alignment
    // leftMargin 1.5 is truncated to 1 by the constructor, where the setter would give 2.
    EXPECT_EQ(machine.ToNumber(tf->Get("leftMargin")), 1);

    // The setters round halves to even and keep margins at zero or more.
    struct Case {
        const char* name;
        double set;
        double read;
    };
    // size -10.9 rounds to -11, 2.5 to 2 and indent 1.5 to 2 (halves go to even), leftMargin -3 is
    // clamped to 0, and rightMargin 19.5 rounds to 20.
    for (const Case& c : {Case{"size", -10.9, -11}, Case{"size", 2.5, 2}, Case{"indent", 1.5, 2},
                          Case{"leftMargin", -3, 0}, Case{"rightMargin", 19.5, 20}}) {
        tf->Set(c.name, Value(c.set));
        EXPECT_EQ(machine.ToNumber(tf->Get(c.name)), c.read) << c.name << " " << c.set;
    }
    // A field takes them as they are.
    Object* field = NewField("t", 1);
    // The field gets text first so the format has characters to apply to.
    field->Set("text", Value("x"));
    // With only a format argument, setTextFormat applies it over the whole text.
    Call(field, "setTextFormat", {Value(tf)});
    Object* read = Call(field, "getTextFormat").GetObject();
    // The field reports the values the setters left: size 2, indent 2, rightMargin 20.
    EXPECT_EQ(machine.ToNumber(read->Get("size")), 2);
    EXPECT_EQ(machine.ToNumber(read->Get("indent")), 2);
    EXPECT_EQ(machine.ToNumber(read->Get("rightMargin")), 20);
}

TEST_F(TextFieldTest, AutoSizeFitsTheFieldToItsText) {
    // A 400 px stage leaves room for the field at x 100 to grow either way.
    MovieBuilder movie(400, 100, 12, 1);
    movie.Add(SquareFont(1));
    movie.Add(Field(2, 1, 50, 40));
    // Places character 2, the 50 by 40 field, as "f" at x 100.
    movie.Add(PlaceAt(1, 2, "f", 100, 0));
    movie.ShowFrame();
    Load(movie);
    Object* field = Clip("f");
    ASSERT_NE(field, nullptr);
    field->Set("text", Value("Hello"));  // 100 px of text
    EXPECT_EQ(machine.ToNumber(field->Get("textWidth")), 100);
    // Without auto-size the field keeps its 50 px width though the text is 100 px wide.
    EXPECT_EQ(machine.ToNumber(field->Get("_width")), 50);

    // The field 100..150 px grows to 104 px from the side its mode keeps in place.
    struct Case {
        Value mode;
        const char* name;
        double x;
    };
    // true reads back as "left"; right keeps the right edge at 150 so x = 150 - 104 = 46; center
    // keeps the middle at 125 so x = 125 - 52 = 73.
    const Case cases[] = {{Value("left"), "left", 100},
                          {Value(true), "left", 100},
                          {Value("right"), "right", 150 - 104},
                          {Value("center"), "center", 125 - 52}};
    for (const Case& c : cases) {
        // Auto-size is switched off before width and x are reset, so each case starts from the
        // same 50 px field at x 100.
        field->Set("autoSize", Value("none"));
        field->Set("_width", Value(50));
        field->Set("_x", Value(100));
        field->Set("autoSize", c.mode);
        EXPECT_EQ(Text(field->Get("autoSize")), c.name);
        // 104 = 100 px of text plus a 2 px gutter on each side; the height is one 20 px line plus
        // 4.
        EXPECT_EQ(machine.ToNumber(field->Get("_width")), 104) << c.name;
        EXPECT_EQ(machine.ToNumber(field->Get("_height")), 20 + 4) << c.name;
        EXPECT_EQ(machine.ToNumber(field->Get("_x")), c.x) << c.name;
    }
    // false reads as "none" and leaves the width from the last case rather than restoring 50 px.
    field->Set("autoSize", Value(false));
    EXPECT_EQ(Text(field->Get("autoSize")), "none");
    EXPECT_EQ(machine.ToNumber(field->Get("_width")), 104);  // keeps its last size
}

TEST_F(TextFieldTest, BoundFieldsShowTheirVariableOnLaterFrames) {
    // Four spellings of the same variable: plain, a dotted path from _root, slash syntax, and a
    // member of the clip "holder".
    for (const char* variable : {"foo", "_root.foo", "/:foo", "holder.foo"}) {
        MovieBuilder movie(200, 100, 12, 2);
        movie.Add(SquareFont(1));
        swf::DefineEditText tag = Field(2, 1, 100, 30);
        tag.variableName = variable;
        tag.initialText = "initial";
        movie.Add(tag);
        // A one-frame sprite placed as "holder", which owns foo in the last spelling.
        movie.Add(Sprite(3, {Show()}));
        movie.Add(PlaceAt(1, 3, "holder"));
        movie.Add(PlaceAt(2, 2, "f"));
        // Only the holder.foo case assigns through the clip with SetMember; the others set the
        // timeline variable foo on the root.
        const bool inHolder = std::string(variable) == "holder.foo";
        auto assign = [&](const char* text) {
            ActionBuilder a;
            if (inHolder) {
                a.Push("holder").Op(kGetVariable).Push("foo").Push(text).Op(kSetMember);
            } else {
                a.Push("foo").Push(text).Op(kSetVariable);
            }
            return Actions(a);
        };
        // Frame 1 assigns "one" and frame 2 assigns "two".
        movie.Add(assign("one"));
        movie.ShowFrame();
        movie.Add(assign("two"));
        movie.ShowFrame();
        Load(movie);
        Object* field = Clip("f");
        ASSERT_NE(field, nullptr) << variable;
        EXPECT_EQ(Text(field->Get("variable")), variable);
        // Right after loading, the field already shows frame 1's value in place of its initial
        // text.
        EXPECT_EQ(Text(field->Get("text")), "one") << variable;
        // Advancing one frame runs frame 2's script; the field shows the new value.
        Frames(1);
        EXPECT_EQ(Text(field->Get("text")), "two") << variable;
        // Setting the text sets the variable.
        field->Set("text", Value("three"));
        // Writing the field's text writes back to the variable's owner: the holder clip in the
        // last case, the root otherwise.
        Object* holder = inHolder ? Clip("holder") : Root();
        EXPECT_EQ(Text(holder->Get("foo")), "three") << variable;
    }

    // A variable that does not exist yet starts as the field's text.
    MovieBuilder movie(200, 100, 12, 1);
    movie.Add(SquareFont(1));
    swf::DefineEditText tag = Field(2, 1, 100, 30);
    tag.variableName = "bar";
    tag.initialText = "initial";
    movie.Add(tag);
    movie.Add(PlaceAt(1, 2, "f"));
    movie.ShowFrame();
    Load(movie);
    // No script sets bar, so the field's initial text is what creates it on the root.
    EXPECT_EQ(Text(Root()->Get("bar")), "initial");
}

// A field exactly as wide as its text and the gutters shows it on one line, with word wrap or
// without, and with auto-size.
TEST_F(TextFieldTest, TextThatExactlyFitsStaysOnOneLine) {
    // "Hello World": ten letters of 20 px and a 10 px space.
    constexpr int kTextWidth = 210;
    // One case: the field's wordWrap and autoSize flags.
    struct Case {
        bool wordWrap;
        bool autoSize;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        MovieBuilder movie(400, 100, 12, 1);
        movie.Add(SquareFont(1));
        // Width is 210 px of text plus two 2 px gutters, with no slack for rounding.
        swf::DefineEditText tag = Field(2, 1, kTextWidth + 4, 28);
        tag.wordWrap = c.wordWrap;
        tag.autoSize = c.autoSize;
        tag.initialText = "Hello World";
        movie.Add(tag);
        movie.Add(PlaceAt(1, 2, "f"));
        movie.ShowFrame();
        Load(movie);
        Object* object = Clip("f");
        ASSERT_NE(object, nullptr);
        EditTextObject* field = FieldObject(object);
        ASSERT_NE(field, nullptr);
        // The layout comes from the display-side field, so lines and glyph runs are counted
        // directly.
        const display::TextLayoutResult& layout = field->Field().Layout();
        // One line means the text was not wrapped at the space even though it fills the field
        // exactly.
        ASSERT_EQ(layout.lines.size(), 1u) << c.wordWrap << c.autoSize;
        size_t glyphs = 0;
        for (const auto& run : layout.runs) glyphs += run.glyphs.size();
        EXPECT_EQ(glyphs, 11u);  // the space has a (blank) glyph too
        EXPECT_EQ(machine.ToNumber(object->Get("textWidth")), kTextWidth);
        // maxscroll and bottomScroll of 1 agree with the single line.
        EXPECT_EQ(machine.ToNumber(object->Get("maxscroll")), 1);
        EXPECT_EQ(machine.ToNumber(object->Get("bottomScroll")), 1);
    }
}

// Device text advances by whole pixels, as the system draws it: a field that Flash's authoring
// tool fitted to "Hello World" in a system font keeps it on one line.
TEST_F(TextFieldTest, DeviceTextThatExactlyFitsStaysOnOneLine) {
    const display::FontPtr font =
        display::DeviceFontLibrary::Shared().Find("Times New Roman", false, false);
    // The test is skipped when that system font cannot be found.
    if (!font) GTEST_SKIP() << "no system font";
    const std::string text = "Hello World";
    double pixels = 0;  // at the default 12 px
    for (char c : text) {
        const display::Glyph* glyph = font->GlyphForCode(uint32_t(c));
        // Each advance is scaled from EM units to 12 px and rounded to a whole pixel before
        // summing, so the total can differ from rounding the unrounded sum; characters with no
        // glyph add nothing.
        if (glyph) pixels += std::round(glyph->advance * 12 / display::kFontEmUnits);
    }
    MovieBuilder movie(400, 100, 12, 1);
    swf::DefineEditText tag;
    tag.id = 1;
    // pixels is a sum of whole numbers, so int(pixels + 4) is exact; the 4 px are the gutters and
    // 18 px of height leaves room for a single line.
    tag.bounds = {0, int(pixels + 4) * 20, 0, 18 * 20};  // room for one line
    tag.wordWrap = true;
    tag.initialText = text;
    movie.Add(tag);
    movie.Add(PlaceAt(1, 1, "f"));
    movie.ShowFrame();
    Load(movie);
    Object* object = Clip("f");
    ASSERT_NE(object, nullptr);
    const display::TextLayoutResult& layout = FieldObject(object)->Field().Layout();
    ASSERT_EQ(layout.lines.size(), 1u);
    // The first line ends at the text's length, so all eleven characters sit on it.
    EXPECT_EQ(layout.lines[0].end, text.size());
    // textWidth equals the sum of the whole-pixel advances.
    EXPECT_EQ(machine.ToNumber(object->Get("textWidth")), pixels);
}

}  // namespace
}  // namespace avm1_stage_test
