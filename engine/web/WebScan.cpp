#include "engine/web/WebScan.h"

#include <gumbo.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "common/json/Json.h"
#include "engine/core/Log.h"
#include "engine/core/WideString.h"
#include "engine/web/WebAddress.h"

namespace mervane {

FoundMovieList g_FoundMovies;

namespace {

constexpr char kFlashClassId[] = "clsid:d27cdb6e-ae6d-11cf-96b8-444553540000";
// A reference copied from the source text is at most this long (UTF-16 units).
constexpr size_t kSourceReferenceUnits = 1023;
// The HTML parser takes time growing with the square of the nesting depth and recurses as deep as
// the elements nest: a document whose markup nests deeper than this (browsers' own parsers stop at
// a few hundred) gets only the source-text scan.
constexpr int kMaxParsedNesting = 10000;

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(char16_t(static_cast<unsigned char>(a[i]))) !=
            LowerAscii(char16_t(static_cast<unsigned char>(b[i])))) {
            return false;
        }
    }
    return true;
}

// Position of the next ".swf" (any case) at or after `from`, or npos.
size_t FindSwf(std::u16string_view text, size_t from) {
    for (size_t i = from; i + 4 <= text.size(); ++i) {
        if (text[i] == u'.' && LowerAscii(text[i + 1]) == u's' && LowerAscii(text[i + 2]) == u'w' &&
            LowerAscii(text[i + 3]) == u'f') {
            return i;
        }
    }
    return std::u16string_view::npos;
}

bool ContainsSwf(std::string_view text) {
    const std::u16string wide(text.begin(), text.end());  // ASCII comparison only
    return FindSwf(wide, 0) != std::u16string_view::npos;
}

const char* Attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute ? attribute->value : nullptr;
}

struct GumboDeleter {
    void operator()(GumboOutput* output) const {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};
using ParsedDocument = std::unique_ptr<GumboOutput, GumboDeleter>;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An upper estimate of how deep the markup nests: open tags minus close tags, leaving out
// elements that never hold others and those that the next one of their kind usually closes.
int EstimatedNesting(std::string_view html) {
    static constexpr std::string_view kNotCounted[] = {
        "area", "base", "br",    "col",    "embed", "hr",     "img",   "input",
        "link", "meta", "param", "source", "track", "wbr",    "frame", "keygen",
        "p",    "li",   "td",    "th",     "tr",    "option", "dt",    "dd"};
    int depth = 0;
    int deepest = 0;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const bool closing = at + 1 < html.size() && html[at + 1] == '/';
        size_t start = at + (closing ? 2 : 1);
        size_t end = start;
        while (end < html.size() && (IsAsciiLetter(html[end]) ||
                                     (end > start && html[end] >= '0' && html[end] <= '9'))) {
            ++end;
        }
        if (end == start) continue;
        std::string name(html.substr(start, end - start));
        for (char& c : name) c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
        if (std::find(std::begin(kNotCounted), std::end(kNotCounted), name) !=
            std::end(kNotCounted)) {
            continue;
        }
        const size_t tagEnd = html.find('>', end);
        if (!closing && tagEnd != std::string_view::npos && html[tagEnd - 1] == '/') continue;
        depth = closing ? std::max(0, depth - 1) : depth + 1;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

ParsedDocument ParseHtml(const std::string& html) {
    if (EstimatedNesting(html) > kMaxParsedNesting) return nullptr;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // parse errors are not collected
    return ParsedDocument(gumbo_parse_with_options(&options, html.data(), html.size()));
}

// Calls visit(element node) for every element below `root` in document order. Iterative: pages
// may nest elements deeper than the stack would allow. Template contents are not part of the page.
template <typename Visit>
void ForEachElement(const GumboNode* root, Visit visit) {
    std::vector<const GumboNode*> pending;
    auto pushChildren = [&pending](const GumboNode* node) {
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i-- > 0;) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT) pending.push_back(child);
        }
    };
    if (root->type == GUMBO_NODE_DOCUMENT) {
        const GumboVector& children = root->v.document.children;
        for (unsigned i = children.length; i-- > 0;) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT) pending.push_back(child);
        }
    } else {
        pushChildren(root);
    }
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        visit(node);
        pushChildren(node);
    }
}

// The base of a document's relative addresses: its first <base href> read against its own
// address, else the address itself. A document without an http or https address (about:blank,
// about:srcdoc) takes the base of the document that holds it.
std::string DocumentBase(const GumboOutput& parsed, const std::string& url,
                         const std::string& inherited) {
    std::string base = inherited;
    if (std::optional<std::string> own = CanonicalWebAddress(url)) base = *own;
    std::string baseHref;
    bool found = false;
    ForEachElement(parsed.document, [&](const GumboNode* node) {
        if (found || node->v.element.tag != GUMBO_TAG_BASE) return;
        if (const char* href = Attribute(node->v.element, "href")) {
            baseHref = href;
            found = true;
        }
    });
    if (found) {
        if (std::optional<std::string> resolved = ResolveWebAddress(base, baseHref)) {
            base = *resolved;
        }
    }
    return base;
}

