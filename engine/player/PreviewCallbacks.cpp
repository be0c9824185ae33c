/*
 * Supplies the callbacks the preview player thread calls, installed as one table in
 * g_PlayerCallbacks. Thread start creates a render target at player size and publishes its pixels.
 * The control draws each frame into the target's DC. OnFrameDrawn then processes it under
 * FrameLock: shading outside the trim box, the watermark, and a dashed outline of what the mouse
 * edits. Finally it posts the buffer's address to the renderer window. Thread end clears the
 * published pointer before releasing the target.
 */
#include "engine/player/PreviewCallbacks.h"

#include <atomic>
#include <mutex>

#include "engine/capture/FrameOps.h"
#include "engine/capture/RenderTarget.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Watermark.h"
#include "engine/platform/SharedWord.h"
#include "engine/player/Editors.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/PreviewRenderer.h"

namespace mervane {
namespace {

// Owned by the player thread from OnThreadStart to OnThreadEnd; one row and one column to spare.
RenderTarget g_Preview;
// Null whenever the render target has no pixels, so readers on other threads can tell whether a
// preview frame exists.
std::atomic<const uint8_t*> g_PreviewPixels{nullptr};

int OnThreadStart() {
    // Create can fail; the pointer then stays null and OnFrameDrawn and the grab do nothing, while
    // effects and watermark are still prepared.
    if (g_Preview.Create(g_Player.playerWidth, g_Player.playerHeight, 1)) {
        g_PreviewPixels.store(g_Preview.pixels());
    }
    g_Preview.ChooseEffects();
    g_Preview.PrepareWatermark();
    return 0;
}

int OnCommand(UINT message) {
    switch (message) {
        case WM_PLAYER_GRAB:
            if (g_Preview.pixels()) {
                // The buffer is packed at 4 bytes per pixel, hence a stride of width * 4.
                SaveGrabImage(g_Preview.pixels(), g_Preview.width(), g_Preview.height(),
                              g_Preview.width() * 4, ToUtf8(View(g_GrabImagePath)));
            }
            break;
        case WM_PLAYER_WATERMARK_CHANGED:
            g_Preview.PrepareWatermark();
            break;
        case WM_PLAYER_EFFECTS_CHANGED:
            g_Preview.ChooseEffects();
            break;
        default:
            break;
    }
    return 0;
}

int GetDrawDC(flash::HDC* dc) {
    *dc = g_Preview.dc();
    return 0;
}

// The task's words are read one by one (see Records.h): a rectangle being edited may be drawn
// half old, half new for one frame, and every operation here clips to the frame.
int OnFrameDrawn(BOOL32) {
    // Null when Create failed at thread start.
    uint8_t* pixels = g_Preview.pixels();
    if (!pixels) return 0;
    // Held from the adjustment through the post, so the renderer never copies a frame that is only
    // partly processed.
    std::lock_guard lock(FrameLock());
    const int32_t width = g_Preview.width();
    const int32_t height = g_Preview.height();
    g_Preview.Adjust();
    const int32_t left = Word(g_TaskInfo.m_TrimLeft).load();
    const int32_t top = Word(g_TaskInfo.m_TrimTop).load();
    const int32_t trimWidth = Word(g_TaskInfo.m_TrimWidth).load();
    const int32_t trimHeight = Word(g_TaskInfo.m_TrimHeight).load();
    const int32_t right = left + trimWidth;
    const int32_t bottom = top + trimHeight;
    // Shading only when the trim differs from the full source; e.g. a 640x480 source trimmed to
    // 0,0,640,480 is left unshaded.
    if (left != 0 || top != 0 || trimWidth != Word(g_TaskInfo.m_SrcWidth).load() ||
        trimHeight != Word(g_TaskInfo.m_SrcHeight).load()) {
        TrimShading(pixels, width, height, left, top, right, bottom);
    }
    // Over the shading: the watermark is recorded as it is, wherever it lies.
    const MovieRect mark = WatermarkInMovie();
    if (g_Preview.HasWatermark()) {
        g_Preview.DrawWatermark(pixels, width, height, mark.left, mark.top,
                                mark.right - mark.left, mark.bottom - mark.top);
    }
    // Only the rectangle the current mouse mode edits is outlined; other modes draw no outline.
    switch (Word(g_Player.mouseMode).load()) {
        case kMouseModeTrim:
            DashedFrame(pixels, width, height, width * 4, left, top, right, bottom);
            break;
        case kMouseModeWatermark:
            DashedFrame(pixels, width, height, width * 4, mark.left, mark.top, mark.right,
                        mark.bottom);
            break;
        default:
            break;
    }
    // Only the address is posted; the renderer copies it under FrameLock, and a later frame may
    // already have replaced it, in which case the newer one is shown.
    PostMessage(Word(g_Player.rendererWindow).load(), WM_RENDERER_FRAME,
                reinterpret_cast<WPARAM>(pixels), 0);
    return 0;
}

int OnFrameUnchanged() {
    return 0;
}

int OnAudio(const uint8_t*, UINT) {
    return 0;
}

int OnThreadEnd() {
    // Cleared before Release so the published pointer never names a buffer that is being freed.
    g_PreviewPixels.store(nullptr);
    g_Preview.Release();
    return 0;
}

}  // namespace

void InstallPreviewCallbacks() {
    // Positional initialisation: the order must follow the fields of the callback table.
    g_PlayerCallbacks = {OnThreadStart,    OnCommand, GetDrawDC,  OnFrameDrawn,
                         OnFrameUnchanged, OnAudio,   OnThreadEnd};
}

// Other threads must hold FrameLock while they read through this pointer.
const uint8_t* PreviewFramePixels() {
    return g_PreviewPixels.load();
}

}  // namespace mervane
