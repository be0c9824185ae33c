// FFmpeg's own messages: errors only, each one a line of the process's log.
#pragma once

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>

#include "tools/common/ChildLog.h"

namespace encoder_tools {

// The target sits in a function-local static, so every file that includes this header shares one
// pointer; while it is null, FFmpeg's messages are dropped.
inline ChildLog*& LibraryLogTarget() {
    static ChildLog* target = nullptr;
    return target;
}

inline void RouteLibraryLog(ChildLog* log) {
    LibraryLogTarget() = log;
    av_log_set_level(AV_LOG_ERROR);
    // A captureless lambda converts to the plain function pointer FFmpeg takes, so it reaches the
    // log only through LibraryLogTarget.
    av_log_set_callback([](void* object, int level, const char* format, va_list args) {
        if (level > av_log_get_level() || !LibraryLogTarget()) return;
        char line[512];
        int printPrefix = 1;
        av_log_format_line2(object, level, format, args, line, sizeof(line), &printPrefix);
        size_t length = std::strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
        // A message made only of line ends, such as a lone "\n", writes nothing.
        if (length == 0) return;
        line[length] = 0;
        // Passing the text through "%s" keeps percent signs in FFmpeg's message from being read as
        // directives.
        LibraryLogTarget()->Error("%s", line);
    });
}

}  // namespace encoder_tools
