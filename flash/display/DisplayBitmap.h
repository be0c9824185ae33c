// Bitmap characters (DefineBits, DefineBitsJPEG2/3/4, DefineBitsLossless/2): the decoded pixels,
// used by shapes' bitmap fills and shown directly when the character itself is placed (one
// bitmap pixel per 20 twips, from the origin).
#pragma once

#include <memory>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/render/Bitmap.h"

namespace flash::display {

class BitmapCharacter final : public Character {
public:
    BitmapCharacter(uint16_t id, render::BitmapPtr bitmap)
        : Character(id), bitmap_(std::move(bitmap)) {}
    CharacterKind Kind() const override { return CharacterKind::Bitmap; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;
    render::BitmapPtr FillBitmap() const override { return bitmap_; }

private:
    render::BitmapPtr bitmap_;
};

class BitmapObject final : public DisplayObject {
public:
    BitmapObject(MoviePlayer& player, std::shared_ptr<const BitmapCharacter> character);

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool ReplaceCharacter(CharacterPtr character) override;

private:
    std::shared_ptr<const BitmapCharacter> bitmap_;
};

}  // namespace flash::display
