// A movie whose every frame is one flat colour that names the frame, so a picture tells which
// frame it shows.
#pragma once

#include <cstdint>
#include <vector>

#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"
#include "tests/support/MovieBuilder.h"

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
    MovieBuilder movie(width, height, fps, frames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x000000)});
    for (int f = 0; f < frames; ++f) {
        ShapeBuilder shape;
        shape.Fill1(shape.AddSolidFill(Rgba::FromRgb(ColourOfFrame(f))))
            .Rectangle(0, 0, width * 20, height * 20);
        movie.Add(shape.Build(static_cast<uint16_t>(f + 1)));
        movie.Place(1, static_cast<uint16_t>(f + 1), f > 0);
        if (f == stopAt) movie.Add(DoAction{{0x07, 0x00}});  // ActionStop
        movie.ShowFrame();
    }
    return movie.Write();
}

}  // namespace testing_support
