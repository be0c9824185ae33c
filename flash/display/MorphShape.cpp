/*
 * Caches the shape interpolated at a morph instance's ratio; SetRatio and ReplaceCharacter
 * invalidate it and CurrentShape rebuilds it on demand. The const LocalBounds and HitTest use the
 * cache only when it is valid, and otherwise interpolate a temporary shape without storing it.
 */
#include "flash/display/MorphShape.h"

#include "flash/render/HitTest.h"

namespace flash::display {

std::shared_ptr<DisplayObject> MorphShapeCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<MorphShape>(
        player, std::static_pointer_cast<const MorphShapeCharacter>(shared_from_this()));
}

render::Shape MorphShapeCharacter::ShapeAt(uint16_t ratio) const {
    return InterpolateMorph(morph_, ratio, bitmaps_);
}

MorphShape::MorphShape(MoviePlayer& player, std::shared_ptr<const MorphShapeCharacter> character)
    : DisplayObject(player, character), morph_(std::move(character)) {}

void MorphShape::SetRatio(uint16_t ratio) {
    // An unchanged ratio keeps the cached shape and asks for no redraw.
    if (ratio == Ratio()) return;
    DisplayObject::SetRatio(ratio);
    shapeValid_ = false;
    MarkChanged();
}

const render::Shape& MorphShape::CurrentShape() {
    if (!shapeValid_) {
        shape_ = morph_->ShapeAt(Ratio());
        shapeValid_ = true;
    }
    return shape_;
}

void MorphShape::Render(RenderContext& context, const WorldTransform& world) {
    context.renderer.DrawShape(CurrentShape(), world.matrix, world.colorTransform);
}

render::Rect MorphShape::LocalBounds() const {
    if (shapeValid_) return shape_.bounds;
    return morph_->ShapeAt(Ratio()).bounds;
}

bool MorphShape::HitTest(render::Point local) const {
    if (shapeValid_) return render::ShapeContains(shape_, local);
    return render::ShapeContains(morph_->ShapeAt(Ratio()), local);
}

bool MorphShape::ReplaceCharacter(CharacterPtr character) {
    // A character of another type is refused and the instance stays as it was.
    auto morph = std::dynamic_pointer_cast<const MorphShapeCharacter>(character);
    if (!morph) return false;
    // The same character is still a success, and the cached shape is kept.
    if (morph != morph_) {
        morph_ = std::move(morph);
        SetCharacterRef(morph_);
        shapeValid_ = false;
        MarkChanged();
    }
    return true;
}

}  // namespace flash::display
