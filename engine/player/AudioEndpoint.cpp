#include "engine/player/AudioEndpoint.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/platform/Messages.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/VirtualClock.h"

namespace mervane {
namespace {

using flash::Guid;
using flash::HRESULT;
using flash::WaveFormatEx;

constexpr uint32_t kMmsyserrError = 1;

// The ring holds 16 buffers of the slowest rate (10 fps: 17640 bytes each).
constexpr int32_t kRingCapacity = 352800;
constexpr int32_t kBuffersPerRing = 16;
// The client is woken only while less than this waits to be played.
constexpr int32_t kWakeLimit = 0x8000;
// The monitor starts playing once this much is queued, and stays this much (plus at most one
// piece) ahead of playback.
constexpr int32_t kLeadBytes = 0x4000;
constexpr int32_t kPieceBytes = 8192;
constexpr int32_t kPiecesPerPoll = kLeadBytes / kPieceBytes + 1;
constexpr int kLeadPollMs = 5;
constexpr int kPlayPollMs = 10;
constexpr int64_t kBytesPerSecond = 176400;
constexpr int32_t kBlockAlign = 4;

constexpr WaveFormatEx kEndpointFormat = {flash::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

const uint8_t kSilence[kLeadBytes] = {};

bool IsEndpointFormat(const WaveFormatEx* format) {
    return format && std::memcmp(format, &kEndpointFormat, flash::kWaveFormatExBytes) == 0;
}

HWND PlayerEventWindow() {
    return std::atomic_ref<HWND>(g_Player.eventWindow).load();
}

bool ClockFlag(int32_t& flag) {
    return Word(flag).load(std::memory_order_relaxed) != 0;
}

// Best effort: a raised priority needs a privilege that many desktops do not grant.
void RaiseThreadPriority() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    for (int niceness : {-10, -5, -1}) {
        if (::setpriority(PRIO_PROCESS, thread, niceness) == 0) return;
    }
}

// ---- Where the monitor's sound goes ------------------------------------------------------

// An output consumes what is written to it in real time. Played() never passes Written(); an
// output that ran dry waits for the next write instead of counting silence as played.
class MonitorOutput {
public:
    virtual ~MonitorOutput() = default;
    // data null: silence. False when the output refused the bytes.
    virtual bool Write(const uint8_t* data, uint32_t bytes) = 0;
    virtual uint64_t Played() = 0;
    virtual AudioMonitorOutput Kind() const = 0;
    uint64_t Written() const { return written_; }

protected:
    uint64_t written_ = 0;
};

// The system's sound device through SDL's queue.
class DeviceOutput final : public MonitorOutput {
public:
    // Null after logging why no device could be opened.
    static std::unique_ptr<DeviceOutput> Open() {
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
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        SDL_PauseAudioDevice(device, 0);
        return std::unique_ptr<DeviceOutput>(new DeviceOutput(device));
    }

