// Laying out plain text in a text field: paragraphs, word wrapping, alignment, margins, indent
// and leading, with one font, height and colour for the whole text.
//
// Coordinates are twips in the field's coordinate space. Lines start at the text area's origin
// (the field's top-left corner plus the 2-pixel gutter); the first baseline lies one ascent
// below it and each following one (ascent + descent + leading) lower.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "flash/text/Font.h"
#include "flash/text/RichText.h"
#include "flash/text/TextRun.h"
#include "flash/swf/Types.h"

namespace flash::display {

// The inner margin between a text field's bounds and its text, on every side.
inline constexpr double kTextGutterTwips = 40.0;

struct TextFormat {
    FontPtr font;
    double height = 240;  // twips
    render::Rgba color{0, 0, 0, 255};
    swf::TextAlign align = swf::TextAlign::Left;
    double leftMargin = 0;  // twips
    double rightMargin = 0;
    double indent = 0;   // first line of each paragraph
    double leading = 0;  // extra space between lines, twips (may be negative)
    bool kerning = false;
};

struct TextLine {
    size_t begin = 0;  // code point range of the text, line breaks excluded
    size_t end = 0;
    double x = 0;         // where the first glyph's origin lies
    double baseline = 0;  // y of the baseline
    double width = 0;     // advance width without trailing spaces
    double top = 0;       // y of the line's top (the baseline less the ascent)
    double height = 0;    // ascent + descent + leading
};

struct TextLayoutResult {
    std::vector<TextLine> lines;
    TextRun run;  // every visible glyph (LayoutText)
    // Formatted text (LayoutRichText): one run per stretch of one font, height and colour.
    std::vector<TextRun> runs;
    // Extent of the text: the widest line including its margins and indent, and the height of
    // all lines (each ascent + descent + leading). Flash's textWidth/textHeight.
    double textWidth = 0;
    double textHeight = 0;
};

// Lays out `text` in a text area of `areaWidth` twips (the field width less both gutters) whose
// top-left corner is (originX, originY). Without word wrap, lines only break at line breaks
// (CR, LF or CR LF).
TextLayoutResult LayoutText(std::u32string_view text, const TextFormat& format, double areaWidth,
                            bool wordWrap, double originX = 0, double originY = 0);

// Lays out formatted text: every unit in its own format, each paragraph with the paragraph
// attributes of its first unit (`empty` for the paragraph of an empty text). `fontOf` gives the
// font that draws a format (null draws nothing).
TextLayoutResult LayoutRichText(const RichText& text, const CharFormat& empty,
                                const std::function<FontPtr(const CharFormat&)>& fontOf,
                                double areaWidth, bool wordWrap, double originX = 0,
                                double originY = 0);

// The text of a simple HTML string: tags removed (<br> and paragraph ends become line breaks),
// the common entities decoded.
std::string StripHtml(std::string_view html);

}  // namespace flash::display
