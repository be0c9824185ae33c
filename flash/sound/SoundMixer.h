// Event sounds as StartSound plays them: each started sound runs from its in point to its out
// point as often as its loop count says, shaped by its envelope, summed with the others into
// 44.1 kHz 16-bit stereo.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "flash/sound/SoundDecoder.h"
#include "flash/swf/Types.h"

namespace flash::sound {

class SoundMixer {
public:
    static constexpr size_t kMaxVoices = 32;

    // Starts `sound` (character id) with its SOUNDINFO: syncStop stops every playing instance of
    // the id instead; syncNoMultiple starts nothing while one plays. In and out points and envelope
    // positions count 44.1 kHz samples; the envelope's levels are 0..32768 (32768 = unchanged)
    // and its positions count from the start of playback, loops included.
    void Start(uint16_t id, std::shared_ptr<const DecodedSound> sound, const swf::SoundInfo& info);
    void Stop(uint16_t id);
    void StopAll();
    bool Playing() const { return !voices_.empty(); }
    bool Playing(uint16_t id) const;

    // Adds the next `frames` stereo frames of every playing sound to out (saturating) and moves
    // them on; finished sounds end.
    void Mix(int16_t* out, size_t frames);

private:
    struct Voice {
        uint16_t id;
        std::shared_ptr<const DecodedSound> sound;
        swf::SoundInfo info;
        size_t begin;     // first frame played (the in point)
        size_t end;       // frame after the last (the out point)
        size_t position;  // next frame
        uint32_t loopsLeft;
        uint64_t played = 0;  // frames played so far, for the envelope
    };
    static void Levels(const Voice& voice, int32_t* left, int32_t* right);

    std::vector<Voice> voices_;
};

}  // namespace flash::sound
