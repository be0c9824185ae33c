// The update check: asks the maker's update service for the newest version, at most every three
// days and never when the settings turn it off, on a thread of its own.
//
// The thread is joinable and owned by the engine. StopUpdateCheck aborts a running transfer
// (libcurl's progress callback is polled at least once a second, and name resolution is not
// waited for) and joins the thread; SaveState calls it when the application closes, and the
// engine calls it once more when the library is unloaded or the process exits, before the TLS
// library's own exit clean-up runs. The thread touches nothing of the engine but the log and
// PostMessage, both of which stay usable to the end of the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mervane/Handles.h"

namespace mervane {

inline constexpr int64_t kUpdateCheckInterval = 3 * 24 * 60 * 60;  // seconds
inline constexpr size_t kUpdateAnswerLimit = 256;                  // bytes

// Name of the file in the settings folder holding the Unix time (decimal) of the last attempted
// check.
inline constexpr const char* kLastUpdateCheckFile = "LastUpdateCheck";

struct UpdateVersion {
    uint16_t part[4] = {};
};

// "a.b.c.d": four decimal numbers 0..65535 of at most five digits, nothing else but trailing
// white space (a line end).
std::optional<UpdateVersion> ParseUpdateVersion(std::string_view text);

// The address the check asks: REELWRIGHT_UPDATE_URL when set and not empty, else the default.
std::string UpdateCheckUrl();

// Aborts a running check without posting or logging anything more, and joins its thread.
void StopUpdateCheck();
// Waits until a running check has ended (posted or logged its outcome).
void WaitForUpdateCheck();

// Export (ordinal 8). Returns at once: 0 when a check was started, 1 when the settings turn the
// check off, the last attempt was less than three days ago or a check is still running, -1 when
// none could be started (no window, an address that is not http or https, no thread). The time
// of the attempt is stored before the thread starts. On success WM_UPDATE_AVAILABLE is posted to
// `window`; failures are only logged.
extern "C" int32_t UpdateCheck(HWND window);

}  // namespace mervane
