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
// stopAt >= 0, that frame's actions stop the movie. With sound, a stream sound plays through
// every frame and every fourth frame starts a short event sound, so the sound drives the clock.
inline std::vector<uint8_t> ColourMovie(int frames, int width = 64, int height = 48, int fps = 25,
                                        int stopAt = -1, bool sound = false) {
    using namespace flash::swf;
    MovieBuilder movie(width, height, fps, frames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x000000)});
    const int perFrame = 44100 / fps;
    auto tone = [](int count, int period) {
        Bytes bytes;
        for (int i = 0; i < count; ++i) {
            const int16_t s = static_cast<int16_t>((i % period) < period / 2 ? 3000 : -3000);
            bytes.push_back(static_cast<uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
        return bytes;
    };
    if (sound) {
        DefineSound click;
        click.id = 60000;
        click.format = SoundFormat::PcmLittleEndian;
        click.rate = 3;
        click.is16Bit = true;
        click.sampleCount = 2000;
        click.data = tone(2000, 50);
        movie.Add(click);
        SoundStreamHead head;
        head.version = 2;
        head.playbackRate = 3;
        head.format = SoundFormat::PcmLittleEndian;
        head.streamRate = 3;
        head.samplesPerBlock = static_cast<uint16_t>(perFrame);
        movie.Add(head);
    }
    for (int f = 0; f < frames; ++f) {
        if (sound) {
            movie.Add(SoundStreamBlock{tone(perFrame, 100)});
            if (f % 4 == 0) {
                StartSound start;
                start.soundId = 60000;
                movie.Add(start);
            }
        }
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
