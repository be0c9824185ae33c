#include "flash/display/Library.h"

namespace flash::display {

bool Library::Add(CharacterPtr character) {
    if (!character) return false;
    return characters_.emplace(character->Id(), std::move(character)).second;
}

CharacterPtr Library::Find(uint16_t id) const {
    auto it = characters_.find(id);
    return it == characters_.end() ? nullptr : it->second;
}

std::optional<render::Rect> Library::ScalingGrid(uint16_t id) const {
    auto it = scalingGrids_.find(id);
    if (it == scalingGrids_.end()) return std::nullopt;
    return it->second;
}

}  // namespace flash::display
