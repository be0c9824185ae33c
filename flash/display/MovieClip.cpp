#include "flash/display/MovieClip.h"

#include <algorithm>
#include <cmath>

#include "common/text/CaseCompare.h"
#include "flash/display/MorphShape.h"
#include "flash/display/MoviePlayer.h"
#include "flash/display/SwfToRender.h"
#include "flash/display/ScalingGrid.h"
#include "flash/render/HitTest.h"

namespace flash::display {

using text::EqualsIgnoreAsciiCase;

// ---- Timeline -------------------------------------------------------------------------------

Timeline Timeline::Build(std::span<const swf::Tag> tags, uint32_t declaredFrames) {
    Timeline timeline;
    timeline.tags = tags;
    timeline.frames = swf::SplitFrames(tags);
    // Flash Player plays to the end of the tag stream whatever the declared count says.
    uint32_t shown = 0;
    for (const auto& frame : timeline.frames) shown += frame.shown ? 1 : 0;
    if (shown == 0 && !timeline.frames.empty()) shown = 1;
    timeline.totalFrames = std::max<uint32_t>(1, shown ? shown : declaredFrames);
    timeline.declaresNoFrames =
        declaredFrames == 0 && std::none_of(timeline.frames.begin(), timeline.frames.end(),
                                            [](const swf::Frame& f) { return f.shown; });
    for (size_t i = 0; i < timeline.frames.size(); ++i) {
        for (const auto& label : timeline.frames[i].labels) {
            timeline.labels.emplace_back(label.name, static_cast<uint32_t>(i + 1));
        }
    }
    for (const auto& tag : tags) {
        const auto* data = std::get_if<swf::DefineSceneAndFrameLabelData>(&tag.body);
        if (!data) continue;
        for (const auto& scene : data->scenes) {
            timeline.scenes.emplace_back(scene.name, scene.frameOffset + 1);
        }
        for (const auto& label : data->labels) {
            if (!timeline.FrameOfLabel(label.label)) {
                timeline.labels.emplace_back(label.label, label.frame + 1);
            }
        }
    }
    // Stream sound: the first SoundStreamHead gives the encoding; each frame plays its first
    // block (a block before any head has nothing to play).
    const swf::SoundStreamHead* head = nullptr;
    std::vector<sound::StreamSound::Block> blocks;
    for (size_t i = 0; i < timeline.frames.size(); ++i) {
        bool blockSeen = false;
        for (const auto& tag : swf::FrameTags(tags, timeline.frames[i])) {
            if (const auto* h = std::get_if<swf::SoundStreamHead>(&tag.body)) {
                if (!head) head = h;
            } else if (const auto* block = std::get_if<swf::SoundStreamBlock>(&tag.body)) {
                if (head && !blockSeen && !block->data.empty()) {
                    blocks.push_back(sound::StreamSound::ReadBlock(
                        head->format, static_cast<uint32_t>(i + 1), block->data));
                    blockSeen = true;
                }
            }
        }
    }
    if (head && !blocks.empty()) {
        timeline.stream = std::make_shared<const sound::StreamSound>(*head, std::move(blocks));
    }
    return timeline;
}

std::span<const swf::Tag> Timeline::FrameTags(uint32_t frame) const {
    if (frame == 0 || frame > frames.size()) return {};
    return swf::FrameTags(tags, frames[frame - 1]);
}

std::optional<uint32_t> Timeline::FrameOfLabel(std::string_view label) const {
    for (const auto& [name, frame] : labels) {
        if (EqualsIgnoreAsciiCase(name, label)) return frame;
    }
    return std::nullopt;
}

std::shared_ptr<DisplayObject> SpriteCharacter::CreateInstance(MoviePlayer& player) const {
    auto clip = std::make_shared<MovieClip>(player, shared_from_this(), &timeline_);
    clip->SetLibrary(library_);
    clip->SetScalingGrid((library_ ? *library_ : player.GetLibrary()).ScalingGrid(Id()));
    return clip;
}

// ---- MovieClip ------------------------------------------------------------------------------

const Library& MovieClip::GetLibrary() const {
    return library_ ? *library_ : GetPlayer().GetLibrary();
}

// One depth's placement folded over the frames a goto passes.
struct MovieClip::GotoCommand {
    uint32_t frame = 0;
    swf::PlaceObject place;
    // The clip events of the placement that makes the object, in the timeline's own tags (the
    // copy above does not outlive the goto).
    const swf::ClipActions* clipActions = nullptr;

