// The recording job's entry point. The messages it sends while it waits for the encoder are in
// mervane/Messages.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/Messages.h"
#include "mervane/Messages.h"

namespace mervane {

// Ordinal 28: makes the output folder, starts the live encoder and a player in recording mode.
extern "C" int32_t StartRecording(HWND lifecycle, HWND host, HWND task);

}  // namespace mervane