    ~DeviceOutput() override {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Write(const uint8_t* data, uint32_t bytes) override {
        while (bytes > 0) {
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
        if (Played() >= written_) {
            // Ran dry: playback resumes with these bytes.
            base_ = written_;
            start_ = Clock::now();
        }
        written_ += bytes;
        return true;
    }

    uint64_t Played() override {
        if (written_ == 0) return 0;
        const int64_t elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
        const uint64_t bytes = static_cast<uint64_t>(elapsed) * kBytesPerSecond / 1'000'000 /
                               kBlockAlign * kBlockAlign;
        return std::min(written_, base_ + bytes);
    }

    AudioMonitorOutput Kind() const override { return AudioMonitorOutput::kClock; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
    uint64_t base_ = 0;
};

class AudioMonitor;

// ---- The fake audio endpoint -------------------------------------------------------------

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
    HRESULT QueryInterface(const Guid& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // IMMDeviceEnumerator
    HRESULT EnumAudioEndpoints(flash::EDataFlow, uint32_t, flash::IMMDeviceCollection**) override;
    HRESULT GetDefaultAudioEndpoint(flash::EDataFlow dataFlow, flash::ERole role,
                                    flash::IMMDevice** endpoint) override;
    HRESULT GetDevice(const char16_t* id, flash::IMMDevice** device) override;
    HRESULT RegisterEndpointNotificationCallback(flash::IMMNotificationClient* client) override;
    HRESULT UnregisterEndpointNotificationCallback(flash::IMMNotificationClient* client) override;

    // IMMDevice
    HRESULT Activate(const Guid& iid, uint32_t context, flash::PropVariant* parameters,
                     void** object) override;
    HRESULT OpenPropertyStore(uint32_t access, flash::IPropertyStore** store) override;
    HRESULT GetId(char16_t** id) override;
    HRESULT GetState(uint32_t* state) override;

    // IPropertyStore
    HRESULT GetCount(uint32_t* count) override;
    HRESULT GetAt(uint32_t index, flash::PropertyKey* key) override;
    HRESULT GetValue(const flash::PropertyKey& key, flash::PropVariant* value) override;
    HRESULT SetValue(const flash::PropertyKey& key, const flash::PropVariant& value) override;
    HRESULT Commit() override;

    // IAudioClient
    HRESULT Initialize(flash::AUDCLNT_SHAREMODE shareMode, uint32_t streamFlags,
                       flash::REFERENCE_TIME bufferDuration, flash::REFERENCE_TIME periodicity,
                       const WaveFormatEx* format, const Guid* sessionGuid) override;
    HRESULT GetBufferSize(uint32_t* frames) override;
    HRESULT GetStreamLatency(flash::REFERENCE_TIME* latency) override;
    HRESULT GetCurrentPadding(uint32_t* frames) override;
    HRESULT IsFormatSupported(flash::AUDCLNT_SHAREMODE shareMode, const WaveFormatEx* format,
                              WaveFormatEx** closest) override;
    HRESULT GetMixFormat(WaveFormatEx** format) override;
    HRESULT GetDevicePeriod(flash::REFERENCE_TIME* defaultPeriod,
                            flash::REFERENCE_TIME* minimumPeriod) override;
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT Reset() override;
    HRESULT SetEventHandle(flash::EventHandle event) override;
    HRESULT GetService(const Guid& iid, void** object) override;

    // IAudioRenderClient
    HRESULT GetBuffer(uint32_t frames, uint8_t** data) override;
    HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) override;

    // IAudioSessionControl
    HRESULT GetState(flash::AudioSessionState* state) override;
    HRESULT GetDisplayName(char16_t** name) override;
    HRESULT SetDisplayName(const char16_t* name, const Guid* eventContext) override;
    HRESULT GetIconPath(char16_t** path) override;
    HRESULT SetIconPath(const char16_t* path, const Guid* eventContext) override;
    HRESULT GetGroupingParam(Guid* grouping) override;
    HRESULT SetGroupingParam(const Guid* grouping, const Guid* eventContext) override;
    HRESULT RegisterAudioSessionNotification(flash::IAudioSessionEvents* events) override;
    HRESULT UnregisterAudioSessionNotification(flash::IAudioSessionEvents* events) override;

    CMMDevice() : releaseDone_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { SizeBuffers(); }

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
    void SizeBuffers() {
        bytesPerBuffer_ = static_cast<int32_t>(AudioBytesPerFrameOf(g_TaskInfo.m_FrameRate));
        framesPerBuffer_ = bytesPerBuffer_ / kBlockAlign;
        ringBytes_ = kBuffersPerRing * bytesPerBuffer_;
    }

    HRESULT Give(flash::IUnknown* which, void** object) {
        AddRef();
        *object = which;
        return flash::kOk;
    }

    int32_t references_ = 0;
    WaveFormatEx format_ = kEndpointFormat;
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

    // Calls inside ReleaseBuffer. Such a call may wait in SendMessage for the player thread, so
    // StopMonitor (on that thread) serves sent messages until none is left; releaseDone_ is set
    // whenever the last one leaves.
    int32_t inRelease_ = 0;
    UniqueFd releaseDone_;

    friend class AudioMonitor;
};

CMMDevice& TheDevice() {
    static CMMDevice* device = new CMMDevice;  // never freed: the control may hold it to the end
    return *device;
}

// ---- The audio monitor thread ------------------------------------------------------------

// Plays the captured sound in real time and, by taking it from the ring, paces the movie.
// Destroying the object ends the thread and waits for it.
class AudioMonitor {
public:
    // Null with the system error code in *error when the thread could not be started.
    static std::unique_ptr<AudioMonitor> Start(CMMDevice& device, int* error) {
        std::unique_ptr<AudioMonitor> monitor(new AudioMonitor(device));
        if (!monitor->wake_) {
            *error = errno;
            return nullptr;
        }
        try {
            monitor->thread_ = std::thread(&AudioMonitor::Run, monitor.get());
        } catch (const std::system_error& failure) {
            *error = failure.code().value();
            return nullptr;
        }
        return monitor;
    }

    ~AudioMonitor() {
        quit_.store(true);
        Wake();
        if (thread_.joinable()) thread_.join();
    }

    bool Finished() const { return finished_.load(); }

    // Cuts a wait short so that the thread sees the stop flag at once.
    void Wake() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof(one));
    }

private:
    explicit AudioMonitor(CMMDevice& device) : device_(device) {}

