// Buttons (DefineButton, DefineButton2): a container showing the records of its current state.
// Without input the state is "up"; the records of that state are created when the button is put
// on the display list (sprites among them play their own timelines).
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/swf/Types.h"

namespace flash::display {

class ButtonCharacter final : public Character {
public:
    // `button` belongs to the movie, which outlives the character.
    explicit ButtonCharacter(const swf::DefineButton& button)
        : Character(button.id), button_(button) {}
    CharacterKind Kind() const override { return CharacterKind::Button; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;

    const swf::DefineButton& Definition() const { return button_; }
    // DefineButtonCxform: the colour transform of a DefineButton's records.
    void SetColorTransform(const swf::ColorTransform& transform) { cxform_ = transform; }
    const std::optional<swf::ColorTransform>& ColorTransform() const { return cxform_; }

private:
    const swf::DefineButton& button_;
    std::optional<swf::ColorTransform> cxform_;
};

class Button final : public DisplayObject {
public:
    Button(MoviePlayer& player, std::shared_ptr<const ButtonCharacter> character);
    ~Button() override;

    const std::map<int, DisplayObjectPtr>& Children() const { return children_; }

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool Scriptable() const override { return true; }
    void OnAdded() override;
    void OnRemoved() override;

private:
    void BuildUpState();

    std::shared_ptr<const ButtonCharacter> button_;
    std::map<int, DisplayObjectPtr> children_;
    bool built_ = false;
};

}  // namespace flash::display
