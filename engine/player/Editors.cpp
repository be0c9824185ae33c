/*
 * Edits the trim rectangle and the watermark position with the mouse on the preview. TrimEditor
 * and WatermarkEditor receive the renderer's mouse messages. A press hit-tests, records the press
 * point and the starting rectangle or position in g_Trim or g_Watermark, and captures the mouse.
 * Each move while capture holds recomputes from that start, writes g_TaskInfo's shared words,
 * redraws and notifies. A release ends the drag; a cancel, or a move after capture was lost,
 * restores the start. Trim values are movie pixels and watermark positions output pixels,
 * converted through ReadOutputView.
 */
#include "engine/player/Editors.h"

#include <algorithm>
#include <atomic>

#include "engine/capture/RenderTarget.h"
#include "engine/core/Records.h"
#include "engine/platform/HostWindows.h"
#include "engine/platform/SharedWord.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"

namespace mervane {
namespace {

// kind is kTrimNone when idle. The press point and the rectangle at the press are kept, so each
// move is measured from the start, not from the previous move.
struct TrimDrag {
    TrimDragKind kind = kTrimNone;
    int32_t x0 = 0, y0 = 0;
    int32_t left0 = 0, top0 = 0, width0 = 0, height0 = 0;
};

// The press point and the watermark's output position at the press.
struct WatermarkDrag {
    bool dragging = false;
    int32_t x0 = 0, y0 = 0;
    int32_t left0 = 0, top0 = 0;
};

// One drag of each kind; touched only by the editors and ResetEditors in this file.
TrimDrag g_Trim;
WatermarkDrag g_Watermark;

// Read through std::atomic_ref, as these handles are shared with other threads.
HWND Host() {
    return std::atomic_ref<HWND>(g_Player.previewHost).load();
}
HWND Renderer() {
    return std::atomic_ref<HWND>(g_Player.rendererWindow).load();
}

void SetCursor(uintptr_t cursor) {
    HostSetCursor(Host(), Renderer(), cursor);
}
void Capture() {
    HostSetCapture(Host(), Renderer());
}
// A drag continues only while the renderer holds capture; a null renderer never counts as holding
// it.
bool RendererHasCapture() {
    HWND renderer = Renderer();
    return renderer != nullptr && HostGetCapture(Host()) == renderer;
}

// The preview is redrawn first, then the notify window is told of the change.
void RedrawAndNotify(UINT notification) {
    SendMessage(std::atomic_ref<HWND>(g_Player.eventWindow).load(), WM_PLAYER_REDRAW, 0, 0);
    SendMessage(std::atomic_ref<HWND>(g_Player.notifyWindow).load(), notification, 0, 0);
}

// When high is below low the result is high, since that test runs last.
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

void SetTrim(int32_t left, int32_t top, int32_t width, int32_t height) {
    // The player thread reads these words while it draws (see Records.h).
    Word(g_TaskInfo.m_TrimLeft).store(left);
    Word(g_TaskInfo.m_TrimTop).store(top);
    Word(g_TaskInfo.m_TrimWidth).store(width);
    Word(g_TaskInfo.m_TrimHeight).store(height);
    RedrawAndNotify(WM_PLAYER_TRIM_MOVED);
}

void TrimRestore() {
    SetTrim(g_Trim.left0, g_Trim.top0, g_Trim.width0, g_Trim.height0);
}

// New selection example: press at (50,40), move to (20,100), movie 640x480: left 20, right 50, top
// 40, bottom 100, giving 30x60 at (20,40). Edge limits example: left0 100, width0 200, pw 640: dl
// runs from -100 (edge at 0) to 199 (width 1), and dw from -199 to 340 (right edge at 640).
void DragTrim(int32_t x, int32_t y) {
    const TrimDrag& d = g_Trim;
    const int32_t pw = g_Player.playerWidth;
    const int32_t ph = g_Player.playerHeight;
    const int32_t dx = x - d.x0;
    const int32_t dy = y - d.y0;
    if (d.kind == kTrimNewSelection) {
        const int32_t left = std::max(std::min(d.x0, x), 0);
        const int32_t right = std::min(std::max(d.x0, x), pw);
        const int32_t top = std::max(std::min(d.y0, y), 0);
        const int32_t bottom = std::min(std::max(d.y0, y), ph);
        // A zero-size drag, such as a press with no movement, keeps the current rectangle.
        if (right - left <= 0 || bottom - top <= 0) return;
        SetTrim(left, top, right - left, bottom - top);
        return;
    }
    // The limits of each side's movement: the rectangle stays inside the movie and at least 1 x 1.
    const int32_t leftMin = -d.left0, leftMax = d.width0 - 1;
    const int32_t topMin = -d.top0, topMax = d.height0 - 1;
    const int32_t widthMin = 1 - d.width0, widthMax = pw - d.width0 - d.left0;
    const int32_t heightMin = 1 - d.height0, heightMax = ph - d.height0 - d.top0;
    int32_t dl = 0, dt = 0, dw = 0, dh = 0;
    switch (d.kind) {
        case kTrimTopLeft:
            dl = Clamp(dx, leftMin, leftMax);
            dt = Clamp(dy, topMin, topMax);
            dw = -dl;
            dh = -dt;
            break;
        case kTrimBottomLeft:
            dl = Clamp(dx, leftMin, leftMax);
            dw = -dl;
            dh = Clamp(dy, heightMin, heightMax);
            break;
        case kTrimTopRight:
            dw = Clamp(dx, widthMin, widthMax);
            dt = Clamp(dy, topMin, topMax);
            dh = -dt;
            break;
        case kTrimBottomRight:
            dw = Clamp(dx, widthMin, widthMax);
            dh = Clamp(dy, heightMin, heightMax);
            break;
        case kTrimLeft:
            dl = Clamp(dx, leftMin, leftMax);
            dw = -dl;
            break;
        case kTrimTop:
            dt = Clamp(dy, topMin, topMax);
            dh = -dt;
            break;
        case kTrimRight:
            dw = Clamp(dx, widthMin, widthMax);
            break;
        case kTrimBottom:
            dh = Clamp(dy, heightMin, heightMax);
            break;
        // Moving shifts the whole rectangle without resizing it: -left0 stops it at the left edge,
        // widthMax at the right.
        case kTrimMove:
            dl = Clamp(dx, -d.left0, widthMax);
            dt = Clamp(dy, -d.top0, heightMax);
            break;
        default:
            return;
    }
    SetTrim(d.left0 + dl, d.top0 + dt, d.width0 + dw, d.height0 + dh);
}

void SetWatermark(int32_t left, int32_t top) {
    Word(g_TaskInfo.m_WatermarkLeft).store(left);
    Word(g_TaskInfo.m_WatermarkTop).store(top);
    RedrawAndNotify(WM_PLAYER_WATERMARK_MOVED);
}

// The drag's distance in movie pixels becomes output pixels; the watermark stays inside the
// output frame where it fits.
void DragWatermark(int32_t x, int32_t y) {
    const OutputView view = ReadOutputView(g_TaskInfo);
    int32_t left = g_Watermark.left0 + view.LengthToOutputX(x - g_Watermark.x0);
    int32_t top = g_Watermark.top0 + view.LengthToOutputY(y - g_Watermark.y0);
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    // This runs after the zero clamp, so a watermark larger than the output ends flush with the
    // right or bottom edge, even at a negative position.
    if (left + g_TaskInfo.m_WatermarkWidth > view.outputWidth) {
        left = view.outputWidth - g_TaskInfo.m_WatermarkWidth;
    }
    if (top + g_TaskInfo.m_WatermarkHeight > view.outputHeight) {
        top = view.outputHeight - g_TaskInfo.m_WatermarkHeight;
    }
    SetWatermark(left, top);
}

// Half-open test in movie pixels: the right and bottom edges lie outside.
bool InsideWatermark(int32_t x, int32_t y) {
    const MovieRect r = WatermarkInMovie();
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool IsPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
}
bool IsRelease(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP;
}
// A cancel or lost capture ends a drag and puts the start back.
bool IsCancel(UINT message) {
    return message == WM_CANCELMODE || message == WM_CAPTURECHANGED;
}

}  // namespace

// Zones are tested in order. Outside the rectangle grown by one pixel starts a new selection.
// Within 6 pixels of two sides is a corner, within 3 of one side is an edge, and anywhere else
// inside moves the rectangle, unless it covers the whole movie. Example: rectangle at 100,100,
// size 200x200, point (104,150): x is in a corner column but y is in neither corner row, and 104
// is past the 3-pixel edge, so it moves. cursor must not be null.
TrimDragKind TrimHitTest(int32_t x, int32_t y, uintptr_t* cursor) {
    const int32_t left = g_TaskInfo.m_TrimLeft;
    const int32_t top = g_TaskInfo.m_TrimTop;
    const int32_t right = left + g_TaskInfo.m_TrimWidth;
    const int32_t bottom = top + g_TaskInfo.m_TrimHeight;
    auto answer = [cursor](TrimDragKind kind, uintptr_t shape) {
        *cursor = shape;
        return kind;
    };
    if (x < left - 1 || x >= right + 1 || y < top - 1 || y >= bottom + 1) {
        return answer(kTrimNewSelection, MERVANE_CURSOR_CROP);
    }
    if (x < left + 6) {
        if (y < top + 6) return answer(kTrimTopLeft, MERVANE_CURSOR_SIZENWSE);
        if (y >= bottom - 6) return answer(kTrimBottomLeft, MERVANE_CURSOR_SIZENESW);
    }
    if (x >= right - 6) {
        if (y < top + 6) return answer(kTrimTopRight, MERVANE_CURSOR_SIZENESW);
        if (y >= bottom - 6) return answer(kTrimBottomRight, MERVANE_CURSOR_SIZENWSE);
    }
    if (x < left + 3) return answer(kTrimLeft, MERVANE_CURSOR_SIZEWE);
    if (y < top + 3) return answer(kTrimTop, MERVANE_CURSOR_SIZENS);
    if (x >= right - 3) return answer(kTrimRight, MERVANE_CURSOR_SIZEWE);
    if (y >= bottom - 3) return answer(kTrimBottom, MERVANE_CURSOR_SIZENS);
    if (g_TaskInfo.m_TrimWidth < g_Player.playerWidth ||
        g_TaskInfo.m_TrimHeight < g_Player.playerHeight) {
        return answer(kTrimMove, MERVANE_CURSOR_SIZEALL);
    }
    return answer(kTrimNewSelection, MERVANE_CURSOR_CROP);
}

// Every hit test yields a drag kind, so a press always starts a drag. A move with no drag only
// sets the hover cursor. A move during a drag without capture means capture went away unseen, so
// the drag is dropped and the start restored.
void TrimEditor(UINT message, int32_t x, int32_t y) {
    uintptr_t cursor = 0;
    if (message == WM_MOUSEMOVE) {
        if (g_Trim.kind == kTrimNone) {
            TrimHitTest(x, y, &cursor);
            SetCursor(cursor);
        } else if (RendererHasCapture()) {
            DragTrim(x, y);
        } else {
            g_Trim.kind = kTrimNone;
            TrimRestore();
        }
    } else if (IsPress(message)) {
        const TrimDragKind kind = TrimHitTest(x, y, &cursor);
        SetCursor(cursor);
        Capture();
        g_Trim = {kind,
                  x,
                  y,
                  g_TaskInfo.m_TrimLeft,
                  g_TaskInfo.m_TrimTop,
                  g_TaskInfo.m_TrimWidth,
                  g_TaskInfo.m_TrimHeight};
    } else if (IsRelease(message) && g_Trim.kind != kTrimNone) {
        // Cleared first, so the WM_CAPTURECHANGED the release causes finds no drag.
        g_Trim.kind = kTrimNone;
        HostReleaseCapture(Host());
    } else if (IsCancel(message) && g_Trim.kind != kTrimNone) {
        g_Trim.kind = kTrimNone;
        HostReleaseCapture(Host());
        TrimRestore();
    }
}

// Works like TrimEditor, except that a press outside the watermark starts nothing.
void WatermarkEditor(UINT message, int32_t x, int32_t y) {
    if (message == WM_MOUSEMOVE) {
        if (!g_Watermark.dragging) {
            SetCursor(InsideWatermark(x, y) ? MERVANE_CURSOR_SIZEALL : MERVANE_CURSOR_ARROW);
        } else if (RendererHasCapture()) {
            DragWatermark(x, y);
        } else {
            g_Watermark.dragging = false;
            SetWatermark(g_Watermark.left0, g_Watermark.top0);
        }
    } else if (IsPress(message)) {
        if (!InsideWatermark(x, y)) return;
        g_Watermark = {true, x, y, g_TaskInfo.m_WatermarkLeft, g_TaskInfo.m_WatermarkTop};
        SetCursor(MERVANE_CURSOR_SIZEALL);
        Capture();
    } else if (IsRelease(message) && g_Watermark.dragging) {
        g_Watermark.dragging = false;
        HostReleaseCapture(Host());
    } else if (IsCancel(message) && g_Watermark.dragging) {
        g_Watermark.dragging = false;
        HostReleaseCapture(Host());
        SetWatermark(g_Watermark.left0, g_Watermark.top0);
    }
}

// Each edge is converted to movie pixels on its own rather than converting the size.
MovieRect WatermarkInMovie() {
    const OutputView view = ReadOutputView(g_TaskInfo);
    const int32_t left = Word(g_TaskInfo.m_WatermarkLeft).load();
    const int32_t top = Word(g_TaskInfo.m_WatermarkTop).load();
    MovieRect r;
    r.left = view.ToMovieX(left);
    r.top = view.ToMovieY(top);
    r.right = view.ToMovieX(left + Word(g_TaskInfo.m_WatermarkWidth).load());
    r.bottom = view.ToMovieY(top + Word(g_TaskInfo.m_WatermarkHeight).load());
    return r;
}

// Drops any drag without releasing capture or restoring a start.
void ResetEditors() {
    g_Trim = {};
    g_Watermark = {};
}

}  // namespace mervane
