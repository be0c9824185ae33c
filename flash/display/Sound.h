// DefineSound characters: the sound data, decoded to 44.1 kHz stereo the first time it plays.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "flash/display/Character.h"
#include "flash/sound/SoundDecoder.h"
#include "flash/swf/Types.h"

namespace flash::display {

class SoundCharacter final : public Character {
public:
    explicit SoundCharacter(swf::DefineSound sound)
        : Character(sound.id), sound_(std::move(sound)) {}
    CharacterKind Kind() const override { return CharacterKind::Sound; }
    // The sound as the movie defines it (format, rate, sample count).
    const swf::DefineSound& Definition() const { return sound_; }

    // The decoded samples; null (and the reason in error, once) when the data does not decode.
    std::shared_ptr<const sound::DecodedSound> Decoded(std::string* error) const {
        std::lock_guard lock(mutex_);
        if (!tried_) {
            tried_ = true;
            auto decoded = std::make_shared<sound::DecodedSound>();
            if (sound::DecodeSound(sound_, decoded.get(), error)) decoded_ = std::move(decoded);
        }
        return decoded_;
    }

private:
    swf::DefineSound sound_;
    mutable std::mutex mutex_;
    mutable bool tried_ = false;
    mutable std::shared_ptr<const sound::DecodedSound> decoded_;
};

}  // namespace flash::display
