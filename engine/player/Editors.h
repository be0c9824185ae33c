// Editing on the preview with the mouse: the trim rectangle (crop box), in movie pixels, and the
// watermark position, in output pixels (shown and dragged through the output view, FrameOps.h),
// on the task record. Every change is written at once, redraws the preview
// through the player and tells the notify window. Run on the thread that owns the player message
// window.
#pragma once

#include <cstdint>

#include "engine/platform/Messages.h"

namespace mervane {

// Drag kinds of the trim editor.
enum TrimDragKind : int32_t {
    kTrimNone = 0,
    kTrimTopLeft = 1,
    kTrimBottomLeft = 2,
    kTrimTopRight = 3,
    kTrimBottomRight = 4,
    kTrimLeft = 5,
    kTrimTop = 6,
    kTrimRight = 7,
    kTrimBottom = 8,
    kTrimMove = 9,
    kTrimNewSelection = 10,
};

// Which part of the trim rectangle (x, y) is on, and the cursor that shows it.
TrimDragKind TrimHitTest(int32_t x, int32_t y, uintptr_t* cursor);

// Mouse messages in movie pixels (WM_MOUSEMOVE, button presses and releases, WM_CANCELMODE,
// WM_CAPTURECHANGED); others are ignored.
void TrimEditor(UINT message, int32_t x, int32_t y);
void WatermarkEditor(UINT message, int32_t x, int32_t y);

// The task's watermark rectangle in movie pixels, [left, right) x [top, bottom).
struct MovieRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
MovieRect WatermarkInMovie();

// Forgets any drag (a new movie was opened).
void ResetEditors();

}  // namespace mervane
