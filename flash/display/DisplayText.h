// Font and text characters: fonts (DefineFont 1-3 with DefineFontInfo), static text
// (DefineText/2) and edit text fields (DefineEditText). Layout and drawing belong to the text
// model (Font.h, TextStatic.h, EditText.h); these are its characters and display objects. Every
// placed edit text keeps its own field, so its text can change without touching other instances.
#pragma once

#include <memory>
#include <optional>
#include <mutex>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/EditText.h"
#include "flash/text/Font.h"
#include "flash/display/TextStatic.h"
#include "flash/swf/Types.h"

namespace flash::display {

class FontCharacter final : public Character {
public:
    FontCharacter(uint16_t id, FontPtr font) : Character(id), font_(std::move(font)) {}
    CharacterKind Kind() const override { return CharacterKind::Font; }
    const FontPtr& GetFont() const { return font_; }

private:
    FontPtr font_;
};

// The text's glyphs are found when first needed: a DefineText may name a font the movie defines
// after it (Flash Player shows such text once the font is there).
class StaticTextCharacter final : public Character {
public:
    // `tag` belongs to the movie, which outlives the character; `fonts` finds the movie's fonts.
    StaticTextCharacter(const swf::DefineText& tag, FontLookup fonts)
        : Character(tag.id), tag_(tag), fonts_(std::move(fonts)) {}
    CharacterKind Kind() const override { return CharacterKind::StaticText; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;
    const StaticText& Text() const;
    // The tag's bounds (character space, twips).
    render::Rect Bounds() const;

private:
    const swf::DefineText& tag_;
    FontLookup fonts_;
    mutable std::once_flag built_;
    mutable StaticText text_;
};

class StaticTextObject final : public DisplayObject {
public:
    StaticTextObject(MoviePlayer& player, std::shared_ptr<const StaticTextCharacter> character);

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool ReplaceCharacter(CharacterPtr character) override;
    const StaticText& Text() const { return text_->Text(); }

private:
    std::shared_ptr<const StaticTextCharacter> text_;
};

// The movie's embedded fonts (with outlines) by name: the first font of that name and style,
// else the first of that name.
FontNameLookup FontsByName(MoviePlayer& player);

class EditTextCharacter final : public Character {
public:
    // `tag` belongs to the movie, which outlives the character; `fonts` finds the movie's fonts.
    EditTextCharacter(const swf::DefineEditText& tag, FontLookup fonts)
        : Character(tag.id), tag_(tag), fonts_(std::move(fonts)) {}
    CharacterKind Kind() const override { return CharacterKind::EditText; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;
    // A new field as the tag defines it; `byName` finds the movie's other embedded fonts.
    EditText NewField(FontNameLookup byName = {}, uint8_t swfVersion = 8) const {
        return EditText(tag_, fonts_, nullptr, std::move(byName), swfVersion);
    }
    // The movie's CSMTextSettings for the field, if any.
    const std::optional<swf::CsmTextSettings>& TextSettings() const { return settings_; }
    void SetTextSettings(const swf::CsmTextSettings& settings) { settings_ = settings; }

private:
    const swf::DefineEditText& tag_;
    FontLookup fonts_;
    std::optional<swf::CsmTextSettings> settings_;
};

class EditTextObject final : public DisplayObject {
public:
    EditTextObject(MoviePlayer& player, std::shared_ptr<const EditTextCharacter> character);
    // An empty field of `bounds` (twips) without a character (createTextField).
    EditTextObject(MoviePlayer& player, const render::Rect& bounds);

    // The field; after changing it through this reference call FieldChanged.
    EditText& Field() { return field_; }
    // Redraws the field.
    void FieldChanged();
    void SetText(std::string_view utf8);

    // The text last shown for the variable the field is bound to (variable binding compares the
    // variable's value with it each frame).
    std::optional<std::string> boundValue;
    // The text rendering settings as scripts read them (a CSMTextSettings tag gives them first);
    // drawing does not depend on them. antiAliasType is "normal" or "advanced", gridFitType
    // "none", "pixel" or "subpixel".
    std::string antiAliasType = "normal";
    std::string gridFitType = "pixel";
    double thickness = 0;
    double sharpness = 0;

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool Scriptable() const override { return true; }
    void OnAdded() override;

private:
    EditText field_;
};

}  // namespace flash::display
