#include "engine/platform/Threads.h"

#include <sys/resource.h>

#include <cerrno>

namespace mervane {

void AdjustThreadPriority(uint32_t threadId, int niceDelta) {
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, threadId);
    if (current == -1 && errno != 0) return;
    [[maybe_unused]] int rc = ::setpriority(PRIO_PROCESS, threadId, current + niceDelta);
}

}  // namespace mervane
