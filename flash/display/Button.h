// Buttons (DefineButton, DefineButton2): a container showing the records of its current state
// (up, over, down) and catching the mouse on the records of its hit state. The pointer's
// transitions between the states (Interaction.h) run the button's condition actions, play its
// sounds (DefineButtonSound) and call its script methods. Records present in two states at the
// same depth with the same character stay the same instance when the state changes.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/swf/Types.h"

namespace flash::display {

enum class ButtonState : uint8_t { Up, Over, Down };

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
    // DefineButtonSound (belongs to the movie too); null without one.
    void SetSounds(const swf::DefineButtonSound* sounds) { sounds_ = sounds; }
    const swf::DefineButtonSound* Sounds() const { return sounds_; }

private:
    const swf::DefineButton& button_;
    std::optional<swf::ColorTransform> cxform_;
    const swf::DefineButtonSound* sounds_ = nullptr;
};

class Button final : public DisplayObject {
public:
    Button(MoviePlayer& player, std::shared_ptr<const ButtonCharacter> character);
    ~Button() override;

    const ButtonCharacter& GetButton() const { return *button_; }
    const std::map<int, DisplayObjectPtr>& Children() const { return children_; }

    ButtonState State() const { return state_; }
    // Shows the records of `state`.
    void SetState(ButtonState state);

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    // The hit state's records (made on first use).
    bool HitTest(render::Point local) const override;
    // The bounds of the hit state's records in local twips (the focus rectangle's and the tab
    // order's rectangle).
    render::Rect HitBounds() const;
    bool Scriptable() const override { return true; }
    void OnAdded() override;
    void OnRemoved() override;

private:
    void BuildState(ButtonState state);
    void BuildHit() const;
    DisplayObjectPtr MakeRecord(const swf::ButtonRecord& record);

    std::shared_ptr<const ButtonCharacter> button_;
    std::map<int, DisplayObjectPtr> children_;
    mutable std::map<int, DisplayObjectPtr> hitChildren_;
    mutable bool hitBuilt_ = false;
    ButtonState state_ = ButtonState::Up;
    bool built_ = false;
};

}  // namespace flash::display
