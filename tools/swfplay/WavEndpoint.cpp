/*
 * Stands in for a render audio device so that what the player's sound thread renders lands in a
 * caller's sample vector. Install points the player's CoCreateInstance import slot at a hook that
 * hands out this object as the device enumerator, and the same object then answers as device,
 * audio client and render client. Take drives each exchange: it publishes a share of frames,
 * signals the client's event and blocks until ReleaseBuffer appends the rendered samples, Stop
 * ends the stream, or the wait times out. waiting_, share_, out_, started_ and event_ are guarded
 * by one mutex, and changed_ wakes Take.
 */
#include "tools/swfplay/WavEndpoint.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "flash/control/Imports.h"

namespace swfplay {
namespace {

using namespace flash;

// 16-bit stereo PCM at 44100 Hz: a block is 2 channels × 2 bytes = 4 bytes, so 44100 × 4 = 176400
// bytes per second.
constexpr WaveFormatEx kFormat{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
// A client that never renders the share it was asked for leaves silence after this long.
constexpr auto kRenderWait = std::chrono::seconds(10);

// Null while nothing is installed, so the hook forwards every request to the platform.
WavEndpoint* g_Installed = nullptr;

HRESULT CreateInstance(const Guid& clsid, IUnknown* outer, uint32_t context, const Guid& iid,
                       void** object) {
    // Only the enumerator class asked for the enumerator interface is intercepted; any other pair
    // goes to the platform call.
    if (g_Installed && clsid == CLSID_MMDeviceEnumerator && iid == IID_IMMDeviceEnumerator) {
        if (!object) return kPointer;
        *object = static_cast<IMMDeviceEnumerator*>(g_Installed);
        return kOk;
    }
    return platform::CoCreateInstance(clsid, outer, context, iid, object);
}

// The average byte rate and extra size are not compared, and a null format never matches.
bool SameFormat(const WaveFormatEx* format) {
    return format && format->formatTag == kFormat.formatTag &&
           format->channels == kFormat.channels &&
           format->samplesPerSecond == kFormat.samplesPerSecond &&
           format->bitsPerSample == kFormat.bitsPerSample &&
           format->blockAlign == kFormat.blockAlign;
}

}  // namespace

WavEndpoint::WavEndpoint() = default;

WavEndpoint::~WavEndpoint() {
    // Restores the import slot so the hook cannot hand out a destroyed endpoint.
    Uninstall();
}

void WavEndpoint::Install() {
    // Set before the slot is stored, so a call that reaches the hook through the new slot already
    // finds the endpoint.
    g_Installed = this;
    ImportSlotOf(Import::CoCreateInstance)
        .address.store(reinterpret_cast<ImportFunction>(
            static_cast<HRESULT (*)(const Guid&, IUnknown*, uint32_t, const Guid&, void**)>(
                CreateInstance)));
}

void WavEndpoint::Uninstall() {
    // Uninstalling an endpoint that is not the installed one changes nothing.
    if (g_Installed != this) return;
    ImportSlotOf(Import::CoCreateInstance)
        .address.store(reinterpret_cast<ImportFunction>(
            static_cast<HRESULT (*)(const Guid&, IUnknown*, uint32_t, const Guid&, void**)>(
                platform::CoCreateInstance)));
    g_Installed = nullptr;
}

void WavEndpoint::Take(size_t frames, std::vector<int16_t>& out) {
    const size_t at = out.size();
    // Pre-filled with silence so every early return still appends 2 × frames samples; at = 100 and
    // frames = 735 gives 1570.
    out.resize(at + 2 * frames, 0);
    std::unique_lock lock(mutex_);
    // A share above kBufferFrames would make GetCurrentPadding's subtraction wrap.
    if (!started_ || !event_ || frames == 0 || frames > kBufferFrames) return;
    // Shrunk back so ReleaseBuffer appends the rendered samples starting at `at`.
    out.resize(at);
    out_ = &out;
    share_ = static_cast<uint32_t>(frames);
    waiting_ = true;
    uint64_t one = 1;
    // Writes an 8-byte count of one to the event descriptor to wake the client's render loop.
    [[maybe_unused]] ssize_t n = ::write(event_.get(), &one, sizeof(one));
    // The client renders the share, or stops its stream because nothing plays any more.
    const bool answered =
        changed_.wait_for(lock, kRenderWait, [&] { return !waiting_ || !started_; });
    // Still waiting means ReleaseBuffer never answered, either because Stop ended the stream or
    // because the wait timed out.
    if (waiting_) {
        waiting_ = false;
        // Not rendered: silence, and the event is cleared for the next Start.
        uint64_t value = 0;
        // Drains the pending signal so a later Start does not render for a share nobody asked for.
        [[maybe_unused]] ssize_t r = ::read(event_.get(), &value, sizeof(value));
        if (!answered) std::fprintf(stderr, "swfplay: the player rendered no sound in time\n");
    }
    out_ = nullptr;
    // A shorter render is padded with zeros up to the requested share.
    if (out.size() < at + 2 * frames) out.resize(at + 2 * frames, 0);
}

HRESULT WavEndpoint::QueryInterface(const Guid& iid, void** object) {
    if (!object) return kPointer;
    // IUnknown resolves through the enumerator base; every interface is the same object.
    if (iid == IID_IUnknown || iid == IID_IMMDeviceEnumerator) {
        *object = static_cast<IMMDeviceEnumerator*>(this);
    } else if (iid == IID_IMMDevice) {
        *object = static_cast<IMMDevice*>(this);
    } else if (iid == IID_IAudioClient) {
        *object = static_cast<IAudioClient*>(this);
    } else if (iid == IID_IAudioRenderClient) {
        *object = static_cast<IAudioRenderClient*>(this);
    } else {
        *object = nullptr;
        return kNoInterface;
    }
    return kOk;
}

HRESULT WavEndpoint::EnumAudioEndpoints(EDataFlow, uint32_t, IMMDeviceCollection** devices) {
    if (devices) *devices = nullptr;
    return kNotImpl;
}
// Only the render flow has a device, and it is this object.
HRESULT WavEndpoint::GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** endpoint) {
    if (!endpoint) return kPointer;
    *endpoint = flow == eRender ? static_cast<IMMDevice*>(this) : nullptr;
    return flow == eRender ? kOk : kNotImpl;
}
HRESULT WavEndpoint::GetDevice(const char16_t*, IMMDevice** device) {
    if (device) *device = nullptr;
    return kNotImpl;
}
// Callbacks are accepted but never called.
HRESULT WavEndpoint::RegisterEndpointNotificationCallback(IMMNotificationClient*) {
    return kOk;
}
HRESULT WavEndpoint::UnregisterEndpointNotificationCallback(IMMNotificationClient*) {
    return kOk;
}

HRESULT WavEndpoint::Activate(const Guid& iid, uint32_t, PropVariant*, void** object) {
    if (!object) return kPointer;
    if (!(iid == IID_IAudioClient)) {
        *object = nullptr;
        return kNotImpl;
    }
    *object = static_cast<IAudioClient*>(this);
    return kOk;
}
HRESULT WavEndpoint::OpenPropertyStore(uint32_t, IPropertyStore** store) {
    if (store) *store = nullptr;
    return kNotImpl;
}
HRESULT WavEndpoint::GetId(char16_t** id) {
    if (id) *id = nullptr;
    return kNotImpl;
}
HRESULT WavEndpoint::GetState(uint32_t* state) {
    if (!state) return kPointer;
    *state = DEVICE_STATE_ACTIVE;
    return kOk;
}

HRESULT WavEndpoint::Initialize(AUDCLNT_SHAREMODE, uint32_t flags, REFERENCE_TIME, REFERENCE_TIME,
                                const WaveFormatEx* format, const Guid*) {
    // Only event-driven streams in kFormat are accepted; share mode and durations are ignored.
    if (flags != AUDCLNT_STREAMFLAGS_EVENTCALLBACK || !SameFormat(format)) return kInvalidArg;
    return kOk;
}
HRESULT WavEndpoint::GetBufferSize(uint32_t* frames) {
    if (!frames) return kPointer;
    *frames = kBufferFrames;
    return kOk;
}
HRESULT WavEndpoint::GetStreamLatency(REFERENCE_TIME*) {
    return kNotImpl;
}
HRESULT WavEndpoint::GetCurrentPadding(uint32_t* frames) {
    if (!frames) return kPointer;
    std::lock_guard lock(mutex_);
    // The free space is exactly the share Take asked for (none when nothing is asked).
    *frames = kBufferFrames - (waiting_ ? share_ : 0);
    return kOk;
}
HRESULT WavEndpoint::IsFormatSupported(AUDCLNT_SHAREMODE, const WaveFormatEx* format,
                                       WaveFormatEx** closest) {
    if (closest) *closest = nullptr;
    return SameFormat(format) ? kOk : AUDCLNT_E_UNSUPPORTED_FORMAT;
}
HRESULT WavEndpoint::GetMixFormat(WaveFormatEx** format) {
    if (format) *format = nullptr;
    return kNotImpl;
}
HRESULT WavEndpoint::GetDevicePeriod(REFERENCE_TIME*, REFERENCE_TIME*) {
    return kNotImpl;
}
HRESULT WavEndpoint::Start() {
    std::lock_guard lock(mutex_);
    started_ = true;
    return kOk;
}
HRESULT WavEndpoint::Stop() {
    {
        std::lock_guard lock(mutex_);
        started_ = false;
    }
    // Wakes a waiting Take so it returns silence instead of waiting out kRenderWait.
    changed_.notify_all();
    return kOk;
}
HRESULT WavEndpoint::Reset() {
    return kOk;
}
HRESULT WavEndpoint::SetEventHandle(EventHandle event) {
    mervane::UniqueFd copy;
    if (event != kNoEvent) {
        // The duplicate keeps the event usable even if the client closes its own descriptor;
        // kNoEvent clears it, and a failed duplicate keeps the old event.
        copy = mervane::UniqueFd(::fcntl(event, F_DUPFD_CLOEXEC, 0));
        if (!copy) return kInvalidArg;
    }
    std::lock_guard lock(mutex_);
    event_ = std::move(copy);
    return kOk;
}
HRESULT WavEndpoint::GetService(const Guid& iid, void** object) {
    if (!object) return kPointer;
    if (!(iid == IID_IAudioRenderClient)) {
        *object = nullptr;
        return kNotImpl;
    }
    *object = static_cast<IAudioRenderClient*>(this);
    return kOk;
}

HRESULT WavEndpoint::GetBuffer(uint32_t frames, uint8_t** data) {
    if (!data) return kPointer;
    // Two zeroed samples per frame; the pointer stays valid until the next GetBuffer.
    buffer_.assign(size_t(frames) * 2, 0);
    *data = reinterpret_cast<uint8_t*>(buffer_.data());
    return kOk;
}
HRESULT WavEndpoint::ReleaseBuffer(uint32_t frames, uint32_t) {
    {
        std::lock_guard lock(mutex_);
        // Renders that no Take is waiting for are dropped.
        if (!waiting_ || !out_) return kOk;
        // Capped at the frames GetBuffer handed out; the flags are ignored.
        const size_t count = std::min<size_t>(frames, buffer_.size() / 2);
        out_->insert(out_->end(), buffer_.begin(), buffer_.begin() + ptrdiff_t(2 * count));
        waiting_ = false;
    }
    changed_.notify_all();
    return kOk;
}

}  // namespace swfplay
