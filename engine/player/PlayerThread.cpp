#include "engine/player/PlayerThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/Threads.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/AudioEndpoint.h"
#include "engine/player/Editors.h"
#include "engine/player/InputReplay.h"
#include "engine/player/ControlSite.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/PreviewCallbacks.h"
#include "engine/player/PreviewRenderer.h"
#include "engine/player/VirtualClock.h"

namespace mervane {

PlayerCallbacks g_PlayerCallbacks{};
PlayerBlock g_Player;

namespace {

constexpr const char* kDrawCall =
    "m_pViewObjectEx->Draw(DVASPECT_CONTENT, 0, 0, 0, 0, m_hdc, NULL, NULL, NULL, 0)";

// Kept across players.
uint32_t g_NextFrameReportTime = 0;
uint32_t g_LastReportedSeconds = 0;

alignas(16) const uint8_t g_Silence[262144] = {};

// Joined when the next player starts; never destroyed, so a process may end right after the
// player's last notice.
std::thread& g_PlayerThread = *new std::thread;

// Where a headless caller wants playback to end (SetPlaybackEnd).
struct PlaybackEnd {
    // The setting: written by any thread, and taken whole by the player thread at every clock
    // step, both under the mutex, so a step never sees half of one setting and half of another.
    struct Setting {
        int32_t stopFrame = -1;
        uint32_t stillMs = 0;
        // Raised by every setting; the player thread starts its counts afresh when it changes.
        uint32_t generation = 0;
    };
    std::mutex mutex;
    Setting setting;

