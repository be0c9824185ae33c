// Formatted text: spans of character formats, Flash's HTML subset in and out.
#include "flash/text/RichText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/text/Utf.h"

namespace flash::display {

// ---- formats --------------------------------------------------------------------------------

PartialFormat PartialFormat::From(const CharFormat& f) {
    // Every field of the result is set, so later calls to Intersect can only clear fields and
    // never add them; CommonFormat starts from the first overlapping span this way.
    PartialFormat p;
    p.font = f.font;
    p.size = f.size;
    p.color = f.color;
    p.bold = f.bold;
    p.italic = f.italic;
    p.underline = f.underline;
    p.url = f.url;
    p.target = f.target;
    p.letterSpacing = f.letterSpacing;
    p.kerning = f.kerning;
    p.align = f.align;
    p.leftMargin = f.leftMargin;
    p.rightMargin = f.rightMargin;
    p.indent = f.indent;
    p.blockIndent = f.blockIndent;
    p.leading = f.leading;
    p.bullet = f.bullet;
    p.tabStops = f.tabStops;
    return p;
}

namespace {

// Clears `mine` only when it holds a value different from `theirs`; an empty optional stays empty,
// so once a field has disagreed it stays unset for the rest of an intersection.
template <typename T>
void KeepIfEqual(std::optional<T>& mine, const T& theirs) {
    if (mine && !(*mine == theirs)) mine.reset();
}

// Copies only a set field, leaving the target's value untouched when `from` is empty.
template <typename T>
void Take(const std::optional<T>& from, T& to) {
    if (from) to = *from;
}

}  // namespace

// Narrows this format to the fields that also equal `f`; for example, font "A" against `f.font`
// "B" is reset, while an equal size stays set.
void PartialFormat::Intersect(const CharFormat& f) {
    KeepIfEqual(font, f.font);
    KeepIfEqual(size, f.size);
    KeepIfEqual(color, f.color);
    KeepIfEqual(bold, f.bold);
    KeepIfEqual(italic, f.italic);
    KeepIfEqual(underline, f.underline);
    KeepIfEqual(url, f.url);
    KeepIfEqual(target, f.target);
    KeepIfEqual(letterSpacing, f.letterSpacing);
    KeepIfEqual(kerning, f.kerning);
    KeepIfEqual(align, f.align);
    KeepIfEqual(leftMargin, f.leftMargin);
    KeepIfEqual(rightMargin, f.rightMargin);
    KeepIfEqual(indent, f.indent);
    KeepIfEqual(blockIndent, f.blockIndent);
    KeepIfEqual(leading, f.leading);
    KeepIfEqual(bullet, f.bullet);
    KeepIfEqual(tabStops, f.tabStops);
}

// Writes only the character-level fields; paragraph fields are left to ApplyParagraph, so
// ApplyFormat can give them to whole paragraphs rather than to the exact range.
void PartialFormat::ApplyCharacter(CharFormat& f) const {
    Take(font, f.font);
    Take(size, f.size);
    Take(color, f.color);
    Take(bold, f.bold);
    Take(italic, f.italic);
    Take(underline, f.underline);
    Take(url, f.url);
    Take(target, f.target);
    Take(letterSpacing, f.letterSpacing);
    Take(kerning, f.kerning);
}

// Writes only the paragraph-level fields that are set, leaving character fields untouched.
void PartialFormat::ApplyParagraph(CharFormat& f) const {
    Take(align, f.align);
    Take(leftMargin, f.leftMargin);
    Take(rightMargin, f.rightMargin);
    Take(indent, f.indent);
    Take(blockIndent, f.blockIndent);
    Take(leading, f.leading);
    Take(bullet, f.bullet);
    Take(tabStops, f.tabStops);
}

// ApplyFormat uses this to decide whether it must widen the range to whole paragraphs.
bool PartialFormat::HasParagraphAttributes() const {
    return align || leftMargin || rightMargin || indent || blockIndent || leading || bullet ||
           tabStops;
}

// ---- spans ----------------------------------------------------------------------------------

void RichText::SplitAt(size_t position) {
    // Walks the spans, adding up their start offsets, and splits only the span that strictly
    // contains `position` into two spans of the same format; for lengths 5,3 and position 6 the
    // second span becomes 1 and 2. A position on a span boundary or past the text end changes
    // nothing.
    size_t start = 0;
    for (size_t i = 0; i < spans_.size(); ++i) {
        const size_t end = start + spans_[i].length;
        if (position > start && position < end) {
            Span tail{end - position, spans_[i].format};
            spans_[i].length = position - start;
            spans_.insert(spans_.begin() + std::ptrdiff_t(i + 1), std::move(tail));
            return;
        }
        // Spans are visited in order, so once `position` is at or before this span's start it lies
        // on a boundary and no later span can contain it.
        if (position <= start) return;
        start = end;
    }
}

// Drops zero-length spans and joins neighbours with equal formats, so lengths 2,0,3 with equal
// formats become one span of 5 and adjacent spans keep differing in format.
void RichText::Merge() {
    std::vector<Span> merged;
    merged.reserve(spans_.size());
    for (Span& span : spans_) {
        if (span.length == 0) continue;
        if (!merged.empty() && merged.back().format == span.format) {
            merged.back().length += span.length;
        } else {
            merged.push_back(std::move(span));
        }
    }
    spans_ = std::move(merged);
}

void RichText::Replace(size_t begin, size_t end, std::u16string_view units,
                       const CharFormat& format) {
    // Out-of-range arguments are clamped, so a `begin` past the text becomes an insertion at the
    // text end and `begin` never exceeds `end`.
    end = std::min(end, text_.size());
    begin = std::min(begin, end);
    // After both splits every span lies wholly inside or wholly outside [begin, end), so the loop
    // below can keep or drop whole spans.
    SplitAt(begin);
    SplitAt(end);
    std::vector<Span> result;
    result.reserve(spans_.size() + 1);
    size_t start = 0;
    bool inserted = false;
    for (Span& span : spans_) {
        // The new span goes before the first span that starts at or after `begin`, which after the
        // split is exactly offset `begin`.
        if (start >= begin && !inserted) {
            if (!units.empty()) result.push_back(Span{units.size(), format});
            inserted = true;
        }
        // Only spans outside the replaced range survive; those inside are dropped together with
        // their units.
        if (start < begin || start >= end) result.push_back(span);
        start += span.length;
    }
    // When `begin` is the text end no span starts there, so the new span is appended after all the
    // others.
    if (!inserted && !units.empty()) result.push_back(Span{units.size(), format});
    spans_ = std::move(result);
    // The offsets above were computed against the old text, so the text is replaced only after the
    // spans; their lengths now add up to the new text length.
    text_.replace(begin, end - begin, units);
    // Joins the inserted span with neighbours of the same format and removes any span left empty.
    Merge();
}

// Every unit but '\r' is replaced, so the length and paragraph breaks are kept and the spans stay
// valid unchanged; each unit of a surrogate pair is replaced separately.
void RichText::Mask(char16_t mask) {
    for (char16_t& unit : text_) {
        if (unit != u'\r') unit = mask;
    }
}

// Returns the paragraph as [begin, end), including its closing '\r' when there is one. For
// "ab\rcd", index 1 or 2 gives {0, 3}, and index 3 gives {3, 5}.
std::pair<size_t, size_t> RichText::ParagraphAt(size_t index) const {
    index = std::min(index, text_.size());
    size_t begin = index;
    while (begin > 0 && text_[begin - 1] != u'\r') --begin;
    size_t end = index;
    while (end < text_.size() && text_[end] != u'\r') ++end;
    if (end < text_.size()) ++end;
    return {begin, end};
}

// Character fields apply to exactly [begin, end); paragraph fields apply to every paragraph the
// range touches. An empty range changes nothing, even for paragraph fields.
void RichText::ApplyFormat(size_t begin, size_t end, const PartialFormat& format) {
    end = std::min(end, text_.size());
    if (begin >= end) return;
    // Splits at both ends so spans line up with the range, then changes every span that starts
    // inside [from, to).
    auto apply = [&](size_t from, size_t to, bool paragraph) {
        SplitAt(from);
        SplitAt(to);
        size_t start = 0;
        for (Span& span : spans_) {
            if (start >= from && start < to) {
                if (paragraph) {
                    format.ApplyParagraph(span.format);
                } else {
                    format.ApplyCharacter(span.format);
                }
            }
            start += span.length;
        }
    };
    apply(begin, end, false);
    if (format.HasParagraphAttributes()) {
        // `end - 1` is the last unit in the range; for "ab\rcd" with range [1, 2) the paragraph
        // range is [0, 3), including the '\r'.
        const size_t from = ParagraphAt(begin).first;
        const size_t to = ParagraphAt(end - 1).second;
        apply(from, to, true);
    }
    // Adjacent spans may now have equal formats, and each split left two pieces that Merge joins
    // again.
    Merge();
}

// Returns the format of the span holding `index`; an index at or past the end gets the last span's
// format, so text typed at the end continues that format. The fallback is used only when there are
// no spans. The reference points into `spans_` and lasts only until they change.
const CharFormat& RichText::FormatAt(size_t index, const CharFormat& fallback) const {
    if (spans_.empty()) return fallback;
    size_t start = 0;
    for (const Span& span : spans_) {
        if (index < start + span.length) return span.format;
        start += span.length;
    }
    return spans_.back().format;
}

// Returns nullopt for an empty range; otherwise each field stays set only if every span
// overlapping [begin, end) has the same value.
std::optional<PartialFormat> RichText::CommonFormat(size_t begin, size_t end) const {
    end = std::min(end, text_.size());
    if (begin >= end) return std::nullopt;
    std::optional<PartialFormat> common;
    size_t start = 0;
    for (const Span& span : spans_) {
        const size_t spanEnd = start + span.length;
        if (spanEnd > begin && start < end) {
            if (!common) {
                common = PartialFormat::From(span.format);
            } else {
                common->Intersect(span.format);
            }
        }
        start = spanEnd;
        // Spans starting at or after `end` cannot overlap the range.
        if (start >= end) break;
    }
    // Paragraph attributes come from the paragraphs' first units.
    if (common) {
        // This second pass compares paragraph fields with the first unit of every paragraph the
        // range touches, starting at the paragraph holding `begin` even when that lies before
        // `begin`.
        size_t spanIndex = 0;
        size_t spanStart = 0;
        const size_t first = ParagraphAt(begin).first;
        for (size_t p = first; p < end; ++p) {
            // Only paragraph starts count: the first position, or one right after a '\r'.
            if (p != first && text_[p - 1] != u'\r') continue;
            // Advances to the span holding `p`; since `p` only grows, the index moves forward once
            // over the whole loop, and the `+ 1` bound keeps it inside `spans_`.
            while (spanIndex + 1 < spans_.size() && spanStart + spans_[spanIndex].length <= p) {
                spanStart += spans_[spanIndex].length;
                ++spanIndex;
            }
            const CharFormat& f = spans_[spanIndex].format;
            KeepIfEqual(common->align, f.align);
            KeepIfEqual(common->leftMargin, f.leftMargin);
            KeepIfEqual(common->rightMargin, f.rightMargin);
            KeepIfEqual(common->indent, f.indent);
            KeepIfEqual(common->blockIndent, f.blockIndent);
            KeepIfEqual(common->leading, f.leading);
            KeepIfEqual(common->bullet, f.bullet);
            KeepIfEqual(common->tabStops, f.tabStops);
        }
    }
    return common;
}

// ---- HTML in --------------------------------------------------------------------------------

std::optional<uint32_t> ParseHtmlColor(std::string_view text) {
    // '#' first, then hex digits up to the first other character; the last six count.
    if (text.empty() || text.front() != '#') return std::nullopt;
    // Spaces and tabs between '#' and the digits are skipped.
    text.remove_prefix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    uint32_t value = 0;
    size_t digits = 0;
    for (char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        if (!std::isxdigit(ch)) break;
        const uint32_t digit = uint32_t(std::isdigit(ch) ? ch - '0' : std::tolower(ch) - 'a' + 10);
        // The mask keeps the last six digits, so "#1234567" gives 0x234567, and "#ABC" gives
        // 0x000ABC.
        value = ((value << 4) | digit) & 0xFFFFFF;
        ++digits;
    }
    // "#" alone or "#zz" has no hex digit and is rejected.
    if (digits == 0) return std::nullopt;
    return value;
}

namespace {

// Lower-cases byte by byte through `unsigned char`, so bytes above 127 are never passed as
// negative values.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One parsed tag; names are compared in lower case, so tag matching is case-insensitive.
struct Tag {
    std::string name;  // lower case, without '/'
    bool closing = false;
    // An attribute value without quotes: Flash Player reads no further text.
    bool malformed = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case

