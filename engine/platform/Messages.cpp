#include "engine/platform/Messages.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/platform/UniqueFd.h"

namespace mervane {
namespace {

struct ThreadQueue;

struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    std::atomic<bool> done{false};
    std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue {
    DWORD threadId = 0;
    UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::mutex mutex;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool alive = true;

    void Wake() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake.get(), &one, sizeof(one));
    }
    void ResetWake() {
        uint64_t value;
        [[maybe_unused]] ssize_t n = ::read(wake.get(), &value, sizeof(value));
    }
};

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct WindowEntry {
    Handler handler;
    std::weak_ptr<ThreadQueue> owner;
    DWORD threadId;
};

// Handles are small integers that are never reused within a process, so a stale handle finds
// nothing instead of another window.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::unordered_map<uintptr_t, std::shared_ptr<WindowEntry>> windows;
    uintptr_t nextHandle = 0x10000;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every thread's exit handling
    return *registry;
}

void CompleteSent(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
    sent->result = result;
    sent->done.store(true, std::memory_order_release);
    if (sent->sender) sent->sender->Wake();
}

void ShutDownQueue(const std::shared_ptr<ThreadQueue>& queue) {
    Registry& registry = TheRegistry();
    {
        std::lock_guard lock(registry.mutex);
        registry.queues.erase(queue->threadId);
        for (auto it = registry.windows.begin(); it != registry.windows.end();) {
            if (it->second->threadId == queue->threadId) {
                it = registry.windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard lock(queue->mutex);
        queue->alive = false;
        pending.swap(queue->sent);
        queue->posted.clear();
    }
    // Senders waiting on a thread that ends get 0.
    for (auto& sent : pending) CompleteSent(sent, 0);
}

struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) ShutDownQueue(queue);
    }
};

thread_local QueueHolder t_queue;

const std::shared_ptr<ThreadQueue>& CurrentQueue() {
    if (!t_queue.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = GetCurrentThreadId();
        std::lock_guard lock(TheRegistry().mutex);
        TheRegistry().queues[queue->threadId] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

std::shared_ptr<WindowEntry> FindWindow(HWND window) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(reinterpret_cast<uintptr_t>(window));
    return it == registry.windows.end() ? nullptr : it->second;
}

// Handles every message sent to this thread's windows that is waiting.
void ServeSentMessages(ThreadQueue& queue) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.sent.empty()) return;
            sent = std::move(queue.sent.front());
            queue.sent.pop_front();
        }
        LRESULT result = 0;
        if (auto entry = FindWindow(sent->window)) {
            result = entry->handler(sent->window, sent->message, sent->wParam, sent->lParam);
        }
        CompleteSent(sent, result);
    }
}

bool Matches(const MSG& msg, HWND window, UINT min, UINT max) {
    if (msg.message == WM_QUIT) return true;
    if (window == kThreadMessagesOnly) {
        if (msg.hwnd != nullptr) return false;
    } else if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    return (min == 0 && max == 0) || (msg.message >= min && msg.message <= max);
}

// Re-arms the wake descriptor when posted messages remain, for loops that wait on it.
void KeepWakeForPosted(ThreadQueue& queue) {
    std::lock_guard lock(queue.mutex);
    if (!queue.posted.empty() || !queue.sent.empty()) queue.Wake();
}

bool Post(const std::shared_ptr<ThreadQueue>& queue, const MSG& msg) {
    {
        std::lock_guard lock(queue->mutex);
        if (!queue->alive) return false;
        queue->posted.push_back(msg);
    }
    queue->Wake();
    return true;
}

int PollOne(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

}  // namespace

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

void EnsureMessageQueue() { CurrentQueue(); }

int QueueWakeDescriptor() { return CurrentQueue()->wake.get(); }

HWND CreateMessageWindow(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler) {
    const auto& queue = CurrentQueue();
    auto entry = std::make_shared<WindowEntry>();
    entry->handler = std::move(handler);
    entry->owner = queue;
    entry->threadId = queue->threadId;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    uintptr_t handle = registry.nextHandle;
    registry.nextHandle += 2;
    registry.windows[handle] = std::move(entry);
    return reinterpret_cast<HWND>(handle);
}