// The source-text scan: every ".swf" reference in the document's text that ends at a quote or a
// space, taken from just after its opening delimiter.
void ScanSource(std::u16string_view text, const std::string& base, FoundMovieList& list) {
    size_t from = 0;
    for (;;) {
        const size_t at = FindSwf(text, from);
        if (at == std::u16string_view::npos) return;
        const size_t after = at + 4;
        from = after;
        const char16_t c = after < text.size() ? text[after] : u'\0';
        if (at == 0 || (c != u'"' && c != u'\'' && c != u' ')) continue;
        switch (text[at - 1]) {
            case u'\\':
            case u'/':
            case u'*':
            case u':':
            case u'?':
            case u'<':
            case u'>':
            case u'|':
            case u'"':
            case u'\'':
                continue;
            default:
                break;
        }
        const char16_t opening = c == u' ' ? u'=' : c;
        // A copy holds at most kSourceReferenceUnits units and must reach past the ".swf", so the
        // delimiter is looked for no further back than that.
        const size_t lowest = after > kSourceReferenceUnits ? after - kSourceReferenceUnits : 0;
        size_t start = at;
        while (start > lowest && text[start - 1] != opening) --start;
        if (start > 0 && text[start - 1] != opening) continue;  // too far back to be copied whole
        const size_t closing = text.find(c, start);
        const size_t end = std::min({closing, text.size(), start + kSourceReferenceUnits});
        const std::u16string_view reference = text.substr(start, end - start);
        // Only a copy that holds the ".swf" names a movie (a space before it cuts the reference
        // short); the search goes on after it either way.
        if (end >= after) list.Add(ToUtf8(reference), base, 0, 0);
        from = std::max(end, after);
    }
}

class DocumentScanner {
public:
    explicit DocumentScanner(FoundMovieList& list) : list_(list) {}

    void Scan(const PageDocument& document, const std::string& inheritedBase) {
        const ParsedDocument parsed = ParseHtml(document.html);
        std::string base = inheritedBase;
        if (parsed) {
            base = DocumentBase(*parsed, document.url, inheritedBase);
        } else {
            if (std::optional<std::string> own = CanonicalWebAddress(document.url)) base = *own;
            LogMessage(kLogWarning,
                       "Web page scan: the markup of %s nests too deep for its elements to be "
                       "read; only its text is scanned\n",
                       document.url.c_str());
        }
        size_t nextFrame = 0;
        if (parsed) {
            ForEachElement(parsed->document, [&](const GumboNode* node) {
                const GumboElement& element = node->v.element;
                switch (element.tag) {
                    case GUMBO_TAG_OBJECT:
                        ScanObject(node, base);
                        break;
                    case GUMBO_TAG_EMBED: {
                        const char* src = Attribute(element, "src");
                        if (src && ContainsSwf(src)) {
                            list_.Add(src, base, LeadingInteger(Attribute(element, "width")),
                                      LeadingInteger(Attribute(element, "height")));
                        }
                        break;
                    }
                    case GUMBO_TAG_FRAME:
                    case GUMBO_TAG_IFRAME:
                        if (nextFrame < document.frames.size()) {
                            Scan(document.frames[nextFrame++], base);
                        }
                        break;
                    default:
                        break;
                }
            });
        }
        // Frame documents the snapshot holds beyond the page's own frame elements.
        while (nextFrame < document.frames.size()) Scan(document.frames[nextFrame++], base);
        ScanSource(FromUtf8(document.html), base, list_);
    }

private:
    // An object of the Flash control's class: the movie its "Movie" parameter names.
    void ScanObject(const GumboNode* object, const std::string& base) {
        const GumboElement& element = object->v.element;
        const char* classId = Attribute(element, "classid");
        if (!classId || !EqualsIgnoringCase(classId, kFlashClassId)) return;
        const int32_t width = LeadingInteger(Attribute(element, "width"));
        const int32_t height = LeadingInteger(Attribute(element, "height"));
        ForEachElement(object, [&](const GumboNode* node) {
            if (node->v.element.tag != GUMBO_TAG_PARAM) return;
            const char* name = Attribute(node->v.element, "name");
            const char* value = Attribute(node->v.element, "value");
            if (name && value && EqualsIgnoringCase(name, "movie") && ContainsSwf(value)) {
                list_.Add(value, base, width, height);
            }
        });
    }

    FoundMovieList& list_;
};

