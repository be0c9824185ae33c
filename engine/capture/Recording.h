// The recording job's entry point and the messages it sends while it waits for the encoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/Messages.h"

namespace mervane {

// To the task window (posted): wParam = address of a window handle the receiver fills with the
// window that shows the wait, lParam = an event the receiver sets once it has.
inline constexpr UINT WM_WAIT_REQUEST = 1034;
// To that window, or to the lifecycle window at the end (sent).
inline constexpr UINT WM_WAIT_BEGIN = 1035;
inline constexpr UINT WM_WAIT_PROGRESS = 1036;  // wParam: percent
inline constexpr UINT WM_WAIT_END = 1037;

// Ordinal 28: makes the output folder, starts the live encoder and a player in recording mode.
extern "C" int32_t StartRecording(HWND lifecycle, HWND host, HWND task);

}  // namespace mervane
