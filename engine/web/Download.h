// Background downloads of movies (CDownloadToFile): one thread each, progress sent to the
// caller's window, the end posted to it; the file appears at its destination only when complete.
//
// A download runs until it ends by itself or is cancelled through the reply to
// WM_DOWNLOAD_PROGRESS; nothing waits for it. When the process exits, running downloads are
// cancelled and given a moment to end (their temporary files removed) before the transfer
// library's own clean-up.
#pragma once

#include <string>

#include "engine/platform/Messages.h"
#include "mervane/Messages.h"
#include "mervane/Records.h"

namespace mervane {

// The outcome of the last download that reported to `window`, as GetDownloadError tells it.
struct DownloadReport {
    DownloadResult result = kDownloadOk;
    std::string text;
};
bool LastDownloadReport(HWND window, DownloadReport* report);

// Exports. See mervane/Exports.h.
extern "C" void* DownloadFile(HWND window, const char16_t* url, const char16_t* path);
extern "C" int32_t GetDownloadError(HWND window, char* buffer, int32_t capacity);

}  // namespace mervane