bool ReadDocument(const json::Value& value, PageDocument& document, std::string* error) {
    if (value.type != json::Value::Type::Object) {
        *error = "a document is not an object";
        return false;
    }
    const json::Value* url = value.Member("url");
    const json::Value* html = value.Member("html");
    const json::Value* frames = value.Member("frames");
    if (!url || url->type != json::Value::Type::String) {
        *error = "a document has no \"url\" text";
        return false;
    }
    if (!html || html->type != json::Value::Type::String) {
        *error = "a document has no \"html\" text";
        return false;
    }
    if (frames && frames->type != json::Value::Type::Array &&
        frames->type != json::Value::Type::Null) {
        *error = "\"frames\" is not a list";
        return false;
    }
    document.url = url->string;
    document.html = html->string;
    if (frames && frames->type == json::Value::Type::Array) {
        document.frames.resize(frames->items.size());
        for (size_t i = 0; i < frames->items.size(); ++i) {
            if (!ReadDocument(frames->items[i], document.frames[i], error)) return false;
        }
    }
    return true;
}

}  // namespace

int32_t LeadingInteger(const char* value) {
    if (!value) return 0;
    while (*value == ' ' || *value == '\t' || *value == '\n' || *value == '\r' || *value == '\f') {
        ++value;
    }
    if (*value == '+') ++value;
    int64_t number = 0;
    for (; *value >= '0' && *value <= '9'; ++value) {
        number = std::min<int64_t>(number * 10 + (*value - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(number);
}

bool ParsePageSnapshot(std::string_view text, PageDocument& page, std::string* error) {
    json::Value root;
    // Each frame level is an object inside a list.
    if (!json::Parse(text, root, error, 2 * kSnapshotFrameDepth + 1)) return false;
    return ReadDocument(root, page, error);
}

void FoundMovieList::Clear() {
    entries.clear();
    keys.clear();
}

void FoundMovieList::Add(std::string_view reference, const std::string& base, int32_t width,
                         int32_t height) {
    const std::optional<std::string> address = ResolveWebAddress(base, reference);
    if (!address) return;
    std::u16string wide = FromUtf8(*address);
    if (wide.size() > kFoundUrlUnits) return;
    if (!keys.emplace(AddressKey(*address)).second) return;
    entries.push_back({std::move(wide), width, height});
}

void FoundMovieList::SortByArea() {
    std::stable_sort(entries.begin(), entries.end(), [](const FoundMovie& a, const FoundMovie& b) {
        return int64_t{a.m_Width} * a.m_Height > int64_t{b.m_Width} * b.m_Height;
    });
}

std::vector<std::string> FrameAddresses(const PageDocument& document) {
    std::vector<std::string> addresses;
    const ParsedDocument parsed = ParseHtml(document.html);
    if (!parsed) return addresses;
    const std::string base = DocumentBase(*parsed, document.url, std::string());
    ForEachElement(parsed->document, [&](const GumboNode* node) {
        const GumboElement& element = node->v.element;
        if (element.tag != GUMBO_TAG_FRAME && element.tag != GUMBO_TAG_IFRAME) return;
        const char* src = Attribute(element, "src");
        std::optional<std::string> address;
        if (src) address = ResolveWebAddress(base, src);
        addresses.push_back(address ? *address : std::string());
    });
    return addresses;
}

void ScanPage(const PageDocument& page, FoundMovieList& list) {
    DocumentScanner(list).Scan(page, std::string());
}

extern "C" int32_t ScanWebPage(const char* snapshot) {
    g_FoundMovies.Clear();
    PageDocument page;
    std::string error;
    if (!snapshot) error = "no snapshot";
    if (!snapshot || !ParsePageSnapshot(snapshot, page, &error)) {
        LogMessage(kLogError, "Faild to read the page snapshot: %s\n", error.c_str());
        return -1;
    }
    ScanPage(page, g_FoundMovies);
    g_FoundMovies.SortByArea();
    LogMessage(kLogInfo, "Web page scan: %zu movies found\n", g_FoundMovies.entries.size());
    return g_FoundMovies.entries.empty() ? 1 : 0;
}

extern "C" int32_t GetFoundCount() {
    return static_cast<int32_t>(g_FoundMovies.entries.size());
}

extern "C" const char16_t* GetFoundUrl(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= g_FoundMovies.entries.size()) return u"";
    return g_FoundMovies.entries[static_cast<size_t>(index)].m_Url.c_str();
}

extern "C" BOOL32 GetFoundSize(int32_t index, int32_t* width, int32_t* height) {
    if (index < 0 || static_cast<size_t>(index) >= g_FoundMovies.entries.size()) return 0;
    const FoundMovie& movie = g_FoundMovies.entries[static_cast<size_t>(index)];
    if (width) *width = movie.m_Width;
    if (height) *height = movie.m_Height;
    return 1;
}

}  // namespace mervane
