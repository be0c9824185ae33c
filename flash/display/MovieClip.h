// Movie clips: the main timeline and every placed sprite. A clip owns a display list (children by
// depth) and plays its timeline: each frame's control tags place, move, replace and remove
// children, queue frame actions and set labels.
//
// Timeline semantics (those of Flash Player):
// - A new clip shows frame 1 as soon as it is placed; afterwards it advances one frame per movie
//   frame while playing. At its last frame a clip with more than one frame goes back to frame 1
//   (a goto), unless looping is switched off (the main timeline with Loop false), in which case it
//   stops there. A one-frame clip never re-runs its frame.
// - A goto forward applies the control tags of the frames in between, folded per depth, so an
//   object that exists in the target frame is created once; only the target frame's actions run.
// - A goto backward rebuilds from frame 1: a timeline child stays (same instance, placement
//   reset to what the timeline says for the target frame) when the target frame's folded
//   placement at its depth names it (same ratio; for kinds other than clips also the same
//   character and clip depth); other timeline children are removed, missing ones are created.
//   What scripts made or moved to script depths stays.
// - A placement on an occupied depth is refused (with Flash Player's warning in the trace); a
//   later placement of an object never changes its name or clip depth.
// - A goto to the current frame does nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/Drawing.h"
#include "flash/sound/StreamSound.h"
#include "flash/swf/Movie.h"
#include "flash/swf/Types.h"

namespace flash::display {

// Timeline depth 16384 is script depth 0: timeline objects sit below it, objects scripts make
// at or above it.
constexpr int kScriptDepthBias = 16384;

// A timeline: the control tags of a sprite or of the main movie, split into frames. The tags
// belong to the movie, which outlives every timeline made from it.
struct Timeline {
    std::span<const swf::Tag> tags;
    std::vector<swf::Frame> frames;
    // The frames played: those the tag stream shows (the declared count only when the stream
    // shows none), at least 1; frames past `frames` are empty.
    uint32_t totalFrames = 1;
    // The header declares no frame and the stream shows none: the timeline still plays its one
    // frame, but scripts read 0 for its frame counts and its current frame.
    bool declaresNoFrames = false;
    // The stream sound of the timeline, if it has one.
    std::shared_ptr<const sound::StreamSound> stream;
    // Labels with their 1-based frames, in timeline order.
    std::vector<std::pair<std::string, uint32_t>> labels;
    // Scenes with their first 1-based frames (main timeline only), in order.
    std::vector<std::pair<std::string, uint32_t>> scenes;

    // `declaredFrames` is the frame count of the header or DefineSprite.
    static Timeline Build(std::span<const swf::Tag> tags, uint32_t declaredFrames);

    // The tags of a 1-based frame (empty past the end).
    std::span<const swf::Tag> FrameTags(uint32_t frame) const;
    // The frame of a label (case-insensitive, as Flash Player compares labels).
    std::optional<uint32_t> FrameOfLabel(std::string_view label) const;
};

class Library;

// DefineSprite. `library` is the dictionary the sprite's timeline names characters in (the one
// of the movie that defined it, which may be an imported movie); null means the player's.
class SpriteCharacter final : public Character {
public:
    SpriteCharacter(uint16_t id, Timeline timeline, const Library* library = nullptr)
        : Character(id), timeline_(std::move(timeline)), library_(library) {}
    CharacterKind Kind() const override { return CharacterKind::Sprite; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;
    const Timeline& GetTimeline() const { return timeline_; }
    const Library* GetLibrary() const { return library_; }

private:
    Timeline timeline_;
    const Library* library_;
};

class MovieClip final : public DisplayObject {
public:
    // `timeline` must outlive the clip (it belongs to `character` or to the player's movie).
    MovieClip(MoviePlayer& player, CharacterPtr character, const Timeline* timeline);
    ~MovieClip() override;

    // 1-based; 0 before the first frame ran.
    uint32_t CurrentFrame() const { return currentFrame_; }
    uint32_t TotalFrames() const { return timeline_->totalFrames; }
    // Timeline::declaresNoFrames.
    bool DeclaresNoFrames() const { return timeline_->declaresNoFrames; }
    const Timeline& GetTimeline() const { return *timeline_; }

    // The dictionary the clip's timeline names characters in: the one of the movie the clip
    // belongs to (the player's own, an imported movie's, a loaded movie's). It must outlive
    // the clip; the player keeps every movie it loaded until it unloads.
    const Library& GetLibrary() const;
    void SetLibrary(const Library* library) { library_ = library; }

    bool Playing() const { return playing_; }
    void Play() { playing_ = true; }
    // Stopping lets the stream sound of the current frame play out, then ends it.
    void Stop();
    // When false, the clip stops at its last frame instead of going back to frame 1.
    void SetLooping(bool looping) { looping_ = looping; }

    // One movie frame: the first frame of a new clip, or the next frame while playing.
    void RunFrame();
    // Goes to a 1-based frame (clamped to the timeline) and stops or plays there; a frame past
    // the end shows the last frame without running its actions.
    void GotoFrame(uint32_t frame, bool stop);
    // False when the label does not exist (nothing happens then).
    bool GotoLabel(std::string_view label, bool stop);
    void NextFrame();
    void PreviousFrame();

