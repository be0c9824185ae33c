// The preview renderer: a thread with a child window of the preview host that shows the newest
// frame the player posts, fitted into the host without ever being enlarged, and that passes the
// user's input on the preview to the movie or to the editors.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/platform/Messages.h"

namespace mervane {

// Where a movie frame of mw x mh lands in a client area of cw x ch: its own size when it fits,
// else shrunk keeping the aspect ratio; centred (halves truncate toward zero).
struct PreviewFit {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};
PreviewFit FitPreview(int32_t movieWidth, int32_t movieHeight, int32_t clientWidth,
                      int32_t clientHeight);

// Bilinear scaling of a BGRX picture (any sizes; the preview only ever shrinks).
void ScaleBilinear(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                   int32_t sourceStride, uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                   int32_t targetStride);

// Starts the renderer thread for g_Player's size and preview host and waits (serving messages
// sent to the calling thread) until its window exists. False when it could not start.
bool StartRenderer();
// Ends the renderer thread and waits for it.
void StopRenderer();

// The frames posted with WM_RENDERER_FRAME lie in the mode's memory, which the player thread
// writes again for the next frame. The player holds this lock while it writes a frame (the
// control's drawing, then the mode's processing up to the post) and the renderer while it copies
// one, so a copy never reads a frame being written; neither waits for anything else meanwhile.
std::mutex& FrameLock();

// Ordinal 22: refit the preview after the host changed size.
extern "C" int32_t ResizePreview();

}  // namespace mervane
