#include "flash/sound/SoundMixer.h"

#include <algorithm>

namespace flash::sound {

void SoundMixer::Start(uint16_t id, std::shared_ptr<const DecodedSound> sound,
                       const swf::SoundInfo& info) {
    if (info.syncStop) {
        Stop(id);
        return;
    }
    if (info.syncNoMultiple && Playing(id)) return;
    if (!sound || sound->Frames() == 0) return;
    const size_t frames = sound->Frames();
    const size_t begin = std::min<size_t>(info.inPoint.value_or(0), frames);
    const size_t end = std::clamp<size_t>(info.outPoint.value_or(frames), begin, frames);
    if (begin >= end) return;
    const uint32_t loops = std::max<uint32_t>(info.loopCount.value_or(1), 1);
    // Like Flash, a bounded number of sounds play at once; a new one ends the oldest.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back(Voice{id, std::move(sound), info, begin, end, begin, loops});
}

void SoundMixer::Stop(uint16_t id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void SoundMixer::StopAll() {
    voices_.clear();
}

bool SoundMixer::Playing(uint16_t id) const {
    return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

void SoundMixer::Levels(const Voice& voice, int32_t* left, int32_t* right) {
    *left = *right = 32768;
    if (!voice.info.envelope || voice.info.envelope->empty()) return;
    const auto& points = *voice.info.envelope;
    const uint64_t at = voice.played;
    if (at <= points.front().position44) {
        *left = points.front().leftLevel;
        *right = points.front().rightLevel;
        return;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        if (at > b.position44) continue;
        const int64_t span = int64_t{b.position44} - a.position44;
        const int64_t into = int64_t(at) - a.position44;
        if (span <= 0) {
            *left = b.leftLevel;
            *right = b.rightLevel;
        } else {
            *left = static_cast<int32_t>(a.leftLevel +
                                         (int64_t{b.leftLevel} - a.leftLevel) * into / span);
            *right = static_cast<int32_t>(a.rightLevel +
                                          (int64_t{b.rightLevel} - a.rightLevel) * into / span);
        }
        return;
    }
    *left = points.back().leftLevel;
    *right = points.back().rightLevel;
}

void SoundMixer::Mix(int16_t* out, size_t frames) {
    for (Voice& voice : voices_) {
        const int16_t* samples = voice.sound->samples.data();
        for (size_t i = 0; i < frames && voice.loopsLeft > 0; ++i) {
            int32_t left, right;
            Levels(voice, &left, &right);
            const int32_t l = out[2 * i] + samples[2 * voice.position] * left / 32768;
            const int32_t r = out[2 * i + 1] + samples[2 * voice.position + 1] * right / 32768;
            out[2 * i] = static_cast<int16_t>(std::clamp(l, -32768, 32767));
            out[2 * i + 1] = static_cast<int16_t>(std::clamp(r, -32768, 32767));
            ++voice.played;
            if (++voice.position >= voice.end) {
                voice.position = voice.begin;
                --voice.loopsLeft;
            }
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return v.loopsLeft == 0; });
}

}  // namespace flash::sound
