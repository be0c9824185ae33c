/*
 * Shows a placed bitmap character as a display object, drawing its pixels at 20 twips per pixel
 * from the local origin.
 */
#include "flash/display/DisplayBitmap.h"

namespace flash::display {

std::shared_ptr<DisplayObject> BitmapCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<BitmapObject>(
        player, std::static_pointer_cast<const BitmapCharacter>(shared_from_this()));
}

BitmapObject::BitmapObject(MoviePlayer& player, std::shared_ptr<const BitmapCharacter> character)
    : DisplayObject(player, character), bitmap_(std::move(character)) {}

void BitmapObject::Render(RenderContext& context, const WorldTransform& world) {
    const render::BitmapPtr pixels = bitmap_->FillBitmap();
    if (!pixels) return;
    // Scale(20, 20) applies first, turning bitmap pixels into twips; the world matrix then maps
    // those twips to device pixels.
    context.renderer.DrawBitmap(pixels, world.matrix * render::Matrix::Scale(20, 20),
                                world.colorTransform, false);
}

render::Rect BitmapObject::LocalBounds() const {
    const render::BitmapPtr pixels = bitmap_->FillBitmap();
    if (!pixels) return {};
    // For example, a 100 by 50 pixel bitmap gives bounds 0, 0, 2000, 1000 in twips.
    return {0, 0, pixels->Width() * 20.0, pixels->Height() * 20.0};
}

bool BitmapObject::ReplaceCharacter(CharacterPtr character) {
    auto bitmap = std::dynamic_pointer_cast<const BitmapCharacter>(character);
    if (!bitmap) return false;
    // Replacing with the same character still returns true but marks no change.
    if (bitmap != bitmap_) {
        bitmap_ = std::move(bitmap);
        SetCharacterRef(bitmap_);
        MarkChanged();
    }
    return true;
}

}  // namespace flash::display
