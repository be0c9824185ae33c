/*
 * Keeps characters by id, exported names and scaling grids in hash maps and answers lookups on
 * them. Each lookup gives nullptr, nullopt or an empty string when the id or name is unknown.
 */
#include "flash/display/Library.h"

#include "common/text/CaseCompare.h"

namespace flash::display {

bool Library::Add(CharacterPtr character) {
    if (!character) return false;
    // emplace leaves an existing entry untouched and reports false, so the first character defined
    // under an id keeps it.
    return characters_.emplace(character->Id(), std::move(character)).second;
}

bool Library::AddAt(uint16_t id, CharacterPtr character) {
    if (!character) return false;
    return characters_.emplace(id, std::move(character)).second;
}

std::optional<uint16_t> Library::Exported(std::string_view name) const {
    if (const auto it = names_.find(std::string(name)); it != names_.end()) return it->second;
    // Only reached when no name matches exactly; with several names differing only in case, the
    // match depends on the map's iteration order.
    for (const auto& [exported, id] : names_) {
        if (text::EqualsIgnoreAsciiCase(exported, name)) return id;
    }
    return std::nullopt;
}

std::string Library::ExportName(uint16_t id) const {
    // Scans in the unordered map's order, so with several names for one id the one returned is not
    // tied to the order they were added.
    for (const auto& [name, exported] : names_) {
        if (exported == id) return name;
    }
    return {};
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
