// The control's sound thread as a host's audio endpoint sees it: the outputs it tries and in which
// order, Start when a sound begins (before the frame that began it returns), one rendered buffer
// per event with the movie's samples, Stop when no sound plays, and a movie that plays on when
// there is no endpoint.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/UniqueFd.h"
#include "flash/control/Audio.h"
#include "flash/control/Control.h"
#include "flash/control/Imports.h"
#include "tests/display/DisplayFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace display_fixtures;
using namespace flash;

// What the player asked of the platform, in order.
struct CallLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    void Add(std::string call) {
        {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        }
        changed.notify_all();
    }
    bool WaitFor(const std::string& call, size_t count = 1) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return size_t(std::count(calls.begin(), calls.end(), call)) >= count;
        });
    }
    std::vector<std::string> Snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

CallLog* g_Log = nullptr;

// An endpoint whose buffer holds one 25 fps frame of sound (1764 frames) and that records what
// the player renders.
class TestEndpoint final : public IMMDeviceEnumerator,
                           public IMMDevice,
                           public IAudioClient,
                           public IAudioRenderClient {
public:
    static constexpr uint32_t kShare = 1764;
    bool refuseFormat = false;
    mervane::UniqueFd event;
    std::vector<int16_t> buffer, rendered;

    HRESULT QueryInterface(const Guid&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT EnumAudioEndpoints(EDataFlow, uint32_t, IMMDeviceCollection**) override {
        return kNotImpl;
    }
    HRESULT GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** device) override {
        *device = this;
        return kOk;
    }
    HRESULT GetDevice(const char16_t*, IMMDevice**) override { return kNotImpl; }
    HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return kOk; }
    HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient*) override { return kOk; }
    HRESULT Activate(const Guid& iid, uint32_t, PropVariant*, void** object) override {
        *object = iid == IID_IAudioClient ? static_cast<IAudioClient*>(this) : nullptr;
        return *object ? kOk : kNotImpl;
    }
    HRESULT OpenPropertyStore(uint32_t, IPropertyStore**) override { return kNotImpl; }
    HRESULT GetId(char16_t**) override { return kNotImpl; }
    HRESULT GetState(uint32_t*) override { return kNotImpl; }
    HRESULT Initialize(AUDCLNT_SHAREMODE mode, uint32_t flags, REFERENCE_TIME, REFERENCE_TIME,
                       const WaveFormatEx* format, const Guid*) override {
        g_Log->Add("Initialize");
        const bool ours = mode == AUDCLNT_SHAREMODE_SHARED &&
                          flags == AUDCLNT_STREAMFLAGS_EVENTCALLBACK && format &&
                          format->samplesPerSecond == 44100 && format->channels == 2 &&
                          format->bitsPerSample == 16;
        return ours && !refuseFormat ? kOk : kInvalidArg;
    }
    HRESULT GetBufferSize(uint32_t* frames) override {
        *frames = 2 * kShare;
        return kOk;
    }
    HRESULT GetStreamLatency(REFERENCE_TIME*) override { return kNotImpl; }
    HRESULT GetCurrentPadding(uint32_t* frames) override {
        *frames = kShare;
        return kOk;
    }
    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE, const WaveFormatEx*, WaveFormatEx**) override {
        return kOk;
    }
    HRESULT GetMixFormat(WaveFormatEx**) override { return kNotImpl; }
    HRESULT GetDevicePeriod(REFERENCE_TIME*, REFERENCE_TIME*) override { return kNotImpl; }
    HRESULT Start() override {
        g_Log->Add("Start");
        return kOk;
    }
    HRESULT Stop() override {
        g_Log->Add("Stop");
        return kOk;
    }
    HRESULT Reset() override { return kOk; }
    HRESULT SetEventHandle(EventHandle handle) override {
        event = mervane::UniqueFd(::dup(handle));
        return kOk;
    }
    HRESULT GetService(const Guid& iid, void** object) override {
        *object = iid == IID_IAudioRenderClient ? static_cast<IAudioRenderClient*>(this) : nullptr;
        return *object ? kOk : kNotImpl;
    }
    HRESULT GetBuffer(uint32_t frames, uint8_t** data) override {
        buffer.assign(size_t(frames) * 2, 0);
        *data = reinterpret_cast<uint8_t*>(buffer.data());
        return kOk;
    }
    HRESULT ReleaseBuffer(uint32_t frames, uint32_t) override {
        rendered.insert(rendered.end(), buffer.begin(), buffer.begin() + 2 * frames);
        g_Log->Add("ReleaseBuffer");
        return kOk;
    }
    // The endpoint's clock: asks for the next buffer.
    void Ask() const {
        uint64_t one = 1;
        ASSERT_EQ(::write(event.get(), &one, sizeof(one)), 8);
    }
};

