#include "flash/sound/SoundMixer.h"

#include <algorithm>
#include <vector>

namespace flash::sound {

SoundMixer::Handle SoundMixer::Start(uint16_t id, std::shared_ptr<const DecodedSound> sound,
                                     const swf::SoundInfo& info, Owner owner, Owner channel) {
    if (info.syncStop) {
        Stop(id);
        return 0;
    }
    if (info.syncNoMultiple && Playing(id)) return 0;
    if (!sound || sound->Frames() == 0) return 0;
    const size_t frames = sound->Frames();
    const size_t begin = std::min<size_t>(info.inPoint.value_or(0), frames);
    const size_t end = std::clamp<size_t>(info.outPoint.value_or(frames), begin, frames);
    if (begin >= end) return 0;
    const uint32_t loops = std::max<uint32_t>(info.loopCount.value_or(1), 1);
    // Like Flash, a bounded number of sounds play at once; a new one ends the oldest.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    const Handle handle = nextHandle_++;
    voices_.push_back(
        Voice{id, std::move(sound), info, begin, end, begin, loops, owner, 0, handle, channel});
    return handle;
}

void SoundMixer::StopHandle(Handle handle) {
    std::erase_if(voices_, [handle](const Voice& v) { return v.handle == handle; });
}

bool SoundMixer::HandlePlaying(Handle handle) const {
    return handle != 0 && std::any_of(voices_.begin(), voices_.end(),
                                      [handle](const Voice& v) { return v.handle == handle; });
}

uint64_t SoundMixer::HandlePlayed(Handle handle) const {
    for (const Voice& v : voices_) {
        if (v.handle == handle) return v.played;
    }
    return 0;
}

void SoundMixer::SetTransform(Owner channel, const SoundTransform& transform) {
    std::erase_if(transforms_, [channel](const auto& entry) { return entry.first == channel; });
    if (transform == SoundTransform{}) return;
    // Bounded like the voices: a movie making endless Sound objects replaces the oldest entry.
    if (transforms_.size() >= 4096) transforms_.erase(transforms_.begin());
    transforms_.emplace_back(channel, transform);
}

const SoundTransform* SoundMixer::TransformOf(Owner channel) const {
    for (const auto& [key, transform] : transforms_) {
        if (key == channel) return &transform;
    }
    return nullptr;
}

void SoundMixer::AddShaped(int16_t* out, const int32_t* in, size_t frames,
                           const SoundTransform* first, const SoundTransform* second) {
    for (size_t i = 0; i < frames; ++i) {
        int64_t l = in[2 * i];
        int64_t r = in[2 * i + 1];
        for (const SoundTransform* t : {first, second}) {
            if (!t) continue;
            // Levels are clamped so that the products stay far from overflowing.
            auto level = [](int32_t v) { return int64_t{std::clamp(v, -10000, 10000)}; };
            const int64_t nl = (l * level(t->ll) + r * level(t->rl)) / 100;
            const int64_t nr = (r * level(t->rr) + l * level(t->lr)) / 100;
            l = std::clamp<int64_t>(nl * level(t->volume) / 100, -(1 << 20), 1 << 20);
            r = std::clamp<int64_t>(nr * level(t->volume) / 100, -(1 << 20), 1 << 20);
        }
        out[2 * i] = static_cast<int16_t>(std::clamp<int64_t>(out[2 * i] + l, -32768, 32767));
        out[2 * i + 1] =
            static_cast<int16_t>(std::clamp<int64_t>(out[2 * i + 1] + r, -32768, 32767));
    }
}

void SoundMixer::Stop(uint16_t id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void SoundMixer::StopAll() {
    voices_.clear();
    streams_.clear();
}

void SoundMixer::StartStream(Owner owner, std::shared_ptr<const StreamSound> stream,
                             size_t block) {
    StopStream(owner);
    if (!stream || block >= stream->Blocks().size()) return;
    auto decoder = std::make_unique<SoundDecoder>();
    if (!decoder->Open(stream->Encoding(), nullptr)) return;
    if (streams_.size() >= kMaxVoices) streams_.erase(streams_.begin());
    StreamVoice voice{owner, stream, std::move(decoder), block};
    // MP3: the first samples decoded from this block belong to the frame before.
    const uint64_t seek = stream->Blocks()[block].seekSamples;
    voice.skip = seek * kOutputRate / uint64_t(SourceRate(stream->Encoding()));
    streams_.push_back(std::move(voice));
}

void SoundMixer::StopStream(Owner owner) {
    std::erase_if(streams_, [owner](const StreamVoice& v) { return v.owner == owner; });
}

void SoundMixer::EndStreamAfter(Owner owner, uint64_t frames) {
    for (StreamVoice& voice : streams_) {
        if (voice.owner == owner && (!voice.remaining || *voice.remaining > frames)) {
            voice.remaining = frames;
        }
    }
}

bool SoundMixer::StreamPlaying(Owner owner) const {
    return std::any_of(streams_.begin(), streams_.end(),
                       [owner](const StreamVoice& v) { return v.owner == owner; });
}

void SoundMixer::StopOwner(Owner owner) {
    std::erase_if(voices_, [owner](const Voice& v) { return v.owner == owner; });
    StopStream(owner);
}

void SoundMixer::StreamVoice::Fill(size_t frames) {
    // Keep what is left at the front; decode whole blocks until there is enough.
    if (pendingAt > 0 && pendingAt * 2 >= pending.Frames()) {
        pending.samples.erase(pending.samples.begin(),
                              pending.samples.begin() + ptrdiff_t(pendingAt * 2));
        pendingAt = 0;
    }
    while (!exhausted && Available() < frames + skip) {
        const auto& blocks = stream->Blocks();
        if (nextBlock >= blocks.size()) {
            decoder->Flush(&pending);
            exhausted = true;
            break;
        }
        decoder->Decode(blocks[nextBlock++].data, &pending);
    }
    const size_t dropped = static_cast<size_t>(std::min<uint64_t>(skip, Available()));
    pendingAt += dropped;
    skip -= dropped;
}

void SoundMixer::MixStream(StreamVoice& voice, int16_t* out, size_t frames) {
    voice.Fill(frames);
    size_t count = std::min(frames, voice.Available());
    if (voice.remaining) {
        count = static_cast<size_t>(std::min<uint64_t>(count, *voice.remaining));
        *voice.remaining -= count;
    }
    const int16_t* from = voice.pending.samples.data() + voice.pendingAt * 2;
    for (size_t i = 0; i < count * 2; ++i) {
        out[i] = static_cast<int16_t>(std::clamp(int32_t{out[i]} + from[i], -32768, 32767));
    }
    voice.pendingAt += count;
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
    const SoundTransform* global = TransformOf(nullptr);
    std::vector<int32_t> voiceOut(frames * 2);
    for (Voice& voice : voices_) {
        std::fill(voiceOut.begin(), voiceOut.end(), 0);
        const int16_t* samples = voice.sound->samples.data();
        for (size_t i = 0; i < frames && voice.loopsLeft > 0; ++i) {
            int32_t left, right;
            Levels(voice, &left, &right);
            voiceOut[2 * i] = samples[2 * voice.position] * left / 32768;
            voiceOut[2 * i + 1] = samples[2 * voice.position + 1] * right / 32768;
            ++voice.played;
            if (++voice.position >= voice.end) {
                voice.position = voice.begin;
                --voice.loopsLeft;
            }
        }
        const SoundTransform* own = voice.channel ? TransformOf(voice.channel) : nullptr;
        AddShaped(out, voiceOut.data(), frames, own, global);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.loopsLeft == 0; });
    if (!global) {
        for (StreamVoice& voice : streams_) MixStream(voice, out, frames);
    } else {
        std::vector<int16_t> streamOut(frames * 2);
        for (StreamVoice& voice : streams_) MixStream(voice, streamOut.data(), frames);
        std::copy(streamOut.begin(), streamOut.end(), voiceOut.begin());
        AddShaped(out, voiceOut.data(), frames, global, nullptr);
    }
    std::erase_if(streams_, [](const StreamVoice& v) {
        return (v.exhausted && v.Available() == 0) || (v.remaining && *v.remaining == 0);
    });
}

}  // namespace flash::sound
