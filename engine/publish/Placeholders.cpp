/*
 * Fills the {$name} placeholders of a page template, escaping each value for the spot in the HTML
 * where it lands. Expand walks the template and feeds only template characters to an
 * HtmlPlaceTracker, a small state machine over text, tags, attribute values, comments and script
 * or style content, so an inserted value never shifts its state. At each placeholder, the
 * tracker's place and the value's kind go to EscapeFor, which lets markup through unchanged only
 * in the place that markup was made for. ExpandPage supplies the page's values, ExpandAd and
 * ExpandAdText the advertisement's, and ReadTemplateText loads a template as UTF-16 text.
 */
#include "engine/publish/Placeholders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"

namespace mervane {
namespace {

// Lower-cases ASCII letters only, so placeholder names, tag names and link schemes compare without
// case, while other letters compare exactly.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiAlnum(char16_t c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// The whitespace that separates a tag's name and attributes.
bool IsHtmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Widens each byte to one unit, which is right only for ASCII text such as digits.
std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string Decimal(int64_t value) {
    return Ascii(std::to_string(value));
}

// The system's millisecond tick count, as the page id takes it.
uint32_t TickCount() {
    // CLOCK_MONOTONIC counts from an unspecified start; the millisecond count wraps at 2^32 and
    // feeds only the page id.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Element text: the three characters that could start markup or an entity.
std::u16string EscapeText(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size());
    // Quotes pass unchanged, since in element text and comments they end nothing.
    for (char16_t c : value) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A quoted attribute value ends only at its own quote, and "&" could start an entity; nothing
// else is special there.
std::u16string EscapeQuoted(std::u16string_view value, char16_t quote) {
    std::u16string out;
    out.reserve(value.size());
    for (char16_t c : value) {
        // In a double-quoted value, a"b&c becomes a&quot;b&amp;c; a single quote passes unchanged
        // there.
        if (c == u'&') {
            out += u"&amp;";
        } else if (c == quote) {
            out += quote == u'"' ? u"&quot;" : u"&#39;";
        } else {
            out += c;
        }
    }
    return out;
}

// An unquoted attribute value ends at any space or ">": everything but letters and digits
// becomes a numeric character reference.
std::u16string EscapeUnquoted(std::u16string_view value) {
    std::u16string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (IsAsciiAlnum(c)) {
            out += c;
            continue;
        }
        uint32_t code = c;
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, written as &#128512;. A lone surrogate becomes 65533, the
        // replacement character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
            value[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((c - 0xD800u) << 10) + (value[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            code = 0xFFFD;
        }
        // A space becomes &#32;, so no character can end the value early.
        out += u"&#" + Decimal(code) + u";";
    }
    return out;
}

std::u16string Hex4(char16_t c) {
    char digits[8];
    // A char16_t is at most 0xffff, so four lowercase hex digits always suffice and fit in the
    // buffer.
    std::snprintf(digits, sizeof(digits), "%04x", static_cast<unsigned>(c));
    return Ascii(digits);
}

// Inside script or style: for a string literal, with every character that could end the
// literal, the element or the line written as \uXXXX.
std::u16string EscapeScript(std::u16string_view value) {
    std::u16string out;
    for (char16_t c : value) {
        if (IsAsciiAlnum(c) || c == u' ' || c == u'.' || c == u',' || c == u'_' || c == u'-') {
            out += c;
        } else {
            out += u"\\u" + Hex4(c);
        }
    }
    return out;
}

// A JSON string literal that is also safe inside script: quotes, backslashes, controls and the
// characters of markup are escaped.
std::u16string JsonString(std::u16string_view value) {
    std::u16string out = u"\"";
    for (char16_t c : value) {
        // U+2028 and U+2029 are line terminators to JavaScript. The single quote is escaped too,
        // so the result can also sit in a single-quoted context.
        if (c == u'"' || c == u'\\' || c < 0x20 || c == u'<' || c == u'>' || c == u'&' ||
            c == u'\'' || c == 0x2028 || c == 0x2029) {
            out += u"\\u" + Hex4(c);
        } else {
            out += c;
        }
    }
    return out + u"\"";
}

std::u16string SourceElement(std::u16string_view file, std::u16string_view type) {
    // The file goes in a double-quoted attribute and the type in a single-quoted one, each escaped
    // for its own quote.
    return u"<source src=\"" + EscapeQuoted(file, u'"') + u"\" type='" + EscapeQuoted(type, u'\'') +
           u"' />";
}

bool MatchesAt(std::u16string_view text, size_t at, std::u16string_view name) {
    // A prefix test at position at that ignores case; at must not exceed text.size(), which Expand
    // keeps because it only calls this with at below the size.
    if (text.size() - at < name.size()) return false;
    for (size_t k = 0; k < name.size(); ++k) {
        if (Lower(text[at + k]) != Lower(name[k])) return false;
    }
    return true;
}

// A placeholder's value and its kind, which decides where the value may be inserted unescaped.
struct Value {
    ValueKind kind;
    std::u16string text;
};

// Walks text, copying it and replacing the placeholders in names (in order of trial) with the
// values that valueOf gives; each value is escaped for where it lands.
template <size_t N, typename ValueOf>
std::u16string Expand(std::u16string_view text, const std::array<std::u16string_view, N>& names,
                      ValueOf valueOf) {
    std::u16string out;
    // Leaves room for a quarter more than the template's length.
    out.reserve(text.size() + text.size() / 4);
    HtmlPlaceTracker tracker;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'{') {
            bool replaced = false;
            // Names are tried in array order and the first match wins; the closing brace in each
            // name keeps {$loop} from matching the start of {$loop_code}.
            for (size_t k = 0; k < N && !replaced; ++k) {
                if (!MatchesAt(text, i, names[k])) continue;
                const Value value = valueOf(k);
                // The place is read before the value is written, and the value is never fed to the
                // tracker, so its text cannot change how later placeholders are escaped.
                const std::u16string written = EscapeFor(tracker.Place(), value.kind, value.text);
                // An empty result for a non-empty value is logged; this happens when a Text, Json
                // or ElementMarkup value stands between attributes.
                if (written.empty() && !value.text.empty()) {
                    LogMessage(kLogError, "The placeholder %s stands inside a tag; left out\n",
                               ToUtf8(names[k]).c_str());
                }
                out += written;
                i += names[k].size();
                replaced = true;
            }
            // A '{' that starts no listed name is copied and fed like any other character.
            if (replaced) continue;
        }
        out += text[i];
        tracker.Feed(text[i]);
        ++i;
    }
    return out;
}

}  // namespace

// Maps each parser state to an insertion place. BeforeValue counts as Unquoted, so a placeholder
// right after "=" is escaped as an unquoted value.
HtmlPlace HtmlPlaceTracker::Place() const {
    switch (state_) {
        case State::Text:
            return HtmlPlace::Text;
        case State::Bang:
        case State::BangDash:
        case State::Comment:
        case State::CommentDash:
        case State::CommentDashDash:
        case State::Declaration:
            return HtmlPlace::Comment;
        case State::LessThan:
        case State::TagName:
        case State::EndTagStart:
        case State::BeforeAttribute:
        case State::AttributeName:
        case State::AfterAttributeName:
            return HtmlPlace::Tag;
        case State::BeforeValue:
        case State::Unquoted:
            return HtmlPlace::Unquoted;
        case State::DoubleQuoted:
            return HtmlPlace::DoubleQuoted;
        case State::SingleQuoted:
            return HtmlPlace::SingleQuoted;
        case State::RawText:
            return HtmlPlace::Script;
    }
    // Reached only for a state value outside the enumeration.
    return HtmlPlace::Text;
}

void HtmlPlaceTracker::EndOfTag() {
    // Only an opening script or style tag starts raw text, whose content is then scanned only for
    // "</script" or "</style".
    if (!endTag_ && (tagName_ == u"script" || tagName_ == u"style")) {
        rawEnd_ = u"</" + tagName_;
        rawMatched_ = 0;
        state_ = State::RawText;
    } else {
        state_ = State::Text;
    }
}

// Consumes one template character. The states follow HTML tokenizing loosely, enough to tell apart
// text, comments and declarations, tags, the three kinds of attribute value, and raw script or
// style content.
void HtmlPlaceTracker::Feed(char16_t c) {
    switch (state_) {
        case State::Text:
            if (c == u'<') state_ = State::LessThan;
            break;
        case State::LessThan:
            if (IsAsciiLetter(c)) {
                endTag_ = false;
                tagName_.assign(1, Lower(c));
                state_ = State::TagName;
            } else if (c == u'/') {
                state_ = State::EndTagStart;
            } else if (c == u'!') {
                state_ = State::Bang;
            } else if (c == u'?') {
                state_ = State::Declaration;
            } else if (c != u'<') {
                state_ = State::Text;
            }
            break;
        case State::EndTagStart:
            if (IsAsciiLetter(c)) {
                endTag_ = true;
                tagName_.assign(1, Lower(c));
                state_ = State::TagName;
            } else {
                // "</>" returns to text; "</1" is read up to the next ">" like a declaration.
                state_ = c == u'>' ? State::Text : State::Declaration;
            }
            break;
        case State::Bang:
            // "<!--" opens a comment, "<!>" ends at once, and any other "<!" runs to the next ">".
            state_ = c == u'-' ? State::BangDash : c == u'>' ? State::Text : State::Declaration;
            break;
        case State::BangDash:
            state_ = c == u'-' ? State::Comment : c == u'>' ? State::Text : State::Declaration;
            break;
        case State::Comment:
            if (c == u'-') state_ = State::CommentDash;
            break;
        case State::CommentDash:
            state_ = c == u'-' ? State::CommentDashDash : State::Comment;
            break;
        case State::CommentDashDash:
            // "-->" ends the comment; further dashes keep waiting, so "--->" ends it too.
            if (c == u'>')
                state_ = State::Text;
            else if (c != u'-')
                state_ = State::Comment;
            break;
        case State::Declaration:
            if (c == u'>') state_ = State::Text;
            break;
        case State::TagName:
            // A slash after the name starts the attribute part, as in <br/>.
            if (IsHtmlSpace(c) || c == u'/') {
                state_ = State::BeforeAttribute;
            } else if (c == u'>') {
                EndOfTag();
            } else {
                tagName_ += Lower(c);
            }
            break;
        case State::BeforeAttribute:
            if (c == u'>')
                EndOfTag();
            else if (!IsHtmlSpace(c) && c != u'/')
                state_ = State::AttributeName;
            break;
        case State::AttributeName:
            if (IsHtmlSpace(c))
                state_ = State::AfterAttributeName;
            else if (c == u'/')
                state_ = State::BeforeAttribute;
            else if (c == u'=')
                state_ = State::BeforeValue;
            else if (c == u'>')
                EndOfTag();
            break;
        case State::AfterAttributeName:
            if (c == u'/')
                state_ = State::BeforeAttribute;
            else if (c == u'=')
                state_ = State::BeforeValue;
            else if (c == u'>')
                EndOfTag();
            else if (!IsHtmlSpace(c))
                state_ = State::AttributeName;
            break;
        case State::BeforeValue:
            if (c == u'"')
                state_ = State::DoubleQuoted;
            else if (c == u'\'')
                state_ = State::SingleQuoted;
            else if (c == u'>')
                EndOfTag();
            else if (!IsHtmlSpace(c))
                state_ = State::Unquoted;
            break;
        case State::DoubleQuoted:
            // The closing quote returns to looking for the next attribute.
            if (c == u'"') state_ = State::BeforeAttribute;
            break;
        case State::SingleQuoted:
            if (c == u'\'') state_ = State::BeforeAttribute;
            break;
        case State::Unquoted:
            if (IsHtmlSpace(c))
                state_ = State::BeforeAttribute;
            else if (c == u'>')
                EndOfTag();
            break;
        case State::RawText:
            // rawMatched_ counts how much of the end tag has been seen, compared without case.
            if (Lower(c) == rawEnd_[rawMatched_]) {
                if (++rawMatched_ == rawEnd_.size()) {
                    // The end tag of the raw text: read on as a tag.
                    endTag_ = true;
                    // tagName_ becomes "script" or "style", and because endTag_ is set, the
                    // following ">" returns to text instead of raw text.
                    tagName_ = rawEnd_.substr(2);
                    state_ = State::TagName;
                }
            } else {
                // A mismatching '<' can itself begin the end tag: in "<</script", the second '<'
                // restarts the count at 1 and the rest still matches.
                rawMatched_ = c == u'<' ? 1 : 0;
            }
            break;
    }
}

std::u16string EscapeFor(HtmlPlace place, ValueKind kind, std::u16string_view value) {
    switch (kind) {
        case ValueKind::AttributeMarkup:
            // Markup goes in unchanged only in its own place: attribute markup between attributes,
            // element markup in text, JSON in script. Anywhere else it is escaped like text.
            if (place == HtmlPlace::Tag) return std::u16string(value);
            break;
        case ValueKind::ElementMarkup:
            if (place == HtmlPlace::Text) return std::u16string(value);
            break;
        case ValueKind::Json:
            if (place == HtmlPlace::Script) return std::u16string(value);
            break;
        case ValueKind::Text:
            break;
    }
    switch (place) {
        case HtmlPlace::Text:
        case HtmlPlace::Comment:
            // In a comment, a value holding "-->" becomes "--&gt;" and cannot close the comment.
            return EscapeText(value);
        case HtmlPlace::DoubleQuoted:
            return EscapeQuoted(value, u'"');
        case HtmlPlace::SingleQuoted:
            return EscapeQuoted(value, u'\'');
        case HtmlPlace::Unquoted:
            return EscapeUnquoted(value);
        case HtmlPlace::Script:
            return EscapeScript(value);
        case HtmlPlace::Tag:
            // Text between attributes would become attributes of its own.
            return {};
    }
    return {};
}

std::u16string SafeLink(std::u16string_view link) {
    // Browsers ignore spaces, tabs and line breaks around and inside a scheme; so does the check.
    std::u16string probe;
    for (char16_t c : link) {
        // Characters up to U+0020 are dropped and ASCII letters lowered, so " JavaScript:x" is
        // probed as "javascript:x".
        if (c > 0x20) probe += Lower(c);
    }
    const size_t end = probe.find_first_of(u":/?#");
    // Without a ':' before any '/', '?' or '#' there is no scheme: "page.html" and "a/b:c" are
    // relative and returned as given.
    if (end == std::u16string::npos || probe[end] != u':') return std::u16string(link);
    const std::u16string_view scheme = std::u16string_view(probe).substr(0, end);
    // The original link is returned, not the probe. Any scheme other than these three gives an
    // empty string.
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        return std::u16string(link);
    }
    return {};
}

