// Stored Settings and History: one file per record, the exact record bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Environment.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"
#include "mervane/Messages.h"

namespace mervane {
namespace {

// Value types as the stored values report them.
constexpr int kTypeNone = 0;
constexpr int kTypeBinary = 3;
// Result code for a stored value larger than the record.
constexpr int kMoreData = 234;

bool OpenFolder(std::string& folder) {
    folder = SettingsFolder();
    if (MakeFolders(folder)) return true;
    LogMessage(kLogError, "Faild(%d) to RegCreateKey\n", errno);
    return false;
}

int LoadRecord(const char* name, void* record, size_t size) {
    std::string folder;
    if (!OpenFolder(folder)) return -1;

    std::string path = folder + "/" + name;
    int result = 0;
    int type = kTypeNone;
    long long reported = 0;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd) {
        result = errno;
    } else if (::fstat(fd.get(), &st) != 0) {
        result = errno;
    } else {
        type = S_ISREG(st.st_mode) ? kTypeBinary : kTypeNone;
        reported = st.st_size;
        if (type == kTypeBinary && st.st_size == static_cast<off_t>(size)) {
            ssize_t n = ::pread(fd.get(), record, size, 0);
            if (n == static_cast<ssize_t>(size)) return 0;
            result = n < 0 ? errno : EIO;
        } else if (st.st_size > static_cast<off_t>(size)) {
            result = kMoreData;
        }
    }
    LogMessage(kLogError, "Faild(%d) to RegQueryValueEx(Type=%d, cbData=%d, size=%d)\n", result,
               type, static_cast<int>(reported), static_cast<int>(size));
    std::memset(record, 0, size);
    return -1;
}

// Writes a new copy beside the old one and renames it over, so a failed save leaves the
// previous stored record in place.
int SaveRecord(const char* name, const void* record, size_t size) {
    std::string folder;
    if (!OpenFolder(folder)) return -1;
    std::string path = folder + "/" + name;
    std::string temporary = path + ".new";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    bool ok = fd && ::write(fd.get(), record, size) == static_cast<ssize_t>(size) &&
              ::fsync(fd.get()) == 0;
    int error = errno;
    ok = fd.Close() && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return 0;
    if (ok) error = errno;
    ::unlink(temporary.c_str());
    LogMessage(kLogError, "Faild(%d) to RegSetValueEx\n", error);
    return -1;
}

}  // namespace

std::string SettingsFolder() { return ConfigHomeFolder() + "/Tarnwick/mervane"; }

int LoadSettings() { return LoadRecord("Settings", &g_Settings, sizeof(g_Settings)); }

int LoadHistory() { return LoadRecord("History", g_History, sizeof(g_History)); }

int SaveSettingsToRegistry() { return SaveRecord("Settings", &g_Settings, sizeof(g_Settings)); }

int SaveHistoryToRegistry() { return SaveRecord("History", g_History, sizeof(g_History)); }

void WriteDefaultSettings(Settings& settings) {
    settings.m_bWebM = 1;
    settings.m_bMP4 = 1;
    settings.m_bOgg = 1;
    settings.m_Resolution = kResolutionOriginal;
    settings.m_Width = 640;
    settings.m_Height = 480;
    CopyBounded(settings.m_OutputFolder, FromUtf8(VideosFolder()));
    settings.m_bAutoplay = 1;
    settings.m_bControls = 1;
    settings.m_bLoop = 0;
    settings.m_WatermarkHAlign = kAlignNear;
    settings.m_WatermarkVAlign = kAlignNear;
    settings.m_ProcessorCount = g_ProcessorCount;
}

}  // namespace mervane
