#include "flash/display/DisplayText.h"

namespace flash::display {

std::shared_ptr<DisplayObject> StaticTextCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<StaticTextObject>(
        player, std::static_pointer_cast<const StaticTextCharacter>(shared_from_this()));
}

StaticTextObject::StaticTextObject(MoviePlayer& player,
                                   std::shared_ptr<const StaticTextCharacter> character)
    : DisplayObject(player, character), text_(std::move(character)) {}

void StaticTextObject::Render(RenderContext& context, const WorldTransform& world) {
    text_->Text().Draw(context.renderer, world.matrix, world.colorTransform);
}

render::Rect StaticTextObject::LocalBounds() const {
    return text_->Text().Bounds();
}

bool StaticTextObject::ReplaceCharacter(CharacterPtr character) {
    auto text = std::dynamic_pointer_cast<const StaticTextCharacter>(character);
    if (!text) return false;
    if (text != text_) {
        text_ = std::move(text);
        SetCharacterRef(text_);
        MarkChanged();
    }
    return true;
}

std::shared_ptr<DisplayObject> EditTextCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<EditTextObject>(
        player, std::static_pointer_cast<const EditTextCharacter>(shared_from_this()));
}

EditTextObject::EditTextObject(MoviePlayer& player, std::shared_ptr<const EditTextCharacter> character)
    : DisplayObject(player, character), field_(character->NewField()) {}

void EditTextObject::SetText(std::string_view utf8) {
    if (field_.Text() == utf8) return;
    field_.SetText(utf8);
    MarkChanged();
}

void EditTextObject::Render(RenderContext& context, const WorldTransform& world) {
    field_.Draw(context.renderer, world.matrix, world.colorTransform);
}

render::Rect EditTextObject::LocalBounds() const {
    return field_.Bounds();
}

}  // namespace flash::display
