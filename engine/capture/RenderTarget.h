// The frame the control draws into, and what every drawn frame gets before the preview or the
// recording does anything else with it: the task's brightness-contrast table, its picture
// adjustments and its watermark.
// Owned by the player thread, from the mode's OnThreadStart to its OnThreadEnd.
#pragma once

#include <cstdint>

#include "engine/capture/Adjustments.h"
#include "engine/capture/FrameOps.h"
#include "engine/imaging/Picture.h"
#include "engine/platform/Mapping.h"
#include "flash/control/Control.h"

struct TaskInfo;

namespace mervane {

// The task's adjustment fields, each read as an interlocked word.
AdjustmentValues ReadAdjustments(::TaskInfo& task);
// How the task's output frame lies over its movie (FrameOps.h), from the task's words.
OutputView ReadOutputView(::TaskInfo& task);

class RenderTarget {
public:
    // A zero-filled frame of width x height pixels (rows packed, bytes B, G, R, X) with memory for
    // `spare` more rows and columns behind it; false, and no frame, when it cannot be made.
    bool Create(int32_t width, int32_t height, int32_t spare = 0);
    // Lets go of the frame, the table and the watermark.
    void Release();

    // Null without a frame.
    uint8_t* pixels() const { return dc_.bits; }
    int32_t width() const { return dc_.width; }
    int32_t height() const { return dc_.height; }
    // The context the control draws into; without a frame the control refuses to draw into it.
    flash::DeviceContext* dc() { return &dc_; }

    // The table for the task's brightness and contrast (none when both are 0) and the task's
    // other picture adjustments (none when all are 0), read from the task now.
    void ChooseEffects();
    // The task's watermark picture, loaded again; none when the task names no file.
    void PrepareWatermark();
    // The table, then the adjustments (Adjustments.h).
    void Adjust();
    // Blends the watermark, scaled to width x height, at (left, top) of a frame of the given size
    // (stride frameWidth x 4), clipped to it. Drawn after Adjust: the watermark is never adjusted.
    // The scaled picture is kept until another size is asked for.
    void DrawWatermark(uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t left,
                       int32_t top, int32_t width, int32_t height);
    bool HasWatermark() const { return !watermarkSource_.Empty(); }

private:
    Mapping memory_;
    flash::DeviceContext dc_;
    bool tableInUse_ = false;
    EffectTable table_{};
    PictureAdjuster adjuster_;
    Picture watermarkSource_;
    int32_t watermarkTransparency_ = 0;
    Picture watermark_;  // scaled and faded
};

}  // namespace mervane
