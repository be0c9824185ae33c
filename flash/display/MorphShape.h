// Morph shapes (DefineMorphShape 1-2): a placed instance draws the shape interpolated at its
// ratio (0: the start shape, 65535: the end shape), recomputed when the ratio changes.
#pragma once

#include <functional>
#include <memory>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/ShapeConversion.h"
#include "flash/render/Shape.h"
#include "flash/swf/Types.h"

namespace flash::display {

class MorphShapeCharacter final : public Character {
public:
    // `morph` belongs to the movie, which outlives the character.
    MorphShapeCharacter(const swf::DefineMorphShape& morph, BitmapLookup bitmaps)
        : Character(morph.id), morph_(morph), bitmaps_(std::move(bitmaps)) {}
    CharacterKind Kind() const override { return CharacterKind::MorphShape; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;

    render::Shape ShapeAt(uint16_t ratio) const;

private:
    const swf::DefineMorphShape& morph_;
    BitmapLookup bitmaps_;
};

class MorphShape final : public DisplayObject {
public:
    MorphShape(MoviePlayer& player, std::shared_ptr<const MorphShapeCharacter> character);

    void SetRatio(uint16_t ratio) override;
    const render::Shape& CurrentShape();

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool HitTest(render::Point local) const override;
    bool ReplaceCharacter(CharacterPtr character) override;

private:
    std::shared_ptr<const MorphShapeCharacter> morph_;
    render::Shape shape_;
    bool shapeValid_ = false;
};

}  // namespace flash::display
