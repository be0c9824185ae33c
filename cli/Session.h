// The command line in the application's part: the lifecycle, task (notify), preview-host, waiting
// and encoding windows the engine reports to, all served on the command line's only thread.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/input/InputScript.h"
#include "mervane/HostWindow.h"
#include "cli/Engine.h"
#include "engine/core/WideString.h"
#include "engine/sources/SwfReader.h"
#include "mervane/Messages.h"

namespace cli {

using mervane::WM_ENCODER_FINISHED;
using mervane::WM_PLAYER_EFFECTS_CHANGED;
using mervane::WM_PLAYER_FINISHED;
using mervane::WM_PLAYER_FRAME;
using mervane::WM_PLAYER_STARTED;
using mervane::WM_PLAYER_STOPPED;
using mervane::WM_PLAYER_TIME;
using mervane::WM_TRANSCODE_DONE;
using mervane::WM_WAIT_BEGIN;
using mervane::WM_WAIT_END;
using mervane::WM_WAIT_PROGRESS;
using mervane::WM_WAIT_REQUEST;

// The preview player reads the task's int32 fields from its own threads while it runs: a field
// changed then is written as an interlocked word.
inline void SetTaskWord(int32_t& field, int32_t value) {
    std::atomic_ref<int32_t>(field).store(value);
}

class HeadlessSession {
public:
    // Player.
    bool printReports = false;
    bool started = false;
    bool stopped = false;
    bool finished = false;
    uint32_t movieSeconds = 0;
    // The wait for a slow encoder.
    bool waiting = false;
    int waitPercent = 0;
    // The transcode pass.
    bool transcodeFailed = false;
    bool passComplete = false;

    HeadlessSession() {
        lifecycle_ = MakeWindow(&HeadlessSession::OnLifecycle);
        notify_ = MakeWindow(&HeadlessSession::OnTask);
        waiting_ = MakeWindow(&HeadlessSession::OnWaiting);
        encoding_ = MakeWindow(&HeadlessSession::OnEncoding);
        // A preview host without a screen: the renderer runs, nothing is shown. It is as large
        // as the movie, so the preview shows the movie at its own size.
        host_ = MakeHost();
    }
    ~HeadlessSession() {
        auto destroy = CLI_BIND(DestroyHostWindow);
        for (HWND w : {lifecycle_, notify_, waiting_, encoding_, host_}) destroy(w);
    }

    HWND lifecycle() const { return lifecycle_; }
    HWND notify() const { return notify_; }
    HWND host() const { return host_; }
    HWND encoding() const { return encoding_; }

    void ResetPlayer() { started = stopped = finished = false; }

    // Opens the movie as the application does and waits until the preview player is ready. On
    // failure prints the reason and returns false.
    bool Open(const char* moviePath, TaskInfo** task) {
        const std::u16string path = mervane::FromUtf8(moviePath);
        swfinfo info{};
        if (CLI_BIND(ReadSwfInfo)(path.c_str(), &info) != 0) {
            std::fprintf(g_Err, "Failed to open the file.\n");
            return false;
        }
        // The engine plays such a movie without its scripts: the user is told before anything
        // is made of it.
        if (CLI_BIND(ReadSwfActionScript)(path.c_str()) == 3) {
            std::fprintf(g_Err, "reelwright-cli: %s\n", mervane::kActionScript3Warning);
        }
        ResetPlayer();
        stageWidth_ = std::max(1, info.FrameWidth);
        stageHeight_ = std::max(1, info.FrameHeight);
        *task = CLI_BIND(CreateTask)(path.c_str(), &info, lifecycle_, host_, notify_);
        Serve([this] { return started || stopped; }, -1);
        if (!started) {
            std::fprintf(g_Err, "reelwright-cli: the player could not play %s (see the log)\n",
                         moviePath);
            return false;
        }
        return true;
    }
    // Stops the running player and waits for its end.
    void Close() {
        if (!started || stopped) return;
        CLI_BIND(StopPlayer)(lifecycle_);
        Serve([this] { return stopped; }, -1);
    }

