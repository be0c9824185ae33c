// Filling a template's placeholders. Every value lands escaped for the place it lands in the
// page (element text, a quoted or unquoted attribute value, script, or the middle of a tag), so
// no title, link or name can add markup or script. Output grows as needed: nothing is cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mervane/Records.h"

namespace mervane {

// Where a position of a template lies, as an HTML parser would see it.
enum class HtmlPlace {
    Text,          // element content (also the text of title and textarea)
    Tag,           // inside a start or end tag, between attributes
    DoubleQuoted,  // an attribute value in double quotes
    SingleQuoted,  // an attribute value in single quotes
    Unquoted,      // an unquoted attribute value
    Script,        // the content of script or style
    Comment,       // a comment, doctype or other markup declaration
};

// Follows a template's own text (never inserted values) through the states of an HTML tokenizer
// that matter for escaping.
class HtmlPlaceTracker {
public:
    HtmlPlace Place() const;
    void Feed(char16_t c);

private:
    enum class State {
        Text,
        LessThan,
        Bang,
        BangDash,
        Comment,
        CommentDash,
        CommentDashDash,
        Declaration,
        TagName,
        EndTagStart,
        BeforeAttribute,
        AttributeName,
        AfterAttributeName,
        BeforeValue,
        DoubleQuoted,
        SingleQuoted,
        Unquoted,
        RawText,
    };
    void EndOfTag();

    State state_ = State::Text;
    bool endTag_ = false;
    std::u16string tagName_;  // lower case, of the tag being read
    std::u16string rawEnd_;   // "</script" or "</style" while in raw text
    size_t rawMatched_ = 0;   // units of rawEnd_ matched so far
};

// What a replacement is.
enum class ValueKind {
    Text,             // plain text: title, link, numbers, id
    Json,             // the player's setup object (a JavaScript object literal)
    AttributeMarkup,  // attributes of ours, for the inside of a tag
    ElementMarkup,    // elements of ours, for element content
};

// value as it must be written at place; empty when it has no place there (text in the middle
// of a tag).
std::u16string EscapeFor(HtmlPlace place, ValueKind kind, std::u16string_view value);

// A link fit for an href: http, https and mailto addresses and relative links pass; any other
// scheme (javascript:, data:, ...) gives the empty string.
std::u16string SafeLink(std::u16string_view link);

// The player's setup object for the task, e.g. {"width":640, "height":480, "preload":"auto",
// "poster":"poster.png", "controls": true}.
std::u16string SetupObject(const TaskInfo& task);
// One source element per produced format, in the order WebM, MP4, Ogg.
std::u16string SourceElements(const TaskInfo& task);

// Expands index.html's placeholders ({$title}, {$width}, {$height}, {$controls}, {$autoplay},
// {$loop}, {$loop_code}, {$advertisement}, {$id}, {$data-setup}, {$source}; matched ignoring
// case, tried in that order at every "{"). The advertisement comes from the template's
// ad/ad.html when the task has an advertisement picture and the template shows one.
std::u16string ExpandPage(const TaskInfo& task, const TemplateInfo& entry,
                          std::u16string_view text);

// Expands ad.html's placeholders ({$width}, {$height}, {$link}).
std::u16string ExpandAdText(const TaskInfo& task, std::u16string_view text);
// Reads <app folder>/Templates/<name>/ad/ad.html and expands it; empty when it cannot be read.
std::u16string ExpandAd(const TaskInfo& task, const TemplateInfo& entry);

// A template text file: UTF-16LE after a two-byte mark that is skipped unread. False when the
// file cannot be read or is larger than kMaxTemplateBytes.
inline constexpr size_t kMaxTemplateBytes = size_t{16} << 20;
bool ReadTemplateText(const std::string& path, std::u16string& text);

}  // namespace mervane
