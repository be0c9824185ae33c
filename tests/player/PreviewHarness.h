// The application's side of a headless preview, as tests drive it: lifecycle, notify and preview
// host windows on the test thread, recording what reaches them; the host offers a client size,
// keeps the child's placement, picture, cursor and capture.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/platform/HostWindows.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/PreviewRenderer.h"
#include "mervane/HostWindow.h"

namespace testing_support {
using namespace mervane;

// One message as a harness window received it; the lists keep them in arrival order.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Stands in for the application around the preview. The lifecycle and notify windows record every
// message they get, and the host window's callbacks keep what the renderer places, presents and
// sets, guarded by mutex_ where the test thread reads it back.
class PreviewHarness {
public:
    // The two recording windows are made first. The host callbacks reach the harness only through
    // the context pointer set to this.
    PreviewHarness() {
        lifecycle_ = MakeWindow(&lifecycleMessages);
        notify_ = MakeWindow(&notifications);
        MervaneHostWindow host{};
        host.size = sizeof(host);
        host.context = this;
        host.getClientSize = [](void* c, int32_t* w, int32_t* h) -> int32_t {
            auto* self = static_cast<PreviewHarness*>(c);
            std::lock_guard lock(self->mutex_);
            // While clientWidth stays at its default of -1, the host reports no client size and
            // returns 0.
            if (self->clientWidth < 0) return 0;
            *w = self->clientWidth;
            *h = self->clientHeight;
            return 1;
        };
        host.placeChild = [](void* c, HWND, int32_t l, int32_t t, int32_t w, int32_t h) {
            auto* self = static_cast<PreviewHarness*>(c);
            std::lock_guard lock(self->mutex_);
            // Placement() reads this back under the same lock.
            self->placement = {l, t, w, h};
        };
        host.presentChild = [](void* c, HWND, const uint8_t* pixels, int32_t w, int32_t h,
                               int32_t stride) {
            auto* self = static_cast<PreviewHarness*>(c);
            std::unique_lock lock(self->mutex_);
            // While HoldPresents(true) is in force the present waits here. The wait releases
            // mutex_, so HoldPresents(false) can reopen the gate.
            self->gateChanged_.wait(lock, [self] { return !self->holdPresents_; });
            self->pictureWidth = w;
            self->pictureHeight = h;
            // The copy is tightly packed at w * 4 bytes a row. The source may be wider per row, so
            // it is copied row by row using its stride.
            self->picture.resize(size_t(w) * h * 4);
            for (int32_t y = 0; y < h; ++y) {
                std::memcpy(&self->picture[size_t(y) * w * 4], pixels + size_t(y) * stride,
                            size_t(w) * 4);
            }
            ++self->presents;
            // Wakes WaitForPresentBlocked and any other waiter on the gate.
            self->gateChanged_.notify_all();
        };
        host.setCursor = [](void* c, HWND, uintptr_t cursor) {
            static_cast<PreviewHarness*>(c)->cursor.store(cursor);
        };
        host.setCapture = [](void* c, HWND child) {
            // getCapture hands back whatever child was stored last.
            static_cast<PreviewHarness*>(c)->capture.store(child);
        };
        host.getCapture = [](void* c) -> HWND {
            return static_cast<PreviewHarness*>(c)->capture.load();
        };
        host_ = CreateHostWindow(&host);
    }
    // All three host windows go, including the two made by MakeWindow.
    ~PreviewHarness() {
        DestroyHostWindow(lifecycle_);
        DestroyHostWindow(notify_);
        DestroyHostWindow(host_);
    }

    HWND lifecycle() const { return lifecycle_; }
    HWND notify() const { return notify_; }
    HWND host() const { return host_; }