    // Input to replay through the preview host: each SendInput posts the events up to the next
    // Wait to the engine's child as window messages, as a screen's would.
    void ReplayInput(std::vector<input::Event> events) {
        input_ = std::move(events);
        nextInput_ = 0;
    }
    // Prints "cursor hand" or "cursor arrow" when the cursor the movie asks for changed.
    void ReportCursor() {
        const uintptr_t cursor = cursor_.load();
        if (cursor == reportedCursor_) return;
        reportedCursor_ = cursor;
        std::fprintf(g_Out, "cursor %s\n", cursor == MERVANE_CURSOR_HAND ? "hand" : "arrow");
        std::fflush(g_Out);
    }

    // Serves the queue until done() holds or timeoutMs passes (-1: no limit).
    template <typename Done>
    void Serve(Done done, int timeoutMs) {
        auto pump = CLI_BIND(PumpMessages);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= end) return;
            pump(20);
        }
    }

private:
    using Handler = void (HeadlessSession::*)(uint32_t, uintptr_t, intptr_t);

    HWND MakeWindow(Handler handler) {
        handlers_[count_] = {this, handler};
        MervaneHostWindow window{};
        window.size = sizeof(window);
        window.context = &handlers_[count_++];
        if (handler) {
            window.handleMessage = [](void* c, HWND, uint32_t m, uintptr_t w,
                                      intptr_t l) -> intptr_t {
                auto* bound = static_cast<Bound*>(c);
                (bound->self->*bound->handler)(m, w, l);
                return 0;
            };
        }
        return CLI_BIND(CreateHostWindow)(&window);
    }

    void OnLifecycle(uint32_t m, uintptr_t, intptr_t) {
        if (m == WM_PLAYER_STARTED) started = true;
        if (m == WM_PLAYER_STOPPED) stopped = true;
        // The drain at the end of a recording reports here.
        if (m == WM_WAIT_BEGIN || m == WM_WAIT_PROGRESS || m == WM_WAIT_END) OnWaiting(m, 0, 0);
    }

    void OnTask(uint32_t m, uintptr_t w, intptr_t l) {
        if (m == WM_PLAYER_FINISHED) finished = true;
        if (m == WM_PLAYER_TIME) movieSeconds = static_cast<uint32_t>(w);
        if (m == WM_WAIT_REQUEST) {
            // Name the window that shows the wait, then let the recording go on.
            *reinterpret_cast<HWND*>(w) = waiting_;
            uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(static_cast<int>(l), &one, sizeof(one));
        }
        if (!printReports) return;
        ReportCursor();
        if (m == WM_PLAYER_FRAME) std::fprintf(g_Out, "frame %u\n", static_cast<unsigned>(w));
        if (m == WM_PLAYER_TIME) std::fprintf(g_Out, "time %u\n", static_cast<unsigned>(w));
        if (m == WM_PLAYER_FINISHED) std::fprintf(g_Out, "finished\n");
        std::fflush(g_Out);
    }

    void OnWaiting(uint32_t m, uintptr_t w, intptr_t) {
        if (m == WM_WAIT_BEGIN) waiting = true;
        if (m == WM_WAIT_PROGRESS) waitPercent = static_cast<int>(w);
        if (m == WM_WAIT_END) waiting = false;
    }

    void OnEncoding(uint32_t m, uintptr_t w, intptr_t l) {
        if (m == WM_TRANSCODE_DONE && static_cast<intptr_t>(w) == -1) transcodeFailed = true;
        if (m == WM_ENCODER_FINISHED && CLI_BIND(EncoderPassDone)(static_cast<int32_t>(l))) {
            passComplete = true;
        }
    }

    // The host's services are called on the engine's threads.
    HWND MakeHost() {
        MervaneHostWindow window{};
        window.size = sizeof(window);
        window.context = this;
        window.getClientSize = [](void* c, int32_t* width, int32_t* height) -> int32_t {
            auto* self = static_cast<HeadlessSession*>(c);
            *width = self->stageWidth_.load();
            *height = self->stageHeight_.load();
            return 1;
        };
        window.placeChild = [](void* c, HWND child, int32_t, int32_t, int32_t width,
                               int32_t height) {
            auto* self = static_cast<HeadlessSession*>(c);
            self->childWidth_.store(width);
            self->childHeight_.store(height);
            self->child_.store(child);
        };
        window.setCursor = [](void* c, HWND, uintptr_t cursor) {
            static_cast<HeadlessSession*>(c)->cursor_.store(cursor);
        };
        return CLI_BIND(CreateHostWindow)(&window);
    }