std::u16string SetupObject(const TaskInfo& task) {
    // Numbers come from Decimal and strings from JsonString. Autoplay is left out when the task
    // has an advertisement image, as it is for {$autoplay}.
    std::u16string object = u"{";
    object += u"\"width\":" + Decimal(task.m_Width);
    object += u", \"height\":" + Decimal(task.m_Height);
    object += u", \"preload\":\"auto\"";
    object += u", \"poster\":" + JsonString(u"poster.png");
    if (task.m_bControls) object += u", \"controls\": true";
    if (task.m_bAutoplay && task.m_AdImageFile[0] == 0) object += u", \"autoplay\": true ";
    if (task.m_bLoop) object += u", \"loop\": true";
    return object + u"}";
}

std::u16string SourceElements(const TaskInfo& task) {
    std::u16string sources;
    if (task.m_bWebM) sources += SourceElement(u"video.webm", u"video/webm");
    if (task.m_bMP4) sources += SourceElement(u"video.mp4", u"video/mp4");
    if (task.m_bOgg) sources += SourceElement(u"video.ogv", u"video/ogg");
    return sources;
}

std::u16string ExpandPage(const TaskInfo& task, const TemplateInfo& entry,
                          std::u16string_view text) {
    // The case numbers in the lambda index this array: 0 is {$title} and 10 is {$source}.
    static constexpr std::array<std::u16string_view, 11> kNames = {
        u"{$title}",    u"{$width}",      u"{$height}",    u"{$controls}",
        u"{$autoplay}", u"{$loop}",       u"{$loop_code}", u"{$advertisement}",
        u"{$id}",       u"{$data-setup}", u"{$source}"};
    // Made once per page, so every {$id} in it gets the same value.
    const std::u16string id = u"tarnwick_reelwright_" + Decimal(TickCount());
    const bool hasAd = task.m_AdImageFile[0] != 0;
    std::optional<std::u16string> advertisement;  // read once, when first asked for
    return Expand(text, kNames, [&](size_t k) -> Value {
        switch (k) {
            case 0:
                return {ValueKind::Text, std::u16string(View(task.m_Title))};
            case 1:
                return {ValueKind::Text, Decimal(task.m_Width)};
            case 2:
                return {ValueKind::Text, Decimal(task.m_Height)};
            case 3:
                return {ValueKind::AttributeMarkup,
                        task.m_bControls ? u"controls=\"controls\"" : u""};
            case 4:
                return {ValueKind::AttributeMarkup,
                        task.m_bAutoplay && !hasAd ? u"autoplay=\"autoplay\"" : u""};
            case 5:
                return {ValueKind::AttributeMarkup, task.m_bLoop ? u"loop=\"loop\"" : u""};
            case 6:
                return {ValueKind::AttributeMarkup,
                        task.m_bLoop ? u"loop=\"loop\" onended=\"var v=this;setTimeout("
                                       u"function(){v.play()},300)\""
                                     : u""};
            case 7:
                // Empty markup unless the task has an advertisement image and the template shows
                // one; ExpandAd yields empty markup when ad.html cannot be read.
                if (!hasAd || !entry.m_bHasAd) return {ValueKind::ElementMarkup, {}};
                if (!advertisement) advertisement = ExpandAd(task, entry);
                return {ValueKind::ElementMarkup, *advertisement};
            case 8:
                return {ValueKind::Text, id};
            case 9:
                return {ValueKind::Json, SetupObject(task)};
            default:
                // Index 10, {$source}: one <source> element per chosen format, in WebM, MP4, Ogg
                // order.
                return {ValueKind::ElementMarkup, SourceElements(task)};
        }
    });
}

