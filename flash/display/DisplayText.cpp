/*
 * Creates the display objects for static and edit text characters. A static text character lays
 * out its text from the DefineText tag on first use and shares the result among its instances.
 * Those instances draw the text and report the tag's bounds. An edit text object owns a text
 * field, made from its character or, when a script creates it, from bounds alone. It resolves font
 * names against the movie's embedded fonts and registers with scripts when it has a variable name.
 */
#include "flash/display/DisplayText.h"

#include "common/text/CaseCompare.h"
#include "flash/display/MoviePlayer.h"

namespace flash::display {

const StaticText& StaticTextCharacter::Text() const {
    // call_once builds the text at most once, even when several instances draw it, and later calls
    // reuse the result.
    std::call_once(built_, [this] { text_ = StaticText::FromDefineText(tag_, fonts_); });
    return text_;
}

render::Rect StaticTextCharacter::Bounds() const {
    return render::Rect{double(tag_.bounds.xMin), double(tag_.bounds.yMin),
                        double(tag_.bounds.xMax), double(tag_.bounds.yMax)};
}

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
    return text_->Bounds();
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

// The movie's embedded fonts by name: the first font of that name and style, else the first of
// that name.
FontNameLookup FontsByName(MoviePlayer& player) {
    // The lambda holds the player by reference and reads the movie and library on each call, so it
    // sees the fonts defined by then; it scans the movie's top-level tags in file order.
    return [&player](std::string_view name, bool bold, bool italic) -> FontPtr {
        const swf::Movie* movie = player.GetMovie();
        if (!movie) return nullptr;
        FontPtr any;
        for (const auto& tag : movie->tags) {
            const auto* define = std::get_if<swf::DefineFont>(&tag.body);
            if (!define) continue;
            const auto character = player.GetLibrary().FindAs<FontCharacter>(define->id);
            const FontPtr font = character ? character->GetFont() : nullptr;
            // Fonts without outlines never match, and names are compared ignoring ASCII case.
            if (!font || !font->HasOutlines() || !text::EqualsIgnoreAsciiCase(font->Name(), name)) {
                continue;
            }
            // For example, with fonts named Arial regular and then Arial bold, a request for bold
            // Arial returns the second, and one for bold italic falls back to the first.
            if (font->Bold() == bold && font->Italic() == italic) return font;
            if (!any) any = font;
        }
        return any;
    };
}

EditTextObject::EditTextObject(MoviePlayer& player, std::shared_ptr<const EditTextCharacter> character)
    : DisplayObject(player, character),
      field_(character->NewField(FontsByName(player), player.SwfVersion())) {
    // CSM text settings become the field's script properties.
    if (const auto& settings = character->TextSettings()) {
        antiAliasType = settings->useFlashType ? "advanced" : "normal";
        static constexpr const char* kGridFit[] = {"none", "pixel", "subpixel"};
        // gridFit values 0, 1 and 2 pick none, pixel and subpixel; larger values leave gridFitType
        // as it was.
        if (settings->gridFit < 3) gridFitType = kGridFit[settings->gridFit];
        thickness = settings->thickness;
        sharpness = settings->sharpness;
    }
}

EditTextObject::EditTextObject(MoviePlayer& player, const render::Rect& bounds)
    : DisplayObject(player, nullptr), field_(bounds, nullptr, FontsByName(player)) {
    field_.SetSwfVersion(player.SwfVersion());
}

void EditTextObject::FieldChanged() {
    MarkChanged();
}

void EditTextObject::SetText(std::string_view utf8) {
    // Setting the same text marks no change.
    if (field_.Text() == utf8) return;
    field_.SetText(utf8);
    MarkChanged();
}

void EditTextObject::OnAdded() {
    // Only fields bound to a variable register with scripts when placed.
    if (!field_.VariableName().empty()) GetPlayer().Scripts().TextFieldPlaced(GetPlayer(), *this);
}

void EditTextObject::Render(RenderContext& context, const WorldTransform& world) {
    field_.Draw(context.renderer, world.matrix, world.colorTransform);
}

render::Rect EditTextObject::LocalBounds() const {
    return field_.Bounds();
}

}  // namespace flash::display
