// Shapes (DefineShape 1-4): the character holds the shape converted once into the renderer's
// model; a Graphic is one placed instance of it.
#pragma once

#include <memory>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/render/Shape.h"

namespace flash::display {

class ShapeCharacter final : public Character {
public:
    ShapeCharacter(uint16_t id, render::Shape shape) : Character(id), shape_(std::move(shape)) {}
    CharacterKind Kind() const override { return CharacterKind::Shape; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;
    const render::Shape& GetShape() const { return shape_; }

private:
    render::Shape shape_;
};

class Graphic final : public DisplayObject {
public:
    Graphic(MoviePlayer& player, std::shared_ptr<const ShapeCharacter> character);

    const render::Shape& GetShape() const { return shape_->GetShape(); }

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool HitTest(render::Point local) const override;
    bool ReplaceCharacter(CharacterPtr character) override;

private:
    std::shared_ptr<const ShapeCharacter> shape_;
};

}  // namespace flash::display
