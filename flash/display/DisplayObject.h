// Display objects: the instances on a display list. Every object has its placement (depth,
// matrix, colour transform, ratio, name, clip depth, blend mode, filters, visibility), set by the
// timeline's PlaceObject tags, and draws itself through the renderer. Containers (movie clips,
// buttons) draw their children in depth order and apply masks and layers; leaf kinds (shapes,
// morph shapes, texts, bitmaps) only draw their own content.
//
// Ownership: a parent owns its children (shared pointers on its display list); Parent() is a
// plain back pointer cleared when the child is removed. Objects created by the timeline never
// outnumber MoviePlayer::kMaxObjects, and containers nest at most MoviePlayer::kMaxNesting deep.
//
// Change tracking: every setter that changes what would be drawn calls MarkChanged(), which
// tells the player that the next Draw would differ from the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flash/display/Character.h"
#include "flash/render/Effects.h"
#include "flash/render/Geometry.h"
#include "flash/render/Renderer.h"

namespace flash::display {

class MovieClip;
class MoviePlayer;

// A placement matrix as scripts see it: scales (1 = 100%), rotation in degrees and the skew of
// the y axis against the x axis in radians. Scripts that set one of them keep the others as they
// were set rather than as the matrix would give them back.
struct TransformParts {
    double xScale = 1;
    double yScale = 1;
    double rotation = 0;
    double skew = 0;
};

// What a draw pass carries down the tree.
struct RenderContext {
    render::Renderer& renderer;
    // Stage pixels to device pixels (for filters and strokes that ignore object scaling).
    double viewScale = 1;
    // True while drawing a mask's coverage: colours do not matter, layers and filters are skipped.
    bool drawingMask = false;
    // Stage twips to device pixels (where a script mask elsewhere in the tree draws).
    render::Matrix stageToDevice;
};

// Where and how an object draws: its local twips to device pixels, and the colour transform
// concatenated from the stage down to it.
struct WorldTransform {
    render::Matrix matrix;
    render::ColorTransform colorTransform;
};

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject(MoviePlayer& player, CharacterPtr character);
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    MoviePlayer& GetPlayer() const { return player_; }
    // The character shown; null for the main timeline and for objects made by scripts.
    const Character* GetCharacter() const { return character_.get(); }
    const CharacterPtr& CharacterRef() const { return character_; }
    uint16_t CharacterId() const { return character_ ? character_->Id() : 0; }

    // The container (movie clip or button) holding this object; null off the display list and
    // for the main timeline.
    DisplayObject* Parent() const { return parent_; }
    // Both change the object's target path (MoviePlayer::PathEpoch).
    void SetParent(DisplayObject* parent);
    // How many containers are above this object (0 for the main timeline).
    int NestingLevel() const;

    int Depth() const { return depth_; }
    void SetDepth(int depth) { depth_ = depth; }

    // The frame of the parent's timeline whose PlaceObject created this object (1-based); 0 for
    // objects not placed by the timeline.
    uint32_t PlaceFrame() const { return placeFrame_; }
    void SetPlaceFrame(uint32_t frame) { placeFrame_ = frame; }

    const render::Matrix& Matrix() const { return matrix_; }
    void SetMatrix(const render::Matrix& matrix);
    // Scales, rotation and skew: those a script set, else derived from the matrix.
    const TransformParts& Parts() const;
    // Sets the matrix's linear part from `parts` and keeps them as set; the translation stays.
    void SetParts(const TransformParts& parts);
    // Moves the object without touching its scales and rotation.
    void SetTranslation(double tx, double ty);
    // Once a script moved, scaled, rotated or recoloured an object, its timeline's placements
    // no longer change those properties (Flash Player's rule).
    bool TransformedByScript() const { return transformedByScript_; }
    void SetTransformedByScript(bool transformed) { transformedByScript_ = transformed; }
    // Placed by a script (attachMovie, duplicateMovieClip, createEmptyMovieClip): the timeline
    // does not remove it.
    bool PlacedByScript() const { return placedByScript_; }
    void SetPlacedByScript(bool placed) { placedByScript_ = placed; }
    // Removed, but kept on its parent's list until the next frame (see MovieClip::RemoveChild).
    bool PendingRemoval() const { return pendingRemoval_; }
    void SetPendingRemoval(bool pending) { pendingRemoval_ = pending; }
    // Movie clips, buttons and edit texts: the objects scripts can reach by name.
    virtual bool Scriptable() const { return false; }
    // On the stage: the main timeline or a descendant of it.
    bool OnStage() const;
    const render::ColorTransform& ColorTransform() const { return colorTransform_; }
    void SetColorTransform(const render::ColorTransform& transform);

