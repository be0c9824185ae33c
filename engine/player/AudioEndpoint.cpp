// The fake audio endpoint: the device object the player's sound thread finds through the device
// enumerator, and the engine's side of it.
#include "engine/player/AudioEndpoint.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/platform/Messages.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/AudioEndpoint_p.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/VirtualClock.h"

namespace mervane {
namespace {

using flash::Guid;
using flash::HRESULT;
using flash::WaveFormatEx;

bool IsEndpointFormat(const WaveFormatEx* format) {
    return format && std::memcmp(format, &kEndpointFormat, flash::kWaveFormatExBytes) == 0;
}

}  // namespace

CMMDevice& TheDevice() {
    static CMMDevice* device = new CMMDevice;
    return *device;
}

CMMDevice::CMMDevice() : releaseDone_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    SizeBuffers();
}

void CMMDevice::SizeBuffers() {
    bytesPerBuffer_ =
        static_cast<int32_t>(AudioBytesPerFrameOf(Word(g_TaskInfo.m_FrameRate).load()));
    framesPerBuffer_ = bytesPerBuffer_ / kBlockAlign;
    ringBytes_ = kBuffersPerRing * bytesPerBuffer_;
}

HRESULT CMMDevice::QueryInterface(const Guid& iid, void** object) {
    if (!object) return flash::kPointer;
    if (iid == flash::IID_IUnknown || iid == flash::IID_IMMDeviceEnumerator) {
        return Give(static_cast<flash::IMMDeviceEnumerator*>(this), object);
    }
    if (iid == flash::IID_IMMDevice) return Give(static_cast<flash::IMMDevice*>(this), object);
    if (iid == flash::IID_IPropertyStore) {
        return Give(static_cast<flash::IPropertyStore*>(this), object);
    }
    if (iid == flash::IID_IAudioClient)
        return Give(static_cast<flash::IAudioClient*>(this), object);
    if (iid == flash::IID_IAudioRenderClient) {
        return Give(static_cast<flash::IAudioRenderClient*>(this), object);
    }
    if (iid == flash::IID_IAudioSessionControl) {
        return Give(static_cast<flash::IAudioSessionControl*>(this), object);
    }
    *object = nullptr;
    return flash::kNoInterface;
}

uint32_t CMMDevice::AddRef() {
    return static_cast<uint32_t>(Word(references_).fetch_add(1) + 1);
}

uint32_t CMMDevice::Release() {
    // The object is static: the count only reports.
    return static_cast<uint32_t>(Word(references_).fetch_sub(1) - 1);
}

HRESULT CMMDevice::EnumAudioEndpoints(flash::EDataFlow, uint32_t, flash::IMMDeviceCollection**) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetDefaultAudioEndpoint(flash::EDataFlow dataFlow, flash::ERole,
                                           flash::IMMDevice** endpoint) {
    if (!endpoint) return flash::kPointer;
    if (dataFlow != flash::eRender) {
        *endpoint = nullptr;
        return flash::kNotImpl;
    }
    AddRef();
    *endpoint = this;
    return flash::kOk;
}

HRESULT CMMDevice::GetDevice(const char16_t*, flash::IMMDevice**) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::RegisterEndpointNotificationCallback(flash::IMMNotificationClient* client) {
    if (client) client->AddRef();
    endpointNotification_ = client;
    return flash::kOk;
}

HRESULT CMMDevice::UnregisterEndpointNotificationCallback(flash::IMMNotificationClient* client) {
    if (client && client == endpointNotification_) {
        endpointNotification_ = nullptr;
        client->Release();
    }
    return flash::kOk;
}

HRESULT CMMDevice::Activate(const Guid& iid, uint32_t, flash::PropVariant*, void** object) {
    if (!object) return flash::kPointer;
    if (iid == flash::IID_IAudioClient)
        return Give(static_cast<flash::IAudioClient*>(this), object);
    *object = nullptr;
    return flash::kNotImpl;
}

