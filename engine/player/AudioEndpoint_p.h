// The fake audio endpoint's device object and what its parts share: the one format it takes,
// and the words of the clock and the player it reads. For the endpoint's own files only.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/platform/Messages.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/AudioEndpoint.h"
#include "engine/player/AudioMonitor.h"
#include "engine/player/PlayerThread.h"

namespace mervane {

// 44.1 kHz 16-bit stereo PCM, the only format the endpoint accepts.
inline constexpr flash::WaveFormatEx kEndpointFormat = {
    flash::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
inline constexpr int64_t kBytesPerSecond = 176400;
inline constexpr int32_t kBlockAlign = 4;
// The client is woken only while less than this waits to be played.
inline constexpr int32_t kWakeLimit = 0x8000;

inline HWND PlayerEventWindow() {
    return Word(g_Player.eventWindow).load();
}

inline bool ClockFlag(int32_t& flag) {
    return Word(flag).load(std::memory_order_relaxed) != 0;
}

// The ring holds 16 buffers of the slowest rate (10 fps: 17640 bytes each).
inline constexpr int32_t kRingCapacity = 352800;
inline constexpr int32_t kBuffersPerRing = 16;

// One static object posing as the default render device "Speaker". Its six interface pointers
// lie at its start in declaration order, IMMDeviceEnumerator first (also its identity); all six
// share one reference count and the object is never freed.
class CMMDevice final : public flash::IMMDeviceEnumerator,
                        public flash::IMMDevice,
                        public flash::IPropertyStore,
                        public flash::IAudioClient,
                        public flash::IAudioRenderClient,
                        public flash::IAudioSessionControl {
public:
    // IUnknown (all six interfaces)
    flash::HRESULT QueryInterface(const flash::Guid& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // IMMDeviceEnumerator
    flash::HRESULT EnumAudioEndpoints(flash::EDataFlow, uint32_t,
                                      flash::IMMDeviceCollection**) override;
    flash::HRESULT GetDefaultAudioEndpoint(flash::EDataFlow dataFlow, flash::ERole role,
                                           flash::IMMDevice** endpoint) override;
    flash::HRESULT GetDevice(const char16_t* id, flash::IMMDevice** device) override;
    flash::HRESULT RegisterEndpointNotificationCallback(
        flash::IMMNotificationClient* client) override;
    flash::HRESULT UnregisterEndpointNotificationCallback(
        flash::IMMNotificationClient* client) override;

    // IMMDevice
    flash::HRESULT Activate(const flash::Guid& iid, uint32_t context,
                            flash::PropVariant* parameters, void** object) override;
    flash::HRESULT OpenPropertyStore(uint32_t access, flash::IPropertyStore** store) override;
    flash::HRESULT GetId(char16_t** id) override;
    flash::HRESULT GetState(uint32_t* state) override;

    // IPropertyStore
    flash::HRESULT GetCount(uint32_t* count) override;
    flash::HRESULT GetAt(uint32_t index, flash::PropertyKey* key) override;
    flash::HRESULT GetValue(const flash::PropertyKey& key, flash::PropVariant* value) override;
    flash::HRESULT SetValue(const flash::PropertyKey& key,
                            const flash::PropVariant& value) override;
    flash::HRESULT Commit() override;

    // IAudioClient
    flash::HRESULT Initialize(flash::AUDCLNT_SHAREMODE shareMode, uint32_t streamFlags,
                              flash::REFERENCE_TIME bufferDuration,
                              flash::REFERENCE_TIME periodicity, const flash::WaveFormatEx* format,
                              const flash::Guid* sessionGuid) override;
    flash::HRESULT GetBufferSize(uint32_t* frames) override;
    flash::HRESULT GetStreamLatency(flash::REFERENCE_TIME* latency) override;
    flash::HRESULT GetCurrentPadding(uint32_t* frames) override;
    flash::HRESULT IsFormatSupported(flash::AUDCLNT_SHAREMODE shareMode,
                                     const flash::WaveFormatEx* format,
                                     flash::WaveFormatEx** closest) override;
    flash::HRESULT GetMixFormat(flash::WaveFormatEx** format) override;
    flash::HRESULT GetDevicePeriod(flash::REFERENCE_TIME* defaultPeriod,
                                   flash::REFERENCE_TIME* minimumPeriod) override;
    flash::HRESULT Start() override;
    flash::HRESULT Stop() override;
    flash::HRESULT Reset() override;
    flash::HRESULT SetEventHandle(flash::EventHandle event) override;
    flash::HRESULT GetService(const flash::Guid& iid, void** object) override;

    // IAudioRenderClient
    flash::HRESULT GetBuffer(uint32_t frames, uint8_t** data) override;
    flash::HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) override;

    // IAudioSessionControl
    flash::HRESULT GetState(flash::AudioSessionState* state) override;
    flash::HRESULT GetDisplayName(char16_t** name) override;
    flash::HRESULT SetDisplayName(const char16_t* name, const flash::Guid* eventContext) override;
    flash::HRESULT GetIconPath(char16_t** path) override;
    flash::HRESULT SetIconPath(const char16_t* path, const flash::Guid* eventContext) override;
    flash::HRESULT GetGroupingParam(flash::Guid* grouping) override;
    flash::HRESULT SetGroupingParam(const flash::Guid* grouping,
                                    const flash::Guid* eventContext) override;
    flash::HRESULT RegisterAudioSessionNotification(flash::IAudioSessionEvents* events) override;
    flash::HRESULT UnregisterAudioSessionNotification(flash::IAudioSessionEvents* events) override;

    CMMDevice();

    // Engine side.
    void Init();
    void StopMonitor();
    void SetClientEvent();
    AudioEndpointStatus Status();

    // What the monitor thread shares with the control's threads.
    bool Stopping() { return Word(stop_).load() != 0; }
    int32_t Queued() { return Word(queued_).load(); }
    uint32_t Generation() { return Word(generation_).load(); }
    // Takes `bytes` from the ring at *readOffset into `out` (null: only consume) when more than
    // `minimum` bytes are queued and the stream is still `generation`; false otherwise.
    bool Consume(uint32_t generation, int32_t* readOffset, int32_t bytes, int32_t minimum,
                 uint8_t* out);
    void SetOutputKind(AudioMonitorOutput kind) {
        Word(outputKind_).store(static_cast<int32_t>(kind));
    }

private:
    // B, B / 4 and R from the task's frame rate.
    void SizeBuffers();

    flash::HRESULT Give(flash::IUnknown* which, void** object) {
        AddRef();
        *object = which;
        return flash::kOk;
    }

    int32_t references_ = 0;
    flash::WaveFormatEx format_ = kEndpointFormat;
    flash::IMMNotificationClient* endpointNotification_ = nullptr;
    flash::IAudioSessionEvents* sessionNotification_ = nullptr;

    // The client's event, duplicated so that it stays the same event however the client's own
    // descriptor is reused.
    std::mutex eventMutex_;
    UniqueFd clientEvent_;

    // Start's reset and the monitor's taking from the ring exclude each other; the control's
    // additions to queued need no lock since they only make it larger.
    std::mutex streamMutex_;
    uint32_t generation_ = 0;  // counts Starts; a monitor seeing it change begins a new stream
    int32_t stop_ = 0;
    int32_t queued_ = 0;
    int32_t writeOffset_ = 0;

    int32_t bytesPerBuffer_ = 0;
    int32_t framesPerBuffer_ = 0;
    int32_t ringBytes_ = 0;
    alignas(16) uint8_t ring_[kRingCapacity] = {};

    std::mutex monitorMutex_;
    std::unique_ptr<AudioMonitor> monitor_;
    uint32_t monitorsStarted_ = 0;
    int32_t outputKind_ = 0;

    // Calls inside ReleaseBuffer and Stop, which act only while the stop flag is clear: StopMonitor
    // sets the flag, then waits until none is left, so none acts after it (Stop would otherwise
    // start a frame timer that outlives the player). A ReleaseBuffer may wait in SendMessage for
    // the player thread, so StopMonitor (on that thread) serves sent messages meanwhile;
    // releaseDone_ is set whenever the last call leaves.
    class Inside;
    int32_t callsInside_ = 0;
    UniqueFd releaseDone_;
};

// The one device; never freed, since the control may hold it to the end.
CMMDevice& TheDevice();

}  // namespace mervane