    uint16_t Ratio() const { return ratio_; }
    // Morph shapes draw the interpolation at this ratio (0..65535); other kinds keep the value.
    virtual void SetRatio(uint16_t ratio);

    const std::string& Name() const { return name_; }
    void SetName(std::string name);

    // Objects up to this depth (and above this one) are masked by this object; 0: not a mask.
    int ClipDepth() const { return clipDepth_; }
    void SetClipDepth(int depth);

    render::BlendMode BlendMode() const { return blendMode_; }
    void SetBlendMode(render::BlendMode mode);
    // Filters in stage pixels (the SWF values).
    const std::vector<render::Filter>& Filters() const { return filters_; }
    void SetFilters(std::vector<render::Filter> filters);
    // A hint only: drawing is the same either way.
    bool CacheAsBitmap() const { return cacheAsBitmap_; }
    void SetCacheAsBitmap(bool cache) { cacheAsBitmap_ = cache; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // opaqueBackground: a colour filling the object's bounds behind it.
    const std::optional<render::Rgba>& OpaqueBackground() const { return opaqueBackground_; }
    void SetOpaqueBackground(std::optional<render::Rgba> color);

    // setMask: `mask` clips this object to its coverage (null takes the mask away). An object
    // masks one other at a time; a mask is not drawn itself. Either side may go away first.
    void SetScriptMask(DisplayObject* mask);
    // The mask while it still exists; null otherwise.
    DisplayObject* ScriptMask() const { return scriptMask_.lock().get(); }
    bool IsScriptMask() const { return !maskedObject_.expired(); }
    // This object's matrix concatenated with its parents' up to the stage.
    render::Matrix StageMatrix() const;

    // Draws the object's own content (and, for containers, its children) with `world`
    // already including this object's matrix and colour transform. Masks, layers and filters
    // of this object are the parent's business (see MovieClip).
    virtual void Render(RenderContext& context, const WorldTransform& world) = 0;
    // Bounds of the content in local twips (empty when there is nothing to draw).
    virtual render::Rect LocalBounds() const = 0;
    // Whether a point (in this object's twips) lies on what the object draws: shapes by their
    // outlines and fills, texts, bitmaps and videos by their bounds, containers by their visible
    // children within their masks. This object's own visibility is the caller's business.
    virtual bool HitTest(render::Point local) const;
    // The same for a point in stage twips, with this object's and its parents' visibility and
    // masks taken into account when `visibleOnly`.
    bool HitTestStage(render::Point stage, bool visibleOnly = true) const;

    // PlaceObject with a character on an occupied depth. Kinds whose content is only their
    // character (shapes, morph shapes, texts, bitmaps) switch to `character` when it is of a
    // kind they can show and return true; containers return false and keep their content.
    virtual bool ReplaceCharacter(CharacterPtr character);

    virtual MovieClip* AsMovieClip() { return nullptr; }

    // After being put on a display list, and before being taken off one.
    virtual void OnAdded() {}
    virtual void OnRemoved() {}

protected:
    void MarkChanged();
    void SetCharacterRef(CharacterPtr character) { character_ = std::move(character); }

private:
    MoviePlayer& player_;
    CharacterPtr character_;
    DisplayObject* parent_ = nullptr;
    int depth_ = 0;
    uint32_t placeFrame_ = 0;
    render::Matrix matrix_;
    mutable TransformParts parts_;
    mutable bool partsKnown_ = true;
    bool transformedByScript_ = false;
    bool placedByScript_ = false;
    bool pendingRemoval_ = false;
    render::ColorTransform colorTransform_;
    uint16_t ratio_ = 0;
    std::string name_;
    int clipDepth_ = 0;
    render::BlendMode blendMode_ = render::BlendMode::Normal;
    std::vector<render::Filter> filters_;
    bool cacheAsBitmap_ = false;
    bool visible_ = true;
    std::optional<render::Rgba> opaqueBackground_;
    std::weak_ptr<DisplayObject> scriptMask_;
    std::weak_ptr<DisplayObject> maskedObject_;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace flash::display
