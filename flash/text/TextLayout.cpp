// Plain text layout: line breaking, alignment and glyph placement.
#include "flash/text/TextLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/text/Utf.h"

namespace flash::display {

namespace {

// Plain text treats CR and LF alike as paragraph ends; LayoutRichText splits paragraphs at '\r'
// only.
bool IsLineBreak(char32_t c) {
    return c == U'\r' || c == U'\n';
}

// One laid-out line before placement: its range and the advance of each code point.
struct LineMeasure {
    size_t begin = 0;
    size_t end = 0;
    double width = 0;  // without trailing spaces
    // Spaces before the trailing ones; Justify shares a line's slack among these.
    int innerSpaces = 0;
};

// Holds the advance of every code point for one text in one format and appends placed lines and
// glyphs to the caller's result. Place must be called in line order, because each line's baseline
// comes from how many lines the result already holds.
class LineBuilder {
public:
    LineBuilder(std::u32string_view text, const TextFormat& format, double areaWidth,
                double originX, double originY, TextLayoutResult& result)
        : text_(text),
          format_(format),
          areaWidth_(areaWidth),
          originX_(originX),
          originY_(originY),
          result_(result) {
        // Font units become twips by the format's height over the EM square size. Without a font,
        // ascent and descent stay 0, so lines advance by the leading alone and no glyphs are
        // placed.
        scale_ = format.height / kFontEmUnits;
        if (format.font) {
            ascent_ = format.font->Ascent() * scale_;
            descent_ = format.font->Descent() * scale_;
        }
        lineAdvance_ = ascent_ + descent_ + format.leading;
        advances_.resize(text.size(), 0.0);
        for (size_t i = 0; i < text.size(); ++i) {
            const Glyph* glyph = format.font ? format.font->GlyphForCode(text[i]) : nullptr;
            double advance = glyph ? glyph->advance * scale_ : 0.0;
            // A pair's kerning is added to the first code point's advance, so the last code point
            // of the text gets none.
            if (format.kerning && format.font && i + 1 < text.size()) {
                advance += format.font->Kerning(text[i], text[i + 1]) * scale_;
            }
            advances_[i] = advance;
        }
    }

    // The indent only narrows the first line of a paragraph; a negative indent widens it.
    double AvailableWidth(bool firstLine) const {
        return areaWidth_ - format_.leftMargin - format_.rightMargin -
               (firstLine ? format_.indent : 0.0);
    }

    LineMeasure Measure(size_t begin, size_t end) const {
        LineMeasure line{begin, end};
        // Trailing spaces are left out of the width, so they neither push right or centred lines
        // left nor count as justifiable gaps.
        size_t inkEnd = end;
        while (inkEnd > begin && text_[inkEnd - 1] == U' ') --inkEnd;
        for (size_t i = begin; i < inkEnd; ++i) {
            line.width += advances_[i];
            if (text_[i] == U' ') ++line.innerSpaces;
        }
        return line;
    }

    // The end of the line starting at `begin` in the paragraph ending at `paragraphEnd`.
    size_t BreakLine(size_t begin, size_t paragraphEnd, bool firstLine, bool wordWrap) const {
        // Without word wrap a paragraph is always one line, however wide.
        if (!wordWrap) return paragraphEnd;
        const double available = AvailableWidth(firstLine);
        double width = 0;
        size_t lastBreak = begin;  // after the last space: where a word may start a new line
        for (size_t i = begin; i < paragraphEnd; ++i) {
            const char32_t c = text_[i];
            // Spaces never cause a break, so trailing spaces may hang past the edge. The `i >
            // begin` test puts at least one code point on every line, so the caller's loop always
            // advances. Example: available 100, every advance 30, text "ab cd": after "ab " the
            // width is 90 and lastBreak is 3; 'c' would make 120, so the line is [0, 3).
            if (c != U' ' && i > begin && width + advances_[i] > available) {
                // The word that overflows moves to the next line; a word longer than a whole
                // line breaks where it overflows.
                return lastBreak > begin ? lastBreak : i;
            }
            width += advances_[i];
            if (c == U' ') lastBreak = i + 1;
        }
        return paragraphEnd;
    }