    // With duplicate attribute names the first one wins; nullptr means the attribute is absent.
    const std::string* Attribute(std::string_view key) const {
        for (const auto& [name, value] : attributes) {
            if (name == key) return &value;
        }
        return nullptr;
    }
};

// Reads the tag between '<' and '>' (exclusive).
Tag ReadTag(std::string_view body) {
    Tag tag;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    };
    skipSpace();
    // A leading '/' marks a closing tag; no attributes are needed for it to be handled.
    if (i < body.size() && body[i] == '/') {
        tag.closing = true;
        ++i;
    }
    size_t start = i;
    // The name ends at white space or '/', so "br/" reads as "br".
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) &&
           body[i] != '/') {
        ++i;
    }
    tag.name = Lower(body.substr(start, i - start));
    // The guard bounds the loop at 64 attributes or skipped characters.
    for (size_t guard = 0; i < body.size() && guard < 64; ++guard) {
        skipSpace();
        start = i;
        while (i < body.size() && body[i] != '=' &&
               !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/') {
            ++i;
        }
        std::string name = Lower(body.substr(start, i - start));
        // No name could be read here (the character is '=' or '/'), so one character is skipped to
        // make progress.
        if (name.empty()) {
            ++i;
            continue;
        }
        skipSpace();
        std::string value;
        // A name without '=' is kept with an empty value.
        if (i < body.size() && body[i] == '=') {
            ++i;
            skipSpace();
            if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
                const char quote = body[i++];
                start = i;
                while (i < body.size() && body[i] != quote) ++i;
                value = std::string(body.substr(start, i - start));
                // Skips the closing quote; an unclosed quote takes the rest of the tag as the
                // value.
                if (i < body.size()) ++i;
            } else {
                // SetHtml stops reading the document at a tag marked this way.
                tag.malformed = true;
                start = i;
                while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
                value = std::string(body.substr(start, i - start));
            }
        }
        tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    return tag;
}

