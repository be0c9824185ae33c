/*
 * Turns a URL a movie asks for into a local path and reads that file. ResolveLocalUrl drops the
 * query and fragment and takes the path from a file: URL or from a path resolved against the base
 * movie's folder. It then canonicalizes both that path and the root folder and accepts only paths
 * lying under the root. ReadLocalFile reads the path it produced, refusing anything above
 * kMaxLoadedFileBytes.
 */
#include "flash/display/LocalFiles.h"

#include <algorithm>
#include <iterator>
#include <fstream>
#include <system_error>

namespace flash::display {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 tells PercentDecoded the escape is not valid hex, so the '%' is kept as written.
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the '%': "a%2Fb" becomes "a/b", while "%zz" and a trailing
        // "%4" stay as they are.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The scheme of an absolute URL ("http", "file"), lower case; empty for a relative one.
std::string SchemeOf(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // The first character must be a letter; later ones may also be digits, '+', '-' or '.'.
        // Anything else before the colon makes the URL relative, so "a/b:c" gives an empty scheme,
        // while "C:/dir" gives "c".
        if (!letter && !(i > 0 && other)) return {};
        scheme += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

bool Inside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto rootEnd = root.end();
    // "/a/b/" iterates with a trailing empty element; it matches any child.
    if (root.begin() != rootEnd && std::prev(rootEnd)->empty()) --rootEnd;
    // Compares whole path elements, so root /a/b contains /a/b and /a/b/c but not /a/bc. A
    // candidate shorter than the root stops the comparison before rootEnd and is refused.
    const auto [r, c] = std::mismatch(root.begin(), rootEnd, candidate.begin(), candidate.end());
    return r == rootEnd;
}

}  // namespace

std::filesystem::path PathOfFileUrl(std::string_view url) {
    if (SchemeOf(url) != "file") return {};
    // SchemeOf returned "file", so the URL starts with "file:" and these five characters can be
    // skipped.
    std::string_view rest = url.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return {};
        if (slash == std::string_view::npos) return {};
        rest.remove_prefix(slash);
    }
    // A file: URL with no absolute path, such as "file:x", yields no path.
    if (!rest.starts_with('/')) return {};
    return std::filesystem::path(PercentDecoded(rest));
}

bool ResolveLocalUrl(std::string_view baseUrl, const std::filesystem::path& rootFolder,
                     std::string_view url, LocalFile& file, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // The query and the fragment do not name the file.
    url = url.substr(0, std::min(url.find('?'), url.find('#')));
    if (url.empty()) return refuse("empty URL");
    if (rootFolder.empty()) return refuse("the movie has no folder to load from");
    std::string name(url);
    // Backslashes become slashes before the scheme is read, so Windows-style separators split into
    // path elements the same way.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::filesystem::path wanted;
    const std::string scheme = SchemeOf(name);
    if (scheme == "file") {
        wanted = PathOfFileUrl(name);
        if (wanted.empty()) return refuse("not a local file URL");
    } else if (!scheme.empty()) {
        return refuse("network URLs are not loaded");
    } else {
        const std::filesystem::path relative(PercentDecoded(name));
        // An absolute path is used as it stands; the containment check below decides whether it
        // may be read.
        if (relative.is_absolute()) {
            wanted = relative;
        } else {
            const std::filesystem::path base = PathOfFileUrl(baseUrl);
            if (base.empty()) return refuse("the movie has no folder to load from");
            wanted = base.parent_path() / relative;
        }
    }
    std::error_code failed;
    const std::filesystem::path root = std::filesystem::weakly_canonical(rootFolder, failed);
    if (failed) return refuse("the movie's folder is not readable");
    // Symbolic links resolve before the check, so a link cannot lead outside.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(wanted, failed);
    if (failed) return refuse("cannot resolve the path");
    if (!Inside(root, resolved)) return refuse("outside the movie's folder");
    file.path = resolved;
    // The URL is built from the resolved path without percent-encoding it again.
    file.url = "file://" + resolved.string();
    return true;
}

bool ReadLocalFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                   std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    std::error_code failed;
    // With an error_code, a failure to stat also returns false, so it is reported as "no such
    // file".
    if (!std::filesystem::is_regular_file(path, failed)) return refuse("no such file");
    const auto size = std::filesystem::file_size(path, failed);
    if (failed) return refuse("cannot read the file");
    if (size > kMaxLoadedFileBytes) return refuse("the file is too large");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse("cannot open the file");
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Keeps only the bytes actually read, so a file that shrank after file_size gives a shorter
    // buffer rather than trailing zeros.
    bytes.resize(size_t(in.gcount()));
    if (in.bad()) return refuse("cannot read the file");
    return true;
}

}  // namespace flash::display
