// The sound output swfplay gives the player: an audio endpoint, reached through the player's
// import table like the engine's, that collects what the player's sound thread renders, one
// frame's share at a time, for the WAV file. Sound then takes the player's own path: the sound
// thread, event-driven rendering, Start when sound begins and Stop when none plays.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/platform/UniqueFd.h"
#include "flash/control/Audio.h"

namespace swfplay {

class WavEndpoint final : public flash::IMMDeviceEnumerator,
                          public flash::IMMDevice,
                          public flash::IAudioClient,
                          public flash::IAudioRenderClient {
public:
    WavEndpoint();
    ~WavEndpoint() override;

    // The player's CoCreateInstance slot gives this endpoint for the device enumerator while
    // installed (one endpoint at a time).
    void Install();
    void Uninstall();

    // The sound of the next `frames` frames (44.1 kHz stereo) appended to out: rendered by the
    // player's sound thread while its stream is started, silence otherwise.
    void Take(size_t frames, std::vector<int16_t>& out);

    // ---- IUnknown ----
    flash::HRESULT QueryInterface(const flash::Guid& iid, void** object) override;
    uint32_t AddRef() override { return 1; }  // lives as long as swfplay's run
    uint32_t Release() override { return 1; }

    // ---- IMMDeviceEnumerator ----
    flash::HRESULT EnumAudioEndpoints(flash::EDataFlow, uint32_t,
                                      flash::IMMDeviceCollection**) override;
    flash::HRESULT GetDefaultAudioEndpoint(flash::EDataFlow flow, flash::ERole,
                                           flash::IMMDevice** endpoint) override;
    flash::HRESULT GetDevice(const char16_t*, flash::IMMDevice**) override;
    flash::HRESULT RegisterEndpointNotificationCallback(flash::IMMNotificationClient*) override;
    flash::HRESULT UnregisterEndpointNotificationCallback(flash::IMMNotificationClient*) override;

    // ---- IMMDevice ----
    flash::HRESULT Activate(const flash::Guid& iid, uint32_t, flash::PropVariant*,
                            void** object) override;
    flash::HRESULT OpenPropertyStore(uint32_t, flash::IPropertyStore** store) override;
    flash::HRESULT GetId(char16_t** id) override;
    flash::HRESULT GetState(uint32_t* state) override;

    // ---- IAudioClient ----
    flash::HRESULT Initialize(flash::AUDCLNT_SHAREMODE, uint32_t flags, flash::REFERENCE_TIME,
                              flash::REFERENCE_TIME, const flash::WaveFormatEx* format,
                              const flash::Guid*) override;
    flash::HRESULT GetBufferSize(uint32_t* frames) override;
    flash::HRESULT GetStreamLatency(flash::REFERENCE_TIME*) override;
    flash::HRESULT GetCurrentPadding(uint32_t* frames) override;
    flash::HRESULT IsFormatSupported(flash::AUDCLNT_SHAREMODE, const flash::WaveFormatEx* format,
                                     flash::WaveFormatEx** closest) override;
    flash::HRESULT GetMixFormat(flash::WaveFormatEx** format) override;
    flash::HRESULT GetDevicePeriod(flash::REFERENCE_TIME*, flash::REFERENCE_TIME*) override;
    flash::HRESULT Start() override;
    flash::HRESULT Stop() override;
    flash::HRESULT Reset() override;
    flash::HRESULT SetEventHandle(flash::EventHandle event) override;
    flash::HRESULT GetService(const flash::Guid& iid, void** object) override;

    // ---- IAudioRenderClient ----
    flash::HRESULT GetBuffer(uint32_t frames, uint8_t** data) override;
    flash::HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) override;

private:
    static constexpr uint32_t kBufferFrames = 44100;  // a second: more than any frame's share

    std::mutex mutex_;
    std::condition_variable changed_;
    mervane::UniqueFd event_;      // the client's event (our copy)
    bool started_ = false;         // between Start and Stop
    uint32_t share_ = 0;           // frames the client is to render next
    bool waiting_ = false;         // Take waits for the client's buffer
    std::vector<int16_t> buffer_;  // what GetBuffer hands out
    std::vector<int16_t>* out_ = nullptr;
};

}  // namespace swfplay
