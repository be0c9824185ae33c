#include "engine/ipc/Ipc.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/platform/Mapping.h"
#include "engine/platform/UniqueFd.h"
#include "mervane/EncoderBlocks.h"

namespace mervane::ipc {

int CreateEvent() {
    return ::eventfd(0, 0);
}

void SetEvent(int event) {
    uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(event, &one, sizeof(one));
    } while (n < 0 && errno == EINTR);
}

bool WaitEvent(int event, int timeoutMs) {
    pollfd p{event, POLLIN, 0};
    for (;;) {
        int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0 || !(p.revents & POLLIN)) return false;
        uint64_t value;
        // Another waiter may have taken the signal between poll and read: the descriptor is
        // blocking, so read only when it is still readable.
        pollfd again{event, POLLIN, 0};
        if (::poll(&again, 1, 0) == 1 && ::read(event, &value, sizeof(value)) == sizeof(value)) {
            return true;
        }
        if (timeoutMs == 0) return false;
    }
}

int CreateMapping(size_t size) {
    UniqueFd fd(::memfd_create("mervane", 0));
    if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return -1;
    return fd.Release();
}

void* MapWhole(int mapping, size_t* size) {
    Mapping view = Mapping::WholeFile(mapping);
    if (view && size) *size = view.size();
    return view.Release();
}

void Unmap(void* view, size_t size) {
    if (view) ::munmap(view, size);
}

bool PostWindowRecord(int window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (window <= 0) return false;
    MervaneWindowRecord record{message, 0, wParam, lParam};
    ssize_t n;
    do {
        n = ::write(window, &record, sizeof(record));  // one write up to PIPE_BUF is atomic
    } while (n < 0 && errno == EINTR);
    return n == sizeof(record);
}

void DieWithParent(int parentPid) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parentPid) ::_exit(127);
}

}  // namespace mervane::ipc