    // Player thread only.
    uint32_t seenGeneration = 0;
    bool reported = false;  // for the setting of seenGeneration
    int32_t lastFrame = -1;
    uint32_t stillFor = 0;
    // The frame a clock step found current, and the frame time since which it has been.
    int32_t heldFrame = -1;
    uint32_t heldSince = 0;
};
PlaybackEnd g_PlaybackEnd;
std::atomic<bool> g_PlayerThreadAlive{false};

uint32_t RealTickCount() {
    return flash::platform::GetTickCount();
}

int32_t CurrentFrame() {
    int32_t frame = 0;
    if (g_Flash.m_pShockwaveFlash) g_Flash.m_pShockwaveFlash->get_FrameNum(&frame);
    return frame;
}

bool ControlPlaying() {
    flash::VARIANT_BOOL playing = 0;
    if (g_Flash.m_pShockwaveFlash) g_Flash.m_pShockwaveFlash->get_Playing(&playing);
    return playing != 0;
}

void Notify(UINT message, WPARAM wParam) {
    PostMessage(Word(g_Player.notifyWindow).load(), message, wParam, 0);
}

// Draws the current picture into the mode's device context; false after a logged failure.
// failureLine is the fixed number the log line carries (see LogFailedCall): 528 for redraws and
// seeks, 535 for clock steps.
bool DrawFrame(int failureLine) {
    if (g_PlayerCallbacks.GetDrawDC) g_PlayerCallbacks.GetDrawDC(&g_Flash.m_hdc);
    flash::HRESULT hr;
    {
        std::lock_guard lock(FrameLock());
        hr = g_Flash.Draw();
    }
    if (flash::Failed(hr)) {
        LogFailedCall(hr, kDrawCall, "Flash", failureLine);
        return false;
    }
    return true;
}

void RedrawFrame() {
    if (DrawFrame(528) && g_PlayerCallbacks.OnFrameDrawn) g_PlayerCallbacks.OnFrameDrawn(1);
}

void SeekFrame(int32_t frame) {
    Word(g_Player.finished).exchange(0);
    if (g_Flash.m_pShockwaveFlash) g_Flash.m_pShockwaveFlash->GotoFrame(frame);
    if (DrawFrame(528) && g_PlayerCallbacks.OnFrameDrawn) g_PlayerCallbacks.OnFrameDrawn(1);
}

// The finish rule of a long movie that stopped by itself: not yet finished, not playing, more
// than 100 frames, and standing on its last one.
bool StoppedOnLastFrame(int32_t frame, bool playing) {
    const int32_t totalFrames = Word(g_TaskInfo.m_TotalFrames).load();
    return Word(g_Player.finished).load() == 0 && !playing && totalFrames > 100 &&
           totalFrames == frame + 1;
}

void TrackFrame() {
    const bool playing = ControlPlaying();
    const int32_t frame = CurrentFrame();
    if (frame != g_Flash.m_LastReportedFrame &&
        static_cast<int32_t>(RealTickCount() - g_NextFrameReportTime) > 0) {
        g_Flash.m_LastReportedFrame = frame;
        g_NextFrameReportTime = RealTickCount() + 500;
        Notify(WM_PLAYER_FRAME, static_cast<WPARAM>(frame));
    }
    const int32_t clipEnd = Word(g_TaskInfo.m_ClipEnd).load();
    if (clipEnd != 0 && frame > clipEnd) {
        Word(g_Player.finished).exchange(1);
        if (g_Flash.m_pShockwaveFlash) g_Flash.m_pShockwaveFlash->Stop();
        Notify(WM_PLAYER_FINISHED, 0);
    }
    if (StoppedOnLastFrame(frame, playing) &&
        flash::platform::timeGetTime() - g_Flash.m_InvalidateTime > 1000) {
        Word(g_Player.finished).exchange(1);
        Notify(WM_PLAYER_FINISHED, 0);
    }
}

// How long one frame of the movie lasts, in milliseconds; 0 when the movie names no rate (it then
// advances a frame every clock step).
uint32_t MovieFrameMs() {
    const int32_t rate = Word(g_TaskInfo.m_SrcFrameRate).load();
    return rate > 0 ? static_cast<uint32_t>(1000 / rate) : 0;
}

// The most frames of the movie one clock step can advance.
int32_t MovieFramesPerStep() {
    const int32_t rate = Word(g_TaskInfo.m_SrcFrameRate).load();
    return rate > 0 ? static_cast<int32_t>((int64_t{g_Clock.frameStep} * rate + 999) / 1000) : 1;
}

// Pauses the player and reports the end once the caller's end is reached. A clock step delivers
// the picture that was current when it began (`before`, current since `stepStart` or earlier):
// the stop frame is done once a step delivered it and the movie has moved on from it, or it has
// been delivered for a whole frame of the movie (a movie that stops on it, or one of one frame),
// or the movie stepped over it (past it, or round the loop from within one step of it, when the
// movie runs faster than the clock). The other end: the main timeline has stood still for the given
// movie time.
void CheckPlaybackEnd(int32_t before, uint32_t stepStart) {
    PlaybackEnd& end = g_PlaybackEnd;
    PlaybackEnd::Setting setting;
    {
        std::lock_guard lock(end.mutex);
        setting = end.setting;
    }
    if (setting.generation != end.seenGeneration) {
        end.seenGeneration = setting.generation;
        end.reported = false;
        end.lastFrame = end.heldFrame = -1;
        end.stillFor = 0;
    }
    const int32_t stopFrame = setting.stopFrame;
    const uint32_t stillMs = setting.stillMs;
    if ((stopFrame < 0 && stillMs == 0) || end.reported) return;
    const int32_t frame = CurrentFrame();
    if (before != end.heldFrame) {
        end.heldFrame = before;
        end.heldSince = stepStart;
    }
    bool reached = false;
    if (stopFrame >= 0) {
        const uint32_t held = Word(g_Clock.frameTime).load() - end.heldSince;
        if (before >= stopFrame) {
            // Held for a frame of the movie, to the nearest clock step: the step that made it
            // current ended up to a step after the movie's own time for it.
            reached = frame != before || held + g_Clock.frameStep / 2 >= MovieFrameMs();
        } else {
            reached =
                frame > stopFrame || (frame < before && before + MovieFramesPerStep() > stopFrame);
        }
    }
    if (!ControlPlaying() && frame == end.lastFrame) {
        end.stillFor += g_Clock.frameStep;
    } else {
        end.stillFor = 0;
    }
    end.lastFrame = frame;
    reached = reached || (stillMs != 0 && end.stillFor >= stillMs);
    if (!reached) return;
    end.reported = true;
    Word(g_Clock.running).exchange(0);
    Notify(WM_PLAYER_FINISHED, 0);
}

void AdvanceFrame() {
    const int32_t before = CurrentFrame();
    const uint32_t stepStart = Word(g_Clock.frameTime).load();
    ClockStep(g_Flash.m_pTimerSink);
    if (g_Flash.m_bInvalidated) {
        g_Flash.m_bInvalidated = 0;
        if (DrawFrame(535) && g_PlayerCallbacks.OnFrameDrawn) g_PlayerCallbacks.OnFrameDrawn(0);
    } else if (g_PlayerCallbacks.OnFrameUnchanged) {
        g_PlayerCallbacks.OnFrameUnchanged();
    }
    // Scripted input after the step: what it changed is drawn now and recorded by the next step
    // (a forced draw replaces the picture that step records).
    if (ReplayInputStep() && g_Flash.m_bInvalidated) {
        g_Flash.m_bInvalidated = 0;
        if (DrawFrame(535) && g_PlayerCallbacks.OnFrameDrawn) g_PlayerCallbacks.OnFrameDrawn(1);
    }
    TrackFrame();
    CheckPlaybackEnd(before, stepStart);
    const uint32_t seconds = Word(g_Clock.frameTime).load() / 1000;
    if (seconds != g_LastReportedSeconds) {
        g_LastReportedSeconds = seconds;
        Notify(WM_PLAYER_TIME, seconds);
    }
}

void EndCheck() {
    const int32_t frame = CurrentFrame();
    if (StoppedOnLastFrame(frame, ControlPlaying())) {
        Word(g_Player.finished).exchange(1);
        g_Flash.m_LastReportedFrame = frame;
        Notify(WM_PLAYER_FRAME, static_cast<WPARAM>(frame));
        Notify(WM_PLAYER_FINISHED, 0);
    }
}

void PlayCommand() {
    flash::IShockwaveFlash* control = g_Flash.m_pShockwaveFlash;
    if (Word(g_Player.finished).load()) {
        Word(g_Player.finished).exchange(0);
        if (control) {
            control->GotoFrame(Word(g_TaskInfo.m_ClipStart).load());
            control->Play();
        }
    }
    Word(g_Clock.running).exchange(1);
    if (Word(g_Player.seekPending).load()) {
        Word(g_Player.seekPending).store(0);
        if (Word(g_Player.finished).exchange(0) && control) {
            control->GotoFrame(Word(g_TaskInfo.m_ClipStart).load());
        }
        if (control) control->Play();
    }
    SignalAudioClientEvent();
}

void ReportFrame() {
    const int32_t frame = CurrentFrame();
    if (frame != g_Flash.m_LastReportedFrame) {
        g_Flash.m_LastReportedFrame = frame;
        Notify(WM_PLAYER_FRAME, static_cast<WPARAM>(frame));
    }
}

}  // namespace

LPARAM ScaleMousePosition(LPARAM lParam) {
    const int32_t displayWidth = Word(g_Player.displayWidth).load();
    const int32_t displayHeight = Word(g_Player.displayHeight).load();
    int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
    int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    if (displayWidth > 0) x = x * g_Player.playerWidth / displayWidth;
    if (displayHeight > 0) y = y * g_Player.playerHeight / displayHeight;
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                               static_cast<uint16_t>(x));
}