// The entity at the start of `text` (after '&'); the code point and its length with ';'.
std::optional<std::pair<char32_t, size_t>> ReadEntity(std::string_view text) {
    // The ';' must be within the first 11 characters, or the '&' is left as plain text.
    const size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos || semicolon > 10) return std::nullopt;
    const std::string entity = Lower(text.substr(0, semicolon));
    char32_t decoded = 0;
    if (entity == "lt") {
        decoded = U'<';
    } else if (entity == "gt") {
        decoded = U'>';
    } else if (entity == "amp") {
        decoded = U'&';
    } else if (entity == "quot") {
        decoded = U'"';
    } else if (entity == "apos") {
        decoded = U'\'';
    } else if (entity == "nbsp") {
        decoded = 0xA0;
    } else if (entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x';
        uint32_t value = 0;
        bool digits = false;
        for (size_t k = hex ? 2 : 1; k < entity.size(); ++k) {
            const auto ch = static_cast<unsigned char>(entity[k]);
            // Hex letters can be taken as lower case because the entity was lowered.
            const int digit = std::isdigit(ch)           ? ch - '0'
                              : hex && std::isxdigit(ch) ? ch - 'a' + 10
                                                         : -1;
            // Testing the bound before each multiply keeps `value` at most 0x10FFFF * 16 + 15, so
            // it never overflows.
            if (digit < 0 || value > 0x10FFFF) return std::nullopt;
            value = value * (hex ? 16 : 10) + uint32_t(digit);
            digits = true;
        }
        if (!digits || value == 0 || value > 0x10FFFF) return std::nullopt;
        decoded = value;
    }
    // Unknown names leave `decoded` at 0, so the caller keeps the '&' as text.
    if (decoded == 0) return std::nullopt;
    return std::make_pair(decoded, semicolon + 1);
}

