// Pixels that change under a script's hands (a BitmapData): display objects and drawings that
// show them ask for the current pixels whenever they draw.
#pragma once

#include "flash/render/Bitmap.h"

namespace flash::display {

// Current() is null once the pixels are gone (a disposed BitmapData): nothing is drawn then.
class BitmapSource {
public:
    virtual ~BitmapSource() = default;
    virtual render::BitmapPtr Current() = 0;
};

}  // namespace flash::display
