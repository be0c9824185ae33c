// Windows of the engine's caller (lifecycle, notify, preview host) and the services a preview host
// offers the engine's child window: placement, pictures, cursor, mouse capture and focus.
#pragma once

#include <cstdint>

#include "engine/platform/Messages.h"
#include "mervane/HostWindow.h"
#include "mervane/Records.h"

namespace mervane {

inline constexpr UINT WM_PAINT = 0x000F;

// Exports. A window made here is owned by the calling thread, like any other window.
extern "C" HWND CreateHostWindow(const MervaneHostWindow* description);
extern "C" BOOL32 DestroyHostWindow(HWND window);
// Readable while the calling thread's queue has something to handle.
extern "C" int32_t GetQueueDescriptor();
// Waits up to timeoutMs (-1: no limit) for the calling thread's queue to have something, then
// handles every message sent or posted to it. Returns 0 once WM_QUIT was retrieved, else 1.
extern "C" int32_t PumpMessages(int32_t timeoutMs);
// Takes every posted `message` for `window` off the calling thread's queue; the wParam of the
// newest goes to *lastWParam (when given). Returns how many were removed.
extern "C" int32_t RemoveQueuedMessages(HWND window, uint32_t message, uintptr_t* lastWParam);
// Posts a message to any window of the engine or the caller (input for the preview's child).
extern "C" BOOL32 PostWindowMessage(HWND window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam);

// Services of a preview host; each does nothing (or fails) when the host offers no such service.
bool HostClientSize(HWND host, int32_t* width, int32_t* height);
void HostPlaceChild(HWND host, HWND child, int32_t left, int32_t top, int32_t width,
                    int32_t height);
void HostPresent(HWND host, HWND child, const uint8_t* pixels, int32_t width, int32_t height,
                 int32_t stride);
void HostSetCursor(HWND host, HWND child, uintptr_t cursor);
void HostSetCapture(HWND host, HWND child);
HWND HostGetCapture(HWND host);
// Releases the capture; the child that held it receives WM_CAPTURECHANGED before this returns.
void HostReleaseCapture(HWND host);
void HostSetFocus(HWND host, HWND child);

// The crop cursor's picture (MERVANE_CROP_CURSOR_SIZE squared, BGRA rows of 128 bytes).
extern "C" const uint8_t* GetCropCursorImage();

}  // namespace mervane