// Reads the leading number, so "12px" gives 12; a value with no number, or an infinite or NaN one,
// gives 0.
double AttributeNumber(const std::string& value) {
    char* end = nullptr;
    const double n = std::strtod(value.c_str(), &end);
    return end == value.c_str() || !std::isfinite(n) ? 0 : n;
}

// Opened elements nest at most this deep; deeper ones are read as text formatting only.
constexpr size_t kMaxNesting = 256;

}  // namespace

void RichText::SetHtml(std::string_view html, const CharFormat& base, bool multiline,
                       bool condenseWhite) {
    // The whole content is replaced; nothing from before survives.
    text_.clear();
    spans_.clear();
    // An opened element and the format that applies inside it.
    struct Open {
        std::string name;
        CharFormat format;
    };
    std::vector<Open> stack;
    // Outside every element, text takes `base`.
    auto current = [&]() -> const CharFormat& { return stack.empty() ? base : stack.back().format; };
    // True after a space or line break; condenseWhite uses it to collapse white space runs.
    bool lastWasSpace = false;
    // Units waiting in the current format; they are flushed before every push or pop, so each run
    // lands in the format that was open while it was read.
    std::u16string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        const CharFormat& format = current();
        // Extends the last span when the format is unchanged, so spans stay merged without calling
        // Merge.
        if (!spans_.empty() && spans_.back().format == format) {
            spans_.back().length += pending.size();
        } else {
            spans_.push_back(Span{pending.size(), format});
        }
        text_ += pending;
        pending.clear();
    };
    auto append = [&](char32_t c) {
        // Encodes as a UTF-16 surrogate pair; U+1F600 gives c = 0xF600, then 0xD800 + 0x3D =
        // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            pending.push_back(char16_t(0xD800 + (c >> 10)));
            pending.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            pending.push_back(char16_t(c));
        }
        // Only a space sets this; lineBreak sets it again itself after appending '\r'.
        lastWasSpace = c == U' ';
    };
    auto lineBreak = [&] {
        append(U'\r');
        lastWasSpace = true;
    };
    // A paragraph element starts on a line of its own.
    auto paragraphStart = [&] {
        // Single-line text gets no paragraph breaks.
        if (!multiline) return;
        // Looks at the last unit whether it is still pending or already flushed; empty text counts
        // as following a break, so the first paragraph gets no leading '\r'.
        const char16_t last = !pending.empty() ? pending.back()
                              : !text_.empty() ? text_.back()
                                               : u'\r';
        if (last != u'\r') lineBreak();
    };
    auto push = [&](std::string name, CharFormat format) {
        // Flushing first keeps text read before the tag in the outer format.
        flush();
        // Past kMaxNesting the element is not pushed, and its text keeps the current format.
        if (stack.size() < kMaxNesting) stack.push_back(Open{std::move(name), std::move(format)});
    };
    // Closes the innermost element with this name together with every element opened inside it; a
    // closing tag with no matching open element changes nothing.
    auto pop = [&](std::string_view name) {
        for (size_t i = stack.size(); i-- > 0;) {
            if (stack[i].name == name) {
                flush();
                stack.resize(i);
                return true;
            }
        }
        return false;
    };

    // Bytes that are not valid UTF-8 are read as Latin-1 characters rather than dropped.
    const std::u32string decoded = text::DecodeUtf8(html, text::InvalidUtf8::Latin1);
    // Tags and entities are ASCII: scan the code points, reading tags from the UTF-8 form.
    std::string tagBody;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const char32_t c = decoded[i];
        if (c == U'<') {
            size_t close = i + 1;
            while (close < decoded.size() && decoded[close] != U'>') ++close;
            // Text read before the unfinished tag is still kept by the final flush.
            if (close >= decoded.size()) break;  // an unfinished tag ends the text
            tagBody.clear();
            // The tag body is encoded back to UTF-8 for ReadTag.
            for (size_t k = i + 1; k < close; ++k) text::AppendUtf8(tagBody, decoded[k]);
            i = close;
            const Tag tag = ReadTag(tagBody);
            // Parsing stops at an unquoted attribute value; text read so far is kept by the final
            // flush.
            if (tag.malformed) break;
            if (tag.closing) {
                // A closing P or LI ends its paragraph with a line break, but only if such an
                // element is open.
                if (tag.name == "p" || tag.name == "li") {
                    // The paragraph's line break is in the paragraph's format.
                    const bool open = std::any_of(stack.begin(), stack.end(),
                                                  [&](const Open& o) { return o.name == tag.name; });
                    if (open && multiline) {
                        // In the format of the paragraph's last character.
                        flush();
                        // The '\r' is added to the last span directly so the break takes the
                        // format of the paragraph's last character; if the text already ends with
                        // a break, a new one is made in the current format instead.
                        if (!spans_.empty() && text_.back() != u'\r') {
                            text_.push_back(u'\r');
                            ++spans_.back().length;
                            lastWasSpace = true;
                        } else {
                            lineBreak();
                        }
                    }
                    // Popping only after the break keeps a '\r' that went through lineBreak in the
                    // paragraph's format when it is flushed.
                    pop(tag.name);
                } else {
                    pop(tag.name);
                }
                continue;
            }
            // Each element starts from the format in force, so nested elements inherit the fields
            // they do not set.
            CharFormat format = current();
            // BR and SBR open no element; in single-line text they add nothing.
            if (tag.name == "br" || tag.name == "sbr") {
                if (multiline) lineBreak();
            } else if (tag.name == "p") {
                paragraphStart();
                // Align values are matched case-insensitively; an unknown value keeps the
                // inherited alignment.
                if (const std::string* align = tag.Attribute("align")) {
                    const std::string a = Lower(*align);
                    if (a == "left") format.align = swf::TextAlign::Left;
                    if (a == "right") format.align = swf::TextAlign::Right;
                    if (a == "center") format.align = swf::TextAlign::Center;
                    if (a == "justify") format.align = swf::TextAlign::Justify;
                }
                push("p", std::move(format));
            } else if (tag.name == "li") {
                paragraphStart();
                format.bullet = true;
                push("li", std::move(format));
            } else if (tag.name == "b") {
                format.bold = true;
                push("b", std::move(format));
            } else if (tag.name == "i") {
                format.italic = true;
                push("i", std::move(format));
            } else if (tag.name == "u") {
                format.underline = true;
                push("u", std::move(format));
            } else if (tag.name == "a") {
                if (const std::string* href = tag.Attribute("href")) format.url = *href;
                if (const std::string* target = tag.Attribute("target")) format.target = *target;
                push("a", std::move(format));
            } else if (tag.name == "font") {
                if (const std::string* face = tag.Attribute("face")) format.font = *face;
                // A leading sign makes the size relative: "+2" on 12 gives 14, and "-20" on 12 is
                // clamped to 0; without a sign the number replaces the size.
                if (const std::string* size = tag.Attribute("size"); size && !size->empty()) {
                    const double n = AttributeNumber(*size);
                    if ((*size)[0] == '+' || (*size)[0] == '-') {
                        format.size = std::max(0.0, format.size + n);
                    } else {
                        format.size = n;
                    }
                }
                if (const std::string* color = tag.Attribute("color")) {
                    // A colour that does not parse keeps the inherited colour.
                    if (auto rgb = ParseHtmlColor(*color)) format.color = *rgb;
                }
                if (const std::string* spacing = tag.Attribute("letterspacing")) {
                    format.letterSpacing = AttributeNumber(*spacing);
                }
                if (const std::string* kerning = tag.Attribute("kerning")) {
                    // Any nonzero number turns kerning on.
                    format.kerning = AttributeNumber(*kerning) != 0;
                }
                push("font", std::move(format));
            } else if (tag.name == "textformat") {
                auto number = [&](std::string_view key, double& out) {
                    if (const std::string* v = tag.Attribute(key)) out = AttributeNumber(*v);
                };
                number("leftmargin", format.leftMargin);
                number("rightmargin", format.rightMargin);
                number("indent", format.indent);
                number("blockindent", format.blockIndent);
                number("leading", format.leading);
                // Comma-separated stops, at most 1000; empty items are skipped, so "10,,20" gives
                // {10, 20}, and the loop ends once `start` passes the string's end.
                if (const std::string* stops = tag.Attribute("tabstops")) {
                    format.tabStops.clear();
                    size_t start = 0;
                    while (start <= stops->size() && format.tabStops.size() < 1000) {
                        size_t comma = stops->find(',', start);
                        if (comma == std::string::npos) comma = stops->size();
                        const std::string item = stops->substr(start, comma - start);
                        if (!item.empty()) format.tabStops.push_back(AttributeNumber(item));
                        start = comma + 1;
                    }
                }
                push("textformat", std::move(format));
            }
            // Tags not listed above are skipped without opening an element.
            continue;
        }
        if (c == U'&') {
            std::string rest;
            // Collects up to 11 code points after '&', enough for ReadEntity's limit of ';' within
            // the first 11 characters.
            for (size_t k = i + 1; k < decoded.size() && k <= i + 11; ++k) {
                text::AppendUtf8(rest, decoded[k]);
            }
            if (auto entity = ReadEntity(rest)) {
                append(entity->first);
                // `i` ends on the ';'; the loop's increment then moves past it.
                i += entity->second;
                continue;
            }
        }
        // With condenseWhite every run of spaces, tabs and line ends becomes one space, with none
        // at the very start of the text and none right after a line break.
        if (condenseWhite && (c == U' ' || c == U'\t' || c == U'\r' || c == U'\n')) {
            if (!lastWasSpace && !(text_.empty() && pending.empty())) append(U' ');
            continue;
        }
        if (c == U'\n' || c == U'\r') {
            // CR LF counts as one line break.
            if (c == U'\r' && i + 1 < decoded.size() && decoded[i + 1] == U'\n') ++i;
            lineBreak();
            continue;
        }
        append(c);
    }
    // Pending text at the end takes the format of whatever elements are still open.
    flush();
}

