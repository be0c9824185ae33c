// What the player's patched imports answer about sound: waveOut and DirectSound have no device,
// and the device enumerator is the engine's fake endpoint.
#include "engine/player/AudioEndpoint.h"
#include "engine/player/AudioEndpoint_p.h"

namespace mervane {
namespace {

constexpr uint32_t kMmsyserrError = 1;

}  // namespace

uint32_t fwaveOutOpen(flash::WaveOutHandle* device, uint32_t, const flash::WaveFormatEx*, uintptr_t,
                      uintptr_t, uint32_t) {
    if (device) *device = nullptr;
    return kMmsyserrError;
}

uint32_t fwaveOutClose(flash::WaveOutHandle) {
    return kMmsyserrError;
}

flash::HRESULT fCoCreateInstance(const flash::Guid& clsid, flash::IUnknown* outer, uint32_t context,
                                 const flash::Guid& iid, void** object) {
    if (clsid == flash::CLSID_MMDeviceEnumerator && iid == flash::IID_IMMDeviceEnumerator) {
        if (!object) return flash::kPointer;
        CMMDevice& device = TheDevice();
        device.AddRef();
        *object = static_cast<flash::IMMDeviceEnumerator*>(&device);
        return flash::kOk;
    }
    return flash::platform::CoCreateInstance(clsid, outer, context, iid, object);
}

flash::HRESULT fDirectSoundCreate(const flash::Guid*, flash::IUnknown** directSound,
                                  flash::IUnknown*) {
    if (directSound) *directSound = nullptr;
    return flash::kFail;
}

}  // namespace mervane
