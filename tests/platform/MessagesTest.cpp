#include "engine/platform/Messages.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "engine/platform/UniqueFd.h"

namespace mervane {
namespace {

// A thread with a queue, serving its windows with GetMessage/DispatchMessage until WM_QUIT.
class LoopThread {
public:
    LoopThread() {
        std::promise<DWORD> started;
        auto id = started.get_future();
        thread_ = std::thread([this, &started] {
            EnsureMessageQueue();
            window_ = CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (onMessage) return onMessage(m, w, l);
                return static_cast<LRESULT>(m + w + l);
            });
            started.set_value(GetCurrentThreadId());
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
            exitCode_ = static_cast<int>(msg.wParam);
        });
        threadId_ = id.get();
    }
    ~LoopThread() { Quit(); }

    void Quit() {
        if (!thread_.joinable()) return;
        while (!PostThreadMessage(threadId_, WM_QUIT, 0, 0)) std::this_thread::yield();
        thread_.join();
    }

    HWND window() const { return window_; }
    DWORD threadId() const { return threadId_; }
    int exitCode() const { return exitCode_; }
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;

private:
    std::thread thread_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    int exitCode_ = -1;
};

TEST(Messages, PostedMessagesArriveInOrderAndFiltersApply) {
    std::vector<UINT> seen;
    HWND a = CreateMessageWindow([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(m);
        return 0;
    });
    HWND b = CreateMessageWindow([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(m + 1000);
        return 0;
    });
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 7, 8));
    ASSERT_TRUE(PostMessage(a, WM_USER + 4, 0, 0));

    MSG msg;
    // Window filter, no removal: the first message for b stays.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // Range filter with removal.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 4, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    // Thread messages only.
    ASSERT_TRUE(PeekMessage(&msg, kThreadMessagesOnly, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 8);
    EXPECT_FALSE(PeekMessage(&msg, kThreadMessagesOnly, 0, 0, PM_REMOVE));

    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, 1000 + WM_USER + 2}));
    EXPECT_TRUE(DestroyWindow(a));
    EXPECT_TRUE(DestroyWindow(b));
}

TEST(Messages, SendAcrossThreadsReturnsTheResult) {
    LoopThread other;
    std::atomic<DWORD> handledOn{0};
    other.onMessage = [&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        handledOn = GetCurrentThreadId();
        return static_cast<LRESULT>(m * 10 + w + l);
    };
    EXPECT_EQ(SendMessage(other.window(), 5, 3, 4), 57);
    EXPECT_EQ(handledOn.load(), other.threadId());
    EXPECT_EQ(GetWindowThreadId(other.window()), other.threadId());
}

TEST(Messages, SendToOwnWindowCallsDirectly) {
    int calls = 0;
    HWND w = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 1);
    EXPECT_EQ(calls, 1);
    DestroyWindow(w);
}

TEST(Messages, ThreadsSendingToEachOtherNeverDeadlock) {
    LoopThread a;
    LoopThread b;
    // a's handler sends to b, whose handler sends back to a's window: a is blocked in its own
    // SendMessage and must serve the nested one.
    a.onMessage = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == 1) return SendMessage(b.window(), 2, 0, 0) + 1;
        return 100;
    };
    b.onMessage = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == 2) return SendMessage(a.window(), 3, 0, 0) + 10;
        return 0;
    };
    for (int i = 0; i < 200; ++i) EXPECT_EQ(SendMessage(a.window(), 1, 0, 0), 111);

    // Both sides racing sends at each other from their own threads.
    std::atomic<int> done{0};
    a.onMessage = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == 7) {
            for (int i = 0; i < 300; ++i) SendMessage(b.window(), 8, 0, 0);
            ++done;
        }
        return 0;
    };
    b.onMessage = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == 7) {
            for (int i = 0; i < 300; ++i) SendMessage(a.window(), 8, 0, 0);
            ++done;
        }
        return 0;
    };
    PostMessage(a.window(), 7, 0, 0);
    PostMessage(b.window(), 7, 0, 0);
    while (done < 2) std::this_thread::yield();
}

TEST(Messages, QuitEndsTheLoopWithItsCode) {
    std::promise<DWORD> id;
    std::atomic<int> code{-1};
    std::thread t([&] {
        EnsureMessageQueue();
        id.set_value(GetCurrentThreadId());
        MSG msg;
        int got;
        while ((got = GetMessage(&msg, nullptr, 0, 0)) != 0) {
        }
        code = static_cast<int>(msg.wParam);
    });
    DWORD tid = id.get_future().get();
    ASSERT_TRUE(PostThreadMessage(tid, WM_USER, 0, 0));
    ASSERT_TRUE(PostThreadMessage(tid, WM_QUIT, 42, 0));
    t.join();
    EXPECT_EQ(code, 42);
    // The thread is gone, and so is its queue.
    EXPECT_FALSE(PostThreadMessage(tid, WM_QUIT, 0, 0));
}

TEST(Messages, PostQuitMessageReachesOwnLoop) {
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(Messages, NothingReachesGoneWindowsOrThreads) {
    HWND stale;
    {
        LoopThread other;
        stale = other.window();
        EXPECT_TRUE(IsWindow(stale));
        // Another thread cannot destroy it.
        EXPECT_FALSE(DestroyWindow(stale));
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(stale, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetWindowThreadId(stale), 0u);
    // A thread that never asked for a queue takes no thread messages.
    std::promise<DWORD> id;
    std::promise<void> release;
    std::thread plain([&] {
        id.set_value(GetCurrentThreadId());
        release.get_future().wait();
    });
    EXPECT_FALSE(PostThreadMessage(id.get_future().get(), WM_QUIT, 0, 0));
    release.set_value();
    plain.join();
}

TEST(Messages, SenderIsReleasedWhenTheOwnerThreadEnds) {
    std::promise<HWND> made;
    std::thread owner([&] {
        HWND w = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
        made.set_value(w);
        // Ends without ever serving its queue once the message is there.
        int wake = QueueWakeDescriptor();
        pollfd p{wake, POLLIN, 0};
        ::poll(&p, 1, -1);
    });
    HWND w = made.get_future().get();
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    owner.join();
}

TEST(Messages, WaitingOnAnEventServesSentMessages) {
    UniqueFd event(::eventfd(0, EFD_CLOEXEC));
    std::promise<HWND> made;
    std::atomic<int> served{0};
    std::thread waiter([&] {
        HWND w =
            CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++served; });
        made.set_value(w);
        EXPECT_EQ(WaitServingSentMessages(event.get(), -1), 1);
        DestroyWindow(w);
    });
    HWND w = made.get_future().get();
    // The waiter is blocked on the event, yet answers.
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 1);
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 2);
    uint64_t one = 1;
    ASSERT_EQ(::write(event.get(), &one, sizeof(one)), 8);
    waiter.join();
    UniqueFd unset(::eventfd(0, EFD_CLOEXEC));
    EXPECT_EQ(WaitServingSentMessages(unset.get(), 20), 0);  // times out
}

TEST(Messages, WakeDescriptorSignalsPendingWork) {
    int wake = QueueWakeDescriptor();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    pollfd p{wake, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    std::thread poster([tid = GetCurrentThreadId()] { PostThreadMessage(tid, WM_USER, 0, 0); });
    poster.join();
    EXPECT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(::poll(&p, 1, 0), 0);
}

}  // namespace
}  // namespace mervane
