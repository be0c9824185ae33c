// Loading from local files on behalf of a movie: imports, loadMovie, loadVariables, LoadVars and
// XML. Movies are untrusted, so a movie may read only files inside the folder of the top-level
// movie (or below it): a URL that leads outside it (through "..", an absolute path or a symbolic
// link) and every network URL (anything but a relative path or a file: URL) is refused, and
// nothing is ever fetched from a network. Files larger than kMaxLoadedFileBytes are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace flash::display {

// The largest file a movie may load.
inline constexpr size_t kMaxLoadedFileBytes = size_t(64) << 20;

// A file a movie asked for, resolved: its path and its file:// URL.
struct LocalFile {
    std::filesystem::path path;
    std::string url;
};

// Resolves `url` (relative, or a file: URL) against `baseUrl`, the file:// URL of the movie that
// asks, and checks that the file lies inside `rootFolder`. The query ("?...") and fragment
// ("#...") are not part of the file's name. False with the reason in `why` when the URL is
// refused.
bool ResolveLocalUrl(std::string_view baseUrl, const std::filesystem::path& rootFolder,
                     std::string_view url, LocalFile& file, std::string* why);

// Reads a resolved file whole; false with the reason when it cannot be read or is larger than
// kMaxLoadedFileBytes.
bool ReadLocalFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                   std::string* why);

// The local path of a file:// URL; empty for any other URL.
std::filesystem::path PathOfFileUrl(std::string_view url);

}  // namespace flash::display
