#include "flash/control/SoundThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flash/control/Audio.h"
#include "flash/control/Imports.h"

namespace flash::display {
namespace {

constexpr uint32_t kWaveMapper = 0xFFFFFFFF;
constexpr WaveFormatEx kFormat{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
// One second, in 100 ns units: what the player asks for; shared mode decides.
constexpr REFERENCE_TIME kBufferDuration = 10'000'000;

template <typename T>
void ReleaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The eventfds: set, and reset by reading.
void Signal(int fd) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof(one));
}
void Reset(int fd) {
    uint64_t value = 0;
    [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof(value));
}

// The endpoint the sound renders into.
struct Endpoint {
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    mervane::UniqueFd event;
    uint32_t bufferFrames = 0;

    ~Endpoint() {
        ReleaseAndClear(render);
        ReleaseAndClear(client);
        ReleaseAndClear(device);
        ReleaseAndClear(enumerator);
    }

    // waveOut first, then DirectSound, then Core Audio. This player writes sound only through
    // an audio client: a waveOut or DirectSound device that opens is closed again.
    bool Open(std::string* problem) {
        WaveOutHandle wave = nullptr;
        if (imports::waveOutOpen(&wave, kWaveMapper, &kFormat, 0, 0, 0) == MMSYSERR_NOERROR) {
            imports::waveOutClose(wave);
        }
        IUnknown* directSound = nullptr;
        if (Succeeded(imports::DirectSoundCreate(nullptr, &directSound, nullptr)) && directSound) {
            directSound->Release();
        }
        HRESULT hr = imports::CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL,
                                               IID_IMMDeviceEnumerator,
                                               reinterpret_cast<void**>(&enumerator));
        if (Failed(hr) || !enumerator) return Fail(problem, "no audio device enumerator", hr);
        hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
        if (Failed(hr) || !device) return Fail(problem, "no default audio endpoint", hr);
        hr = device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr,
                              reinterpret_cast<void**>(&client));
        if (Failed(hr) || !client) return Fail(problem, "the audio client does not activate", hr);
        hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                kBufferDuration, 0, &kFormat, nullptr);
        if (Failed(hr)) return Fail(problem, "the audio client refuses 44.1 kHz 16-bit stereo", hr);
        if (Failed(client->GetBufferSize(&bufferFrames)) || bufferFrames == 0) {
            return Fail(problem, "the audio client has no buffer", kFail);
        }
        event = mervane::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!event) return Fail(problem, "no event for the audio client", kFail);
        hr = client->SetEventHandle(event.get());
        if (Failed(hr)) return Fail(problem, "the audio client takes no event", hr);
        hr = client->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&render));
        if (Failed(hr) || !render) return Fail(problem, "no audio render client", hr);
        return true;
    }

    static bool Fail(std::string* problem, const char* what, HRESULT hr) {
        char code[16];
        std::snprintf(code, sizeof(code), "0x%08x", static_cast<unsigned>(hr));
        *problem = std::string("sound output: ") + what + " (" + code + ")";
        return false;
    }
};

}  // namespace

SoundThread::SoundThread(std::function<void(int16_t*, size_t)> mix,
                         std::function<bool()> playing,
                         std::function<void(std::string_view)> log)
    : mix_(std::move(mix)), playing_(std::move(playing)), log_(std::move(log)) {}

SoundThread::~SoundThread() {
    Shut();
}

// A guard against a host that never lets the endpoint start: the movie goes on without waiting.
constexpr auto kStartWait = std::chrono::seconds(2);

void SoundThread::Wake() {
    std::unique_lock lock(mutex_);
    if (quit_ || ended_) return;
    if (!thread_.joinable()) {
        wake_ = mervane::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake_) return;
        thread_ = std::thread([this] { Run(); });
    }
    const uint64_t request = ++requests_;
    Signal(wake_.get());
    if (streaming_) return;
    if (!handled_.wait_for(lock, kStartWait,
                           [&] { return answered_ >= request || quit_ || ended_; })) {
        lock.unlock();
        if (log_) log_("sound output: the endpoint did not start in time");
    }
}

void SoundThread::Shut() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        if (wake_) Signal(wake_.get());
        thread = std::move(thread_);
    }
    if (thread.joinable()) thread.join();
    std::lock_guard lock(mutex_);
    wake_.Close();
}

void SoundThread::Run() {
    int wake;
    {
        std::lock_guard lock(mutex_);
        wake = wake_.get();
    }
    auto quitting = [this] {
        std::lock_guard lock(mutex_);
        return quit_;
    };

    Endpoint endpoint;
    std::string problem;
    if (!endpoint.Open(&problem)) {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        handled_.notify_all();
        if (log_) log_(problem);
        return;
    }
    std::vector<int16_t> buffer;
    bool started = false;
    while (!quitting()) {
        if (!started) {
            // Stopped: start when a sound plays, else wait for one.
            uint64_t seen;
            {
                std::lock_guard lock(mutex_);
                seen = requests_;
            }
            if (playing_()) {
                started = Succeeded(endpoint.client->Start());
                if (!started && log_) log_("sound output: the audio client does not start");
            }
            {
                std::lock_guard lock(mutex_);
                streaming_ = started;
                answered_ = seen;
            }
            handled_.notify_all();
            if (!started) {
                pollfd fds{wake, POLLIN, 0};
                ::poll(&fds, 1, -1);
                Reset(wake);
            }
            continue;
        }
        pollfd fds[2] = {{endpoint.event.get(), POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) Reset(wake);
        if (!(fds[0].revents & POLLIN)) continue;
        Reset(endpoint.event.get());
        if (quitting()) break;

        // The free part of the buffer: the endpoint sizes it to one frame of its clock.
        uint32_t padding = 0;
        if (Failed(endpoint.client->GetCurrentPadding(&padding))) padding = 0;
        const uint32_t frames =
            padding < endpoint.bufferFrames ? endpoint.bufferFrames - padding : 0;
        if (frames == 0) continue;
        uint8_t* data = nullptr;
        if (Failed(endpoint.render->GetBuffer(frames, &data)) || !data) continue;
        buffer.assign(size_t(frames) * 2, 0);
        mix_(buffer.data(), frames);
        std::memcpy(data, buffer.data(), buffer.size() * sizeof(int16_t));
        // The endpoint may hold this call until the host has made the frame that goes with it.
        endpoint.render->ReleaseBuffer(frames, 0);
        if (!playing_()) {
            {
                std::lock_guard lock(mutex_);
                streaming_ = false;
            }
            endpoint.client->Stop();
            started = false;
        }
    }
    if (started) endpoint.client->Stop();
}

}  // namespace flash::display
