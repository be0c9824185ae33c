// The control's sound thread: it opens the sound output the way Flash Player does on Windows
// (waveOut, then DirectSound, then the Core Audio endpoint that CLSID_MMDeviceEnumerator gives
// through the import table) and renders the player's mixed sound into it in shared, event-driven
// mode: on every event it fills the free part of the endpoint's buffer. It starts the endpoint
// when sound begins and stops it when no sound plays, so that the host's clock takes over.
//
// The thread starts with the first sound. Without an endpoint nothing is rendered; a host may
// then pull the sound itself (IFlashDiagnostics::MixSound).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "engine/platform/UniqueFd.h"

namespace flash::display {

class SoundThread {
public:
    // `mix` adds the next frames of sound to a zeroed buffer of 44.1 kHz stereo frames;
    // `playing` says whether any sound plays; `log` takes problems worth a developer's eye.
    SoundThread(std::function<void(int16_t*, size_t)> mix, std::function<bool()> playing,
                std::function<void(std::string_view)> log);
    ~SoundThread();
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // A sound started: the thread starts (once) and the endpoint starts if it is stopped. While
    // the endpoint is stopped this waits until it has started, so that the host's clock takes
    // its next step from the sound; while it runs it returns at once (the thread may be waiting
    // in ReleaseBuffer for the caller's thread).
    void Wake();
    // Ends the thread and releases the endpoint. The host must not be blocking the thread in a
    // call at that moment (an endpoint's ReleaseBuffer may wait for the host's thread).
    void Shut();

private:
    void Run();

    std::function<void(int16_t*, size_t)> mix_;
    std::function<bool()> playing_;
    std::function<void(std::string_view)> log_;
    std::mutex mutex_;
    std::condition_variable handled_;
    std::thread thread_;
    mervane::UniqueFd wake_;  // eventfd: a sound started, or Shut
    bool quit_ = false;
    bool ended_ = false;      // the thread gave up (no endpoint)
    bool streaming_ = false;  // the endpoint is started
    uint64_t requests_ = 0;   // Wakes so far
    uint64_t answered_ = 0;   // Wakes the thread has acted on
};

}  // namespace flash::display