TestEndpoint* g_Endpoint = nullptr;
bool g_WaveOutOpens = false;

uint32_t RecordWaveOutOpen(WaveOutHandle* device, uint32_t, const WaveFormatEx*, uintptr_t,
                           uintptr_t, uint32_t) {
    g_Log->Add("waveOutOpen");
    *device = g_WaveOutOpens ? reinterpret_cast<WaveOutHandle>(1) : nullptr;
    return g_WaveOutOpens ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}
uint32_t RecordWaveOutClose(WaveOutHandle) {
    g_Log->Add("waveOutClose");
    return MMSYSERR_NOERROR;
}
HRESULT RecordDirectSoundCreate(const Guid*, IUnknown** device, IUnknown*) {
    g_Log->Add("DirectSoundCreate");
    *device = nullptr;
    return DSERR_NODRIVER;
}
HRESULT RecordCoCreateInstance(const Guid& clsid, IUnknown*, uint32_t, const Guid& iid,
                               void** object) {
    const bool enumerator = clsid == CLSID_MMDeviceEnumerator && iid == IID_IMMDeviceEnumerator;
    g_Log->Add(enumerator ? "CoCreateInstance(MMDeviceEnumerator)" : "CoCreateInstance(other)");
    *object = enumerator && g_Endpoint ? static_cast<IMMDeviceEnumerator*>(g_Endpoint) : nullptr;
    return *object ? kOk : kClassNotRegistered;
}

template <typename F>
ImportFunction As(F* function) {
    return reinterpret_cast<ImportFunction>(function);
}

