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
    // `declared`: the bounds the definition states (an empty rectangle when it states none).
    ShapeCharacter(uint16_t id, render::Shape shape, render::Rect declared = {})
        : Character(id), shape_(std::move(shape)), declared_(declared) {}
    CharacterKind Kind() const override { return CharacterKind::Shape; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;
    const render::Shape& GetShape() const { return shape_; }
    // The shape's bounds as scripts measure them (_width, _height, getBounds): the bounds its
    // definition states, which hug curves tighter than their control points do; the edges'
    // bounds when the definition states none (a point-sized or empty rectangle).
    render::Rect Bounds() const;

private:
    render::Shape shape_;
    render::Rect declared_;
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
