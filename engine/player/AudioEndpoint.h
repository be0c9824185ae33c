// The fake audio endpoint: the one sound device the player finds. It accepts only 44.1 kHz 16-bit
// stereo PCM, takes one video frame of sound per buffer, hands each buffer to the player's OnAudio
// and advances the movie by one frame with it, so sound drives the virtual clock while the movie
// plays sound. An audio monitor thread plays what was captured so the user hears it.
#pragma once

#include <cstdint>

#include "flash/control/Audio.h"
#include "flash/control/Control.h"
#include "flash/control/Imports.h"

namespace mervane {

// Resets the endpoint for a new player (player thread, before the control exists). A monitor
// thread left from an earlier player is ended first.
void InitAudioEndpoint();
// Sets the stop flag, ends the audio monitor thread and waits for it, and lets go of the
// client's event. Until the next InitAudioEndpoint the endpoint takes no more sound.
void StopAudioMonitor();
// Wakes a movie waiting to write sound (no-op while the player has no endpoint client event).
void SignalAudioClientEvent();

// Where the audio monitor thread sends the sound it plays.
enum class AudioMonitorOutput {
    kNone,    // no monitor thread, or it has not opened its output yet
    kDevice,  // the system's sound device
    kClock,   // no device could be opened: the sound is timed by a clock and not heard
};

// A snapshot of the endpoint, for diagnostics and tests.
struct AudioEndpointStatus {
    int32_t references = 0;
    int32_t bytesPerBuffer = 0;  // one video frame of sound
    int32_t ringBytes = 0;       // 16 buffers
    int32_t writeOffset = 0;     // where the next buffer starts in the ring
    int32_t queued = 0;          // released and not yet played
    bool monitorRunning = false;
    AudioMonitorOutput output = AudioMonitorOutput::kNone;
    uint32_t monitorsStarted = 0;  // monitor threads created since the process started
};
AudioEndpointStatus GetAudioEndpointStatus();

// Replacements patched into the player's imports.
uint32_t fwaveOutOpen(flash::WaveOutHandle* device, uint32_t deviceId,
                      const flash::WaveFormatEx* format, uintptr_t callback, uintptr_t instance,
                      uint32_t flags);
uint32_t fwaveOutClose(flash::WaveOutHandle device);
flash::HRESULT fCoCreateInstance(const flash::Guid& clsid, flash::IUnknown* outer, uint32_t context,
                                 const flash::Guid& iid, void** object);
flash::HRESULT fDirectSoundCreate(const flash::Guid* device, flash::IUnknown** directSound,
                                  flash::IUnknown* outer);

}  // namespace mervane