class Logs final : public IFlashOutput {
public:
    void OnTrace(const char*) override {}
    void OnLog(const char* message) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
    }
    bool Has(const std::string& text) {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// 25 fps; frame 3 starts a 2000-sample sound of level 1000 (16-bit PCM at 44.1 kHz).
std::vector<uint8_t> SoundAtFrame3() {
    swf::DefineSound sound;
    sound.id = 5;
    sound.format = swf::SoundFormat::PcmLittleEndian;
    sound.rate = 3;
    sound.is16Bit = true;
    sound.sampleCount = 2000;
    for (int i = 0; i < 2000; ++i) {
        sound.data.push_back(0xE8);  // 1000
        sound.data.push_back(0x03);
    }
    swf::StartSound start;
    start.soundId = 5;
    return Movie({sound, swf::ShowFrame{}, swf::ShowFrame{}, start, swf::ShowFrame{},
                  swf::ShowFrame{}, swf::ShowFrame{}, swf::ShowFrame{}},
                 100, 100, 25 << 8);
}

class SoundThread : public ::testing::Test {
protected:
    void SetUp() override {
        g_Log = &log_;
        g_Endpoint = &endpoint_;
        g_WaveOutOpens = false;
        ImportSlotOf(Import::WaveOutOpen).address.store(As(RecordWaveOutOpen));
        ImportSlotOf(Import::WaveOutClose).address.store(As(RecordWaveOutClose));
        ImportSlotOf(Import::DirectSoundCreate).address.store(As(RecordDirectSoundCreate));
        ImportSlotOf(Import::CoCreateInstance).address.store(As(RecordCoCreateInstance));
    }
    void TearDown() override {
        ResetImportTable();
        g_Endpoint = nullptr;
        g_Log = nullptr;
    }

    // Creates the control with the movie at its first frame.
    void Open() {
        ASSERT_EQ(CreateFlashInstance(CLSID_ShockwaveFlash, IID_IShockwaveFlash,
                                      reinterpret_cast<void**>(&flash_)),
                  kOk);
        flash_->QueryInterface(IID_IFlashDiagnostics, reinterpret_cast<void**>(&diagnostics_));
        diagnostics_->SetOutput(&logs_);
        const std::string path = dir_.File("sound.swf");
        testing_support::WriteBytes(path, SoundAtFrame3());
        const std::u16string wide(path.begin(), path.end());
        ASSERT_EQ(flash_->put_Movie(wide.c_str()), kOk);
        EXPECT_EQ(flash_->GotoFrame(1), kOk);
        EXPECT_TRUE(log_.Snapshot().empty()) << "no output is opened before a sound plays";
    }
    void Release() {
        if (diagnostics_) {
            diagnostics_->SetOutput(nullptr);
            diagnostics_->Release();
        }
        if (flash_) flash_->Release();
        diagnostics_ = nullptr;
        flash_ = nullptr;
    }

    testing_support::TempDir dir_;
    CallLog log_;
    TestEndpoint endpoint_;
    Logs logs_;
    IShockwaveFlash* flash_ = nullptr;
    IFlashDiagnostics* diagnostics_ = nullptr;
};

TEST_F(SoundThread, TriesWaveOutThenDirectSoundThenRendersIntoTheEnumeratorsEndpoint) {
    Open();
    // The goto lands on frame 3, whose sound starts: the endpoint is opened and started before
    // the call returns, so the host's next clock step comes from the sound.
    ASSERT_EQ(flash_->GotoFrame(2), kOk);
    auto calls = log_.Snapshot();
    const std::vector<std::string> opening{"waveOutOpen", "DirectSoundCreate",
                                           "CoCreateInstance(MMDeviceEnumerator)", "Initialize",
                                           "Start"};
    ASSERT_EQ(calls, opening);

    // Each event gives one buffer of exactly the free space, holding the sound's samples.
    endpoint_.Ask();
    ASSERT_TRUE(log_.WaitFor("ReleaseBuffer", 1));
    ASSERT_EQ(endpoint_.rendered.size(), size_t(2 * TestEndpoint::kShare));
    EXPECT_EQ(endpoint_.rendered[0], 1000);
    EXPECT_EQ(endpoint_.rendered[2 * TestEndpoint::kShare - 1], 1000);
    // The second buffer holds the last 236 samples, then silence; then nothing plays: Stop.
    endpoint_.Ask();
    ASSERT_TRUE(log_.WaitFor("Stop"));
    ASSERT_EQ(endpoint_.rendered.size(), size_t(4 * TestEndpoint::kShare));
    EXPECT_EQ(endpoint_.rendered[2 * 1999 + 1], 1000);
    EXPECT_EQ(endpoint_.rendered[2 * 2000], 0);
    calls = log_.Snapshot();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReleaseBuffer"), 2);
    EXPECT_EQ(calls.back(), "Stop");

    // A new sound starts it again.
    EXPECT_EQ(flash_->GotoFrame(0), kOk);
    EXPECT_EQ(flash_->GotoFrame(2), kOk);
    EXPECT_TRUE(log_.WaitFor("Start", 2));
    Release();
    EXPECT_TRUE(log_.WaitFor("Stop", 2)) << "a started endpoint is stopped when the control goes";
}

TEST_F(SoundThread, AWaveOutDeviceThatOpensIsClosedAgainAndTheEndpointStillServes) {
    g_WaveOutOpens = true;
    Open();
    ASSERT_EQ(flash_->GotoFrame(2), kOk);
    const auto calls = log_.Snapshot();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "waveOutOpen");
    EXPECT_EQ(calls[1], "waveOutClose");
    EXPECT_EQ(calls.back(), "Start");
    Release();
}

TEST_F(SoundThread, WithoutAUsableEndpointTheMovieLogsOnceAndPlaysOn) {
    struct Case {
        const char* name;
        bool endpoint;
        bool refuseFormat;
        const char* logged;
    } cases[] = {
        {"no enumerator", false, false, "no audio device enumerator"},
        {"format refused", true, true, "refuses 44.1 kHz 16-bit stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Endpoint = c.endpoint ? &endpoint_ : nullptr;
        endpoint_.refuseFormat = c.refuseFormat;
        Open();
        ASSERT_EQ(flash_->GotoFrame(2), kOk);  // returns: nobody waits for a missing output
        for (int i = 0; i < 200 && !logs_.Has(c.logged); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(logs_.Has(c.logged));
        const auto calls = log_.Snapshot();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Start"), 0);
        // The frames go on; a second sound does not try again.
        EXPECT_EQ(flash_->GotoFrame(4), kOk);
        int32_t frame = 0;
        flash_->get_FrameNum(&frame);
        EXPECT_EQ(frame, 4);
        EXPECT_EQ(flash_->GotoFrame(0), kOk);
        EXPECT_EQ(flash_->GotoFrame(2), kOk);
        const auto after = log_.Snapshot();
        EXPECT_EQ(std::count(after.begin(), after.end(), "waveOutOpen"), 1);
        Release();
        log_.calls.clear();
        logs_.lines.clear();
    }
}

}  // namespace
