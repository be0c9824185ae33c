/*
 * Picks and runs the audio monitor's sink. OpenMonitorOutput tries an SDL device first and falls
 * back to a clock. Both count bytes in written_ and report Played() as the part of them already
 * consumed. DeviceOutput gets that from what SDL still holds queued. ClockOutput gets it from
 * steady-clock time at the byte rate, and restarts its timing after running dry.
 */
#include "engine/player/MonitorOutput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/player/AudioEndpoint_p.h"

namespace mervane {
namespace {

// Silence is queued in pieces of this size.
const uint8_t kSilence[0x4000] = {};

// The system's sound device through SDL's queue.
class DeviceOutput final : public MonitorOutput {
public:
    // Null after logging why no device could be opened.
    static std::unique_ptr<DeviceOutput> Open() {
        // Keeps SDL from installing its own signal handlers when it starts audio.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Reelwright");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LogMessage(kLogError, "Faild(0x%x) to SDL_InitSubSystem(SDL_INIT_AUDIO): %s\n",
                       static_cast<unsigned>(flash::kFail), SDL_GetError());
            return nullptr;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(kEndpointFormat.samplesPerSecond);
        wanted.format = AUDIO_S16LSB;
        wanted.channels = static_cast<Uint8>(kEndpointFormat.channels);
        wanted.samples = 512;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the device takes.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            LogMessage(kLogError, "Faild(0x%x) to SDL_OpenAudioDevice: %s\n",
                       static_cast<unsigned>(flash::kFail), SDL_GetError());
            // Undoes the subsystem start above, so a failed open leaves SDL as it was.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        // SDL opens devices paused, so unpausing lets queued bytes play as soon as they arrive.
        SDL_PauseAudioDevice(device, 0);
        return std::unique_ptr<DeviceOutput>(new DeviceOutput(device));
    }

    ~DeviceOutput() override {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Write(const uint8_t* data, uint32_t bytes) override {
        while (bytes > 0) {
            // Null data queues silence from kSilence in pieces no larger than it: 40000 bytes go
            // as 16384, 16384 and 7232.
            const uint32_t part = data ? bytes : std::min<uint32_t>(bytes, sizeof(kSilence));
            if (SDL_QueueAudio(device_, data ? data : kSilence, part) != 0) return false;
            written_ += part;
            bytes -= part;
            if (data) data += part;
        }
        return true;
    }

    uint64_t Played() override {
        const uint64_t waiting = SDL_GetQueuedAudioSize(device_);
        // The min keeps the subtraction from wrapping if SDL reports more queued than was counted.
        return written_ - std::min(waiting, written_);
    }

    AudioMonitorOutput Kind() const override { return AudioMonitorOutput::kDevice; }

private:
    explicit DeviceOutput(SDL_AudioDeviceID device) : device_(device) {}
    SDL_AudioDeviceID device_;
};

// No device: a monotonic clock plays the sound into nothing at the device's rate, so the
// movie keeps its real-time pace.
class ClockOutput final : public MonitorOutput {
public:
    bool Write(const uint8_t*, uint32_t bytes) override {
        // Everything written has played. Resetting the base and start keeps the idle gap from
        // counting as played time.
        if (Played() >= written_) {
            // Ran dry: playback resumes with these bytes.
            base_ = written_;
            start_ = Clock::now();
        }
        written_ += bytes;
        return true;
    }

    uint64_t Played() override {
        // Before the first write start_ marks construction, not playback, so nothing counts.
        if (written_ == 0) return 0;
        const int64_t elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
        // Rounds down to whole blocks: with 4-byte blocks, 1763 elapsed bytes count as 1760.
        const uint64_t bytes = static_cast<uint64_t>(elapsed) * kBytesPerSecond / 1'000'000 /
                               kBlockAlign * kBlockAlign;
        // The cap keeps Played() from passing what was written.
        return std::min(written_, base_ + bytes);
    }

    AudioMonitorOutput Kind() const override { return AudioMonitorOutput::kClock; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
    uint64_t base_ = 0;
};

}  // namespace

std::unique_ptr<MonitorOutput> OpenMonitorOutput() {
    std::unique_ptr<MonitorOutput> output = DeviceOutput::Open();
    // Open has already logged the reason, so the fallback needs no message.
    if (!output) output = std::make_unique<ClockOutput>();
    return output;
}

void EndMonitorOutputThread() {
    SDL_TLSCleanup();
}

}  // namespace mervane
