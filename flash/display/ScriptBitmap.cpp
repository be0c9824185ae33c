#include "flash/display/ScriptBitmap.h"

namespace flash::display {

ScriptBitmapObject::ScriptBitmapObject(MoviePlayer& player, std::shared_ptr<BitmapSource> source,
                                       bool smoothing)
    : DisplayObject(player, nullptr), source_(std::move(source)), smoothing_(smoothing) {}

void ScriptBitmapObject::Render(RenderContext& context, const WorldTransform& world) {
    const render::BitmapPtr pixels = source_ ? source_->Current() : nullptr;
    if (!pixels) return;
    context.renderer.DrawBitmap(pixels, world.matrix * render::Matrix::Scale(20, 20),
                                world.colorTransform, smoothing_);
}

render::Rect ScriptBitmapObject::LocalBounds() const {
    const render::BitmapPtr pixels = source_ ? source_->Current() : nullptr;
    if (!pixels) return {};
    return {0, 0, pixels->Width() * 20.0, pixels->Height() * 20.0};
}

}  // namespace flash::display
