/*
 * Implements the state every display object shares. Placement setters report drawing changes to
 * the player, and parent and name setters report target path changes. Two objects can be linked as
 * script mask and masked object, and the matrix's scales, rotation and skew are cached for
 * scripts. Each object adds itself to the player's object count when constructed and removes
 * itself when destroyed.
 */
#include "flash/display/DisplayObject.h"

#include <cmath>
#include <numbers>

#include "flash/display/MoviePlayer.h"

namespace flash::display {

bool DisplayObject::HitTest(render::Point local) const {
    const render::Rect bounds = LocalBounds();
    // Points on the edges count as hits; empty bounds never hit.
    return !bounds.Empty() && local.x >= bounds.xMin && local.x <= bounds.xMax &&
           local.y >= bounds.yMin && local.y <= bounds.yMax;
}

bool DisplayObject::HitTestStage(render::Point stage, bool visibleOnly) const {
    if (visibleOnly) {
        // A hidden object anywhere on the way up makes the point miss.
        for (const DisplayObject* o = this; o; o = o->Parent()) {
            if (!o->Visible()) return false;
        }
    }
    const render::Matrix toStage = StageMatrix();
    // A singular stage matrix, such as one with a zero scale, cannot map the point back, so the
    // point misses.
    if (!toStage.Invertible()) return false;
    return HitTest(toStage.Inverted().Apply(stage));
}

std::shared_ptr<DisplayObject> Character::CreateInstance(MoviePlayer&) const {
    return nullptr;
}

DisplayObject::DisplayObject(MoviePlayer& player, CharacterPtr character)
    : player_(player), character_(std::move(character)) {
    player_.CountObject(+1);
}

DisplayObject::~DisplayObject() {
    player_.CountObject(-1);
}

void DisplayObject::SetScriptMask(DisplayObject* mask) {
    // The current mask is unlinked first, so it no longer reports itself as a mask.
    if (auto old = scriptMask_.lock()) {
        old->maskedObject_.reset();
        old->MarkChanged();
    }
    scriptMask_.reset();
    // Passing this object as its own mask leaves it unmasked.
    if (mask && mask != this) {
        // A mask masks one object at a time, so the object it masked before loses its mask.
        if (auto previous = mask->maskedObject_.lock(); previous && previous.get() != this) {
            previous->scriptMask_.reset();
            previous->MarkChanged();
        }
        mask->maskedObject_ = weak_from_this();
        scriptMask_ = mask->weak_from_this();
        mask->MarkChanged();
    }
    MarkChanged();
}

render::Matrix DisplayObject::StageMatrix() const {
    render::Matrix matrix = Matrix();
    // Parents multiply on the left, so the result maps local twips to stage twips: inside parent P
    // and grandparent G it is G * P * M.
    for (const DisplayObject* up = parent_; up; up = up->parent_) matrix = up->Matrix() * matrix;
    return matrix;
}

void DisplayObject::SetParent(DisplayObject* parent) {
    if (parent != parent_) player_.NotePathChange();
    parent_ = parent;
}

void DisplayObject::SetName(std::string name) {
    if (name != name_) player_.NotePathChange();
    name_ = std::move(name);
}

int DisplayObject::NestingLevel() const {
    int level = 0;
    for (const DisplayObject* p = parent_; p; p = p->Parent()) ++level;
    return level;
}

void DisplayObject::MarkChanged() {
    player_.MarkChanged();
}

void DisplayObject::SetMatrix(const render::Matrix& matrix) {
    if (matrix == matrix_) return;
    matrix_ = matrix;
    partsKnown_ = false;
    MarkChanged();
}

const TransformParts& DisplayObject::Parts() const {
    if (!partsKnown_) {
        // A singular matrix loses its rotation and skew: they come back as 0.
        const double rotationX = std::atan2(matrix_.b, matrix_.a);
        const double rotationY = std::atan2(-matrix_.c, matrix_.d);
        parts_.xScale = std::hypot(matrix_.a, matrix_.b);
        parts_.yScale = std::hypot(matrix_.c, matrix_.d);
        parts_.rotation = rotationX * 180 / std::numbers::pi;
        // Skew stays in radians, while rotation is converted to degrees.
        parts_.skew = rotationY - rotationX;
        partsKnown_ = true;
    }
    return parts_;
}

void DisplayObject::SetParts(const TransformParts& parts) {
    const double rotation = parts.rotation * std::numbers::pi / 180;
    render::Matrix matrix = matrix_;
    matrix.a = parts.xScale * std::cos(rotation);
    matrix.b = parts.xScale * std::sin(rotation);
    matrix.c = -parts.yScale * std::sin(rotation + parts.skew);
    matrix.d = parts.yScale * std::cos(rotation + parts.skew);
    // The rebuilt matrix is compared with the old one, so parts that match the current matrix mark
    // no change; the parts are stored as given either way.
    if (!(matrix == matrix_)) {
        matrix_ = matrix;
        MarkChanged();
    }
    parts_ = parts;
    partsKnown_ = true;
}

void DisplayObject::SetTranslation(double tx, double ty) {
    // The translation is not part of the cached parts, so they stay valid.
    if (matrix_.tx == tx && matrix_.ty == ty) return;
    matrix_.tx = tx;
    matrix_.ty = ty;
    MarkChanged();
}

bool DisplayObject::OnStage() const {
    const DisplayObject* object = this;
    while (object->Parent()) object = object->Parent();
    return object == player_.Root();
}

void DisplayObject::SetColorTransform(const render::ColorTransform& transform) {
    if (transform == colorTransform_) return;
    colorTransform_ = transform;
    MarkChanged();
}

void DisplayObject::SetRatio(uint16_t ratio) {
    ratio_ = ratio;
}

void DisplayObject::SetClipDepth(int depth) {
    if (depth == clipDepth_) return;
    clipDepth_ = depth;
    MarkChanged();
}

void DisplayObject::SetBlendMode(render::BlendMode mode) {
    if (mode == blendMode_) return;
    blendMode_ = mode;
    MarkChanged();
}

void DisplayObject::SetFilters(std::vector<render::Filter> filters) {
    // An empty list over an empty list marks no change; any other assignment marks one, even when
    // the filters are equal.
    if (filters.empty() && filters_.empty()) return;
    filters_ = std::move(filters);
    MarkChanged();
}

void DisplayObject::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    MarkChanged();
}

void DisplayObject::SetOpaqueBackground(std::optional<render::Rgba> color) {
    // Alpha is forced to opaque before the comparison, so a colour that differs only in alpha
    // changes nothing.
    if (color) color->a = 255;
    if (color == opaqueBackground_) return;
    opaqueBackground_ = color;
    MarkChanged();
}

bool DisplayObject::ReplaceCharacter(CharacterPtr) {
    return false;
}

}  // namespace flash::display
