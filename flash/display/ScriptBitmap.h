// Bitmaps a script attaches to a movie clip (MovieClip.attachBitmap): the pixels belong to a
// script object (a BitmapData) that may change them at any time, so the display object asks its
// source for the current pixels whenever it draws. One bitmap pixel covers 20 twips from the
// object's origin.
#pragma once

#include <memory>

#include "flash/display/BitmapSource.h"
#include "flash/display/DisplayObject.h"
#include "flash/render/Bitmap.h"

namespace flash::display {

class ScriptBitmapObject final : public DisplayObject {
public:
    ScriptBitmapObject(MoviePlayer& player, std::shared_ptr<BitmapSource> source, bool smoothing);

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;

private:
    std::shared_ptr<BitmapSource> source_;
    bool smoothing_;
};

}  // namespace flash::display
