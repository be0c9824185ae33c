/*
 * Removes and copies folder entries through descriptors, opening and checking each entry relative
 * to its folder's descriptor without following links. Entries lists a folder. CleanFolder walks
 * the listing depth-first and removes what is not kept. CopyFilesExcept reads each regular source
 * file whole through CopyOne and hands it to WriteFileInFolder. Name comparisons convert the UTF-8
 * entry name to UTF-16 and ignore case.
 */
#include "engine/publish/FolderOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"

namespace mervane {
namespace {

// Short paths are roots or home folders, never an output folder.
constexpr size_t kShortestFolder = 10;

// Flags for entering a subfolder: O_NOFOLLOW makes openat fail on a link, and O_DIRECTORY makes it
// fail on anything that is not a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Compares the entry name, converted to UTF-16, with each listed name through EqualsIgnoreCase; an
// empty list matches nothing.
bool Listed(std::string_view name, std::span<const std::u16string_view> names) {
    const std::u16string wide = FromUtf8(name);
    for (std::u16string_view candidate : names) {
        if (EqualsIgnoreCase(wide, candidate)) return true;
    }
    return false;
}

// The names in a folder (without "." and ".."), read through a duplicate of its descriptor.
std::vector<std::string> Entries(int dirFd) {
    std::vector<std::string> names;
    // closedir closes the descriptor that fdopendir took over, so the caller's dirFd is never
    // handed to it; a failed duplicate yields an empty list.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    // The duplicate shares its read position with dirFd, so the rewind makes each listing start at
    // the first entry even after an earlier listing of the same folder.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Each subfolder is emptied before its own removal is tried; the keep list applies to files at
// every depth, never to folder names.
void CleanFolder(int dirFd, std::span<const std::u16string_view> keep) {
    for (const std::string& name : Entries(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // Folders whose name starts with '.' are left whole: they are neither entered nor
            // removed.
            if (name[0] == '.') continue;
            // O_NOFOLLOW: a folder swapped for a link since the look is not entered.
            UniqueFd sub(::openat(dirFd, name.c_str(), kFolderFlags));
            if (!sub) continue;
            CleanFolder(sub.get(), keep);
            // The sub descriptor is closed before the folder's removal is attempted.
            sub.Close();
            ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);  // fails while something was kept
        } else if (!Listed(name, keep)) {
            // Files, links (the link itself, never its target), sockets and the like.
            if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
                LogMessage(kLogError, "Faild(%d) to DeleteFile:%s\n", errno, name.c_str());
            }
        }
    }
}

bool CopyOne(int sourceDir, int destinationDir, const std::string& name) {
    // O_NONBLOCK keeps the open from waiting on a pipe, and O_NOFOLLOW makes it fail on a link;
    // the fstat check then rejects everything that is not a regular file.
    UniqueFd in(::openat(sourceDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::vector<uint8_t> bytes;
    // st_size only sizes the reservation; the loop reads until end of file, so the copy holds
    // whatever was read.
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof(buffer));
        // A read interrupted by a signal is retried; any other error fails the copy.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return WriteFileInFolder(destinationDir, name, bytes);
}

}  // namespace

bool WriteFileInFolder(int dirFd, const std::string& name, std::span<const uint8_t> bytes) {
    // O_NONBLOCK: a pipe under that name fails at once instead of waiting for a reader.
    constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    UniqueFd out(::openat(dirFd, name.c_str(), kCreate, 0644));
    // ELOOP comes from a link and EISDIR from a folder; ENXIO comes from a pipe with no reader
    // under O_NONBLOCK; EACCES comes from an entry that may not be opened for writing.
    if (!out && (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == EACCES)) {
        // A link (or something that is no regular file) under that name: replace the entry.
        struct stat st {};
        // A folder is never removed here. Anything else is unlinked and recreated with O_EXCL, so
        // a link put back in between makes the open fail instead of being followed.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
            ::unlinkat(dirFd, name.c_str(), 0);
            out = UniqueFd(::openat(dirFd, name.c_str(), kCreate | O_EXCL, 0644));
        }
    }
    if (!out) return false;
    struct stat st {};
    // The opened entry must be a regular file before any byte is written.
    if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // Close reports whether closing succeeded, so an error that shows up only at close still
    // yields false; an empty span leaves an empty file.
    return out.Close();
}

void DeleteFolderContentsExcept(const std::string& folder,
                                std::span<const std::u16string_view> keep) {
    // The length is counted in UTF-16 units. "/home/abc" is 9 units and is left alone, while
    // "/home/abc/x" is 11 units and is cleaned.
    if (FromUtf8(folder).size() < kShortestFolder) return;
    // The given folder itself is opened without O_NOFOLLOW; only the entries inside it are not
    // followed.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    CleanFolder(dir.get(), keep);
}

void DeleteFolderContentsExcept(const std::string& folder,
                                std::initializer_list<std::u16string_view> keep) {
    DeleteFolderContentsExcept(folder,
                               std::span<const std::u16string_view>(keep.begin(), keep.size()));
}

bool CopyFilesExcept(const std::string& source, const std::string& destination,
                     std::span<const std::u16string_view> skip) {
    UniqueFd from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFd to(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A source or destination that cannot be opened fails before anything is copied.
    if (!from || !to) return false;
    bool ok = true;
    // Only regular files directly in source are copied. A failure is logged with errno and the
    // remaining files are still copied.
    for (const std::string& name : Entries(from.get())) {
        struct stat st {};
        if (::fstatat(from.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || Listed(name, skip)) continue;
        if (!CopyOne(from.get(), to.get(), name)) {
            LogMessage(kLogError, "Faild(%d) to CopyFile:%s/%s\n", errno, source.c_str(),
                       name.c_str());
            ok = false;
        }
    }
    return ok;
}

bool CopyFilesExcept(const std::string& source, const std::string& destination,
                     std::initializer_list<std::u16string_view> skip) {
    return CopyFilesExcept(source, destination,
                           std::span<const std::u16string_view>(skip.begin(), skip.size()));
}

}  // namespace mervane
