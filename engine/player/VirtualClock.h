// The player's virtual clock and the rewriting of the player's import table. The movie sees time
// stand still until the clock is stepped by exactly one output frame; reads within a frame
// creep forward by one millisecond each and never pass the next frame's time.
#pragma once

#include <cstdint>

#include "flash/control/Control.h"
#include "flash/control/Imports.h"
#include "mervane/Records.h"

namespace mervane {

struct ClockState {
    uint32_t frameTime = 0;
    uint32_t frameStep = 0;
    uint32_t readValue = 0;  // last value a clock read handed out
    uint32_t limit = 0;      // frameTime + frameStep
    uint32_t audioBytesPerFrame = 0;
    int32_t running = 0;
    int32_t fullSpeed = 0;
    int32_t mute = 0;
    int32_t audioDrivesClock = 0;
};

extern ClockState g_Clock;

// Frame step in ms and bytes of 44.1 kHz 16-bit stereo sound per frame for a rate index; both 0
// for an index outside 1..4.
uint32_t FrameStepOf(int32_t rateIndex);
uint32_t AudioBytesPerFrameOf(int32_t rateIndex);

// Resets the clock for a new player at the given rate index: frame time 0, flags cleared.
void ResetClock(int32_t rateIndex);

// Rewrites every slot of the player's import table that belongs to `module` and holds `target`
// with `replacement`. A slot already holding the replacement counts as success. Returns S_OK (0)
// or E_FAIL after logging "No found the function !".
flash::HRESULT ReplaceIATEntry(const char* module, flash::ImportFunction target,
                               flash::ImportFunction replacement);

// Per player start, on the player thread once its event window exists: resets the clock for the
// task's frame rate, readies the audio endpoint, starts the frame timer and patches the ten
// imports. 0, or the HRESULT of the first failing patch (logged; later patches are not made).
flash::HRESULT StartClock();
// After the player's message loop: stops the frame timer and the audio monitor.
void StopClock();

// Advances the clock by one frame and hands the new frame time to the control's timer sink.
void ClockStep(flash::ITimerSink* sink);

// Replacements patched into the player.
uint32_t ftimeGetTime();
uint32_t fGetVersion();
int32_t fGetVersionExA(flash::OsVersionInfoA* info);
int32_t fGetVersionExW(flash::OsVersionInfoW* info);
flash::CursorHandle fSetCursor(flash::CursorHandle cursor);

// The frame-timer thread: while running, sends WM_PLAYER_TICK to `target` once per frame step
// (back to back at full speed). Stopping on the thread it ticks ends it and waits for it,
// serving messages sent to that thread meanwhile, so a tick being sent there is not left blocked.
// Stopping on another thread (the control's sound thread) only tells it to stop: the ticked
// thread may be waiting for that very thread.
void StartFrameTimer(HWND target);
void StopFrameTimer();
// A timer stopped on another thread than the one it ticks is joined later by that thread: here.
void JoinEndedFrameTimers();
bool FrameTimerRunning();

// Exports.
extern "C" BOOL32 SetMute(BOOL32 mute);
extern "C" BOOL32 SetFullSpeed(BOOL32 fullSpeed);

}  // namespace mervane
