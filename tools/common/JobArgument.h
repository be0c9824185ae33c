// The command line of the encoder processes: `enc <handle>` and `dec <handle>`, where the handle
// names the mapping of the job block the engine filled for them.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "engine/ipc/Ipc.h"
#include "tools/common/ChildLog.h"

namespace encoder_tools {

// A mapping handle: a decimal number from 1 to INT32_MAX and nothing after it.
inline bool ParseHandle(const char* text, int32_t* handle) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || value <= 0 || value > INT32_MAX) return false;
    *handle = int32_t(value);
    return true;
}

// The job block named by the one argument, mapped whole. Null after a line on standard error,
// with the exit code in *exitCode: 2 for a wrong command line, 1 for a handle that does not map
// a block of Job's size ("handle N is not <jobName>").
template <class Job>
const Job* MapJobArgument(int argc, char** argv, const char* program, const char* jobName,
                          int* exitCode) {
    int32_t handle = 0;
    if (argc != 2 || !ParseHandle(argv[1], &handle)) {
        ChildLog(0, program).Error("usage: %s <job mapping handle>", program);
        *exitCode = 2;
        return nullptr;
    }
    size_t size = 0;
    void* view = mervane::ipc::MapWhole(handle, &size);
    if (!view || size < sizeof(Job)) {
        ChildLog(0, program).Error("handle %d is not %s", handle, jobName);
        *exitCode = 1;
        return nullptr;
    }
    return static_cast<const Job*>(view);
}

}  // namespace encoder_tools
