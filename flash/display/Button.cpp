#include "flash/display/Button.h"

#include "flash/display/SwfToRender.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::display {

std::shared_ptr<DisplayObject> ButtonCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<Button>(
        player, std::static_pointer_cast<const ButtonCharacter>(shared_from_this()));
}

Button::Button(MoviePlayer& player, std::shared_ptr<const ButtonCharacter> character)
    : DisplayObject(player, character), button_(std::move(character)) {}

Button::~Button() {
    for (auto& [depth, child] : children_) child->SetParent(nullptr);
}

void Button::OnAdded() {
    if (!built_) BuildUpState();
}

void Button::OnRemoved() {
    for (auto& [depth, child] : children_) child->OnRemoved();
}

void Button::BuildUpState() {
    built_ = true;
    MoviePlayer& player = GetPlayer();
    const auto& definition = button_->Definition();
    for (const auto& record : definition.records) {
        if (!record.stateUp || children_.count(record.depth)) continue;
        auto character = player.GetLibrary().Find(record.characterId);
        if (!character || character->Kind() == CharacterKind::Video) continue;
        if (player.LiveObjects() >= MoviePlayer::kMaxObjects || NestingLevel() >= MoviePlayer::kMaxNesting) {
            player.Log("too many display objects; button content not placed");
            return;
        }
        DisplayObjectPtr child = character->CreateInstance(player);
        if (!child) continue;
        child->SetMatrix(ToRender(record.matrix));
        if (definition.version >= 2) {
            child->SetColorTransform(ToRender(record.colorTransform));
        } else if (button_->ColorTransform()) {
            child->SetColorTransform(ToRender(*button_->ColorTransform()));
        }
        child->SetBlendMode(ToRender(record.blendMode));
        child->SetFilters(ToRender(record.filters));
        child->SetDepth(record.depth);
        child->SetParent(this);
        DisplayObject* raw = child.get();
        children_.emplace(record.depth, std::move(child));
        raw->OnAdded();
        player.ObjectPlaced(*raw);
        if (MovieClip* clip = raw->AsMovieClip()) clip->RunFrame();
    }
    MarkChanged();
}

void Button::Render(RenderContext& context, const WorldTransform& world) {
    RenderChildren(context, world, children_);
}

render::Rect Button::LocalBounds() const {
    return ChildrenBounds(children_);
}

}  // namespace flash::display
