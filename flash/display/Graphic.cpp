/*
 * Creates a Graphic for each placement of a ShapeCharacter, draws it with its world transform, and
 * answers bounds and hit tests from the character's shape. An instance holds only a shared pointer
 * to its character, so ReplaceCharacter switches what is drawn and hit without copying the shape.
 */
#include "flash/display/Graphic.h"

#include "flash/render/HitTest.h"

namespace flash::display {

std::shared_ptr<DisplayObject> ShapeCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<Graphic>(
        player, std::static_pointer_cast<const ShapeCharacter>(shared_from_this()));
}

Graphic::Graphic(MoviePlayer& player, std::shared_ptr<const ShapeCharacter> character)
    : DisplayObject(player, character), shape_(std::move(character)) {}

void Graphic::Render(RenderContext& context, const WorldTransform& world) {
    context.renderer.DrawShape(shape_->GetShape(), world.matrix, world.colorTransform);
}

render::Rect ShapeCharacter::Bounds() const {
    // A declared rectangle with zero width and height counts as none, so a point-sized declaration
    // falls back to the edges' bounds.
    if (declared_.Empty() || (declared_.Width() == 0 && declared_.Height() == 0)) {
        return shape_.bounds;
    }
    return declared_;
}

render::Rect Graphic::LocalBounds() const {
    return shape_->Bounds();
}

// Hit tests use the converted shape through ShapeContains, not the declared bounds.
bool Graphic::HitTest(render::Point local) const {
    return render::ShapeContains(shape_->GetShape(), local);
}

// Only a shape character can take the place of another; any other kind returns false and leaves
// the instance unchanged. The same character again returns true without marking a change.
bool Graphic::ReplaceCharacter(CharacterPtr character) {
    auto shape = std::dynamic_pointer_cast<const ShapeCharacter>(character);
    if (!shape) return false;
    if (shape != shape_) {
        shape_ = std::move(shape);
        SetCharacterRef(shape_);
        MarkChanged();
    }
    return true;
}

}  // namespace flash::display
