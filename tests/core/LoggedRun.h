// Runs engine code in a child process with the log open, and returns what it logged after the
// header. The log is opened once per process, so each run gets a fresh process.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace testing_support {

inline std::string LogFilePath(const IsolatedHome& home) {
    return home.Path() + "/Documents/Log Files/mervane.log";
}

// The log's text after its header (two rows of '=' around the time, then an empty line).
inline std::string LogBody(const std::string& log) {
    size_t end = log.find("\n\n");
    return end == std::string::npos ? log : log.substr(end + 2);
}

inline std::string RunLogged(const IsolatedHome& home, const std::function<void()>& body,
                             int* exitCode = nullptr) {
    int code = RunInChild([&] {
        mervane::OpenLog();
        body();
        return 0;
    });
    if (exitCode) *exitCode = code;
    return LogBody(ReadText(LogFilePath(home)));
}

}  // namespace testing_support
