// Formatted text as Flash Player's text fields keep it: UTF-16 units (the units scripts index
// by, '\r' ending paragraphs) with a character format for every unit, the HTML subset
// Flash Player reads into it (htmlText) and the HTML it writes back.
//
// Paragraph attributes (align, margins, indent, leading, bullet, tab stops) belong to every
// unit too; a paragraph shows those of its first unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/swf/Types.h"

namespace flash::display {

// Every attribute of a character (a text field's text always has them all).
struct CharFormat {
    std::string font = "Times New Roman";
    double size = 12;  // points
    uint32_t color = 0;  // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string url;
    std::string target;
    double letterSpacing = 0;
    bool kerning = false;
    // Paragraph attributes, pixels.
    swf::TextAlign align = swf::TextAlign::Left;
    double leftMargin = 0;
    double rightMargin = 0;
    double indent = 0;
    double blockIndent = 0;
    double leading = 0;
    bool bullet = false;
    std::vector<double> tabStops;

    bool operator==(const CharFormat&) const = default;
};

// Some attributes (a TextFormat object: unset ones are null).
struct PartialFormat {
    std::optional<std::string> font;
    std::optional<double> size;
    std::optional<uint32_t> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::string> url;
    std::optional<std::string> target;
    std::optional<double> letterSpacing;
    std::optional<bool> kerning;
    std::optional<swf::TextAlign> align;
    std::optional<double> leftMargin;
    std::optional<double> rightMargin;
    std::optional<double> indent;
    std::optional<double> blockIndent;
    std::optional<double> leading;
    std::optional<bool> bullet;
    std::optional<std::vector<double>> tabStops;

    // Every attribute of `format`.
    static PartialFormat From(const CharFormat& format);
    // Attributes that differ from `format`'s become unset.
    void Intersect(const CharFormat& format);
    // Sets `format`'s attributes that are set here; `paragraph` chooses which kind.
    void ApplyCharacter(CharFormat& format) const;
    void ApplyParagraph(CharFormat& format) const;
    bool HasParagraphAttributes() const;
};

class RichText {
public:
    struct Span {
        size_t length = 0;
        CharFormat format;
    };

    const std::u16string& Units() const { return text_; }
    size_t Size() const { return text_.size(); }
    const std::vector<Span>& Spans() const { return spans_; }

    // Replaces units [begin, end) (clamped) with `units` in `format`.
    void Replace(size_t begin, size_t end, std::u16string_view units, const CharFormat& format);
    // Applies attributes to [begin, end): character attributes to those units, paragraph
    // attributes to every paragraph the range touches.
    void ApplyFormat(size_t begin, size_t end, const PartialFormat& format);
    // The format of unit `index` (clamped to the last unit); `fallback` when empty.
    const CharFormat& FormatAt(size_t index, const CharFormat& fallback) const;
    // The attributes [begin, end) share; nullopt for an empty range.
    std::optional<PartialFormat> CommonFormat(size_t begin, size_t end) const;
    // [begin, end) of the paragraph holding unit `index` ('\r' included).
    std::pair<size_t, size_t> ParagraphAt(size_t index) const;

    // Every unit but '\r' turned into `mask` (password fields).
    void Mask(char16_t mask);

    // Parses Flash's HTML subset: `base` is the format of text outside every tag. Without
    // `multiline` paragraphs and line breaks add no '\r'; `condenseWhite` folds runs of white
    // space into one space and drops line breaks of the source.
    void SetHtml(std::string_view html, const CharFormat& base, bool multiline,
                 bool condenseWhite);
    // The text as Flash Player writes it back: one <P> (or <LI>) per paragraph inside a
    // <TEXTFORMAT> when paragraph attributes are set, nested <FONT> elements, <A>, <B>, <I>,
    // <U>. `empty` is the format of an empty text's paragraph.
    std::string ToHtml(const CharFormat& empty) const;

private:
    void SplitAt(size_t position);
    void Merge();

    std::u16string text_;
    std::vector<Span> spans_;
};

// "#RRGGBB" and the like as Flash Player reads colours of HTML attributes.
std::optional<uint32_t> ParseHtmlColor(std::string_view text);

}  // namespace flash::display