    // True once the clip has been taken off the stage; it never plays again.
    bool Removed() const { return removed_; }
    // _lockroot: _root in the clip's scripts (and those of its descendants) names this clip.
    bool LockRoot() const { return lockRoot_; }
    void SetLockRoot(bool lock) { lockRoot_ = lock; }

    // The onClipEvent blocks of the placement that made the clip (they belong to the movie).
    const swf::ClipActions* ClipActions() const { return clipActions_; }
    void SetClipActions(const swf::ClipActions* actions) { clipActions_ = actions; }

    // The display list.
    const std::map<int, DisplayObjectPtr>& Children() const { return children_; }
    DisplayObject* ChildAtDepth(int depth) const;
    // The first child with this instance name (case-insensitive before SWF 7).
    DisplayObject* ChildByName(std::string_view name) const;
    // Puts an object at a depth, replacing (and removing) any occupant.
    void PlaceChild(int depth, DisplayObjectPtr child);
    // Takes a child off at once.
    void RemoveChildAt(int depth);
    // The removal of a timeline's RemoveObject, a goto or a script: a child with unload
    // handlers waits at depth -depth-1 until the player's next frame (ScriptMachine.h).
    void RemoveChild(int depth);
    // A child made by a script: placed like PlaceChild, flagged as placed by script. The caller
    // names it and runs its first frame.
    DisplayObject* PlaceScripted(int depth, DisplayObjectPtr child);
    // Moves a child to `depth`; an object already there takes the child's old depth.
    void SwapChildDepth(DisplayObject& child, int depth);
    // The highest depth in use; nullopt without children.
    std::optional<int> HighestDepth() const;

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool HitTest(render::Point local) const override;
    MovieClip* AsMovieClip() override { return this; }
    bool Scriptable() const override { return true; }
    void OnAdded() override;
    void OnRemoved() override;

    // 9-slice scaling: the centre rectangle (twips) that alone stretches when the clip is scaled.
    void SetScalingGrid(std::optional<render::Rect> grid) { scalingGrid_ = grid; }
    const std::optional<render::Rect>& ScalingGrid() const { return scalingGrid_; }

    // What scripts draw into the clip (below its children). EditDrawing makes it on first use
    // and marks the clip changed; callers change it right away.
    Drawing& EditDrawing();
    const Drawing* GetDrawing() const { return drawing_.get(); }

private:
    struct GotoCommand;

    // Applies one frame's tags in order (the normal advance to currentFrame_ + 1).
    void StepForward();
    // `runActions` false: the target frame's actions do not run (a goto past the last frame).
    void RunGoto(uint32_t target, bool runActions = true);
    // `clipActions`: the clip events of the tag that places the object (they must outlive it).
    void ApplyPlace(const swf::PlaceObject& place, uint32_t frame, bool rewind,
                    const swf::ClipActions* clipActions);
    void ApplyRemove(const swf::RemoveObject& remove);
    void RunControlTag(const swf::Tag& tag);
    // Starts the stream sound at the current frame's block after a jump, or when none plays.
    void FollowStream(bool jumped);
    // Creates and places a new child from a PlaceObject with a character.
    DisplayObject* Instantiate(const swf::PlaceObject& place, uint32_t frame,
                               const swf::ClipActions* clipActions);
    // `initial`: the placement that creates the object (name and clip depth are set only then).
    static void ApplyPlacement(DisplayObject& object, const swf::PlaceObject& place, bool initial);
    // Whether a child stays through a rewind to a frame whose folded placement at its depth is
    // `place` (null when that frame has nothing there).
    bool SurvivesRewind(const DisplayObject& child, const swf::PlaceObject* place) const;

    const Timeline* timeline_;
    const Library* library_ = nullptr;
    std::map<int, DisplayObjectPtr> children_;
    uint32_t currentFrame_ = 0;
    bool playing_ = true;
    bool looping_ = true;
    bool removed_ = false;
    bool lockRoot_ = false;
    bool registered_ = false;
    // Whether the clip has received its load event (afterwards it gets enterFrame).
    bool loaded_ = false;
    // The tags after the last ShowFrame have run.
    bool tailRun_ = false;
    const swf::ClipActions* clipActions_ = nullptr;
    std::optional<render::Rect> scalingGrid_;
    std::unique_ptr<Drawing> drawing_;
};

// Draws a container's children in depth order with their masks (clip depths), blend modes and
// filters. Shared by movie clips and buttons. With a scaling grid, `ownMatrix` (the container's
// own placement matrix) decides the 9-slice stretch of its shapes.
void RenderChildren(RenderContext& context, const WorldTransform& world,
                    const std::map<int, DisplayObjectPtr>& children,
                    const std::optional<render::Rect>& scalingGrid = std::nullopt,
                    const render::Matrix& ownMatrix = render::Matrix{});

// Whether a point in the container's twips lies on one of its visible children, within the
// masks (clip depths and script masks) that apply to it.
bool HitTestChildren(const std::map<int, DisplayObjectPtr>& children, render::Point local,
                     const DisplayObject& container);

// The union of the children's bounds in the container's twips.
render::Rect ChildrenBounds(const std::map<int, DisplayObjectPtr>& children);

}  // namespace flash::display
