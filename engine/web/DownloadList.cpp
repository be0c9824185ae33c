/*
 * Builds the list page of the found movies and manages the temporary download names, all in the
 * temporary folder. WriteDownloadList renders g_FoundMovies through DownloadListText, encodes the
 * text as UTF-16 little-endian with a byte order mark, and replaces the page through ReplaceFile.
 * GetDownloadTempPath clears the temporary movie names and hands one out. Both exports return
 * pointers into file-level strings, which stay valid until a later call changes them.
 */
#include "engine/web/DownloadList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"
#include "engine/publish/Placeholders.h"

namespace mervane {
namespace {

// The head declares a unicode charset, which matches the UTF-16 bytes that WriteDownloadList
// writes.
constexpr char16_t kListHead[] =
    u"<!DOCTYPE html>\n<html>\n<head>\n    <title></title>\n    <meta content=\"text/html; "
    u"charset=unicode\" http-equiv=\"Content-Type\" />\n    <style type=\"text/css\">\n       "
    u".style1\n       {\n           width: 100%;\n           border-collapse: collapse;\n       "
    u"}\n       .style2\n       {\n           text-align: center;\n       }\n    </style>\n"
    u"</head>\n<body>\n\t<table align=\"center\" border=\"1\" class=\"style1\">\n";
constexpr char16_t kListTail[] = u"    </table>\n</body>\n</html>\n";

// Writes the bytes to a new file beside `path` and renames it over `path`: a name someone else
// placed there (a link) is replaced, never written through.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    // Made in the same folder as path, so the rename stays on one file system and replaces the
    // page in one step.
    std::string temporary = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) {
        LogMessage(kLogError, "Faild to create the list page %s (%d)\n", path.c_str(), errno);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // errno is taken before Close can change it.
    const int error = written == bytes.size() ? 0 : errno;
    const bool closed = fd.Close();
    // Any failure removes the temporary file and leaves the old page in place.
    if (error != 0 || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        LogMessage(kLogError, "Faild to write the list page %s (%d)\n", path.c_str(),
                   error ? error : errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Computed on the first call and kept, because callers hold the returned pointer.
std::u16string g_DownloadListPath;
std::u16string g_DownloadTempPath;

}  // namespace

std::string DownloadListPath() {
    return TempFolder() + "/Download.html";
}

std::string DownloadTempName(int index) {
    char name[32];
    std::snprintf(name, sizeof(name), "/tarnwick[%d].swf", index);
    return TempFolder() + name;
}

std::u16string DownloadListText(const FoundMovieList& list) {
    std::u16string text = kListHead;
    const size_t count = list.entries.size();
    // Rounds up to whole rows of three. Example: 7 movies give 3 rows, holding 3, 3 and 1; an
    // empty list gives a table with no rows.
    for (size_t row = 0; row < (count + 2) / 3; ++row) {
        text += u"        <tr>\n";
        for (size_t i = row * 3; i < count && i < row * 3 + 3; ++i) {
            // Escaped once and used in both the embed and the link attribute.
            const std::u16string url =
                EscapeFor(HtmlPlace::DoubleQuoted, ValueKind::Text, list.entries[i].m_Url);
            text += u"            <td class=\"style2\">\n";
            text += u"                <embed src=\"" + url + u"\" /><br/>\n";
            text += u"                <a href=\"" + url + u"\">View this</a>\n";
            text += u"            </td>\n";
        }
        text += u"        </tr>\n";
    }
    text += kListTail;
    return text;
}

extern "C" const char16_t* WriteDownloadList() {
    if (g_DownloadListPath.empty()) g_DownloadListPath = FromUtf8(DownloadListPath());
    const std::u16string text = DownloadListText(g_FoundMovies);
    // The UTF-16 little-endian byte order mark, after which each unit is written low byte first.
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    ReplaceFile(ToUtf8(g_DownloadListPath), bytes);
    return g_DownloadListPath.c_str();
}

extern "C" const char16_t* GetDownloadTempPath() {
    // The open movie keeps its file; it is also never handed out as the file to download into.
    const std::u16string_view open = View(g_TaskInfo.m_FlashFile);
    std::u16string chosen;
    // Every name except the open movie's is deleted, and the last of them is kept. Example: when
    // tarnwick[9].swf is open, [0] to [8] are deleted and [8] is returned.
    for (int i = 0; i < 10; ++i) {
        const std::string name = DownloadTempName(i);
        const std::u16string wide = FromUtf8(name);
        if (wide == open) continue;
        // A name that is already absent does not count as a failure.
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
            LogMessage(kLogWarning, "Faild to delete %s (%d)\n", name.c_str(), errno);
        }
        chosen = wide;
    }
    g_DownloadTempPath = chosen;
    return g_DownloadTempPath.c_str();
}

}  // namespace mervane
