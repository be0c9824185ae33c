// The sound of a movie as Flash mixes it: event sounds as StartSound plays them (each runs from
// its in point to its out point as often as its loop count says, shaped by its envelope) and the
// stream sounds of timelines (decoded block after block from the frame they started at), summed
// into 44.1 kHz 16-bit stereo.
//
// Every sound has an owner: the timeline that started it (any pointer-sized key; 0 for none), so
// that the sounds of a removed clip can be stopped together.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "flash/sound/SoundDecoder.h"
#include "flash/sound/StreamSound.h"
#include "flash/swf/Types.h"

namespace flash::sound {

// How a Sound object shapes the sounds it controls, in percent as scripts set them: the
// volume, and how much of each input channel goes to each output (left-to-left, left-to-right,
// right-to-left, right-to-right). Values outside 0..100 are kept (a negative level inverts).
struct SoundTransform {
    int32_t volume = 100;
    int32_t ll = 100;
    int32_t lr = 0;
    int32_t rl = 0;
    int32_t rr = 100;
    bool operator==(const SoundTransform&) const = default;
};

class SoundMixer {
public:
    static constexpr size_t kMaxVoices = 32;
    using Owner = const void*;
    // Names one started event sound; 0 is none.
    using Handle = uint64_t;

    // Starts `sound` (character id) with its SOUNDINFO: syncStop stops every playing instance of
    // the id instead; syncNoMultiple starts nothing while one plays. In and out points and envelope
    // positions count 44.1 kHz samples; the envelope's levels are 0..32768 (32768 = unchanged)
    // and its positions count from the start of playback, loops included.
    // The handle names the sound started (0 when none started). `channel` is the Sound object
    // target whose transform shapes the sound (null: only the global transform).
    Handle Start(uint16_t id, std::shared_ptr<const DecodedSound> sound,
                 const swf::SoundInfo& info, Owner owner = nullptr, Owner channel = nullptr);
    // A started sound: stopped; still playing; its frames played so far, loops included.
    void StopHandle(Handle handle);
    bool HandlePlaying(Handle handle) const;
    uint64_t HandlePlayed(Handle handle) const;
    // The transform of the sounds of `channel` (SetTransform(nullptr, ...) is the global one,
    // which shapes every sound, streams included). An identity transform removes the entry.
    void SetTransform(Owner channel, const SoundTransform& transform);
    void ClearTransforms() { transforms_.clear(); }
    void Stop(uint16_t id);
    void StopAll();
    bool Playing() const { return !voices_.empty() || !streams_.empty(); }
    bool Playing(uint16_t id) const;

    // The stream of `owner` plays from block `block` on, replacing one it played before.
    void StartStream(Owner owner, std::shared_ptr<const StreamSound> stream, size_t block);
    void StopStream(Owner owner);
    // The stream of `owner` ends after `frames` more output frames (when its timeline stops, the
    // sound of the frame it stopped at still plays).
    void EndStreamAfter(Owner owner, uint64_t frames);
    bool StreamPlaying(Owner owner) const;
    // Every sound `owner` started, event and stream.
    void StopOwner(Owner owner);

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
        Owner owner;
        uint64_t played = 0;  // frames played so far, for the envelope
        Handle handle = 0;
        Owner channel = nullptr;
    };
    struct StreamVoice {
        Owner owner;
        std::shared_ptr<const StreamSound> stream;
        std::unique_ptr<SoundDecoder> decoder;
        size_t nextBlock;
        DecodedSound pending;  // decoded and not yet played
        size_t pendingAt = 0;  // frames of `pending` already played
        uint64_t skip = 0;     // output frames still to drop (MP3 seek samples)
        std::optional<uint64_t> remaining;
        bool exhausted = false;

        size_t Available() const { return pending.Frames() - pendingAt; }
        void Fill(size_t frames);
    };
    static void Levels(const Voice& voice, int32_t* left, int32_t* right);
    const SoundTransform* TransformOf(Owner channel) const;
    // Applies a transform to `frames` stereo frames of `in` and adds them to `out`.
    static void AddShaped(int16_t* out, const int32_t* in, size_t frames,
                          const SoundTransform* first, const SoundTransform* second);
    static void MixStream(StreamVoice& voice, int16_t* out, size_t frames);

    std::vector<Voice> voices_;
    std::vector<StreamVoice> streams_;
    std::vector<std::pair<Owner, SoundTransform>> transforms_;
    Handle nextHandle_ = 1;
};

}  // namespace flash::sound