    bool Ending() { return quit_.load() || device_.Stopping(); }

    // Waits up to `milliseconds`; false when the thread is to end.
    bool Pause(int milliseconds) {
        pollfd wait{wake_.get(), POLLIN, 0};
        ::poll(&wait, 1, milliseconds);
        return !Ending();
    }

    void Run();
    bool PlayStream(MonitorOutput& output);

    CMMDevice& device_;
    UniqueFd wake_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> quit_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

void AudioMonitor::Run() {
    RaiseThreadPriority();
    std::unique_ptr<MonitorOutput> output = DeviceOutput::Open();
    if (!output) output = std::make_unique<ClockOutput>();
    device_.SetOutputKind(output->Kind());
    // One pass per stream: a Start while the thread runs begins a new one.
    while (!Ending() && PlayStream(*output)) {
    }
    PostMessage(PlayerEventWindow(), WM_PLAYER_AUDIO_THREAD_DONE, 0, 0);
    output.reset();
    // SDL keeps per-thread state (its error text) for threads it did not create.
    SDL_TLSCleanup();
    device_.SetOutputKind(AudioMonitorOutput::kNone);
    finished_.store(true);
}

// Plays one stream from its first buffer on. False when the thread is to end, true when a new
// stream began.
bool AudioMonitor::PlayStream(MonitorOutput& output) {
    const uint32_t generation = device_.Generation();
    while (device_.Queued() < kLeadBytes) {
        if (!Pause(kLeadPollMs)) return false;
        if (device_.Generation() != generation) return true;
    }
    uint8_t piece[kLeadBytes];
    int32_t readOffset = 0;
    if (!device_.Consume(generation, &readOffset, kLeadBytes, kLeadBytes - 1, piece)) return true;
    const bool mute = ClockFlag(g_Clock.mute);
    output.Write(mute ? nullptr : piece, kLeadBytes);

    for (;;) {
        // Enough pieces to refill from empty; an output that swallows everything at once
        // cannot keep the thread from its stop flag.
        for (int pieces = 0; pieces < kPiecesPerPoll && output.Written() - output.Played() <=
                                                            static_cast<uint64_t>(kLeadBytes);
             ++pieces) {
            // Muted sound is taken all the same, so that the movie keeps its pace.
            const bool silent = ClockFlag(g_Clock.mute);
            const bool taken = device_.Consume(generation, &readOffset, kPieceBytes, kPieceBytes,
                                               silent ? nullptr : piece);
            if (device_.Generation() != generation) return true;
            if (!output.Write(taken && !silent ? piece : nullptr, kPieceBytes)) break;
        }
        if (ClockFlag(g_Clock.running) && device_.Queued() < kWakeLimit) device_.SetClientEvent();
        if (!Pause(kPlayPollMs)) return false;
        if (device_.Generation() != generation) return true;
    }
}

// ---- Endpoint methods --------------------------------------------------------------------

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

HRESULT CMMDevice::Stop() {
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
    Word(inRelease_).fetch_add(1);
    struct Leave {
        CMMDevice* device;
        ~Leave() {
            if (Word(device->inRelease_).fetch_sub(1) == 1 && device->releaseDone_) {
                uint64_t one = 1;
                [[maybe_unused]] ssize_t n = ::write(device->releaseDone_.get(), &one, sizeof(one));
            }
        }
    } leave{this};
    if (Word(g_Clock.audioDrivesClock).load() == 0 || Stopping()) return flash::kOk;
    const int32_t offset = Word(writeOffset_).load();
    if (g_PlayerCallbacks.OnAudio) {
        g_PlayerCallbacks.OnAudio(ring_ + offset, static_cast<UINT>(bytesPerBuffer_));
    }
    const bool fullSpeed = ClockFlag(g_Clock.fullSpeed);
    if (!fullSpeed) {
        const int32_t next = offset + bytesPerBuffer_;
        Word(writeOffset_).store(next >= ringBytes_ ? 0 : next);
        Word(queued_).fetch_add(bytesPerBuffer_);
    }
    // Returns once the player has produced the frame.
    SendMessage(PlayerEventWindow(), WM_PLAYER_ADVANCE, 0, 0);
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

// ---- Engine side -------------------------------------------------------------------------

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
    // A control thread already past the stop check may be sending WM_PLAYER_ADVANCE to this
    // thread: answer it, so that the control can then be released without a deadlock.
    while (Word(inRelease_).load() != 0) {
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

}  // namespace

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
