// Windows of the engine's caller: the lifecycle, notify and preview-host windows that the
// application (or the command line) hands to the player. The caller describes each window with a
// MervaneHostWindow and gets a window handle for it; the engine posts and sends its messages to
// that handle, and they are handled on the thread that created the window when that thread serves
// its message queue (MervanePumpMessages, or watching MervaneQueueDescriptor from another event
// loop). A preview host additionally offers the services the preview needs; a window that only
// receives notifications leaves them null.
#pragma once

#include <stdint.h>

#include "mervane/Handles.h"

extern "C" {

typedef struct MervaneHostWindow {
    uint32_t size;  // sizeof(MervaneHostWindow)
    void* context;  // passed back to every callback

    // Every message posted or sent to the window, on the creating thread. May be null.
    intptr_t (*handleMessage)(void* context, HWND window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam);

    // ---- Preview host services (any may be null) --------------------------------------------
    // The services are called from the engine's threads (renderer, player, the thread that
    // started the player) and must be thread-safe.

    // Size of the client area in pixels; 0 when it cannot be had (the preview is then not fitted).
    int32_t (*getClientSize)(void* context, int32_t* width, int32_t* height);
    // Shows the engine's child window (the renderer window) at this rectangle of the client area.
    // Input on that rectangle goes to the child as window messages with child-client coordinates
    // in lParam (x in the low, y in the high signed 16 bits), posted to the child handle.
    void (*placeChild)(void* context, HWND child, int32_t left, int32_t top, int32_t width,
                       int32_t height);
    // The child's new picture: width x height pixels, bytes B, G, R, X, rows `stride` bytes apart.
    // The pixels are valid only during the call. Called on the renderer thread. To have the
    // picture presented again, post WM_PAINT (15) to the child.
    void (*presentChild)(void* context, HWND child, const uint8_t* pixels, int32_t width,
                         int32_t height, int32_t stride);
    // Mouse cursor over the child: one of the MERVANE_CURSOR_* ids, or an id the movie chose.
    void (*setCursor)(void* context, HWND child, uintptr_t cursor);
    // Mouse capture for the child (child non-null) or release (null). When the host loses the
    // capture by itself (another window takes it), it sends WM_CAPTURECHANGED (533) to the child.
    void (*setCapture)(void* context, HWND child);
    // The engine child holding the capture, or null.
    HWND (*getCapture)(void* context);
    // Keyboard focus to the child.
    void (*setFocus)(void* context, HWND child);
} MervaneHostWindow;

// Cursor ids (the Windows system cursor numbers, and the engine's crop cursor).
#define MERVANE_CURSOR_CROP 101u
#define MERVANE_CURSOR_ARROW 32512u
#define MERVANE_CURSOR_IBEAM 32513u
#define MERVANE_CURSOR_SIZENWSE 32642u
#define MERVANE_CURSOR_SIZENESW 32643u
#define MERVANE_CURSOR_SIZEWE 32644u
#define MERVANE_CURSOR_SIZENS 32645u
#define MERVANE_CURSOR_SIZEALL 32646u
#define MERVANE_CURSOR_HAND 32649u

// The picture of the crop cursor: 32 x 32 pixels, bytes B, G, R, A (straight alpha), rows 128
// bytes apart, hot spot at (0, 0).
#define MERVANE_CROP_CURSOR_SIZE 32
}