// ---- HTML out -------------------------------------------------------------------------------

namespace {

// Whole numbers below 1e15 print without a decimal point or exponent (12 gives "12"); others use
// up to 15 significant digits (1.5 gives "1.5"); infinity and NaN give "0".
std::string Number(double value) {
    if (!std::isfinite(value)) return "0";
    char buffer[32];
    if (value == std::trunc(value) && std::abs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
    }
    return buffer;
}

// Always six upper-case hex digits, so 0xFF gives "#0000FF".
std::string Color(uint32_t rgb) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFF);
    return buffer;
}

// Converts to UTF-8, then escapes the five markup characters; other characters, non-ASCII
// included, pass through as UTF-8 bytes.
void Escape(std::string& out, std::u16string_view units) {
    const std::string utf8 = text::ToUtf8(units);
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
}

void EscapeAttribute(std::string& out, const std::string& value) {
    // Attribute values held as UTF-8 go through the same escaping; bytes that are not valid UTF-8
    // are read as Latin-1 first.
    Escape(out, text::FromUtf8(value, text::InvalidUtf8::Latin1));
}

// Left and any other value print as "LEFT".
const char* AlignName(swf::TextAlign align) {
    switch (align) {
        case swf::TextAlign::Right:
            return "RIGHT";
        case swf::TextAlign::Center:
            return "CENTER";
        case swf::TextAlign::Justify:
            return "JUSTIFY";
        default:
            return "LEFT";
    }
}