    void Place(const LineMeasure& line, bool firstLine, bool lastOfParagraph) {
        const double available = AvailableWidth(firstLine);
        // Slack is negative for an overflowing line; the clamps below then start it at the margin
        // rather than left of it.
        const double slack = available - line.width;
        double offset = 0;
        double extraPerSpace = 0;
        switch (format_.align) {
            case swf::TextAlign::Left:
                break;
            case swf::TextAlign::Right:
                offset = std::max(0.0, slack);
                break;
            case swf::TextAlign::Center:
                offset = std::max(0.0, slack / 2);
                break;
            case swf::TextAlign::Justify:
                // The last line of a paragraph, and a line without inner spaces, stays
                // left-aligned under Justify.
                if (!lastOfParagraph && line.innerSpaces > 0 && slack > 0) {
                    extraPerSpace = slack / line.innerSpaces;
                }
                break;
        }
        TextLine placed;
        placed.begin = line.begin;
        placed.end = line.end;
        placed.x = originX_ + format_.leftMargin + (firstLine ? format_.indent : 0.0) + offset;
        // Every line is one lineAdvance_ below the previous, counted from one ascent below the
        // origin.
        placed.baseline = originY_ + ascent_ + double(result_.lines.size()) * lineAdvance_;
        // The width includes the space added by justification, so textWidth reflects stretched
        // lines.
        placed.width = line.width + extraPerSpace * line.innerSpaces;

        double x = placed.x;
        for (size_t i = line.begin; i < line.end; ++i) {
            const char32_t c = text_[i];
            // A code point without a glyph places nothing but still moves the pen by its advance,
            // which is only its kerning.
            if (const Glyph* glyph = format_.font ? format_.font->GlyphForCode(c) : nullptr) {
                result_.run.glyphs.push_back(PlacedGlyph{glyph, x, placed.baseline});
            }
            x += advances_[i];
            if (c == U' ') x += extraPerSpace;
        }
        // textWidth is the widest line plus its margins and first-line indent.
        result_.textWidth =
            std::max(result_.textWidth, format_.leftMargin + (firstLine ? format_.indent : 0.0) +
                                            placed.width + format_.rightMargin);
        result_.lines.push_back(placed);
    }

