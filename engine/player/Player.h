// The player: one thread per process that owns the control and the virtual clock and takes every
// command through its event window. Preview and recording differ only in the frame size and in
// the callbacks installed before the thread starts.
#pragma once

#include <cstdint>

#include "engine/platform/Messages.h"
#include "flash/Control.h"
#include "mervane/Records.h"

namespace mervane {

// Called on the player thread; return values are not looked at.
struct PlayerCallbacks {
    // First thing on the player thread, before any window, the renderer, the clock or the control.
    int (*OnThreadStart)();
    // For WM_PLAYER_GRAB, WM_PLAYER_WATERMARK_CHANGED and WM_PLAYER_EFFECTS_CHANGED.
    int (*OnCommand)(UINT message);
    // Before every Draw: the device context the control draws into.
    int (*GetDrawDC)(flash::HDC* dc);
    // After every successful Draw; forced = 1 for redraws, seeks and the first frame.
    int (*OnFrameDrawn)(BOOL32 forced);
    // A clock step after which nothing was invalidated (no Draw took place).
    int (*OnFrameUnchanged)();
    // One frame of 44.1 kHz 16-bit stereo sound: silence from the frame timer, the movie's sound
    // from the audio endpoint.
    int (*OnAudio)(const uint8_t* data, UINT bytes);
    // After the control has been released, before the renderer stops.
    int (*OnThreadEnd)();
};

extern PlayerCallbacks g_PlayerCallbacks;

// Mouse modes: what input on the preview does.
inline constexpr int32_t kMouseModeNone = 0;
inline constexpr int32_t kMouseModeTrim = 1;
inline constexpr int32_t kMouseModeWatermark = 2;

// The player block. Words shared between threads are read and written through atomic_ref.
struct PlayerBlock {
    DWORD threadId = 0;  // 0 when no player thread exists
    HWND lifecycleWindow = nullptr;
    int32_t playerWidth = 0;
    int32_t playerHeight = 0;
    int32_t displayWidth = 0;  // size the renderer shows the frame at
    int32_t displayHeight = 0;
    HWND previewHost = nullptr;
    HWND notifyWindow = nullptr;
    HWND eventWindow = nullptr;     // on the player thread
    HWND rendererWindow = nullptr;  // on the renderer thread
    HWND messageWindow = nullptr;   // on the thread that started the player
    int32_t mouseMode = kMouseModeNone;
    int32_t finished = 0;
    int32_t seekPending = 0;
};

extern PlayerBlock g_Player;

// Starts the player thread with the installed callbacks (creating the player message window on
// the calling thread). -1 when a player thread still runs.
int32_t StartPlayerThread(HWND lifecycle);
// True from StartPlayerThread until the player thread has posted WM_PLAYER_STOPPED.
bool PlayerThreadRunning();
// Waits until a stopped player thread has ended (it ends right after WM_PLAYER_STOPPED).
void WaitForPlayerThreadEnd();
// A mouse position in the renderer window's pixels scaled to player pixels.
LPARAM ScaleMousePosition(LPARAM lParam);

// Exports.
extern "C" int32_t StartPlayer(HWND lifecycle, HWND host, HWND notify);
extern "C" void StopPlayer(HWND lifecycle);
extern "C" int32_t Play();
extern "C" int32_t Pause();
extern "C" int32_t Seek(int32_t frame);
extern "C" int32_t GrabFrame();
extern "C" int32_t SendPlayerMessage(UINT message, WPARAM wParam, LPARAM lParam);
extern "C" int32_t BeginTrimEdit();
extern "C" int32_t EndTrimEdit();
extern "C" int32_t BeginSeekDrag();
extern "C" int32_t EndSeekDrag();
extern "C" int32_t RedrawPreview();
extern "C" int32_t TrimChanged();
extern "C" int32_t BeginWatermarkEdit();
extern "C" int32_t EndWatermarkEdit();
extern "C" int32_t WatermarkChanged();
// Ordinal 78, for callers that play a movie through once without watching it (the command
// line): once frame stopFrame (>= 0) has been delivered by the clock steps for as long as the
// movie shows it (a recording delivers, with each step, the picture current when the step
// began), or once the main timeline has stood still for stillMs of movie time (> 0), the player
// pauses and posts WM_PLAYER_FINISHED, once. (-1, 0) turns it off; every player start turns it
// off. Safe to call from any thread while the player runs.
extern "C" int32_t SetPlaybackEnd(int32_t stopFrame, uint32_t stillMs);

}  // namespace mervane
