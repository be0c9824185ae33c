/*
 * Builds the template catalogue from a UTF-16LE list file in the app's Templates folder. Each
 * non-empty line becomes a zeroed TemplateInfo appended to g_Templates, holding the name, a
 * preview image path and whether the template has an ad folder. g_TemplateCount rises with each
 * append, and FindTemplate and GetTemplate index the deque by that count.
 */
#include "engine/publish/Templates.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"

namespace mervane {

std::deque<TemplateInfo> g_Templates;
int32_t g_TemplateCount = 0;

namespace {

// A list is a few names; anything larger than this is not a list.
constexpr off_t kMaxListBytes = 1 << 20;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void AddTemplate(std::u16string_view name) {
    TemplateInfo& entry = g_Templates.emplace_back();
    // Zeroed first, so any field AddTemplate does not set reads as zero.
    std::memset(&entry, 0, sizeof(entry));
    CopyBounded(entry.m_Name, name);
    // The paths are built from the stored name, which may have been cut, so the preview and ad
    // folder match the name the entry keeps.
    const std::u16string stored(View(entry.m_Name));
    CopyBounded(entry.m_Preview,
                std::u16string(View(g_AppFolder)) + u"/Templates/Resource/" + stored + u".png");
    const std::string folder = ToUtf8(View(g_AppFolder)) + "/Templates/" + ToUtf8(stored);
    entry.m_bHasAd = IsFolder(folder + "/ad") ? 1 : 0;
    ++g_TemplateCount;
}

}  // namespace

void ReadTemplateList(const char16_t* listName) {
    if (!listName) return;
    const std::string path =
        ToUtf8(View(g_AppFolder)) + "/Templates/" + ToUtf8(std::u16string_view(listName));
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxListBytes) return;
    // A file of two bytes or fewer holds only the mark, so it adds nothing.
    if (st.st_size <= 2) return;
    // The byte-order mark is skipped unread, whatever it holds.
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size) - 2);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(2 + done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    fd.Close();
    // An odd trailing byte is dropped; for example, 7 bytes read give 3 units.
    std::u16string text(done / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // Low byte first, so bytes 0x41 0x00 give u'A'.
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view line(text.data() + start, end - start);
        // A carriage return (or a stray terminator) ends the name where it stands.
        const size_t stop = line.find_first_of(std::u16string_view(u"\r\0", 2));
        if (stop != std::u16string_view::npos) line = line.substr(0, stop);
        if (!line.empty()) AddTemplate(line);
        // The last line has end == size, so start passes size and the loop ends.
        start = end + 1;
    }
}

const TemplateInfo* FindTemplate(int32_t index) {
    if (index < 0 || index >= g_TemplateCount) return nullptr;
    return &g_Templates[static_cast<size_t>(index)];
}

extern "C" int32_t GetTemplateCount() {
    return g_TemplateCount;
}

extern "C" TemplateInfo* GetTemplate(int32_t index) {
    return &g_Templates[static_cast<size_t>(index)];
}

}  // namespace mervane
