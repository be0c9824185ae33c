#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/core/Folders.h"

namespace mervane {
namespace {

std::atomic<int> g_LogFile{-1};
std::once_flag g_LogOpened;
std::string g_LogPath;

constexpr const char* kPrefixes[4] = {"     ", "     ", "  *  ", " *** "};

void WriteAll(int fd, const char* data, size_t size) {
    // One write call per message; retry only what a signal interrupted.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void VLog(const char* prefix, const char* format, va_list args) {
    int fd = g_LogFile.load(std::memory_order_acquire);
    if (fd < 0) return;
    char buffer[kLogMessageLimit + 1];
    size_t used = 0;
    if (prefix) {
        for (; prefix[used]; ++used) buffer[used] = prefix[used];
    }
    int n = std::vsnprintf(buffer + used, sizeof(buffer) - used, format, args);
    if (n < 0) return;
    size_t total = used + static_cast<size_t>(n);
    if (total > kLogMessageLimit) total = kLogMessageLimit;
    WriteAll(fd, buffer, total);
}

void OpenAt(const std::string& path) {
    ::unlink(path.c_str());
    // Inheritable on purpose: child processes write their diagnostics into the same log.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (fd < 0) return;
    g_LogPath = path;
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    g_LogFile.store(fd, std::memory_order_release);

    struct timeval now;
    ::gettimeofday(&now, nullptr);
    struct tm local;
    ::localtime_r(&now.tv_sec, &local);
    LogRaw(
        "============================================\n%d/%d/%d %d:%d:%d.%03d\n"
        "============================================\n\n",
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec, static_cast<int>(now.tv_usec / 1000));
}

}  // namespace

void OpenLog() {
    std::call_once(g_LogOpened, [] {
        std::string folder = DocumentsFolder() + "/Log Files/";
        ::mkdir(folder.c_str(), 0755);
        OpenAt(folder + "mervane.log");
    });
}

void OpenLogAt(const std::string& path) {
    std::call_once(g_LogOpened, [&] { OpenAt(path); });
}

int LogDescriptor() { return g_LogFile.load(std::memory_order_acquire); }

std::string LogPath() { return LogDescriptor() >= 0 ? g_LogPath : std::string(); }

void LogMessage(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VLog(kPrefixes[level < 0 || level > 3 ? 0 : level], format, args);
    va_end(args);
}

void LogRaw(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VLog(nullptr, format, args);
    va_end(args);
}

void LogFailedCall(long result, const char* call, const char* file, int line) {
    LogMessage(kLogError, "Failed(0x%x) on %s, FILE:%s, LINE:%d\n",
               static_cast<unsigned>(result), call, file, line);
}

}  // namespace mervane