HRESULT CMMDevice::OpenPropertyStore(uint32_t, flash::IPropertyStore** store) {
    if (!store) return flash::kPointer;
    AddRef();
    *store = this;
    return flash::kOk;
}

HRESULT CMMDevice::GetId(char16_t**) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetState(uint32_t*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetCount(uint32_t* count) {
    // The friendly name can be asked for by its key, but nothing is listed (GetAt fails).
    if (count) *count = 0;
    return flash::kOk;
}

HRESULT CMMDevice::GetAt(uint32_t, flash::PropertyKey*) {
    return flash::kFail;
}

HRESULT CMMDevice::GetValue(const flash::PropertyKey& key, flash::PropVariant* value) {
    if (!value) return flash::kPointer;
    if (!(key == flash::PKEY_Device_FriendlyName)) return flash::kFail;
    char16_t* name = flash::SysAllocString(u"Speaker");
    if (!name) return flash::kOutOfMemory;
    *value = flash::PropVariant{};
    value->vt = flash::VT_BSTR;
    value->bstrVal = name;
    return flash::kOk;
}

HRESULT CMMDevice::SetValue(const flash::PropertyKey&, const flash::PropVariant&) {
    return flash::kOk;
}

HRESULT CMMDevice::Commit() {
    return flash::kOk;
}

HRESULT CMMDevice::Initialize(flash::AUDCLNT_SHAREMODE, uint32_t streamFlags, flash::REFERENCE_TIME,
                              flash::REFERENCE_TIME, const WaveFormatEx* format, const Guid*) {
    if (streamFlags != flash::AUDCLNT_STREAMFLAGS_EVENTCALLBACK) return flash::kInvalidArg;
    if (!IsEndpointFormat(format)) return flash::kInvalidArg;
    return flash::kOk;
}

HRESULT CMMDevice::GetBufferSize(uint32_t* frames) {
    // Two video frames of sound: with the padding below, a client that fills the free space
    // writes exactly one video frame each time.
    if (!frames) return flash::kPointer;
    *frames = static_cast<uint32_t>(2 * framesPerBuffer_);
    return flash::kOk;
}

HRESULT CMMDevice::GetStreamLatency(flash::REFERENCE_TIME*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetCurrentPadding(uint32_t* frames) {
    if (!frames) return flash::kPointer;
    *frames = static_cast<uint32_t>(framesPerBuffer_);
    return flash::kOk;
}

HRESULT CMMDevice::IsFormatSupported(flash::AUDCLNT_SHAREMODE, const WaveFormatEx* format,
                                     WaveFormatEx** closest) {
    if (!IsEndpointFormat(format)) {
        if (closest) *closest = nullptr;
        return flash::AUDCLNT_E_UNSUPPORTED_FORMAT;
    }
    if (closest) {
        // A whole WaveFormatEx, so that a client may copy the structure.
        auto* copy = static_cast<WaveFormatEx*>(flash::CoTaskMemAlloc(sizeof(WaveFormatEx)));
        if (!copy) return flash::kOutOfMemory;
        std::memset(copy, 0, sizeof(WaveFormatEx));
        std::memcpy(copy, &format_, flash::kWaveFormatExBytes);
        *closest = copy;
    }
    return flash::kOk;
}

HRESULT CMMDevice::GetMixFormat(WaveFormatEx** format) {
    if (format) *format = nullptr;
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetDevicePeriod(flash::REFERENCE_TIME*, flash::REFERENCE_TIME*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::Start() {
    {
        std::lock_guard lock(streamMutex_);
        Word(writeOffset_).store(0);
        Word(queued_).store(0);
        Word(generation_).fetch_add(1);
    }
    Word(g_Clock.audioDrivesClock).store(1);
    StopFrameTimer();
    {
        std::lock_guard lock(monitorMutex_);
        if (monitor_ && monitor_->Finished()) monitor_.reset();
        // A monitor that still runs takes the new stream over; after StopAudioMonitor none is
        // started, since it would end at once.
        if (!monitor_ && !Stopping()) {
            int error = 0;
            monitor_ = AudioMonitor::Start(*this, &error);
            if (!monitor_) {
                std::printf("Unable to create transport thread: %x.", static_cast<unsigned>(error));
                std::fflush(stdout);
                return flash::kFail;
            }
            Word(monitorsStarted_).fetch_add(1);
        }
    }
    if (ClockFlag(g_Clock.running)) SetClientEvent();
    return flash::kOk;
}

// Counts a call as inside the endpoint for StopMonitor; made before the call checks the stop flag.
class CMMDevice::Inside {
public:
    explicit Inside(CMMDevice& device) : device_(device) {
        Word(device_.callsInside_).fetch_add(1);
    }
    ~Inside() {
        if (Word(device_.callsInside_).fetch_sub(1) == 1 && device_.releaseDone_) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(device_.releaseDone_.get(), &one, sizeof(one));
        }
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

private:
    CMMDevice& device_;
};

HRESULT CMMDevice::Stop() {
    const Inside inside(*this);
    if (!Stopping() && Word(g_Clock.audioDrivesClock).load() != 0) {
        Word(g_Clock.audioDrivesClock).store(0);
        StartFrameTimer(PlayerEventWindow());
        PostMessage(PlayerEventWindow(), WM_PLAYER_AUDIO_STOPPED, 0, 0);
    }
    // The monitor keeps running (and plays silence) until the endpoint stops.
    return flash::kOk;
}

HRESULT CMMDevice::Reset() {
    return flash::kOk;
}

HRESULT CMMDevice::SetEventHandle(flash::EventHandle event) {
    UniqueFd copy;
    if (event != flash::kNoEvent) {
        copy = UniqueFd(::fcntl(event, F_DUPFD_CLOEXEC, 0));
        if (!copy) return flash::kInvalidArg;
    }
    std::lock_guard lock(eventMutex_);
    clientEvent_ = std::move(copy);
    return flash::kOk;
}

HRESULT CMMDevice::GetService(const Guid& iid, void** object) {
    if (!object) return flash::kPointer;
    if (iid == flash::IID_IAudioRenderClient) {
        return Give(static_cast<flash::IAudioRenderClient*>(this), object);
    }
    if (iid == flash::IID_IAudioSessionControl) {
        return Give(static_cast<flash::IAudioSessionControl*>(this), object);
    }
    *object = nullptr;
    LogMessage(kLogError, "Faild to GetService");
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetBuffer(uint32_t, uint8_t** data) {
    if (!data) return flash::kPointer;
    const bool drivesClock = Word(g_Clock.audioDrivesClock).load() != 0;
    *data = ring_ + (drivesClock ? Word(writeOffset_).load() : 0);
    return flash::kOk;
}

HRESULT CMMDevice::ReleaseBuffer(uint32_t, uint32_t) {
    const Inside inside(*this);
    if (Word(g_Clock.audioDrivesClock).load() == 0 || Stopping()) return flash::kOk;
    const int32_t offset = Word(writeOffset_).load();
    const bool fullSpeed = ClockFlag(g_Clock.fullSpeed);
    if (!fullSpeed) {
        const int32_t next = offset + bytesPerBuffer_;
        Word(writeOffset_).store(next >= ringBytes_ ? 0 : next);
        Word(queued_).fetch_add(bytesPerBuffer_);
    }
    // The player thread hands the buffer to OnAudio and produces the frame; this returns once it
    // has, so the buffer stays as it is meanwhile.
    SendMessage(PlayerEventWindow(), WM_PLAYER_ADVANCE, reinterpret_cast<WPARAM>(ring_ + offset),
                static_cast<LPARAM>(bytesPerBuffer_));
    if (ClockFlag(g_Clock.running) && (fullSpeed || Queued() < kWakeLimit)) SetClientEvent();
    return flash::kOk;
}

HRESULT CMMDevice::GetState(flash::AudioSessionState*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetDisplayName(char16_t**) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::SetDisplayName(const char16_t*, const Guid*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetIconPath(char16_t**) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::SetIconPath(const char16_t*, const Guid*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::GetGroupingParam(Guid*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::SetGroupingParam(const Guid*, const Guid*) {
    return flash::kNotImpl;
}

HRESULT CMMDevice::RegisterAudioSessionNotification(flash::IAudioSessionEvents* events) {
    if (events) events->AddRef();
    sessionNotification_ = events;
    return flash::kOk;
}

HRESULT CMMDevice::UnregisterAudioSessionNotification(flash::IAudioSessionEvents* events) {
    if (events && events == sessionNotification_) {
        sessionNotification_ = nullptr;
        events->Release();
    }
    return flash::kOk;
}

bool CMMDevice::Consume(uint32_t generation, int32_t* readOffset, int32_t bytes, int32_t minimum,
                        uint8_t* out) {
    std::lock_guard lock(streamMutex_);
    if (Word(generation_).load() != generation || Word(queued_).load() <= minimum) return false;
    if (out) {
        const int32_t first = std::min(bytes, ringBytes_ - *readOffset);
        std::memcpy(out, ring_ + *readOffset, static_cast<size_t>(first));
        std::memcpy(out + first, ring_, static_cast<size_t>(bytes - first));
    }
    *readOffset = (*readOffset + bytes) % ringBytes_;
    Word(queued_).fetch_sub(bytes);
    return true;
}

void CMMDevice::Init() {
    StopMonitor();
    Word(references_).store(1);
    {
        std::lock_guard lock(eventMutex_);
        clientEvent_.Close();
    }
    endpointNotification_ = nullptr;
    sessionNotification_ = nullptr;
    {
        std::lock_guard lock(streamMutex_);
        Word(writeOffset_).store(0);
        Word(stop_).store(0);
        Word(queued_).store(0);
        std::memset(ring_, 0, sizeof(ring_));
        SizeBuffers();
    }
    format_ = kEndpointFormat;
}

void CMMDevice::StopMonitor() {
    Word(stop_).store(1);
    // A control thread already past the stop check may be starting a frame timer (Stop), or
    // sending WM_PLAYER_ADVANCE to this thread (ReleaseBuffer): wait until it has left, answering
    // it, so that the control can then be released without a deadlock and no timer outlives
    // the player.
    while (Word(callsInside_).load() != 0) {
        if (!releaseDone_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        WaitServingSentMessages(releaseDone_.get(), 10);
        uint64_t value = 0;
        [[maybe_unused]] ssize_t n = ::read(releaseDone_.get(), &value, sizeof(value));
    }
    {
        std::lock_guard lock(monitorMutex_);
        if (monitor_) monitor_->Wake();
        monitor_.reset();
    }
    std::lock_guard lock(eventMutex_);
    clientEvent_.Close();
}

void CMMDevice::SetClientEvent() {
    std::lock_guard lock(eventMutex_);
    if (!clientEvent_) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(clientEvent_.get(), &one, sizeof(one));
}

AudioEndpointStatus CMMDevice::Status() {
    AudioEndpointStatus status;
    status.references = Word(references_).load();
    status.bytesPerBuffer = bytesPerBuffer_;
    status.ringBytes = ringBytes_;
    status.writeOffset = Word(writeOffset_).load();
    status.queued = Word(queued_).load();
    {
        std::lock_guard lock(monitorMutex_);
        status.monitorRunning = monitor_ && !monitor_->Finished();
    }
    status.output = static_cast<AudioMonitorOutput>(Word(outputKind_).load());
    status.monitorsStarted = Word(monitorsStarted_).load();
    return status;
}

void InitAudioEndpoint() {
    TheDevice().Init();
}

void StopAudioMonitor() {
    TheDevice().StopMonitor();
}

void SignalAudioClientEvent() {
    TheDevice().SetClientEvent();
}

AudioEndpointStatus GetAudioEndpointStatus() {
    return TheDevice().Status();
}

}  // namespace mervane
