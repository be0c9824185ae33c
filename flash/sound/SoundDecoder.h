// SWF sound data decoded to what the player mixes: 44100 Hz, 16-bit, stereo, interleaved.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "flash/swf/Types.h"

namespace flash::sound {

inline constexpr int kOutputRate = 44100;

struct DecodedSound {
    std::vector<int16_t> samples;  // left, right, left, right, ... at 44100 Hz
    size_t Frames() const { return samples.size() / 2; }
};

// How a sound or a sound stream is stored.
struct SoundEncoding {
    uint8_t format = 0;  // swf::SoundFormat
    uint8_t rate = 0;    // rate index
    bool is16Bit = true;
    bool stereo = false;
};

// The source rate of a SWF rate index (0 = 5512.5 Hz, given as 5512, 1 = 11025, 2 = 22050,
// 3 = 44100); Nellymoser's and Speex's fixed rates override it.
int SourceRate(const SoundEncoding& encoding);
int SourceRate(const swf::DefineSound& sound);

// Decodes packets of one sound, one after another, keeping the codec's state between them (an
// MP3 frame may borrow bits from the packet before it). Uncompressed (native or little-endian, 8
// or 16 bits), ADPCM, MP3 (MPEG 1, 2 and 2.5), Nellymoser, Speex and G.711 (A-law, mu-law)
// data. Damaged data decodes as far as it is valid.
class SoundDecoder {
public:
    SoundDecoder();
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // False with the reason for a format this player cannot decode.
    bool Open(const SoundEncoding& encoding, std::string* error);
    // At most this many source samples (per channel) are decoded from here on.
    void LimitSamples(uint64_t count);
    // One packet: a DefineSound body without its MP3 SeekSamples, or the sound of one
    // SoundStreamBlock. The 44.1 kHz stereo samples it gives are appended to out.
    void Decode(std::span<const uint8_t> data, DecodedSound* out);
    // The samples the decoder and the resampler still hold.
    void Flush(DecodedSound* out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The longest event sound kept, in seconds.
inline constexpr int kLongestSoundSeconds = 600;

// Decodes a whole DefineSound. At most sampleCount source samples are kept, and no more than
// kLongestSoundSeconds of them. False with the reason
// for a format this player cannot decode or data without sound.
bool DecodeSound(const swf::DefineSound& sound, DecodedSound* out, std::string* error);

// Decodes an MP3 file (a Sound object's loadSound): an ID3v2 tag at its start is skipped; at
// most kLongestSoundSeconds are kept. False with the reason when nothing decodes.
bool DecodeMp3File(std::span<const uint8_t> bytes, DecodedSound* out, std::string* error);

}  // namespace flash::sound
