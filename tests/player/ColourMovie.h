// A movie whose every frame is one flat colour that names the frame, so a picture tells which
// frame it shows.
#pragma once

#include <cstdint>
#include <vector>

#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"

namespace testing_support {
using namespace mervane;

inline uint32_t ColourOfFrame(int frame) {
    return (uint32_t(frame & 0xFF) << 16) | (uint32_t((frame >> 8) * 64 + 32) << 8) | 0x80;
}

// frames frames of width x height pixels at fps; frame f is filled with ColourOfFrame(f). With
// stopAt >= 0, that frame's actions stop the movie.
inline std::vector<uint8_t> ColourMovie(int frames, int width = 64, int height = 48, int fps = 25,
                                        int stopAt = -1) {
    using namespace flash::swf;
    FileHeader header;
    header.version = 8;
    header.frameSize = {0, width * 20, 0, height * 20};
    header.frameRate = static_cast<uint16_t>(fps << 8);
    header.frameCount = static_cast<uint16_t>(frames);
    std::vector<Tag> tags;
    auto add = [&](TagBody body) {
        Tag tag;
        tag.body = std::move(body);
        tags.push_back(std::move(tag));
    };
    add(SetBackgroundColor{Rgba::FromRgb(0x000000)});
    for (int f = 0; f < frames; ++f) {
        ShapeBuilder shape;
        shape.Fill1(shape.AddSolidFill(Rgba::FromRgb(ColourOfFrame(f))))
            .Rectangle(0, 0, width * 20, height * 20);
        add(shape.Build(static_cast<uint16_t>(f + 1)));
        PlaceObject place;
        place.version = 2;
        place.depth = 1;
        place.move = f > 0;
        place.characterId = static_cast<uint16_t>(f + 1);
        add(place);
        if (f == stopAt) add(DoAction{{0x07, 0x00}});  // ActionStop
        add(ShowFrame{});
    }
    return WriteMovie(header, tags);
}

}  // namespace testing_support
