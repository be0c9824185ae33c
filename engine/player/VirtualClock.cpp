#include "engine/player/VirtualClock.h"

#include <sys/eventfd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/text/CaseCompare.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/platform/Messages.h"
#include "engine/platform/PeriodicTimer.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/AudioEndpoint.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"

namespace mervane {

ClockState g_Clock;

namespace {

const FrameRatePair& RateOf(int32_t rateIndex) {
    // A stored rate outside the table plays at the fastest table rate instead of reading past
    // the table.
    if (rateIndex < 1 || rateIndex >= kFrameRateCount) rateIndex = kFrameRateCount - 1;
    return g_FrameRates[rateIndex];
}

struct FrameTimer {
    HWND target = nullptr;
    PeriodicTimer timer;
    UniqueFd exited{::eventfd(0, EFD_CLOEXEC)};
    std::atomic<int32_t> stop{0};
    std::thread thread;
};

std::unique_ptr<FrameTimer> g_FrameTimer;

void FrameTimerLoop(FrameTimer* self, HWND target) {
    for (;;) {
        const bool fast = Word(g_Clock.fullSpeed).load(std::memory_order_relaxed) &&
                          Word(g_Clock.running).load(std::memory_order_relaxed);
        if (!fast && self->timer.Wait() == 0) break;
        if (self->stop.load(std::memory_order_acquire)) break;
        if (Word(g_Clock.running).load(std::memory_order_relaxed)) {
            if (!IsWindow(target)) break;
            // Returns once the player has produced the frame: a slow frame delays the movie
            // instead of piling up ticks.
            SendMessage(target, WM_PLAYER_TICK, 0, 0);
        }
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(self->exited.get(), &one, sizeof(one));
}

}  // namespace

uint32_t FrameStepOf(int32_t rateIndex) {
    const FrameRatePair& rate = RateOf(rateIndex);
    return static_cast<uint32_t>(rate.denominator * 1000 / rate.numerator);
}

uint32_t AudioBytesPerFrameOf(int32_t rateIndex) {
    const FrameRatePair& rate = RateOf(rateIndex);
    return static_cast<uint32_t>(int64_t{rate.denominator} * 176400 / rate.numerator);
}

void ResetClock(int32_t rateIndex) {
    Word(g_Clock.frameTime).store(0);
    Word(g_Clock.readValue).store(0);
    g_Clock.frameStep = FrameStepOf(rateIndex);
    Word(g_Clock.limit).store(g_Clock.frameStep);
    g_Clock.audioBytesPerFrame = AudioBytesPerFrameOf(rateIndex);
    Word(g_Clock.fullSpeed).store(0);
    Word(g_Clock.mute).store(0);
    Word(g_Clock.running).store(0);
    Word(g_Clock.audioDrivesClock).store(0);
}

flash::HRESULT ReplaceIATEntry(const char* module, flash::ImportFunction target,
                               flash::ImportFunction replacement) {
    flash::HRESULT result = flash::kFail;
    for (flash::ImportSlot& slot : flash::ImportTable()) {
        if (!text::EqualsIgnoreAsciiCase(slot.module, module)) continue;
        flash::ImportFunction current = slot.address.load();
        if (current == replacement) {
            // Still patched from an earlier player.
            result = flash::kOk;
            break;
        }
        if (current == target) {
            slot.address.store(replacement);
            result = flash::kOk;
        }
    }
    if (result != flash::kOk) LogMessage(kLogError, "No found the function !\n");
    return result;
}

void ClockStep(flash::ITimerSink* sink) {
    const uint32_t frameTime = Word(g_Clock.frameTime).load() + g_Clock.frameStep;
    Word(g_Clock.frameTime).store(frameTime);
    Word(g_Clock.readValue).store(frameTime);
    Word(g_Clock.limit).store(frameTime + g_Clock.frameStep);
    if (sink) {
        flash::Variant time;
        time.vt = flash::VT_UI4;
        time.ulVal = frameTime;
        sink->OnTimer(time);
    }
}

uint32_t ftimeGetTime() {
    // A read-modify-write without a lock: reads come from the control's threads, which do not
    // race each other for the same frame's time in a way that matters.
    uint32_t value = Word(g_Clock.readValue).load(std::memory_order_relaxed) + 1;
    const uint32_t limit = Word(g_Clock.limit).load(std::memory_order_relaxed);
    if (value > limit) value = limit;
    Word(g_Clock.readValue).store(value, std::memory_order_relaxed);
    return value;
}

uint32_t fGetVersion() {
    return 0x1DB10106u;
}

int32_t fGetVersionExA(flash::OsVersionInfoA* info) {
    flash::OsVersionInfoA answer{};
    answer.size = sizeof(answer);
    answer.majorVersion = 6;
    answer.minorVersion = 1;
    answer.buildNumber = 7601;
    answer.platformId = 2;
    std::strcpy(answer.servicePack, "Service Pack 1");
    std::memcpy(info, &answer, sizeof(answer));
    return 1;
}

int32_t fGetVersionExW(flash::OsVersionInfoW* info) {
    flash::OsVersionInfoW answer{};
    answer.size = sizeof(answer);
    answer.majorVersion = 6;
    answer.minorVersion = 1;
    answer.buildNumber = 7601;
    answer.platformId = 2;
    const char16_t text[] = u"Service Pack 1";
    std::memcpy(answer.servicePack, text, sizeof(text));
    std::memcpy(info, &answer, sizeof(answer));
    return 1;
}

flash::CursorHandle fSetCursor(flash::CursorHandle cursor) {
    PostMessage(Word(g_Player.rendererWindow).load(), WM_RENDERER_CURSOR,
                reinterpret_cast<WPARAM>(cursor), 0);
    return nullptr;
}

namespace {

// Guards g_FrameTimer and g_EndedTimers: the player and the audio threads both switch timers.
std::mutex g_FrameTimerLock;
// Timers stopped by a thread other than the one they tick: told to stop, joined by that thread
// later (a timer may be sending a tick to it right now, so the stopping thread must not wait).
// Never destroyed: a timer still listed at exit must not end the process from a destructor.
auto& g_EndedTimers = *new std::vector<std::unique_ptr<FrameTimer>>;

bool OnTickedThread(const FrameTimer& timer) {
    return GetWindowThreadId(timer.target) == GetCurrentThreadId() || !IsWindow(timer.target);
}

void JoinFrameTimer(std::unique_ptr<FrameTimer> timer) {
    // Peeking hands out a quit request whatever the filter says; it is put back for the
    // thread's message loop.
    MSG msg;
    std::optional<WPARAM> quit;
    while (PeekMessage(&msg, nullptr, WM_PLAYER_TICK, WM_PLAYER_TICK, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = msg.wParam;
    }
    if (quit) PostQuitMessage(static_cast<int>(*quit));
    // A tick the thread is sending to this thread right now is served while waiting.
    WaitServingSentMessages(timer->exited.get(), -1);
    timer->thread.join();
}

void EndFrameTimer(std::unique_ptr<FrameTimer> timer) {
    if (!timer) return;
    timer->stop.store(1, std::memory_order_release);
    timer->timer.Cancel();
    if (OnTickedThread(*timer)) {
        JoinFrameTimer(std::move(timer));
        return;
    }
    std::lock_guard lock(g_FrameTimerLock);
    g_EndedTimers.push_back(std::move(timer));
}

}  // namespace

void JoinEndedFrameTimers() {
    std::vector<std::unique_ptr<FrameTimer>> ours;
    {
        std::lock_guard lock(g_FrameTimerLock);
        for (auto& timer : g_EndedTimers) {
            if (OnTickedThread(*timer)) ours.push_back(std::move(timer));
        }
        std::erase(g_EndedTimers, nullptr);
    }
    for (auto& timer : ours) JoinFrameTimer(std::move(timer));
}

void StartFrameTimer(HWND target) {
    auto timer = std::make_unique<FrameTimer>();
    timer->target = target;
    const uint64_t period = uint64_t{g_Clock.frameStep ? g_Clock.frameStep : 40} * 1000;
    timer->timer.Start(period, 100'000);
    timer->thread = std::thread(FrameTimerLoop, timer.get(), target);
    std::unique_ptr<FrameTimer> previous;
    {
        std::lock_guard lock(g_FrameTimerLock);
        previous = std::exchange(g_FrameTimer, std::move(timer));
    }
    EndFrameTimer(std::move(previous));
    JoinEndedFrameTimers();
}

void StopFrameTimer() {
    std::unique_ptr<FrameTimer> timer;
    {
        std::lock_guard lock(g_FrameTimerLock);
        timer = std::move(g_FrameTimer);
    }
    EndFrameTimer(std::move(timer));
    JoinEndedFrameTimers();
}

bool FrameTimerRunning() {
    return g_FrameTimer != nullptr;
}

namespace {

template <typename F>
flash::ImportFunction AsImport(F* function) {
    return reinterpret_cast<flash::ImportFunction>(function);
}

struct Patch {
    const char* module;
    flash::ImportFunction target;
    flash::ImportFunction replacement;
    const char* call;
    // The fixed line number the failure's log line carries (see LogFailedCall), not a line of
    // this file.
    int line;
};

}  // namespace

flash::HRESULT StartClock() {
    ResetClock(Word(g_TaskInfo.m_FrameRate).load());
    Word(g_Player.seekPending).store(0);
    InitAudioEndpoint();
    StartFrameTimer(Word(g_Player.eventWindow).load());

    namespace real = flash::platform;
    const Patch patches[] = {
        {"WINMM.DLL", AsImport(&real::waveOutOpen), AsImport(&fwaveOutOpen),
         "ReplaceIATEntry(g_hModFlash, \"WINMM.DLL\", GetProcAddress(hWinmm, \"waveOutOpen\"), "
         "fwaveOutOpen)",
         226},
        {"WINMM.DLL", AsImport(&real::waveOutClose), AsImport(&fwaveOutClose),
         "ReplaceIATEntry(g_hModFlash, \"WINMM.DLL\", GetProcAddress(hWinmm, \"waveOutClose\"), "
         "fwaveOutClose)",
         227},
        {"WINMM.DLL", AsImport(&real::timeGetTime), AsImport(&ftimeGetTime),
         "ReplaceIATEntry(g_hModFlash, \"WINMM.DLL\", GetProcAddress(hWinmm, \"timeGetTime\"), "
         "ftimeGetTime)",
         228},
        {"OLE32.DLL", AsImport(&real::CoCreateInstance), AsImport(&fCoCreateInstance),
         "ReplaceIATEntry(g_hModFlash, \"OLE32.DLL\", GetProcAddress(hOle32, "
         "\"CoCreateInstance\"), fCoCreateInstance)",
         236},
        {"DSOUND.DLL", AsImport(&real::DirectSoundCreate), AsImport(&fDirectSoundCreate),
         "ReplaceIATEntry(g_hModFlash, \"DSOUND.DLL\", GetProcAddress(hDSound, "
         "\"DirectSoundCreate\"), fDirectSoundCreate)",
         244},
        {"KERNEL32.DLL", AsImport(&real::GetTickCount), AsImport(&ftimeGetTime),
         "ReplaceIATEntry(g_hModFlash, \"KERNEL32.DLL\", GetTickCount, fGetTickCount)", 246},
        {"KERNEL32.DLL", AsImport(&real::GetVersion), AsImport(&fGetVersion),
         "ReplaceIATEntry(g_hModFlash, \"KERNEL32.DLL\", GetVersion, fGetVersion)", 247},
        {"KERNEL32.DLL", AsImport(&real::GetVersionExA), AsImport(&fGetVersionExA),
         "ReplaceIATEntry(g_hModFlash, \"KERNEL32.DLL\", GetVersionExA, fGetVersionExA)", 248},
        {"KERNEL32.DLL", AsImport(&real::GetVersionExW), AsImport(&fGetVersionExW),
         "ReplaceIATEntry(g_hModFlash, \"KERNEL32.DLL\", GetVersionExW, fGetVersionExW)", 249},
        {"USER32.DLL", AsImport(&real::SetCursor), AsImport(&fSetCursor),
         "ReplaceIATEntry(g_hModFlash, \"USER32.DLL\", GetProcAddress(hUser32, \"SetCursor\"), "
         "fSetCursor)",
         252},
    };
    for (const Patch& patch : patches) {
        const flash::HRESULT hr = ReplaceIATEntry(patch.module, patch.target, patch.replacement);
        if (flash::Failed(hr)) {
            LogFailedCall(hr, patch.call, "Winmm", patch.line);
            return hr;
        }
    }
    return flash::kOk;
}

void StopClock() {
    Word(g_Clock.running).store(0);
    // The monitor first: once it is stopped, the endpoint no longer hands the clock back to a
    // frame timer that would then outlive the player.
    StopAudioMonitor();
    StopFrameTimer();
}

extern "C" BOOL32 SetMute(BOOL32 mute) {
    const int32_t value = mute != 0 ? 1 : 0;
    Word(g_Clock.mute).store(value);
    return value;
}

extern "C" BOOL32 SetFullSpeed(BOOL32 fullSpeed) {
    const int32_t value = fullSpeed != 0 ? 1 : 0;
    Word(g_Clock.fullSpeed).store(value);
    if (value) Word(g_Clock.mute).store(1);
    return value;
}

}  // namespace mervane