namespace {

LRESULT PlayerEventProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PLAYER_TICK:
            if (Word(g_Clock.audioDrivesClock).load() || !Word(g_Clock.running).load()) return 0;
            if (g_PlayerCallbacks.OnAudio) {
                g_PlayerCallbacks.OnAudio(g_Silence, g_Clock.audioBytesPerFrame);
            }
            AdvanceFrame();
            return 0;
        case WM_PLAYER_ADVANCE:
            // The frame timer that the sound took the clock from ends here.
            JoinEndedFrameTimers();
            // On this thread like every callback: the recording's state is the player thread's.
            if (wParam && g_PlayerCallbacks.OnAudio) {
                g_PlayerCallbacks.OnAudio(reinterpret_cast<const uint8_t*>(wParam),
                                          static_cast<UINT>(lParam));
            }
            AdvanceFrame();
            return 0;
        case WM_PLAYER_AUDIO_STOPPED:
            JoinEndedFrameTimers();
            EndCheck();
            return 0;
        case WM_PLAYER_AUDIO_THREAD_DONE:
            StopAudioMonitor();
            return 0;
        case WM_PLAYER_REDRAW:
        case WM_PLAYER_TRIM_CHANGED:
            RedrawFrame();
            return 0;
        case WM_PLAYER_GRAB:
            if (g_PlayerCallbacks.OnCommand) g_PlayerCallbacks.OnCommand(message);
            return 0;
        case WM_PLAYER_WATERMARK_CHANGED:
        case WM_PLAYER_EFFECTS_CHANGED:
            if (g_PlayerCallbacks.OnCommand) g_PlayerCallbacks.OnCommand(message);
            RedrawFrame();
            return 0;
        case WM_PLAYER_TRIM_EDIT_BEGIN:
            Word(g_Player.mouseMode).store(kMouseModeTrim);
            RedrawFrame();
            return DefWindowProc(window, message, wParam, lParam);
        case WM_PLAYER_TRIM_EDIT_END:
            Word(g_Player.mouseMode).store(kMouseModeNone);
            RedrawFrame();
            return 0;
        case WM_PLAYER_WATERMARK_EDIT_BEGIN:
            Word(g_Player.mouseMode).store(kMouseModeWatermark);
            if (wParam) RedrawFrame();
            return 0;
        case WM_PLAYER_WATERMARK_EDIT_END:
            Word(g_Player.mouseMode).store(kMouseModeNone);
            if (wParam) RedrawFrame();
            return 0;
        case WM_PLAYER_SEEK:
            SeekFrame(static_cast<int32_t>(wParam));
            Word(g_Player.seekPending).store(1);
            return 0;
        case WM_PLAYER_PLAY:
            PlayCommand();
            return 0;
        case WM_PLAYER_PAUSE:
            Word(g_Clock.running).exchange(0);
            return 0;
        case WM_PLAYER_SEEK_DRAG_BEGIN:
            Word(g_Clock.running).exchange(0);
            ReportFrame();
            return 0;
        case WM_PLAYER_SEEK_DRAG_END:
            ReportFrame();
            return 0;
        default:
            if (IsInputMessage(message)) {
                if (IsMouseMessage(message)) lParam = ScaleMousePosition(lParam);
                if (g_Flash.m_pOleInPlaceObjectWindowless) {
                    intptr_t result = 0;
                    g_Flash.m_pOleInPlaceObjectWindowless->OnWindowMessage(message, wParam, lParam,
                                                                           &result);
                }
            }
            return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT PlayerMessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsMouseMessage(message) && message != WM_CANCELMODE && message != WM_CAPTURECHANGED) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    if (IsMouseMessage(message)) lParam = ScaleMousePosition(lParam);
    const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
    const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    switch (Word(g_Player.mouseMode).load()) {
        case kMouseModeTrim:
            TrimEditor(message, x, y);
            break;
        case kMouseModeWatermark:
            WatermarkEditor(message, x, y);
            break;
        default:
            break;
    }
    return 0;
}

