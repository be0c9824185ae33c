// Message numbers of the player's own windows; with mervane/Messages.h, every message the player
// handles or sends. The numbers are part of the contract with the application.
#pragma once

#include "engine/platform/Messages.h"
#include "mervane/Messages.h"

namespace mervane {

// Internal to the player event window: clock steps and the sound thread's notices. The messages
// callers see and send are in mervane/Messages.h.
inline constexpr UINT WM_PLAYER_TICK = 1025;
// Sent by the audio endpoint for each buffer of the movie's sound: wParam its address, lParam its
// size. The player thread gives it to OnAudio, then advances one frame; the sender waits.
inline constexpr UINT WM_PLAYER_ADVANCE = 1026;
inline constexpr UINT WM_PLAYER_AUDIO_STOPPED = 1027;
inline constexpr UINT WM_PLAYER_AUDIO_THREAD_DONE = 1028;

// To the renderer window.
inline constexpr UINT WM_RENDERER_FRAME = 1025;
inline constexpr UINT WM_RENDERER_CURSOR = 1026;
inline constexpr UINT WM_RENDERER_FIT = 1139;

// Windows input and window messages the player's windows take.
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
inline constexpr UINT WM_IME_FIRST = 0x0281;
inline constexpr UINT WM_IME_LAST = 0x0291;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;

// Mouse and keyboard input as the preview passes it on.
inline bool IsMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}
inline bool IsInputMessage(UINT message) {
    return message == WM_CAPTURECHANGED || message == WM_CANCELMODE || message == WM_MOUSEHOVER ||
           message == WM_MOUSELEAVE || IsMouseMessage(message) ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_IME_FIRST && message <= WM_IME_LAST);
}

}  // namespace mervane
