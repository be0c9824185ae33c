// The fake audio endpoint: the one sound device the player finds. It accepts only 44.1 kHz 16-bit
// stereo PCM, takes one video frame of sound per buffer, hands each buffer to the player's OnAudio
// and advances the movie by one frame with it, so sound drives the virtual clock while the movie
// plays sound. An audio monitor thread plays what was captured so the user hears it.
#pragma once

#include <cstdint>

#include "flash/Control.h"
#include "flash/Imports.h"

namespace mervane {

// Resets the endpoint for a new player (player thread, before the control exists).
void InitAudioEndpoint();
// Ends every audio monitor thread and waits for them.
void StopAudioMonitor();
// Wakes a movie waiting to write sound (no-op while the player has no endpoint client event).
void SignalAudioClientEvent();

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