    double LineAdvance() const { return lineAdvance_; }

private:
    std::u32string_view text_;
    const TextFormat& format_;
    double areaWidth_;
    double originX_;
    double originY_;
    TextLayoutResult& result_;
    double scale_ = 0;
    double ascent_ = 0;
    double descent_ = 0;
    double lineAdvance_ = 0;
    std::vector<double> advances_;
};

}  // namespace

TextLayoutResult LayoutText(std::u32string_view text, const TextFormat& format, double areaWidth,
                            bool wordWrap, double originX, double originY) {
    TextLayoutResult result;
    result.run.font = format.font;
    result.run.height = format.height;
    result.run.color = format.color;
    LineBuilder builder(text, format, areaWidth, originX, originY, result);

    size_t paragraphBegin = 0;
    for (;;) {
        // paragraphEnd stops at the next CR or LF, or at the text's end.
        size_t paragraphEnd = paragraphBegin;
        while (paragraphEnd < text.size() && !IsLineBreak(text[paragraphEnd])) ++paragraphEnd;

        size_t lineBegin = paragraphBegin;
        bool firstLine = true;
        // Runs at least once, so an empty paragraph still gets a line and takes up height.
        do {
            const size_t lineEnd = builder.BreakLine(lineBegin, paragraphEnd, firstLine, wordWrap);
            builder.Place(builder.Measure(lineBegin, lineEnd), firstLine, lineEnd == paragraphEnd);
            lineBegin = lineEnd;
            firstLine = false;
        } while (lineBegin < paragraphEnd);

        // A text ending in a line break loops once more with an empty paragraph and gets an empty
        // last line. For example, "a\r" has two lines, and an empty text has one.
        if (paragraphEnd >= text.size()) break;
        // CR LF is one line break.
        paragraphBegin = paragraphEnd + 1;
        // Only CR followed by LF is merged; LF CR counts as two breaks.
        if (text[paragraphEnd] == U'\r' && paragraphBegin < text.size() &&
            text[paragraphBegin] == U'\n') {
            ++paragraphBegin;
        }
    }
    // Unlike LayoutRichText, this height keeps the last line's leading.
    result.textHeight = double(result.lines.size()) * builder.LineAdvance();
    return result;
}

namespace {

// One unit of formatted text, measured.
struct RichUnit {
    // Points at a span of `text`, so it is valid only while that RichText is unchanged.
    const CharFormat* format = nullptr;
    const Font* font = nullptr;
    // Owns a reference that is copied into runs, keeping the glyph pointers valid after layout.
    FontPtr fontRef;
    const Glyph* glyph = nullptr;
    double advance = 0;  // twips, letter spacing included
};

}  // namespace

// Measures every unit first, then breaks each paragraph into lines with the same wrapping rule as
// LineBuilder. Paragraph attributes in pixels are turned into twips by multiplying by 20. Lines
// stack by their own heights, which come from the largest ascent and descent of their units.
TextLayoutResult LayoutRichText(const RichText& text, const CharFormat& empty,
                                const std::function<FontPtr(const CharFormat&)>& fontOf,
                                double areaWidth, bool wordWrap, double originX,
                                double originY) {
    TextLayoutResult result;
    const std::u16string& units = text.Units();
    const size_t count = units.size();
    std::vector<RichUnit> measured(count);
    {
        size_t i = 0;
        for (const RichText::Span& span : text.Spans()) {
            // The font is looked up once per span; a null fontOf or a null font leaves the span's
            // units with no glyph and no advance.
            const FontPtr font = fontOf ? fontOf(span.format) : nullptr;
            // Size is in points; times 20 gives the EM square in twips. For example, a 12-point
            // span has an EM square of 240 twips.
            const double scale = span.format.size * 20 / kFontEmUnits;
            // `i < count` stops at the text's end should the span lengths add up to more units
            // than the text holds.
            for (size_t k = 0; k < span.length && i < count; ++k, ++i) {
                RichUnit& unit = measured[i];
                unit.format = &span.format;
                unit.font = font.get();
                unit.fontRef = font;
                if (!font || units[i] == u'\r') continue;
                unit.glyph = font->GlyphForCode(units[i]);
                // Advances are whole twips, the fraction dropped; a device font advances by
                // whole pixels, as the system draws it at the field's size.
                double advance = unit.glyph ? unit.glyph->advance * scale : 0.0;
                // Example: an advance of 130.6 twips becomes 130 for an embedded font, and
                // round(6.53) * 20 = 140 for a device font.
                advance = font->IsDevice() ? std::round(advance / 20) * 20 : std::floor(advance);
                unit.advance = advance + span.format.letterSpacing * 20;
                // Kerning only applies between units of one span, so a pair straddling a format
                // change gets none.
                if (span.format.kerning && k + 1 < span.length && i + 1 < count) {
                    unit.advance += font->Kerning(units[i], units[i + 1]) * scale;
                }
            }
        }
    }
    const FontPtr emptyFont = fontOf ? fontOf(empty) : nullptr;
    // Largest ascent and descent over [begin, end). An empty line takes the metrics of the unit at
    // `begin` (its '\r'), else of the last unit, else of the `empty` format, so blank lines keep a
    // height.
    auto metrics = [&](size_t begin, size_t end, const CharFormat& fallback) {
        double ascent = 0, descent = 0;
        auto take = [&](const Font* font, const CharFormat& format) {
            if (!font) return;
            const double scale = format.size * 20 / kFontEmUnits;
            ascent = std::max(ascent, font->Ascent() * scale);
            descent = std::max(descent, font->Descent() * scale);
        };
        if (begin >= end) {
            if (begin < count) {
                take(measured[begin].font, *measured[begin].format);
            } else if (count > 0) {
                take(measured[count - 1].font, *measured[count - 1].format);
            } else {
                take(emptyFont.get(), fallback);
            }
        }
        for (size_t i = begin; i < end; ++i) take(measured[i].font, *measured[i].format);
        return std::make_pair(ascent, descent);
    };

    double y = originY;
    double lastLeading = 0;
    TextRun* run = nullptr;
    size_t paragraphBegin = 0;
    for (;;) {
        size_t paragraphEnd = paragraphBegin;
        while (paragraphEnd < count && units[paragraphEnd] != u'\r') ++paragraphEnd;
        // The paragraph after a final '\r' has no units of its own and borrows the last unit's
        // format.
        const CharFormat& pf = paragraphBegin < count ? *measured[paragraphBegin].format
                               : count > 0            ? *measured[count - 1].format
                                                      : empty;
        // The block indent adds to the left margin on every line, while the indent applies to the
        // first line only.
        const double leftMargin = (pf.leftMargin + pf.blockIndent) * 20;
        const double rightMargin = pf.rightMargin * 20;
        size_t lineBegin = paragraphBegin;
        bool firstLine = true;
        do {
            const double indent = firstLine ? pf.indent * 20 : 0.0;
            const double available = areaWidth - leftMargin - rightMargin - indent;
            size_t lineEnd = paragraphEnd;
            if (wordWrap) {
                double width = 0;
                size_t lastBreak = lineBegin;
                for (size_t i = lineBegin; i < paragraphEnd; ++i) {
                    const char16_t c = units[i];
                    if (c != u' ' && i > lineBegin && width + measured[i].advance > available) {
                        lineEnd = lastBreak > lineBegin ? lastBreak : i;
                        break;
                    }
                    width += measured[i].advance;
                    if (c == u' ') lastBreak = i + 1;
                }
            }
            size_t inkEnd = lineEnd;
            while (inkEnd > lineBegin && units[inkEnd - 1] == u' ') --inkEnd;
            double width = 0;
            int innerSpaces = 0;
            for (size_t i = lineBegin; i < inkEnd; ++i) {
                width += measured[i].advance;
                if (units[i] == u' ') ++innerSpaces;
            }
            const auto [ascent, descent] = metrics(lineBegin, lineEnd, empty);
            const double slack = available - width;
            double offset = 0;
            double extraPerSpace = 0;
            switch (pf.align) {
                case swf::TextAlign::Right:
                    offset = std::max(0.0, slack);
                    break;
                case swf::TextAlign::Center:
                    offset = std::max(0.0, slack / 2);
                    break;
                case swf::TextAlign::Justify:
                    // A line that ends its paragraph is never stretched.
                    if (lineEnd != paragraphEnd && innerSpaces > 0 && slack > 0) {
                        extraPerSpace = slack / innerSpaces;
                    }
                    break;
                default:
                    break;
            }
            TextLine line;
            line.begin = lineBegin;
            line.end = lineEnd;
            line.x = originX + leftMargin + indent + offset;
            line.top = y;
            line.baseline = y + ascent;
            line.width = width + extraPerSpace * innerSpaces;
            // Line heights are whole twips.
            line.height = std::floor(ascent + descent) + pf.leading * 20;
            // Only the last line's leading matters, for the textHeight adjustment after the loop.
            lastLeading = pf.leading * 20;
            double x = line.x;
            for (size_t i = lineBegin; i < lineEnd; ++i) {
                const RichUnit& unit = measured[i];
                if (unit.glyph) {
                    const double height = unit.format->size * 20;
                    const uint32_t rgb = unit.format->color;
                    // Splits 0xRRGGBB into bytes; glyphs are always opaque here.
                    const render::Rgba color{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb),
                                             255};
                    // A new run starts whenever the font, height or colour changes from the
                    // previous glyph's, even across lines. Earlier runs are never reused, so
                    // alternating formats produce one run per change. `run` is reset to back()
                    // right after each push_back, so reallocation never leaves it dangling.
                    if (!run || run->font.get() != unit.font || run->height != height ||
                        run->color != color) {
                        result.runs.push_back(TextRun{unit.fontRef, height, color, {}});
                        run = &result.runs.back();
                    }
                    run->glyphs.push_back(PlacedGlyph{unit.glyph, x, line.baseline});
                }
                x += unit.advance;
                if (units[i] == u' ') x += extraPerSpace;
            }
            // Unlike LayoutText, the left margin here includes the block indent.
            result.textWidth = std::max(result.textWidth, leftMargin + indent + line.width + rightMargin);
            y += line.height;
            result.lines.push_back(line);
            lineBegin = lineEnd;
            firstLine = false;
        } while (lineBegin < paragraphEnd);
        if (paragraphEnd >= count) break;
        // No CR LF merging: units hold only '\r' as a paragraph end.
        paragraphBegin = paragraphEnd + 1;
    }
    // Text of several lines leaves the last line's leading out of its height; a single line
    // keeps it.
    result.textHeight = y - originY - (result.lines.size() > 1 ? lastLeading : 0.0);
    // result.run is a copy of the first run, for callers that read the single-run field.
    if (!result.runs.empty()) result.run = result.runs.front();
    return result;
}

