#include "engine/player/AudioEndpoint.h"

namespace mervane {

// Sound output is refused on every path but the endpoint.
void InitAudioEndpoint() {}
void StopAudioMonitor() {}
void SignalAudioClientEvent() {}

uint32_t fwaveOutOpen(flash::WaveOutHandle* device, uint32_t, const flash::WaveFormatEx*, uintptr_t,
                      uintptr_t, uint32_t) {
    if (device) *device = nullptr;
    return 1;  // MMSYSERR_ERROR
}

uint32_t fwaveOutClose(flash::WaveOutHandle) {
    return 1;
}

flash::HRESULT fCoCreateInstance(const flash::Guid& clsid, flash::IUnknown* outer, uint32_t context,
                                 const flash::Guid& iid, void** object) {
    return flash::platform::CoCreateInstance(clsid, outer, context, iid, object);
}

flash::HRESULT fDirectSoundCreate(const flash::Guid*, flash::IUnknown** directSound,
                                  flash::IUnknown*) {
    if (directSound) *directSound = nullptr;
    return flash::kFail;
}

}  // namespace mervane
