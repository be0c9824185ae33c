// Fitting the stage into a target: the "showAll" mode keeps the aspect ratio, centres the stage
// and leaves borders that show the background colour: clear the target to the background colour,
// then draw the stage with stageToDevice (content beyond the stage shows in the borders unless the
// caller clips to stageArea).
#pragma once

#include "flash/render/Geometry.h"

namespace flash::render {

struct Viewport {
    Matrix stageToDevice;  // stage twips to device pixels
    double scale = 1;      // stage pixels to device pixels
    PixelRect stageArea;   // device pixels the stage covers (rounded outward, within the target)
};

// The showAll fit of a stage rectangle in twips into a target of the given size. An empty stage
// or target gives the identity scale of twips to pixels.
Viewport FitShowAll(const Rect& stageTwips, int targetWidth, int targetHeight);

}  // namespace flash::render