    // Serves this thread's queue until pred holds or the time runs out.
    bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000) {
        // pred is checked before each pump, so a condition that already holds returns true without
        // serving the queue. The deadline is checked only after pred fails.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            PumpMessages(10);
        }
        return true;
    }
    void PumpFor(int ms) {
        // The predicate never holds, so this always runs the full time and returns false.
        PumpUntil([] { return false; }, ms);
    }

    static size_t Count(const std::vector<Received>& list, UINT message) {
        size_t n = 0;
        for (const Received& r : list) n += r.message == message;
        return n;
    }

    // Starts the preview player for g_TaskInfo and waits for WM_PLAYER_STARTED.
    bool Start() {
        // Clearing first means the counts below see only this start's messages.
        lifecycleMessages.clear();
        // A refused start, such as -1 while another player runs, returns false without pumping.
        if (StartPlayer(lifecycle_, host_, notify_) != 0) return false;
        // A STOPPED notice also ends the wait, so a movie that fails to open returns quickly. The
        // result is true only if STARTED arrived.
        return PumpUntil([this] {
                   return Count(lifecycleMessages, WM_PLAYER_STARTED) > 0 ||
                          Count(lifecycleMessages, WM_PLAYER_STOPPED) > 0;
               }) &&
               Count(lifecycleMessages, WM_PLAYER_STARTED) > 0;
    }
    // Stops it and waits until its thread has ended.
    bool Stop() {
        // lifecycleMessages is not cleared here, so after Start and Stop it holds STARTED followed
        // by STOPPED. Thread end is awaited even when no STOPPED notice came within the timeout.
        StopPlayer(lifecycle_);
        const bool stopped =
            PumpUntil([this] { return Count(lifecycleMessages, WM_PLAYER_STOPPED) > 0; });
        WaitForPlayerThreadEnd();
        return stopped;
    }

    // Waits until the host has been shown n pictures in all.
    bool WaitForPresents(int n) {
        // The queue is served while waiting, because messages for this thread may be needed before
        // a present can happen.
        return PumpUntil([this, n] {
            std::lock_guard lock(mutex_);
            return presents >= n;
        });
    }
    int Presents() {
        std::lock_guard lock(mutex_);
        return presents;
    }
    uint32_t PicturePixel(int x, int y) {
        std::lock_guard lock(mutex_);
        uint32_t p = 0;
        // Coordinates at or past the picture's width or height give 0. The top byte is masked off,
        // leaving RGB.
        if (x < pictureWidth && y < pictureHeight) {
            std::memcpy(&p, &picture[(size_t(y) * pictureWidth + x) * 4], 4);
        }
        return p & 0xFFFFFF;
    }
    void HoldPresents(bool hold) {
        std::lock_guard lock(mutex_);
        holdPresents_ = hold;
        gateChanged_.notify_all();
    }
    // Waits (without serving the queue) until a present is held at the gate or done.
    bool WaitForPresentBlocked(int alreadyDone) {
        std::unique_lock lock(mutex_);
        return gateChanged_.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return presents > alreadyDone || holdPresents_; });
    }

    std::vector<Received> lifecycleMessages;
    std::vector<Received> notifications;
    // Called for every message reaching either recording window, after it is stored.
    std::function<void(UINT, WPARAM, LPARAM)> onNotification;

    int32_t clientWidth = -1;  // no client size until a test sets one
    int32_t clientHeight = -1;
    PreviewFit placement;
    // Rows are pictureWidth * 4 bytes with no padding.
    std::vector<uint8_t> picture;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    // Counts every presentChild call since construction. It is never reset, so callers compare
    // against an earlier value.
    int presents = 0;
    std::atomic<uintptr_t> cursor{0};
    std::atomic<HWND> capture{nullptr};

    void SetClientSize(int32_t w, int32_t h) {
        std::lock_guard lock(mutex_);
        clientWidth = w;
        clientHeight = h;
    }
    PreviewFit Placement() {
        std::lock_guard lock(mutex_);
        return placement;
    }

private:
    // The window's context is the address of the Sink just appended. Reserving two in sinks_ keeps
    // the addresses from the constructor's two calls stable.
    HWND MakeWindow(std::vector<Received>* sink) {
        sinks_.push_back({this, sink});
        MervaneHostWindow window{};
        window.size = sizeof(window);
        window.context = &sinks_.back();
        // Every message is recorded and answered with 0.
        window.handleMessage = [](void* c, HWND, uint32_t m, uintptr_t w, intptr_t l) -> intptr_t {
            auto* target = static_cast<Sink*>(c);
            target->list->push_back({m, w, l});
            if (target->owner->onNotification) target->owner->onNotification(m, w, l);
            return 0;
        };
        return CreateHostWindow(&window);
    }
    struct Sink {
        PreviewHarness* owner;
        std::vector<Received>* list;
    };
    std::vector<Sink> sinks_ = [] {
        std::vector<Sink> v;
        v.reserve(2);
        return v;
    }();
    HWND lifecycle_ = nullptr;
    HWND notify_ = nullptr;
    HWND host_ = nullptr;
    std::mutex mutex_;
    std::condition_variable gateChanged_;
    bool holdPresents_ = false;
};

}  // namespace testing_support