// Tag names are read up to white space or a '/' after their first character and lowercased, so
// "<BR/>" gives "br" and "</P>" gives "/p". Attributes and every other tag are dropped. A '<' with
// no later '>' copies the rest verbatim.
std::string StripHtml(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const size_t close = html.find('>', i + 1);
            if (close == std::string_view::npos) {
                out.append(html.substr(i));
                break;
            }
            std::string name;
            for (size_t k = i + 1; k < close; ++k) {
                const auto ch = static_cast<unsigned char>(html[k]);
                if (std::isspace(ch) || (ch == '/' && !name.empty())) break;
                name.push_back(static_cast<char>(std::tolower(ch)));
            }
            if (name == "br" || name == "/p" || name == "/li") out.push_back('\r');
            i = close + 1;
            continue;
        }
        if (c == '&') {
            const size_t semicolon = html.find(';', i + 1);
            // An entity must end within 10 characters of its '&'; otherwise the '&' is kept as
            // text.
            if (semicolon != std::string_view::npos && semicolon - i <= 10) {
                const std::string_view entity = html.substr(i + 1, semicolon - i - 1);
                char32_t decoded = 0;
                if (entity == "lt")
                    decoded = U'<';
                else if (entity == "gt")
                    decoded = U'>';
                else if (entity == "amp")
                    decoded = U'&';
                else if (entity == "quot")
                    decoded = U'"';
                else if (entity == "apos")
                    decoded = U'\'';
                else if (entity == "nbsp")
                    decoded = 0xA0;
                else if (entity.size() > 1 && entity[0] == '#') {
                    // "&#65;" is read as decimal and "&#x41;" as hexadecimal; a letter in a
                    // decimal reference, or no digits at all, leaves the entity as text.
                    const bool hex = entity[1] == 'x' || entity[1] == 'X';
                    uint32_t value = 0;
                    bool digits = false;
                    for (size_t k = hex ? 2 : 1; k < entity.size(); ++k) {
                        const auto ch = static_cast<unsigned char>(entity[k]);
                        const int digit = std::isdigit(ch)           ? ch - '0'
                                          : hex && std::isxdigit(ch) ? std::tolower(ch) - 'a' + 10
                                                                     : -1;
                        // Checking the bound before multiplying keeps `value` from overflowing: at
                        // most 0x10FFFF * 16 + 15 is ever computed.
                        if (digit < 0 || value > 0x10FFFF) {
                            digits = false;
                            break;
                        }
                        value = value * (hex ? 16 : 10) + uint32_t(digit);
                        digits = true;
                    }
                    if (digits && value > 0 && value <= 0x10FFFF) decoded = value;
                }
                // A zero means unknown or invalid; the '&' is copied and scanning resumes at the
                // next character.
                if (decoded != 0) {
                    // The output is UTF-8, so a decoded code point may add several bytes.
                    text::AppendUtf8(out, decoded);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        out.push_back(c);
        ++i;
    }
    // A closing paragraph tag at the very end adds no empty line.
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

}  // namespace flash::display