std::u16string ExpandAdText(const TaskInfo& task, std::u16string_view text) {
    static constexpr std::array<std::u16string_view, 3> kNames = {u"{$width}", u"{$height}",
                                                                  u"{$link}"};
    // The link is checked once. A refused link leaves an empty value wherever {$link} appears, and
    // that value is escaped for its place like the two numbers.
    const std::u16string link = SafeLink(View(task.m_AdLink));
    if (link.empty() && task.m_AdLink[0] != 0) {
        LogMessage(kLogError, "The advertisement link is no web address; it is left out: %s\n",
                   ToUtf8(View(task.m_AdLink)).c_str());
    }
    return Expand(text, kNames, [&](size_t k) -> Value {
        switch (k) {
            case 0:
                return {ValueKind::Text, Decimal(task.m_AdWidth)};
            case 1:
                return {ValueKind::Text, Decimal(task.m_AdHeight)};
            default:
                return {ValueKind::Text, link};
        }
    });
}

std::u16string ExpandAd(const TaskInfo& task, const TemplateInfo& entry) {
    // Read from the installed template, because ad.html is never copied into the output folder.
    const std::string path =
        ToUtf8(View(g_AppFolder)) + "/Templates/" + ToUtf8(View(entry.m_Name)) + "/ad/ad.html";
    std::u16string text;
    if (!ReadTemplateText(path, text)) return {};
    return ExpandAdText(task, text);
}

bool ReadTemplateText(const std::string& path, std::u16string& text) {
    text.clear();
    // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a pipe from blocking the open; the fstat
    // check then accepts only a regular file.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > kMaxTemplateBytes) {
        LogMessage(kLogError, "The page template %s is larger than %zu bytes; no page is made\n",
                   path.c_str(), kMaxTemplateBytes);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The byte-order mark is skipped unread; a last odd byte is no unit.
    for (size_t at = 2; at + 1 < done; at += 2) {
        // Each unit is read little-endian: the bytes 41 00 give 'A'.
        text += static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    return true;
}

}  // namespace mervane
