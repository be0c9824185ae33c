// The preview's player callbacks: a frame buffer for the control to draw into, the same colour
// table and watermark the recording applies, the editing aids (shading outside the crop box, the
// dashed outline of what is being edited), and the hand-over of each frame to the renderer.
#pragma once

#include <cstdint>

namespace mervane {

void InstallPreviewCallbacks();

// The preview frame (player size, rows packed, bytes B, G, R, X) as last processed; null while no
// preview player runs. For the player thread and tests; other threads read it under FrameLock().
const uint8_t* PreviewFramePixels();

}  // namespace mervane
