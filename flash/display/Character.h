// Characters: the definitions a movie's dictionary holds under their ids (shapes, morph shapes,
// sprites, buttons, bitmaps, fonts, texts). A character is immutable once defined; placing it on a
// timeline creates a display object (flash/display/DisplayObject.h) that refers back to it.
//
// One file per kind: Graphic (shapes), MorphShape, MovieClip (sprites), Button, and the bitmap,
// font and text kinds. A kind that can be placed overrides CreateInstance.
#pragma once

#include <cstdint>
#include <memory>

#include "flash/render/Bitmap.h"

namespace flash::display {

class DisplayObject;
class MoviePlayer;

enum class CharacterKind : uint8_t {
    Shape,
    MorphShape,
    Sprite,
    Button,
    Bitmap,
    Font,
    StaticText,
    EditText,
    Video,
    Sound,
    BinaryData,
};

class Character : public std::enable_shared_from_this<Character> {
public:
    explicit Character(uint16_t id) : id_(id) {}
    virtual ~Character() = default;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    uint16_t Id() const { return id_; }
    virtual CharacterKind Kind() const = 0;

    // A new display object showing this character, or null for kinds that cannot be placed
    // (fonts, sounds). The caller places it and sets its depth and placement properties.
    virtual std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const;

    // The pixels of a bitmap character, for shapes' bitmap fills; null for other kinds.
    virtual render::BitmapPtr FillBitmap() const { return nullptr; }

private:
    uint16_t id_;
};

using CharacterPtr = std::shared_ptr<const Character>;

}  // namespace flash::display
