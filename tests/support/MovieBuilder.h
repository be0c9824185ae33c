// Test movies made tag by tag with the project's SWF writer.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "flash/swf/Writer.h"

namespace testing_support {

class MovieBuilder {
public:
    // A movie of width x height pixels at fps frames a second declaring `frames` frames.
    MovieBuilder(int width, int height, int fps, int frames, int version = 8) {
        header_.version = static_cast<uint8_t>(version);
        header_.frameSize = {0, width * 20, 0, height * 20};
        header_.frameRate = static_cast<uint16_t>(fps << 8);
        header_.frameCount = static_cast<uint16_t>(frames);
    }

    MovieBuilder& Add(flash::swf::TagBody body) {
        flash::swf::Tag tag;
        tag.body = std::move(body);
        tags_.push_back(std::move(tag));
        return *this;
    }

    // PlaceObject2 at depth: places `character` anew, or with `move` changes what is there.
    MovieBuilder& Place(uint16_t depth, std::optional<uint16_t> character, bool move,
                        std::optional<flash::swf::Matrix> matrix = std::nullopt) {
        flash::swf::PlaceObject place;
        place.version = 2;
        place.depth = depth;
        place.move = move;
        place.characterId = character;
        place.matrix = matrix;
        return Add(place);
    }

    MovieBuilder& ShowFrame() { return Add(flash::swf::ShowFrame{}); }

    std::vector<uint8_t> Write() const { return flash::swf::WriteMovie(header_, tags_); }

private:
    flash::swf::FileHeader header_;
    std::vector<flash::swf::Tag> tags_;
};

}  // namespace testing_support
