// The process-shared block lives in a small file in the user's runtime folder, mapped shared.
// Liveness is a shared flock held on that file by every member for its whole life: a process
// that can take the lock exclusively knows no member is alive and starts the words at zero.
// Joining is serialised by a second lock file, the named mutex "TarnwickMervaneMutex".
#include "engine/core/InstanceBlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include "engine/core/Folders.h"
#include "engine/platform/Mapping.h"
#include "engine/platform/UniqueFd.h"

namespace mervane {
namespace {

constexpr size_t kBlockSize = 4096;

InstanceWords* g_Block = nullptr;
UniqueFd g_MutexFd;
UniqueFd g_BlockFd;
std::once_flag g_Attached;

// A private folder of the user's for the block: $XDG_RUNTIME_DIR, else one made in the
// temporary folder, accepted only when it is a real folder owned by us and closed to others.
std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (runtime && runtime[0] == '/') {
        base = std::string(runtime) + "/TarnwickMervane";
    } else {
        base = TempFolder() + "/TarnwickMervane-" + std::to_string(::getuid());
    }
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st;
    if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0) {
        return {};
    }
    return base;
}

int FlockRetrying(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

void Attach() {
    std::string folder = RuntimeFolder();
    if (folder.empty()) return;
    UniqueFd mutex(::open((folder + "/TarnwickMervaneMutex").c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    UniqueFd block(::open((folder + "/InstanceBlock").c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!mutex || !block) return;
    if (FlockRetrying(mutex.get(), LOCK_EX) != 0) return;

    struct stat st;
    Mapping memory;
    if (::fstat(block.get(), &st) == 0 && (st.st_size >= static_cast<off_t>(kBlockSize) ||
                                           ::ftruncate(block.get(), kBlockSize) == 0)) {
        memory = Mapping::Shared(block.get(), kBlockSize);
    }
    if (memory) {
        auto* words = memory.As<InstanceWords>();
        // No member alive: the block starts over.
        if (::flock(block.get(), LOCK_EX | LOCK_NB) == 0) {
            std::atomic_ref<int32_t>(words->instanceCount).store(0);
            std::atomic_ref<uint32_t>(words->mainWindow).store(0);
        }
        // A member keeps the block mapped for the life of its process.
        if (FlockRetrying(block.get(), LOCK_SH) == 0) {
            g_Block = static_cast<InstanceWords*>(memory.Release());
        }
    }
    FlockRetrying(mutex.get(), LOCK_UN);
    if (g_Block) {
        // Both stay open for the life of the process; the shared lock marks it as a member.
        g_MutexFd = std::move(mutex);
        g_BlockFd = std::move(block);
    }
}

}  // namespace

InstanceWords* AttachInstanceBlock() {
    std::call_once(g_Attached, Attach);
    return g_Block;
}

}  // namespace mervane
