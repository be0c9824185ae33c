// A movie's dictionary: characters by id, plus the movie-wide definition data that characters
// refer to (the shared JPEG tables, 9-slice scaling grids). The first definition of an id wins;
// later definitions of the same id are ignored, as Flash Player does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flash/display/Character.h"
#include "flash/render/Geometry.h"

namespace flash::display {

class Library {
public:
    explicit Library(uint8_t swfVersion = 10) : swfVersion_(swfVersion) {}

    uint8_t SwfVersion() const { return swfVersion_; }

    // Where the movie came from (a file:// URL; empty for a movie given as bytes). Relative
    // URLs of its imports resolve against it.
    const std::string& Url() const { return url_; }
    void SetUrl(std::string url) { url_ = std::move(url); }

    // Whether the movie's scripts are ActionScript 3: the script machine runs none of its
    // action blocks (a loaded ActionScript 3 movie shows its frames without them).
    bool ActionScript3() const { return actionScript3_; }
    void SetActionScript3(bool as3) { actionScript3_ = as3; }

    // Adds a character; false (and nothing changes) when its id is already defined.
    bool Add(CharacterPtr character);
    // Adds a character under another id (an imported one keeps the id of its own movie).
    bool AddAt(uint16_t id, CharacterPtr character);

    // Exported names (ExportAssets, SymbolClass, the names of imports): for AddName the first
    // character given a name keeps it. Lookups match exactly first, then ignoring ASCII case.
    void AddName(const std::string& name, uint16_t id) { names_.emplace(name, id); }
    // ExportAssets: a name exported again names the later character.
    void Export(const std::string& name, uint16_t id) { names_.insert_or_assign(name, id); }
    std::optional<uint16_t> Exported(std::string_view name) const;
    // The first exported name of a character; empty when it has none.
    std::string ExportName(uint16_t id) const;

    CharacterPtr Find(uint16_t id) const;
    // The character when it exists and is of type T.
    template <typename T>
    std::shared_ptr<const T> FindAs(uint16_t id) const {
        return std::dynamic_pointer_cast<const T>(Find(id));
    }
    size_t Size() const { return characters_.size(); }

    // JPEGTables shared by DefineBits images (empty when the movie has none).
    void SetJpegTables(std::vector<uint8_t> tables) { jpegTables_ = std::move(tables); }
    const std::vector<uint8_t>& JpegTables() const { return jpegTables_; }

    // DefineScalingGrid: the 9-slice centre rectangle of a sprite or button, in twips.
    void SetScalingGrid(uint16_t id, const render::Rect& grid) { scalingGrids_[id] = grid; }
    std::optional<render::Rect> ScalingGrid(uint16_t id) const;

private:
    uint8_t swfVersion_;
    std::string url_;
    bool actionScript3_ = false;
    std::unordered_map<std::string, uint16_t> names_;
    std::unordered_map<uint16_t, CharacterPtr> characters_;
    std::vector<uint8_t> jpegTables_;
    std::unordered_map<uint16_t, render::Rect> scalingGrids_;
};

}  // namespace flash::display