// The FONT attributes in Flash Player's order, each as name and value.
std::vector<std::pair<const char*, std::string>> FontAttributes(const CharFormat& f) {
    // OpenFont and the differences check in ToHtml match attributes by index, so every list built
    // here has the same order and length.
    return {{"FACE", f.font},
            {"SIZE", Number(f.size)},
            {"COLOR", Color(f.color)},
            {"LETTERSPACING", Number(f.letterSpacing)},
            {"KERNING", f.kerning ? "1" : "0"}};
}

// `which` selects attributes by index into `attrs` and must be the same length.
void OpenFont(std::string& out, const std::vector<std::pair<const char*, std::string>>& attrs,
              const std::vector<bool>& which) {
    out += "<FONT";
    for (size_t k = 0; k < attrs.size(); ++k) {
        if (!which[k]) continue;
        out += ' ';
        out += attrs[k].first;
        out += "=\"";
        EscapeAttribute(out, attrs[k].second);
        out += '"';
    }
    out += '>';
}

}  // namespace

// Open FONT elements of one paragraph at most.
constexpr size_t kMaxFontNesting = 16;

// Writes each paragraph as an optional TEXTFORMAT, a P or LI, a FONT with all attributes, then its
// text in nested elements. The do-while writes one paragraph even for empty text; a trailing '\r'
// adds no empty paragraph after it.
std::string RichText::ToHtml(const CharFormat& empty) const {
    std::string out;
    // The spans of paragraph [begin, end) in order, as (units, format).
    struct Piece {
        // Absolute offsets of one span in the text.
        size_t begin;
        size_t end;
        const CharFormat* format;
    };
    std::vector<Piece> pieces;
    size_t start = 0;
    for (const Span& span : spans_) {
        // Pointers into `spans_` stay valid because this method is const.
        pieces.push_back(Piece{start, start + span.length, &span.format});
        start += span.length;
    }
    size_t paragraph = 0;
    size_t pieceIndex = 0;
    do {
        size_t end = paragraph;
        while (end < text_.size() && text_[end] != u'\r') ++end;
        // The paragraph takes the format of its first unit; a paragraph at the text end uses the
        // last span's format, or `empty` when there is no text.
        const CharFormat& pf = paragraph < text_.size() ? FormatAt(paragraph, empty)
                               : text_.empty()          ? empty
                                                        : spans_.back().format;
        std::string textFormat;
        auto attribute = [&](const char* name, double value) {
            // Zero values are left out, so TEXTFORMAT is written only when some field is nonzero
            // or there are tab stops.
            if (value == 0) return;
            textFormat += ' ';
            textFormat += name;
            textFormat += "=\"" + Number(value) + '"';
        };
        attribute("LEFTMARGIN", pf.leftMargin);
        attribute("RIGHTMARGIN", pf.rightMargin);
        attribute("INDENT", pf.indent);
        attribute("BLOCKINDENT", pf.blockIndent);
        attribute("LEADING", pf.leading);
        if (!pf.tabStops.empty()) {
            textFormat += " TABSTOPS=\"";
            for (size_t k = 0; k < pf.tabStops.size(); ++k) {
                if (k) textFormat += ',';
                textFormat += Number(pf.tabStops[k]);
            }
            textFormat += '"';
        }
        if (!textFormat.empty()) out += "<TEXTFORMAT" + textFormat + ">";
        // A bullet paragraph is written as LI, which carries no ALIGN.
        if (pf.bullet) {
            out += "<LI>";
        } else {
            out += std::string("<P ALIGN=\"") + AlignName(pf.align) + "\">";
        }
        const auto baseAttrs = FontAttributes(pf);
        // The paragraph's FONT always lists all five attributes, so nested FONTs need only list
        // what differs.
        OpenFont(out, baseAttrs, std::vector<bool>(baseAttrs.size(), true));

        // Nested FONT elements: each text piece goes inside the open element whose attributes
        // differ least from its own (the innermost among equals), closing those above it, and
        // opens one more for the attributes that still differ.
        std::vector<CharFormat> stack{pf};
        while (pieceIndex < pieces.size() && pieces[pieceIndex].end <= paragraph) ++pieceIndex;
        // `pieceIndex` persists across paragraphs, since paragraphs are visited in order.
        for (size_t p = pieceIndex; p < pieces.size() && pieces[p].begin < end; ++p) {
            // Clips a span to the paragraph; a span crossing a '\r' is written in both paragraphs,
            // and the '\r' itself is never written because `end` stops before it.
            const size_t from = std::max(pieces[p].begin, paragraph);
            const size_t to = std::min(pieces[p].end, end);
            if (from >= to) continue;
            const CharFormat& f = *pieces[p].format;
            const auto attrs = FontAttributes(f);
            auto differences = [&](const CharFormat& level) {
                const auto levelAttrs = FontAttributes(level);
                std::vector<bool> differ(attrs.size());
                for (size_t k = 0; k < attrs.size(); ++k) {
                    differ[k] = attrs[k].second != levelAttrs[k].second;
                }
                return differ;
            };
            // `<=` lets a later level win a tie, so the innermost of equally close elements is
            // chosen. With stack [pf, X], a piece differing from pf only in colour counts 1 at
            // level 0; if it differs from X in two attributes, X is closed and a FONT with COLOR
            // alone is opened.
            size_t best = 0;
            size_t bestCount = attrs.size() + 1;
            for (size_t level = 0; level < stack.size(); ++level) {
                const auto differ = differences(stack[level]);
                const size_t count = size_t(std::count(differ.begin(), differ.end(), true));
                if (count <= bestCount) {
                    best = level;
                    bestCount = count;
                }
            }
            // Nesting stays shallow: past it the piece starts again from the paragraph's FONT.
            if (best + 1 == stack.size() && stack.size() >= kMaxFontNesting) {
                best = 0;
                const auto differ = differences(stack[0]);
                bestCount = size_t(std::count(differ.begin(), differ.end(), true));
            }
            while (stack.size() > best + 1) {
                out += "</FONT>";
                stack.pop_back();
            }
            // A piece matching an open element exactly goes inside it; otherwise a FONT with only
            // the differing attributes opens and its format joins the stack.
            if (bestCount > 0) {
                OpenFont(out, attrs, differences(stack.back()));
                stack.push_back(f);
            }
            const bool link = !f.url.empty();
            if (link) {
                out += "<A HREF=\"";
                EscapeAttribute(out, f.url);
                out += "\" TARGET=\"";
                EscapeAttribute(out, f.target);
                out += "\">";
            }
            if (f.bold) out += "<B>";
            if (f.italic) out += "<I>";
            if (f.underline) out += "<U>";
            // Writes only this paragraph's part of the span.
            Escape(out, std::u16string_view(text_).substr(from, to - from));
            if (f.underline) out += "</U>";
            if (f.italic) out += "</I>";
            if (f.bold) out += "</B>";
            if (link) out += "</A>";
        }
        // Without this an empty paragraph would lose its bold, italic, underline and link on a
        // round trip through SetHtml.
        if (paragraph == end) {
            // An empty paragraph still shows the styles of its format.
            if (!pf.url.empty()) {
                out += "<A HREF=\"";
                EscapeAttribute(out, pf.url);
                out += "\" TARGET=\"";
                EscapeAttribute(out, pf.target);
                out += "\">";
            }
            if (pf.bold) out += "<B>";
            if (pf.italic) out += "<I>";
            if (pf.underline) out += "<U>";
            if (pf.underline) out += "</U>";
            if (pf.italic) out += "</I>";
            if (pf.bold) out += "</B>";
            if (!pf.url.empty()) out += "</A>";
        }
        // Closes the nested FONTs, then the paragraph's own FONT.
        for (size_t k = 1; k < stack.size(); ++k) out += "</FONT>";
        out += "</FONT>";
        out += pf.bullet ? "</LI>" : "</P>";
        if (!textFormat.empty()) out += "</TEXTFORMAT>";
        // Steps past the '\r'; when it was the last unit, the loop ends here.
        paragraph = end + 1;
    } while (paragraph < text_.size());
    return out;
}

}  // namespace flash::display
