#include "flash/display/DisplayObject.h"

#include "flash/display/MoviePlayer.h"

namespace flash::display {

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
    MarkChanged();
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
    if (color) color->a = 255;
    if (color == opaqueBackground_) return;
    opaqueBackground_ = color;
    MarkChanged();
}

bool DisplayObject::ReplaceCharacter(CharacterPtr) {
    return false;
}

}  // namespace flash::display