    GotoCommand(uint32_t frame_, const swf::PlaceObject& place_)
        : frame(frame_), place(place_), clipActions(place_.clipActions ? &*place_.clipActions
                                                                       : nullptr) {}

    // A placement on a depth the passed frames already fill is refused, as when played.
    void Merge(const swf::PlaceObject& later, uint32_t laterFrame) {
        if (!later.move && later.characterId) return;
        if (later.characterId && later.characterId != place.characterId) {
            // A replacement: the object counts as placed where its character changed.
            place.characterId = later.characterId;
            frame = laterFrame;
        }
        if (later.matrix) place.matrix = later.matrix;
        if (later.colorTransform) place.colorTransform = later.colorTransform;
        if (later.ratio) place.ratio = later.ratio;
        if (later.filters) place.filters = later.filters;
        if (later.blendMode) place.blendMode = later.blendMode;
        if (later.cacheAsBitmap) place.cacheAsBitmap = later.cacheAsBitmap;
        if (later.visible) place.visible = later.visible;
        if (later.backgroundColor) place.backgroundColor = later.backgroundColor;
    }
};

MovieClip::MovieClip(MoviePlayer& player, CharacterPtr character, const Timeline* timeline)
    : DisplayObject(player, std::move(character)), timeline_(timeline) {}

MovieClip::~MovieClip() {
    for (auto& [depth, child] : children_) child->SetParent(nullptr);
}

void MovieClip::OnAdded() {
    if (!registered_) {
        registered_ = true;
        GetPlayer().RegisterClip(*this);
    }
}

void MovieClip::OnRemoved() {
    if (removed_) return;
    // Children unload before their parent; a clip whose removal waited has sent its unload
    // events already.
    for (auto& [depth, child] : children_) child->OnRemoved();
    if (!PendingRemoval()) GetPlayer().SendClipEvent(*this, ClipEventKind::Unload);
    removed_ = true;
    GetPlayer().StopSoundsOf(this);
}

void MovieClip::RunFrame() {
    if (removed_) return;
    const bool root = this == GetPlayer().Root();
    if (loaded_ || !root) {
        GetPlayer().SendClipEvent(*this, loaded_ ? ClipEventKind::EnterFrame : ClipEventKind::Load);
    }
    if (removed_) return;
    if (currentFrame_ == 0) {
        StepForward();
        // The main timeline's load event follows its first frame's actions.
        if (root && !loaded_) GetPlayer().SendClipEvent(*this, ClipEventKind::Load);
        loaded_ = true;
        return;
    }
    loaded_ = true;
    if (!playing_) return;
    if (currentFrame_ < TotalFrames()) {
        StepForward();
        return;
    }
    if (!tailRun_ && currentFrame_ == TotalFrames() &&
        timeline_->frames.size() > TotalFrames() && !timeline_->frames[TotalFrames()].shown) {
        // Tags after the last ShowFrame run once when the clip plays past its last frame; the
        // frame number stays.
        tailRun_ = true;
        for (const auto& tag : timeline_->FrameTags(TotalFrames() + 1)) {
            if (removed_) return;
            RunControlTag(tag);
        }
        if (TotalFrames() <= 1) return;
    }
    if (looping_ && TotalFrames() > 1) {
        RunGoto(1);
        FollowStream(true);
    } else if (!looping_) {
        Stop();
    }
}

void MovieClip::Stop() {
    if (playing_ && timeline_->stream) GetPlayer().EndStreamAfterFrame(this);
    playing_ = false;
}

void MovieClip::GotoFrame(uint32_t frame, bool stop) {
    playing_ = !stop;
    // A frame past the end shows the last one without running its actions.
    const bool past = frame > TotalFrames();
    frame = std::clamp<uint32_t>(frame, 1, TotalFrames());
    const bool jumped = frame != currentFrame_;
    if (jumped) RunGoto(frame, !past);
    if (!playing_) {
        if (timeline_->stream) GetPlayer().StopStream(this);
        return;
    }
    if (jumped) FollowStream(true);
    // Playing into the last frame of a timeline that does not loop: that frame's sound plays
    // out, as when the frame is reached by playing.
    if (!looping_ && currentFrame_ == TotalFrames()) Stop();
}

void MovieClip::FollowStream(bool jumped) {
    const auto& stream = timeline_->stream;
    if (!stream || removed_) return;
    MoviePlayer& player = GetPlayer();
    if (jumped) {
        player.StopStream(this);
    } else if (player.StreamPlaying(this)) {
        // A stream plays on from frame to frame.
        return;
    }
    if (const auto block = stream->BlockOfFrame(currentFrame_)) {
        player.StartStream(this, stream, *block);
    }
}

bool MovieClip::GotoLabel(std::string_view label, bool stop) {
    auto frame = timeline_->FrameOfLabel(label);
    if (!frame) return false;
    GotoFrame(*frame, stop);
    return true;
}

void MovieClip::NextFrame() {
    if (currentFrame_ < TotalFrames()) {
        GotoFrame(currentFrame_ + 1, true);
    } else {
        playing_ = false;
    }
}

void MovieClip::PreviousFrame() {
    if (currentFrame_ > 1) {
        GotoFrame(currentFrame_ - 1, true);
    } else {
        playing_ = false;
    }
}

void MovieClip::StepForward() {
    const uint32_t next = currentFrame_ + 1;
    if (next > TotalFrames()) return;
    currentFrame_ = next;
    for (const auto& tag : timeline_->FrameTags(next)) {
        if (removed_) break;
        RunControlTag(tag);
    }
    FollowStream(false);
    if (!looping_ && currentFrame_ == TotalFrames()) Stop();
}

void MovieClip::RunControlTag(const swf::Tag& tag) {
    if (const auto* place = std::get_if<swf::PlaceObject>(&tag.body)) {
        const swf::ClipActions* actions = place->clipActions ? &*place->clipActions : nullptr;
        ApplyPlace(*place, currentFrame_, false, actions);
    } else if (const auto* remove = std::get_if<swf::RemoveObject>(&tag.body)) {
        ApplyRemove(*remove);
    } else if (const auto* action = std::get_if<swf::DoAction>(&tag.body)) {
        GetPlayer().QueueActions(*this, action->actions);
    } else if (const auto* init = std::get_if<swf::DoInitAction>(&tag.body)) {
        GetPlayer().QueueInitActions(*this, *init);
    } else if (const auto* import = std::get_if<swf::ImportAssets>(&tag.body)) {
        GetPlayer().QueueImportedInitActions(*this, *import);
    } else if (const auto* color = std::get_if<swf::SetBackgroundColor>(&tag.body)) {
        if (this == GetPlayer().Root()) GetPlayer().SetBackgroundColor(ToRender(color->color));
    } else if (const auto* start = std::get_if<swf::StartSound>(&tag.body)) {
        // Event sounds start when their frame is played, not when a jump passes over it.
        if (start->version == 1) {
            GetPlayer().StartSound(start->soundId, start->info, this);
        } else {
            GetPlayer().StartSound(start->className, start->info, this);
        }
    }
}

void MovieClip::ApplyPlace(const swf::PlaceObject& place, uint32_t frame, bool rewind,
                           const swf::ClipActions* clipActions) {
    DisplayObject* child = ChildAtDepth(place.depth);
    const bool placesNew = !place.move && place.characterId;
    if (!child) {
        if (place.characterId) Instantiate(place, frame, clipActions);
        return;
    }
    if (rewind) {
        // A rewind starts from an empty list: whatever the folded placement does not say about
        // an object that survived is back to its defaults; its character stays.
        swf::PlaceObject reset = place;
        if (!reset.matrix) reset.matrix = swf::Matrix{};
        if (!reset.colorTransform) reset.colorTransform = swf::ColorTransform{};
        if (!reset.ratio) reset.ratio = 0;
        if (!reset.blendMode) reset.blendMode = swf::BlendMode::Normal;
        if (!reset.filters) reset.filters = std::vector<swf::Filter>{};
        ApplyPlacement(*child, reset, false);
        child->SetPlaceFrame(frame);
        return;
    }
    if (placesNew) {
        // Flash Player refuses to place an object on an occupied depth; movies from SWF 10 on
        // get a warning line in their trace.
        if (GetPlayer().SwfVersion() >= 10) {
            GetPlayer().Trace("Warning: Failed to place object at depth " +
                              std::to_string(place.depth) + ".");
        }
        return;
    }
    if (place.characterId && *place.characterId != child->CharacterId()) {
        if (auto character = GetLibrary().Find(*place.characterId)) {
            if (child->ReplaceCharacter(std::move(character))) child->SetPlaceFrame(frame);
        }
    }
    ApplyPlacement(*child, place, false);
}

bool MovieClip::SurvivesRewind(const DisplayObject& child, const swf::PlaceObject* place) const {
    // Objects waiting for their removal go at the next frame anyway.
    if (child.PendingRemoval()) return true;
    // The timeline leaves alone what scripts put at the depths scripts use: clips they made and
    // objects they moved there (swapDepths); morph shapes excepted. Its own objects at those
    // depths are its to keep or remove.
    const bool morph = dynamic_cast<const MorphShape*>(&child) != nullptr;
    if (child.Depth() >= kScriptDepthBias && !morph &&
        (child.PlacedByScript() || child.TransformedByScript())) {
        return true;
    }
    if (child.PlacedByScript() || !place) return false;
    // The target frame keeps an object when its folded placement names the same instance: the
    // ratio (also an instance mark for clips) and, for other kinds, the character and clip
    // depth.
    if (child.Ratio() != place->ratio.value_or(0)) return false;
    if (dynamic_cast<const MovieClip*>(&child)) return true;
    if (!place->characterId || *place->characterId != child.CharacterId()) return false;
    return child.ClipDepth() == place->clipDepth.value_or(0);
}

void MovieClip::ApplyRemove(const swf::RemoveObject& remove) {
    DisplayObject* child = ChildAtDepth(remove.depth);
    if (!child || child->PlacedByScript()) return;
    if (remove.version == 1 && remove.characterId != child->CharacterId()) return;
    RemoveChild(remove.depth);
}

DisplayObject* MovieClip::Instantiate(const swf::PlaceObject& place, uint32_t frame,
                                      const swf::ClipActions* clipActions) {
    MoviePlayer& player = GetPlayer();
    auto character = GetLibrary().Find(*place.characterId);
    if (!character) {
        player.Log("PlaceObject of undefined character " + std::to_string(*place.characterId));
        return nullptr;
    }
    if (player.LiveObjects() >= MoviePlayer::kMaxObjects || NestingLevel() >= MoviePlayer::kMaxNesting) {
        player.Log("too many display objects; character " + std::to_string(character->Id()) +
                   " not placed");
        return nullptr;
    }
    DisplayObjectPtr object = character->CreateInstance(player);
    if (!object) {
        player.Log("character " + std::to_string(character->Id()) + " cannot be placed");
        return nullptr;
    }
    object->SetPlaceFrame(frame);
    ApplyPlacement(*object, place, true);
    DisplayObject* raw = object.get();
    MovieClip* clip = raw->AsMovieClip();
    if (clip) clip->SetClipActions(clipActions);
    PlaceChild(place.depth, std::move(object));
    player.ObjectPlaced(*raw);
    if (clip) clip->RunFrame();
    return raw;
}

void MovieClip::ApplyPlacement(DisplayObject& object, const swf::PlaceObject& place,
                               bool initial) {
    // The name and the clip depth are the creating placement's; later ones cannot change them.
    if (initial) {
        if (place.name) object.SetName(*place.name);
        if (place.clipDepth) object.SetClipDepth(*place.clipDepth);
    }
    // Once a script moved or recoloured the object, the timeline changes nothing of it.
    if (!initial && object.TransformedByScript()) return;
    if (place.matrix) object.SetMatrix(ToRender(*place.matrix));
    if (place.colorTransform) object.SetColorTransform(ToRender(*place.colorTransform));
    if (place.ratio) object.SetRatio(*place.ratio);
    if (place.blendMode) object.SetBlendMode(ToRender(*place.blendMode));
    if (place.filters) object.SetFilters(ToRender(*place.filters));
    if (place.cacheAsBitmap) object.SetCacheAsBitmap(*place.cacheAsBitmap);
    if (place.visible) object.SetVisible(*place.visible);
    if (place.backgroundColor) object.SetOpaqueBackground(ToRender(*place.backgroundColor));
}

void MovieClip::RunGoto(uint32_t target, bool runActions) {
    target = std::clamp<uint32_t>(target, 1, TotalFrames());
    if (target == currentFrame_) return;
    const bool rewind = target < currentFrame_;
    const uint32_t from = rewind ? 0 : currentFrame_;

    std::vector<GotoCommand> commands;
    std::vector<std::span<const uint8_t>> actions;
    std::vector<const swf::Tag*> sounds;
    for (uint32_t frame = from + 1; frame <= target; ++frame) {
        for (const auto& tag : timeline_->FrameTags(frame)) {
            if (const auto* place = std::get_if<swf::PlaceObject>(&tag.body)) {
                auto it = std::find_if(commands.begin(), commands.end(), [&](const GotoCommand& c) {
                    return c.place.depth == place->depth;
                });
                if (it != commands.end()) {
                    it->Merge(*place, frame);
                } else {
                    commands.emplace_back(frame, *place);
                }
            } else if (const auto* remove = std::get_if<swf::RemoveObject>(&tag.body)) {
                std::erase_if(commands,
                              [&](const GotoCommand& c) { return c.place.depth == remove->depth; });
                // Going forward, an object that existed before the goto goes at once; a
                // rewind decides below from what the target frame keeps.
                if (!rewind) ApplyRemove(*remove);
            } else if (const auto* action = std::get_if<swf::DoAction>(&tag.body)) {
                if (frame == target && runActions) actions.push_back(action->actions);
            } else if (const auto* init = std::get_if<swf::DoInitAction>(&tag.body)) {
                // Init actions of every frame reached run, once each.
                GetPlayer().QueueInitActions(*this, *init);
            } else if (const auto* import = std::get_if<swf::ImportAssets>(&tag.body)) {
                GetPlayer().QueueImportedInitActions(*this, *import);
            } else if (std::holds_alternative<swf::StartSound>(tag.body)) {
                // The target frame's event sounds start as when it is played (a loop back to
                // frame 1 starts them again); those of the frames passed over do not.
                if (frame == target) sounds.push_back(&tag);
            } else if (const auto* color = std::get_if<swf::SetBackgroundColor>(&tag.body)) {
                if (this == GetPlayer().Root()) {
                    GetPlayer().SetBackgroundColor(ToRender(color->color));
                }
            }
        }
    }

    if (rewind) {
        std::vector<int> gone;
        for (const auto& [depth, child] : children_) {
            auto it = std::find_if(commands.begin(), commands.end(),
                                   [&](const GotoCommand& c) { return c.place.depth == depth; });
            if (!SurvivesRewind(*child, it == commands.end() ? nullptr : &it->place)) {
                gone.push_back(depth);
            }
        }
        for (int depth : gone) RemoveChild(depth);
    }
    currentFrame_ = target;

    // Objects of earlier frames first, then the target frame's in tag order, so that actions
    // queue in the order a normal arrival at the frame gives.
    for (const auto& command : commands) {
        if (removed_) return;
        if (command.frame < target) {
            ApplyPlace(command.place, command.frame, rewind, command.clipActions);
        }
    }
    // The target frame's own actions queue before the objects that frame places run theirs.
    for (const auto& code : actions) GetPlayer().QueueActions(*this, code);
    for (const auto& command : commands) {
        if (removed_) return;
        if (command.frame == target) {
            ApplyPlace(command.place, command.frame, rewind, command.clipActions);
        }
    }
    for (const swf::Tag* sound : sounds) RunControlTag(*sound);
}

DisplayObject* MovieClip::ChildAtDepth(int depth) const {
    auto it = children_.find(depth);
    return it == children_.end() ? nullptr : it->second.get();
}

DisplayObject* MovieClip::ChildByName(std::string_view name) const {
    const bool caseSensitive = GetPlayer().SwfVersion() >= 7;
    for (const auto& [depth, child] : children_) {
        if (caseSensitive ? child->Name() == name : EqualsIgnoreAsciiCase(child->Name(), name)) {
            return child.get();
        }
    }
    return nullptr;
}

void MovieClip::PlaceChild(int depth, DisplayObjectPtr child) {
    RemoveChildAt(depth);
    child->SetDepth(depth);
    child->SetParent(this);
    DisplayObject* raw = child.get();
    children_[depth] = std::move(child);
    MarkChanged();
    raw->OnAdded();
}

DisplayObject* MovieClip::PlaceScripted(int depth, DisplayObjectPtr child) {
    child->SetPlacedByScript(true);
    DisplayObject* raw = child.get();
    PlaceChild(depth, std::move(child));
    return raw;
}

void MovieClip::SwapChildDepth(DisplayObject& child, int depth) {
    const int from = child.Depth();
    auto it = children_.find(from);
    if (it == children_.end() || it->second.get() != &child || from == depth) return;
    DisplayObjectPtr moving = std::move(it->second);
    children_.erase(it);
    if (auto occupant = children_.find(depth); occupant != children_.end()) {
        DisplayObjectPtr other = std::move(occupant->second);
        children_.erase(occupant);
        other->SetDepth(from);
        children_[from] = std::move(other);
    }
    moving->SetDepth(depth);
    children_[depth] = std::move(moving);
    MarkChanged();
}

std::optional<int> MovieClip::HighestDepth() const {
    if (children_.empty()) return std::nullopt;
    return children_.rbegin()->first;
}

namespace {

// Whether an object or a descendant has an unload clip event or an onUnload method.
bool HasUnloadHandlers(MoviePlayer& player, DisplayObject& object, int level = 0) {
    MovieClip* clip = object.AsMovieClip();
    if (!clip || level > MoviePlayer::kMaxNesting) return false;
    if (const swf::ClipActions* actions = clip->ClipActions()) {
        for (const auto& record : actions->records) {
            if (record.events & swf::ClipEvent::Unload) return true;
        }
    }
    if (player.Scripts().HasUnloadMethod(player, *clip)) return true;
    for (const auto& [depth, child] : clip->Children()) {
        if (HasUnloadHandlers(player, *child, level + 1)) return true;
    }
    return false;
}

// Flags an object and its descendants as waiting for removal and sends their unload events,
// children first.
void MarkPendingRemoval(MoviePlayer& player, DisplayObject& object, int level = 0) {
    if (level > MoviePlayer::kMaxNesting) return;
    if (MovieClip* clip = object.AsMovieClip()) {
        for (const auto& [depth, child] : clip->Children()) {
            MarkPendingRemoval(player, *child, level + 1);
        }
        if (!clip->PendingRemoval()) player.SendClipEvent(*clip, ClipEventKind::Unload);
    }
    object.SetPendingRemoval(true);
}

}  // namespace

void MovieClip::RemoveChild(int depth) {
    auto it = children_.find(depth);
    if (it == children_.end()) return;
    MoviePlayer& player = GetPlayer();
    const int waiting = -depth - 1;
    if (depth < 0 || children_.count(waiting) || !player.Scripts().RunsClipEvents() ||
        player.SwfVersion() < 5 || !HasUnloadHandlers(player, *it->second)) {
        RemoveChildAt(depth);
        return;
    }
    DisplayObjectPtr child = std::move(it->second);
    children_.erase(it);
    child->SetDepth(waiting);
    DisplayObject* raw = child.get();
    children_[waiting] = std::move(child);
    MarkPendingRemoval(player, *raw);
    player.RemoveAtNextFrame(*raw);
}

void MovieClip::RemoveChildAt(int depth) {
    auto it = children_.find(depth);
    if (it == children_.end()) return;
    DisplayObjectPtr child = std::move(it->second);
    children_.erase(it);
    child->OnRemoved();
    child->SetParent(nullptr);
    MarkChanged();
}

Drawing& MovieClip::EditDrawing() {
    if (!drawing_) drawing_ = std::make_unique<Drawing>();
    MarkChanged();
    return *drawing_;
}

void MovieClip::Render(RenderContext& context, const WorldTransform& world) {
    if (drawing_ && !drawing_->Empty()) {
        context.renderer.DrawShape(drawing_->GetShape(), world.matrix, world.colorTransform);
    }
    RenderChildren(context, world, children_, scalingGrid_, Matrix());
}

render::Rect MovieClip::LocalBounds() const {
    render::Rect bounds = ChildrenBounds(children_);
    if (drawing_) bounds.Include(drawing_->Bounds());
    return bounds;
}

bool MovieClip::HitTest(render::Point local) const {
    if (drawing_ && !drawing_->Empty() && render::ShapeContains(drawing_->GetShape(), local)) {
        return true;
    }
    return HitTestChildren(children_, local, *this);
}

bool HitTestChildren(const std::map<int, DisplayObjectPtr>& children, render::Point local,
                     const DisplayObject& container) {
    // Masks in force: a mask placed at depth d with clip depth c covers depths d+1..c.
    std::vector<const DisplayObject*> masks;
    std::optional<render::Point> stage;
    for (const auto& [depth, child] : children) {
        while (!masks.empty() && masks.back()->ClipDepth() < depth) masks.pop_back();
        if (child->ClipDepth() > 0) {
            masks.push_back(child.get());
            continue;
        }
        if (!child->Visible() || child->IsScriptMask() || child->PendingRemoval()) continue;
        const render::Matrix& matrix = child->Matrix();
        if (!matrix.Invertible()) continue;
        bool masked = false;
        for (const DisplayObject* mask : masks) {
            const render::Matrix& m = mask->Matrix();
            if (!m.Invertible() || !mask->HitTest(m.Inverted().Apply(local))) {
                masked = true;
                break;
            }
        }
        if (masked) continue;
        if (const DisplayObject* scriptMask = child->ScriptMask()) {
            if (!stage) stage = container.StageMatrix().Apply(local);
            if (!scriptMask->HitTestStage(*stage, false)) continue;
        }
        if (child->HitTest(matrix.Inverted().Apply(local))) return true;
    }
    return false;
}

// ---- Drawing containers ---------------------------------------------------------------------

namespace {

// The object's bounds filled with its opaque background colour.
void RenderOpaqueBackground(RenderContext& context, const DisplayObject& child,
                            const WorldTransform& world) {
    const render::Rect bounds = child.LocalBounds();
    if (bounds.Empty()) return;
    render::ShapeBuilder builder;
    builder.SetFill1(builder.AddFill(render::FillStyle::Solid(*child.OpaqueBackground())));
    builder.Rectangle(bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax);
    context.renderer.DrawShape(builder.Build(), world.matrix, render::ColorTransform{});
}

// Objects drawn through a bitmap cache land on whole device pixels: the cache's top-left corner,
// the device bounds' minimum, is rounded half away from zero, and the object moves with it.
// Filtered objects are left where they are: their layers are already on the device grid, and
// moving them measurably departs from Flash's pictures.
void SnapToPixels(const DisplayObject& child, WorldTransform& world) {
    const render::Rect bounds = child.LocalBounds();
    if (bounds.Empty()) return;
    const render::Rect device = world.matrix.Apply(bounds);
    world.matrix.tx += std::round(device.xMin) - device.xMin;
    world.matrix.ty += std::round(device.yMin) - device.yMin;
}

void RenderOne(RenderContext& context, DisplayObject& child, WorldTransform world) {
    if (!context.drawingMask && child.CacheAsBitmap() && child.Filters().empty()) {
        SnapToPixels(child, world);
    }
    if (child.OpaqueBackground() && !context.drawingMask) {
        RenderOpaqueBackground(context, child, world);
    }
    const bool layered = !context.drawingMask && (child.BlendMode() != render::BlendMode::Normal ||
                                                  !child.Filters().empty());
    if (!layered) {
        child.Render(context, world);
        return;
    }
    render::LayerEffects effects;
    effects.blendMode = child.BlendMode();
    effects.filters.reserve(child.Filters().size());
    for (const auto& filter : child.Filters()) {
        effects.filters.push_back(render::Scaled(filter, context.viewScale, context.viewScale));
    }
    if (child.BlendMode() == render::BlendMode::Layer) {
        // The group takes the colour transform as a whole.
        effects.colorTransform = world.colorTransform;
        world.colorTransform = render::ColorTransform{};
    }
    context.renderer.PushLayer(effects);
    child.Render(context, world);
    context.renderer.PopLayer();
}

}  // namespace

void RenderChildren(RenderContext& context, const WorldTransform& world,
                    const std::map<int, DisplayObjectPtr>& children,
                    const std::optional<render::Rect>& scalingGrid,
                    const render::Matrix& ownMatrix) {
    std::optional<ScalingGridMap> grid;
    if (scalingGrid) grid = ScalingGridMap::For(*scalingGrid, ownMatrix, children);

    std::vector<int> masks;  // clip depths of the open masks, innermost last
    for (const auto& [depth, child] : children) {
        while (!masks.empty() && depth > masks.back()) {
            context.renderer.PopMask();
            masks.pop_back();
        }
        WorldTransform childWorld{world.matrix * child->Matrix(),
                                  world.colorTransform * child->ColorTransform()};
        if (child->ClipDepth() > 0) {
            // A mask inside a mask's content adds nothing to the coverage.
            if (context.drawingMask) continue;
            context.renderer.BeginMask();
            context.drawingMask = true;
            if (grid) {
                grid->Render(context, *child, world);
            } else {
                child->Render(context, childWorld);
            }
            context.drawingMask = false;
            context.renderer.EndMask();
            masks.push_back(child->ClipDepth());
            continue;
        }
        if (!child->Visible()) continue;
        // A clip that masks another by setMask shows only through that one.
        if (child->IsScriptMask()) continue;
        // (A mask taken off the stage masks nothing.)
        DisplayObject* scriptMask = context.drawingMask ? nullptr : child->ScriptMask();
        if (scriptMask && !scriptMask->Parent()) scriptMask = nullptr;
        if (scriptMask) {
            context.renderer.BeginMask();
            context.drawingMask = true;
            scriptMask->Render(context, {context.stageToDevice * scriptMask->StageMatrix(), {}});
            context.drawingMask = false;
            context.renderer.EndMask();
        }
        if (!grid || !grid->Render(context, *child, world)) RenderOne(context, *child, childWorld);
        if (scriptMask) context.renderer.PopMask();
    }
    while (!masks.empty()) {
        context.renderer.PopMask();
        masks.pop_back();
    }
}

render::Rect ChildrenBounds(const std::map<int, DisplayObjectPtr>& children) {
    render::Rect bounds;
    for (const auto& [depth, child] : children) {
        if (child->ClipDepth() > 0) continue;
        const render::Rect local = child->LocalBounds();
        if (!local.Empty()) bounds.Include(child->Matrix().Apply(local));
    }
    return bounds;
}

}  // namespace flash::display
