// Log lines of the encoder processes. They go to the engine log's inherited descriptor when the
// job names one, else to standard error; each line is one write, so lines of several processes
// sharing the log interleave only between lines. Prefixes follow the engine log's levels.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace encoder_tools {

class ChildLog {
public:
    ChildLog(int descriptor, const char* program)
        : descriptor_(descriptor > 0 ? descriptor : STDERR_FILENO), program_(program) {}

    void Info(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        Write("     ", format, args);
        va_end(args);
    }
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        Write(" *** ", format, args);
        va_end(args);
    }

private:
    void Write(const char* prefix, const char* format, va_list args) {
        char line[1024];
        int used = std::snprintf(line, sizeof(line), "%s%s: ", prefix, program_);
        if (used < 0) return;
        int more = std::vsnprintf(line + used, sizeof(line) - size_t(used), format, args);
        if (more < 0) return;
        size_t length = size_t(used) + size_t(more);
        if (length > sizeof(line) - 2) length = sizeof(line) - 2;
        line[length++] = '\n';
        ssize_t n;
        do {
            n = ::write(descriptor_, line, length);
        } while (n < 0 && errno == EINTR);
    }

    int descriptor_;
    const char* program_;
};

}  // namespace encoder_tools
