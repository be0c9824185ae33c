// The engine's diagnostic log: one plain-text file per run, "Log Files/mervane.log" in the
// user's Documents folder. Every call is one write of at most 4096 bytes, so lines from
// different threads (and from child processes that inherit the descriptor) interleave only
// between calls.
#pragma once

#include <string>

namespace mervane {

enum LogLevel { kLogPlain = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3 };

inline constexpr size_t kLogMessageLimit = 4096;

// Opens (re-creates) the log; only the first call in a process does anything. The descriptor
// is inheritable and becomes the process's standard output and standard error.
void OpenLog();
// Opens the log at an explicit path (same rules); for hosts that keep their own log location.
void OpenLogAt(const std::string& path);

// Descriptor of the open log, or -1.
int LogDescriptor();
// Path of the open log, empty when none.
std::string LogPath();

void LogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The line for a failed checked call: "Failed(0x%x) on %hs, FILE:%s, LINE:%d\n". `file` and
// `line` are not this source's: they are the fixed source names ("Flash", "Winmm") and line
// numbers the log format carries for each checked call, which readers of the log match on, so
// they stay as they are whatever happens to this code.
void LogFailedCall(long result, const char* call, const char* file, int line);

}  // namespace mervane
