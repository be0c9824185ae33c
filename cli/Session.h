// The command line in the application's part: the lifecycle, task (notify), preview-host, waiting
// and encoding windows the engine reports to, all served on the command line's only thread.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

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
        // A preview host without a screen: the renderer runs, nothing is shown.
        host_ = MakeWindow(nullptr);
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
};

}  // namespace cli
