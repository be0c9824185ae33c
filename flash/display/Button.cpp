#include "flash/display/Button.h"

#include <vector>

#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/display/SwfToRender.h"

namespace flash::display {

namespace {

bool InState(const swf::ButtonRecord& record, ButtonState state) {
    switch (state) {
        case ButtonState::Up:
            return record.stateUp;
        case ButtonState::Over:
            return record.stateOver;
        case ButtonState::Down:
            return record.stateDown;
    }
    return false;
}

}  // namespace

std::shared_ptr<DisplayObject> ButtonCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<Button>(
        player, std::static_pointer_cast<const ButtonCharacter>(shared_from_this()));
}

Button::Button(MoviePlayer& player, std::shared_ptr<const ButtonCharacter> character)
    : DisplayObject(player, character), button_(std::move(character)) {}

Button::~Button() {
    for (auto& [depth, child] : children_) child->SetParent(nullptr);
    for (auto& [depth, child] : hitChildren_) child->SetParent(nullptr);
}

void Button::OnAdded() {
    if (!built_) {
        built_ = true;
        BuildState(state_);
    }
}

void Button::OnRemoved() {
    for (auto& [depth, child] : children_) child->OnRemoved();
    for (auto& [depth, child] : hitChildren_) child->OnRemoved();
}

void Button::SetState(ButtonState state) {
    if (state == state_ && built_) return;
    state_ = state;
    built_ = true;
    BuildState(state);
}

DisplayObjectPtr Button::MakeRecord(const swf::ButtonRecord& record) {
    MoviePlayer& player = GetPlayer();
    auto character = player.GetLibrary().Find(record.characterId);
    if (!character || character->Kind() == CharacterKind::Video) return nullptr;
    if (player.LiveObjects() >= MoviePlayer::kMaxObjects || NestingLevel() >= MoviePlayer::kMaxNesting) {
        player.Log("too many display objects; button content not placed");
        return nullptr;
    }
    DisplayObjectPtr child = character->CreateInstance(player);
    if (!child) return nullptr;
    child->SetDepth(record.depth);
    child->SetParent(this);
    return child;
}

void Button::BuildState(ButtonState state) {
    MoviePlayer& player = GetPlayer();
    const auto& definition = button_->Definition();
    std::map<int, DisplayObjectPtr> next;
    std::vector<DisplayObject*> added;
    for (const auto& record : definition.records) {
        if (!InState(record, state) || next.count(record.depth)) continue;
        DisplayObjectPtr child;
        if (auto it = children_.find(record.depth);
            it != children_.end() && it->second->CharacterId() == record.characterId) {
            child = std::move(it->second);
            children_.erase(it);
        } else {
            child = MakeRecord(record);
            if (!child) continue;
            added.push_back(child.get());
        }
        child->SetMatrix(ToRender(record.matrix));
        if (definition.version >= 2) {
            child->SetColorTransform(ToRender(record.colorTransform));
        } else if (button_->ColorTransform()) {
            child->SetColorTransform(ToRender(*button_->ColorTransform()));
        }
        child->SetBlendMode(ToRender(record.blendMode));
        child->SetFilters(ToRender(record.filters));
        next.emplace(record.depth, std::move(child));
    }
    // What the new state does not show leaves the stage.
    for (auto& [depth, child] : children_) {
        child->OnRemoved();
        child->SetParent(nullptr);
    }
    children_ = std::move(next);
    for (DisplayObject* raw : added) {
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

render::Rect Button::HitBounds() const {
    BuildHit();
    return ChildrenBounds(hitChildren_);
}

bool Button::HitTest(render::Point local) const {
    BuildHit();
    for (const auto& [depth, child] : hitChildren_) {
        const render::Matrix& matrix = child->Matrix();
        if (matrix.Invertible() && child->HitTest(matrix.Inverted().Apply(local))) return true;
    }
    return false;
}

void Button::BuildHit() const {
    if (!hitBuilt_) {
        hitBuilt_ = true;
        auto* self = const_cast<Button*>(this);
        for (const auto& record : button_->Definition().records) {
            if (!record.stateHitTest || hitChildren_.count(record.depth)) continue;
            DisplayObjectPtr child = self->MakeRecord(record);
            if (!child) continue;
            child->SetMatrix(ToRender(record.matrix));
            DisplayObject* raw = child.get();
            hitChildren_.emplace(record.depth, std::move(child));
            // A sprite in the hit state shows its first frame's content; it is not on the stage.
            if (MovieClip* clip = raw->AsMovieClip()) clip->RunFrame();
        }
    }
}

}  // namespace flash::display
