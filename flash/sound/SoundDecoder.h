// DefineSound data decoded to what the player mixes: 44100 Hz, 16-bit, stereo, interleaved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flash/swf/Types.h"

namespace flash::sound {

inline constexpr int kOutputRate = 44100;

struct DecodedSound {
    std::vector<int16_t> samples;  // left, right, left, right, ... at 44100 Hz
    size_t Frames() const { return samples.size() / 2; }
};

// The source rate of a SWF rate index (0 = 5512.5 Hz, given as 5512, 1 = 11025, 2 = 22050,
// 3 = 44100); Nellymoser's fixed rates override it.
int SourceRate(const swf::DefineSound& sound);

// Decodes uncompressed (native or little-endian, 8 or 16 bits), ADPCM, MP3 (MPEG 1, 2 and 2.5),
// Nellymoser and G.711 (A-law, mu-law) data. At most sampleCount source samples are kept. Damaged
// data decodes as far as it is valid; false with the reason for a format this player cannot decode
// or data without sound.
bool DecodeSound(const swf::DefineSound& sound, DecodedSound* out, std::string* error);

}  // namespace flash::sound
