/*
 * Checks, resolves and canonicalises web addresses with libcurl's URL parser. CleanReference
 * tidies a reference as written in a page, and ResolveWebAddress resolves it against a base inside
 * a parser handle. Canonical then rejects anything but http and https with a host, lowercases the
 * host, rewrites percent escapes in the path, query and fragment through NormaliseEscapes, and
 * prints the address without a default port. CanonicalWebAddress does the same for an absolute
 * address, and AddressKey gives the form used to compare addresses.
 */
#include "engine/web/WebAddress.h"

#include <curl/curl.h>

#include <memory>

namespace mervane {
namespace {

// Frees the parser handle when a UrlHandle goes out of scope.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Frees text allocated by curl_url_get on every return path.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// Works on ASCII only; other bytes, such as those of UTF-8, are left as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix must be given in lowercase.
        if (Lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Controls, space, DEL and every non-ASCII byte must be escaped, as well as the characters listed.
bool MustBeEscaped(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return true;
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

void AppendEscape(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '%';
    // Uses lowercase hex digits. Example: 0xC3 becomes %c3.
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

// One component (path, query or fragment) with its escaping made canonical.
std::string NormaliseEscapes(std::string_view part) {
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        // An escape needs two valid hex digits after the percent sign; otherwise the percent sign
        // itself is escaped.
        const int high = c == '%' && i + 2 < part.size() ? HexValue(part[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(part[i + 2]) : -1;
        if (c == '%' && low >= 0) {
            // Example: %41 becomes A because it is unreserved, %2F stays escaped as %2f, and a
            // lone % at the end becomes %25.
            const auto value = static_cast<unsigned char>(high * 16 + low);
            if (IsUnreserved(value)) {
                out += static_cast<char>(value);
            } else {
                AppendEscape(out, value);
            }
            i += 2;
        } else if (c == '%') {
            AppendEscape(out, c);  // a lone percent sign
        } else if (MustBeEscaped(c)) {
            AppendEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Reads one part; none when the address has no such part.
std::optional<std::string> GetPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    CurlText text;
    // Any error, a missing part included, reads as none.
    if (curl_url_get(url, part, &text.text, flags) != CURLUE_OK || !text.text) return std::nullopt;
    return std::string(text.text);
}

// The canonical form of the address the handle holds, or none when it is not http or https.
std::optional<std::string> Canonical(CURLU* url) {
    const std::optional<std::string> scheme = GetPart(url, CURLUPART_SCHEME);
    // The scheme is compared exactly as the parser returns it.
    if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
    std::optional<std::string> host = GetPart(url, CURLUPART_HOST);
    if (!host || host->empty()) return std::nullopt;
    // Written back so that the printed address carries the lowercase host.
    for (char& c : *host) c = Lower(c);
    if (curl_url_set(url, CURLUPART_HOST, host->c_str(), 0) != CURLUE_OK) return std::nullopt;
    for (CURLUPart part : {CURLUPART_PATH, CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
        const std::optional<std::string> text = GetPart(url, part);
        if (!text) continue;
        const std::string canonical = NormaliseEscapes(*text);
        // Set only when changed, so an unchanged part is never parsed again.
        if (canonical != *text && curl_url_set(url, part, canonical.c_str(), 0) != CURLUE_OK) {
            return std::nullopt;
        }
    }
    return GetPart(url, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

bool IsSpaceOrControl(unsigned char c) {
    // DEL (0x7F) is not included.
    return c <= 0x20;
}

}  // namespace

bool IsWebScheme(std::string_view url) {
    return StartsWithIgnoringCase(url, "http:") || StartsWithIgnoringCase(url, "https:");
}

std::string CleanReference(std::string_view reference) {
    while (!reference.empty() && IsSpaceOrControl(static_cast<unsigned char>(reference.front()))) {
        reference.remove_prefix(1);
    }
    while (!reference.empty() && IsSpaceOrControl(static_cast<unsigned char>(reference.back()))) {
        reference.remove_suffix(1);
    }
    std::string out;
    out.reserve(reference.size());
    for (char c : reference) {
        // Tabs and line breaks inside the reference are dropped, not replaced.
        if (c == '\t' || c == '\n' || c == '\r') continue;
        out += c == '\\' ? '/' : c;
    }
    return out;
}

std::optional<std::string> ResolveWebAddress(std::string_view base, std::string_view reference) {
    const std::string cleaned = CleanReference(reference);
    if (cleaned.empty()) return std::nullopt;
    UrlHandle url(curl_url());
    if (!url) return std::nullopt;
    const std::string baseText(base);
    // An empty or unparseable base leaves the handle empty, so only an absolute reference can then
    // succeed.
    const bool haveBase = !baseText.empty() &&
                          curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), 0) == CURLUE_OK;
    // A reference that is only a fragment needs a base.
    if (cleaned.front() == '#') {
        // The document itself at another place: the base with this fragment.
        if (!haveBase ||
            curl_url_set(url.get(), CURLUPART_FRAGMENT, cleaned.c_str() + 1, 0) != CURLUE_OK) {
            return std::nullopt;
        }
    } else if (curl_url_set(url.get(), CURLUPART_URL, cleaned.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // The resolved address can still carry another scheme, which Canonical refuses.
    return Canonical(url.get());
}

std::optional<std::string> CanonicalWebAddress(std::string_view address) {
    // Checked first, so relative text is never taken for an address; the original text is passed
    // on, and ResolveWebAddress cleans it again.
    if (!IsWebScheme(CleanReference(address))) return std::nullopt;
    return ResolveWebAddress({}, address);
}

std::string_view AddressKey(std::string_view canonical) {
    if (!canonical.empty() && canonical.back() == '/') canonical.remove_suffix(1);
    return canonical;
}

}  // namespace mervane