HWND CreateMessageWindow(MessageHandler* handler) {
    return CreateMessageWindow([handler](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        return handler->HandleMessage(w, m, wp, lp);
    });
}

bool DestroyWindow(HWND window) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(reinterpret_cast<uintptr_t>(window));
    // Only the owner destroys a window, so its handler never runs while it goes away.
    if (it == registry.windows.end() || it->second->threadId != GetCurrentThreadId()) return false;
    registry.windows.erase(it);
    return true;
}

bool IsWindow(HWND window) { return FindWindow(window) != nullptr; }

DWORD GetWindowThreadId(HWND window) {
    auto entry = FindWindow(window);
    return entry ? entry->threadId : 0;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto entry = FindWindow(window);
    if (!entry) return false;
    auto owner = entry->owner.lock();
    return owner && Post(owner, MSG{window, message, wParam, lParam});
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> queue;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.queues.find(threadId);
        if (it == registry.queues.end()) return false;
        queue = it->second;
    }
    return Post(queue, MSG{nullptr, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
    Post(CurrentQueue(), MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto entry = FindWindow(window);
    if (!entry) return 0;
    if (entry->threadId == GetCurrentThreadId()) {
        return entry->handler(window, message, wParam, lParam);
    }
    auto owner = entry->owner.lock();
    if (!owner) return 0;
    const auto& self = CurrentQueue();
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    {
        std::lock_guard lock(owner->mutex);
        if (!owner->alive) return 0;
        owner->sent.push_back(sent);
    }
    owner->Wake();

    while (!sent->done.load(std::memory_order_acquire)) {
        ServeSentMessages(*self);
        if (sent->done.load(std::memory_order_acquire)) break;
        PollOne(self->wake.get(), -1);
        self->ResetWake();
    }
    KeepWakeForPosted(*self);
    return sent->result;
}

bool PeekMessage(MSG* msg, HWND window, UINT min, UINT max, UINT remove) {
    auto& queue = *CurrentQueue();
    queue.ResetWake();
    ServeSentMessages(queue);
    std::lock_guard lock(queue.mutex);
    bool found = false;
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!Matches(*it, window, min, max)) continue;
        *msg = *it;
        if (remove & PM_REMOVE) queue.posted.erase(it);
        found = true;
        break;
    }
    if (!queue.posted.empty() || !queue.sent.empty()) queue.Wake();
    return found;
}

int GetMessage(MSG* msg, HWND window, UINT min, UINT max) {
    auto& queue = *CurrentQueue();
    for (;;) {
        queue.ResetWake();
        ServeSentMessages(queue);
        {
            std::lock_guard lock(queue.mutex);
            for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
                if (!Matches(*it, window, min, max)) continue;
                *msg = *it;
                queue.posted.erase(it);
                if (!queue.posted.empty() || !queue.sent.empty()) queue.Wake();
                return msg->message == WM_QUIT ? 0 : 1;
            }
        }
        PollOne(queue.wake.get(), -1);
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    auto entry = FindWindow(msg->hwnd);
    if (!entry || entry->threadId != GetCurrentThreadId()) return 0;
    return entry->handler(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

int WaitServingSentMessages(int fd, int timeoutMs) {
    auto& queue = *CurrentQueue();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int result = 0;
    for (;;) {
        ServeSentMessages(queue);
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left < 0) left = 0;
            wait = static_cast<int>(left);
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {queue.wake.get(), POLLIN, 0}};
        int rc;
        do {
            rc = ::poll(fds, 2, wait);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            result = -1;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            result = (fds[0].revents & POLLIN) ? 1 : -1;
            break;
        }
        if (fds[1].revents & POLLIN) {
            queue.ResetWake();
            continue;
        }
        if (rc == 0) break;  // timed out
    }
    ServeSentMessages(queue);
    KeepWakeForPosted(queue);
    return result;
}

}  // namespace mervane