public:
    // Posts the events of one frame to the child, positions from the movie's pixels to the
    // child's (the preview keeps the movie's aspect ratio). False once the script has ended.
    bool SendInput() {
        constexpr uint32_t kMouseMove = 0x0200, kLButtonDown = 0x0201, kLButtonUp = 0x0202,
                           kRButtonDown = 0x0204, kRButtonUp = 0x0205, kKeyDown = 0x0100,
                           kKeyUp = 0x0101, kChar = 0x0102, kMouseWheel = 0x020A;
        HWND child = child_.load();
        if (!child) return nextInput_ < input_.size();
        const double sx = double(childWidth_.load()) / stageWidth_.load();
        const double sy = double(childHeight_.load()) / stageHeight_.load();
        auto post = CLI_BIND(PostWindowMessage);
        while (nextInput_ < input_.size()) {
            const input::Event& e = input_[nextInput_++];
            const auto coordinate = [](double v) {
                return uint32_t(uint16_t(int16_t(std::clamp(std::floor(v), -32768.0, 32767.0))));
            };
            const intptr_t at = intptr_t(coordinate(e.x * sx) | (coordinate(e.y * sy) << 16));
            switch (e.kind) {
                case input::Event::Kind::Wait:
                    return true;
                case input::Event::Kind::MouseMove:
                    post(child, kMouseMove, 0, at);
                    break;
                case input::Event::Kind::MouseDown:
                    post(child, e.button == 1 ? kRButtonDown : kLButtonDown, 1, at);
                    break;
                case input::Event::Kind::MouseUp:
                    post(child, e.button == 1 ? kRButtonUp : kLButtonUp, 0, at);
                    break;
                case input::Event::Kind::MouseWheel:
                    post(child, kMouseWheel, uintptr_t(uint16_t(int16_t(e.delta * 40))) << 16, at);
                    break;
                case input::Event::Kind::KeyDown:
                    post(child, kKeyDown, uintptr_t(e.keyCode), 0);
                    break;
                case input::Event::Kind::KeyUp:
                    post(child, kKeyUp, uintptr_t(e.keyCode), 0);
                    break;
                case input::Event::Kind::TextInput:
                    post(child, kChar, e.character, 0);
                    break;
                // The player's clipboard and edit commands reach only an embedded control.
                case input::Event::Kind::TextControl:
                case input::Event::Kind::SetClipboardText:
                case input::Event::Kind::Other:
                    break;
            }
        }
        return false;
    }

private:

    struct Bound {
        HeadlessSession* self;
        Handler handler;
    };
    Bound handlers_[5] = {};
    int count_ = 0;
    HWND lifecycle_ = nullptr;
    HWND notify_ = nullptr;
    HWND waiting_ = nullptr;
    HWND encoding_ = nullptr;
    HWND host_ = nullptr;
    std::atomic<int32_t> stageWidth_{550};
    std::atomic<int32_t> stageHeight_{400};
    std::atomic<int32_t> childWidth_{0};
    std::atomic<int32_t> childHeight_{0};
    std::atomic<HWND> child_{nullptr};
    std::atomic<uintptr_t> cursor_{MERVANE_CURSOR_ARROW};
    uintptr_t reportedCursor_ = MERVANE_CURSOR_ARROW;
    std::vector<input::Event> input_;
    size_t nextInput_ = 0;
};

}  // namespace cli