void PostQuitToThread(DWORD threadId, const std::atomic<bool>& alive) {
    // A thread that has not made its queue yet is retried; one that has ended is not waited for.
    while (!PostThreadMessage(threadId, WM_QUIT, 0, 0)) {
        if (!alive.load()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The player thread's work up to the message loop; false when the player could not start.
bool SetUpPlayer() {
    HWND eventWindow = CreateMessageWindow(PlayerEventProc);
    Word(g_Player.eventWindow).store(eventWindow);
    if (!StartRenderer()) return false;
    if (StartClock() != flash::kOk) return false;
    if (g_Flash.CreateControl(g_Player.playerWidth, g_Player.playerHeight) != flash::kOk) {
        return false;
    }
    return true;
}

void PlayerThread(std::promise<DWORD> started) {
    EnsureMessageQueue();
    started.set_value(GetCurrentThreadId());
    if (g_PlayerCallbacks.OnThreadStart) g_PlayerCallbacks.OnThreadStart();

    const bool ready = SetUpPlayer();
    if (ready) {
        // Ready means the first picture is there: the preview shows it and a grab finds it.
        RedrawFrame();
        PostMessage(Word(g_Player.lifecycleWindow).load(), WM_PLAYER_STARTED, 0, 0);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    }

    StopClock();
    g_Flash.ReleaseControl();
    // The renderer goes before the mode's end: it may hold the address of a frame in memory
    // that OnThreadEnd frees.
    StopRenderer();
    if (g_PlayerCallbacks.OnThreadEnd) g_PlayerCallbacks.OnThreadEnd();
    HWND eventWindow = Word(g_Player.eventWindow).exchange(nullptr);
    DestroyWindow(eventWindow);
    // Whoever learns of the stop may start the next player at once; this thread only ends.
    g_PlayerThreadAlive.store(false);
    // A player that could not start says so with wParam 1, so that a caller waiting for
    // WM_PLAYER_STARTED is not left waiting.
    PostMessage(Word(g_Player.lifecycleWindow).load(), WM_PLAYER_STOPPED, ready ? 0 : 1, 0);
}

}  // namespace

bool PlayerThreadRunning() {
    return g_PlayerThreadAlive.load();
}

void WaitForPlayerThreadEnd() {
    if (g_PlayerThread.joinable()) g_PlayerThread.join();
}

int32_t StartPlayerThread(HWND lifecycle) {
    if (g_PlayerThreadAlive.load()) {
        LogMessage(kLogError, "The player is still running; stop it before starting another\n");
        return -1;
    }
    WaitForPlayerThreadEnd();
    SetPlaybackEnd(-1, 0);
    Word(g_Player.messageWindow).store(CreateMessageWindow(PlayerMessageProc));
    Word(g_Player.lifecycleWindow).store(lifecycle);
    std::promise<DWORD> started;
    std::future<DWORD> threadId = started.get_future();
    g_PlayerThreadAlive.store(true);
    g_PlayerThread = std::thread(PlayerThread, std::move(started));
    Word(g_Player.threadId).store(threadId.get());
    AdjustThreadPriority(Word(g_Player.threadId).load(), -2);
    return 0;
}

extern "C" int32_t StartPlayer(HWND lifecycle, HWND host, HWND notify) {
    if (g_PlayerThreadAlive.load()) {
        LogMessage(kLogError, "The player is still running; stop it before starting another\n");
        return -1;
    }
    g_Player.playerWidth = g_Player.playerHeight = 0;
    g_Player.displayWidth = g_Player.displayHeight = 0;
    g_Player.eventWindow = g_Player.rendererWindow = g_Player.messageWindow = nullptr;
    g_Player.mouseMode = 0;
    g_Player.finished = 0;
    g_Player.notifyWindow = notify;
    g_Player.previewHost = host;
    g_Player.playerWidth = g_TaskInfo.m_SrcWidth;
    g_Player.playerHeight = g_TaskInfo.m_SrcHeight;
    InstallPreviewCallbacks();
    return StartPlayerThread(lifecycle);
}

extern "C" void StopPlayer(HWND lifecycle) {
    Word(g_Clock.running).store(0);
    Word(g_Player.lifecycleWindow).store(lifecycle);
    const DWORD threadId = Word(g_Player.threadId).exchange(0);
    if (threadId) PostQuitToThread(threadId, g_PlayerThreadAlive);
    HWND messageWindow = Word(g_Player.messageWindow).exchange(nullptr);
    if (messageWindow) DestroyWindow(messageWindow);
}

namespace {

int32_t SendToPlayer(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    SendMessage(Word(g_Player.eventWindow).load(), message, wParam, lParam);
    return 0;
}

WPARAM HasWatermarkFile() {
    return g_TaskInfo.m_WatermarkFile[0] != 0 ? 1 : 0;
}

}  // namespace

extern "C" int32_t Play() {
    return SendToPlayer(WM_PLAYER_PLAY);
}
extern "C" int32_t Pause() {
    return SendToPlayer(WM_PLAYER_PAUSE);
}
extern "C" int32_t Seek(int32_t frame) {
    return SendToPlayer(WM_PLAYER_SEEK, static_cast<WPARAM>(frame));
}
extern "C" int32_t GrabFrame() {
    return SendToPlayer(WM_PLAYER_GRAB);
}
extern "C" int32_t SendPlayerMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendToPlayer(message, wParam, lParam);
}
extern "C" int32_t BeginTrimEdit() {
    return SendToPlayer(WM_PLAYER_TRIM_EDIT_BEGIN);
}
extern "C" int32_t EndTrimEdit() {
    return SendToPlayer(WM_PLAYER_TRIM_EDIT_END);
}
extern "C" int32_t BeginSeekDrag() {
    return SendToPlayer(WM_PLAYER_SEEK_DRAG_BEGIN);
}
extern "C" int32_t EndSeekDrag() {
    return SendToPlayer(WM_PLAYER_SEEK_DRAG_END);
}
extern "C" int32_t RedrawPreview() {
    return SendToPlayer(WM_PLAYER_REDRAW);
}
extern "C" int32_t TrimChanged() {
    return SendToPlayer(WM_PLAYER_TRIM_CHANGED);
}
extern "C" int32_t BeginWatermarkEdit() {
    return SendToPlayer(WM_PLAYER_WATERMARK_EDIT_BEGIN, HasWatermarkFile());
}
extern "C" int32_t EndWatermarkEdit() {
    return SendToPlayer(WM_PLAYER_WATERMARK_EDIT_END, HasWatermarkFile());
}
extern "C" int32_t SetPlaybackEnd(int32_t stopFrame, uint32_t stillMs) {
    std::lock_guard lock(g_PlaybackEnd.mutex);
    PlaybackEnd::Setting& setting = g_PlaybackEnd.setting;
    setting = {stopFrame, stillMs, setting.generation + 1};
    return 0;
}

extern "C" int32_t WatermarkChanged() {
    return SendToPlayer(WM_PLAYER_WATERMARK_CHANGED);
}

}  // namespace mervane
