/*
 * Tests the audio endpoint the control reaches through fCoCreateInstance: one reference-counted
 * object with six interface slots, its property store and format checks, buffer sizes per frame
 * rate, its log lines, and streaming through the monitor into the player. The streaming tests pair
 * two threads. StandInPlayer runs the player thread's clock and endpoint reset and a message
 * window that hands each advance's buffer to RecordAudio. RunClient renders on its own thread in
 * event-driven shared mode and writes the StreamByte pattern. Through g_Record both meet in one
 * AudioRecord, which ExpectMovieSound then compares with ExpectedStream.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Records.h"
#include "engine/platform/Messages.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/AudioEndpoint.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/VirtualClock.h"
#include "flash/control/Audio.h"
#include "tests/core/LoggedRun.h"

namespace mervane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Fields in order: tag 1 (PCM), 2 channels, 44100 samples per second, 176400 average bytes per
// second (44100 × 4), block align 4, 16 bits per sample, no extra bytes. This is the one format
// the endpoint accepts; one 4-byte frame is one stereo sample pair.
constexpr flash::WaveFormatEx kPcm44100 = {1, 2, 44100, 176400, 4, 16, 0};

// Lets the test thread read and write plain globals such as g_Clock.running atomically while the
// player and monitor threads use them too.
template <typename T>
std::atomic_ref<T> Word(T& value) {
    return std::atomic_ref<T>(value);
}

// Polls `done` until it holds or `limit` passes; for waits on other threads, never for timing.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    // The deadline is fixed once, so slow checks of `done` do not stretch the limit.
    const auto end = Clock::now() + limit;
    while (!done()) {
        // The last `done()` check comes before the deadline test, so a condition that holds
        // exactly at the limit still returns true.
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The byte the test client writes at position `index` of its sound stream.
uint8_t StreamByte(uint64_t index) {
    // Wraps to 8 bits. Index 0 gives 7, index 1 gives 138 and index 2 gives 269 mod 256 = 13. The
    // `index >> 8` term makes index 256 give 8 rather than 7, so the pattern does not repeat every
    // 256 bytes and a buffer shifted by a whole block would not compare equal.
    return static_cast<uint8_t>(index * 131 + 7 + (index >> 8));
}

// ---- What the player's OnAudio receives ---------------------------------------------------

struct AudioRecord {
    // Taken by RecordAudio on the player thread and by the checks on the test thread.
    std::mutex mutex;
    // Every byte OnAudio received, concatenated in order of arrival.
    std::vector<uint8_t> bytes;
    // The buffer address of each OnAudio call, so tests can see where in the ring each buffer lay.
    std::vector<const uint8_t*> pointers;
    // The byte count of each OnAudio call, one entry per advance.
    std::vector<UINT> sizes;
};
// RecordAudio is a plain function pointer with no context argument, so it finds the current
// player's record through this global. Each StandInPlayer points it at its own record.
AudioRecord* g_Record = nullptr;

// Appends one call's buffer, address and size under the record's lock and reports 0.
int RecordAudio(const uint8_t* data, UINT bytes) {
    std::lock_guard lock(g_Record->mutex);
    g_Record->bytes.insert(g_Record->bytes.end(), data, data + bytes);
    g_Record->pointers.push_back(data);
    g_Record->sizes.push_back(bytes);
    return 0;
}

// ---- The player thread's share ----------------------------------------------------------

// Stands in for the player thread: StartClock's part (clock reset, endpoint reset), the event
// window and its message loop, and StopClock's part when it ends.
class StandInPlayer {
public:
    // The frame-rate index is set before the thread starts, because Run's ResetClock and
    // InitAudioEndpoint read it. Waiting on ready_ means the window, OnAudio and threadId_ are all
    // in place before the constructor returns.
    explicit StandInPlayer(int32_t rateIndex) {
        g_TaskInfo.m_FrameRate = rateIndex;
        g_Record = &record;
        thread_ = std::thread([this, rateIndex] { Run(rateIndex); });
        ready_.get_future().wait();
    }
    // A test may call Finish itself to check what shutdown did; the destructor then does nothing
    // more.
    ~StandInPlayer() { Finish(); }

    // Ends the message loop and runs StopClock's part; idempotent.
    void Finish() {
        // A second call finds the thread already joined and returns.
        if (!thread_.joinable()) return;
        while (!PostThreadMessage(threadId_, WM_QUIT, 0, 0)) std::this_thread::sleep_for(1ms);
        // OnAudio is cleared only after the join, so no message still being dispatched can call
        // it.
        thread_.join();
        // Leaves no callback pointing at this object's record once the player is gone.
        g_PlayerCallbacks.OnAudio = nullptr;
    }

    // Filled by RecordAudio through g_Record while the player runs.
    AudioRecord record;
    // Count of WM_PLAYER_ADVANCE messages, one per buffer the endpoint delivered.
    std::atomic<int> advances{0};
    // Count of frame-timer ticks, which arrive only while the timer drives the clock.
    std::atomic<int> ticks{0};
    // Count of WM_PLAYER_AUDIO_STOPPED messages, one per client Stop that handed the clock back.
    std::atomic<int> audioStopped{0};
    // Count of WM_PLAYER_AUDIO_THREAD_DONE messages, whether they arrived in the loop or were
    // drained after it.
    std::atomic<int> threadDone{0};

private:
    // Order matters: the clock and endpoint are reset before the window exists, and eventWindow is
    // published before ready_ is set, so the monitor has somewhere to post from the first client
    // Start.
    void Run(int32_t rateIndex) {
        // StartClock's part: the clock for the chosen rate and then a fresh endpoint.
        ResetClock(rateIndex);
        InitAudioEndpoint();
        HWND window = CreateMessageWindow(
            [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                // Messages other than the four handled here are ignored and answered with 0.
                switch (message) {
                    case WM_PLAYER_ADVANCE:
                        // The buffer the endpoint sends with the step goes to OnAudio.
                        if (wParam && g_PlayerCallbacks.OnAudio) {
                            // wParam carries the buffer's address and lParam its byte count. A
                            // zero wParam means a step with no sound, which still advances the
                            // clock.
                            g_PlayerCallbacks.OnAudio(reinterpret_cast<const uint8_t*>(wParam),
                                                      static_cast<UINT>(lParam));
                        }
                        // The clock moves one frame per advance; At25FpsEachBufferIsOneFrame
                        // relies on this for its frameTime of 1600 after 40 advances.
                        ClockStep(nullptr);
                        ++advances;
                        break;
                    case WM_PLAYER_TICK:
                        ++ticks;
                        break;
                    case WM_PLAYER_AUDIO_STOPPED:
                        ++audioStopped;
                        break;
                    case WM_PLAYER_AUDIO_THREAD_DONE:
                        ++threadDone;
                        // The monitor announced that it ended, so it is joined here on the player
                        // thread.
                        StopAudioMonitor();
                        break;
                }
                return 0;
            });
        // Stored atomically because the endpoint and monitor threads read it to post messages.
        std::atomic_ref<HWND>(g_Player.eventWindow).store(window);
        g_PlayerCallbacks.OnAudio = RecordAudio;
        threadId_ = GetCurrentThreadId();
        // Releases the constructor; from here on Finish can post WM_QUIT to threadId_.
        ready_.set_value();

        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);

        // StopClock's part after the loop ends. Marking the clock stopped first keeps the monitor
        // from waking the client again while the timer and monitor are stopped.
        Word(g_Clock.running).store(0);
        StopFrameTimer();
        StopAudioMonitor();
        // The monitor's last act was to post this.
        while (PeekMessage(&msg, window, WM_PLAYER_AUDIO_THREAD_DONE, WM_PLAYER_AUDIO_THREAD_DONE,
                           PM_REMOVE)) {
            // StopAudioMonitor may have led the monitor to post its done message after the loop
            // had already ended; draining it here still counts it.
            ++threadDone;
        }
        // Cleared before the window is destroyed, so nothing posts to a window that is gone.
        std::atomic_ref<HWND>(g_Player.eventWindow).store(nullptr);
        DestroyWindow(window);
    }

    // Set once in Run; the constructor waits on its future.
    std::promise<void> ready_;
    std::thread thread_;
    // The thread id GetCurrentThreadId gave inside Run, so Finish can post WM_QUIT to the right
    // queue.
    DWORD threadId_ = 0;
};

// ---- The control's audio thread -----------------------------------------------------------

// Renders the way the player's audio thread does: enumerator, default render endpoint, client
// in event-driven shared mode; on every event one GetBuffer for the free space and a release.
struct ClientPlan {
    // Buffers released in each round before the round ends; with 0 a round only starts and stops.
    int buffers = 0;   // buffers to release before Stop
    // How many Start rounds one client runs on the same set-up interfaces.
    int streams = 1;   // Start ... Stop rounds
    // With false the stream is left running after its buffers, so no WM_PLAYER_AUDIO_STOPPED is
    // posted.
    bool stop = true;  // call Stop at the end of each round
};

// What RunClient saw, filled on its thread and read by the test after the join.
struct ClientResult {
    bool ready = false;                // every set-up call answered as expected
    std::vector<uint32_t> freeFrames;  // what each round of GetCurrentPadding left free
    std::vector<uint8_t*> buffers;     // what each GetBuffer gave
    // One pair per round: when Start was called and when the round's last buffer was released.
    // WithoutADeviceTheClockPacesTheMovieInRealTime measures its real-time pacing with this.
    std::vector<std::pair<Clock::time_point, Clock::time_point>> streamTimes;  // Start, last
    // Total releases across all rounds, while `freeFrames` and `buffers` hold one entry per
    // release.
    int released = 0;
    // Set when the shared 10 s deadline passes with no event, which ends every round.
    bool timedOut = false;
};

// Set-up is one chain of `&&`: the first call that does not return kOk skips the rest and leaves
// `ready` false, with only the interfaces obtained so far held.
void RunClient(const ClientPlan& plan, ClientResult* result) {
    flash::IMMDeviceEnumerator* enumerator = nullptr;
    flash::IMMDevice* device = nullptr;
    flash::IAudioClient* client = nullptr;
    flash::IAudioRenderClient* render = nullptr;
    flash::IAudioSessionControl* session = nullptr;
    // Non-blocking, so the `read` below only resets the counter and never waits.
    UniqueFd event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    uint32_t bufferFrames = 0;
    flash::WaveFormatEx* closest = nullptr;

    bool ready = fCoCreateInstance(flash::CLSID_MMDeviceEnumerator, nullptr, flash::CLSCTX_ALL,
                                   flash::IID_IMMDeviceEnumerator,
                                   reinterpret_cast<void**>(&enumerator)) == flash::kOk &&
                 enumerator->GetDefaultAudioEndpoint(flash::eRender, flash::eConsole, &device) ==
                     flash::kOk &&
                 device->Activate(flash::IID_IAudioClient, flash::CLSCTX_ALL, nullptr,
                                  reinterpret_cast<void**>(&client)) == flash::kOk &&
                 client->IsFormatSupported(flash::AUDCLNT_SHAREMODE_SHARED, &kPcm44100, &closest) ==
                     flash::kOk &&
                 client->Initialize(flash::AUDCLNT_SHAREMODE_SHARED,
                                    flash::AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, &kPcm44100,
                                    nullptr) == flash::kOk &&
                 client->SetEventHandle(event.get()) == flash::kOk &&
                 client->GetBufferSize(&bufferFrames) == flash::kOk &&
                 client->GetService(flash::IID_IAudioRenderClient,
                                    reinterpret_cast<void**>(&render)) == flash::kOk &&
                 client->GetService(flash::IID_IAudioSessionControl,
                                    reinterpret_cast<void**>(&session)) == flash::kOk;
    // IsFormatSupported hands back a copy of the format, which the caller frees.
    flash::CoTaskMemFree(closest);
    result->ready = ready;

    // Counts bytes across all buffers and all rounds, so a restarted stream goes on with the
    // pattern where the previous round stopped.
    uint64_t streamBytes = 0;
    // One deadline for the whole plan, not one per round.
    const auto deadline = Clock::now() + 10s;
    for (int stream = 0; ready && stream < plan.streams; ++stream) {
        const auto started = Clock::now();
        // A failed Start marks the client not ready and ends the plan.
        if (client->Start() != flash::kOk) {
            result->ready = false;
            break;
        }
        for (int released = 0; released < plan.buffers;) {
            pollfd wait{event.get(), POLLIN, 0};
            // Waits at most 20 ms at a time, so the deadline is checked while no event comes.
            if (::poll(&wait, 1, 20) != 1) {
                if (Clock::now() > deadline) {
                    result->timedOut = true;
                    break;
                }
                continue;
            }
            uint64_t count;
            // Reading the 8-byte counter resets the eventfd, so the next poll waits for a new
            // signal.
            [[maybe_unused]] ssize_t n = ::read(event.get(), &count, sizeof(count));
            uint32_t padding = 0;
            client->GetCurrentPadding(&padding);
            // Works out how much of the buffer is free. At rate index 4 the buffer is 3528 frames
            // and the padding 1764, so each event leaves 1764 frames, 7056 bytes, free.
            const uint32_t free = bufferFrames - padding;
            uint8_t* data = nullptr;
            render->GetBuffer(free, &data);
            // Fills the whole free space: four bytes per frame.
            for (uint32_t i = 0; i < free * 4; ++i) data[i] = StreamByte(streamBytes + i);
            streamBytes += free * 4;
            render->ReleaseBuffer(free, 0);
            result->freeFrames.push_back(free);
            result->buffers.push_back(data);
            ++released;
            ++result->released;
        }
        result->streamTimes.emplace_back(started, Clock::now());
        // Stop comes after the round's timestamp, so the measured time covers rendering only.
        if (plan.stop) client->Stop();
        if (result->timedOut) break;
    }
    // Released last to first. The null checks cover a set-up chain that stopped partway.
    for (flash::IUnknown* held :
         std::initializer_list<flash::IUnknown*>{session, render, client, device, enumerator}) {
        if (held) held->Release();
    }
}

// The bytes RunClient writes from stream position 0, to compare with what OnAudio received.
std::vector<uint8_t> ExpectedStream(size_t bytes) {
    std::vector<uint8_t> stream(bytes);
    for (size_t i = 0; i < bytes; ++i) stream[i] = StreamByte(i);
    return stream;
}

// Each test starts from a stopped clock, the dummy SDL driver (which plays in real time into
// nothing) and no leftover monitor.
class AudioTest : public ::testing::Test {
protected:
    // The dummy SDL driver gives the monitor a device to play into at real speed. ResetClock(4)
    // starts each test stopped at rate index 4.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ResetClock(4);
    }
    void TearDown() override {
        // A monitor a test left behind is stopped before the clock reset, so it cannot post into
        // the next test.
        StopAudioMonitor();
        ResetClock(4);
        ::unsetenv("SDL_AUDIODRIVER");
    }

    // Runs one client on its own thread to the end of its plan.
    static ClientResult Play(const ClientPlan& plan) {
        ClientResult result;
        std::thread client(RunClient, plan, &result);
        client.join();
        return result;
    }
};

// ---- Shared memory of the interfaces ------------------------------------------------------

TEST(AudioInterfaces, StringsAndValuesFreeWhatTheyOwn) {
    char16_t* name = flash::SysAllocString(u"Speaker");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"Speaker");
    // Seven UTF-16 code units, with no terminator counted.
    EXPECT_EQ(flash::SysStringLen(name), 7u);
    char16_t* empty = flash::SysAllocString(u"");
    EXPECT_EQ(flash::SysStringLen(empty), 0u);
    flash::SysFreeString(empty);
    // Null in gives null out, null has length 0, and freeing null is accepted.
    EXPECT_EQ(flash::SysAllocString(nullptr), nullptr);
    EXPECT_EQ(flash::SysStringLen(nullptr), 0u);
    flash::SysFreeString(nullptr);

    flash::PropVariant value;
    value.vt = flash::VT_BSTR;
    value.bstrVal = name;
    // Clearing a VT_BSTR value frees its string and resets the value to VT_EMPTY with a null
    // pointer.
    EXPECT_EQ(flash::PropVariantClear(&value), flash::kOk);  // frees the string (ASan checks)
    EXPECT_EQ(value.vt, flash::VT_EMPTY);
    EXPECT_EQ(value.bstrVal, nullptr);
    // A null variant is refused with kPointer rather than dereferenced.
    EXPECT_EQ(flash::PropVariantClear(nullptr), flash::kPointer);
}

// ---- Replacement functions ----------------------------------------------------------------

TEST_F(AudioTest, OnlyTheEnumeratorIsOffered) {
    // Seeded with a non-null value so the test can see the call write null back.
    flash::WaveOutHandle wave = reinterpret_cast<flash::WaveOutHandle>(0x1);
    // waveOut and DirectSound both refuse and null their out-parameters, so the control can only
    // take the enumerator path.
    EXPECT_EQ(fwaveOutOpen(&wave, 0, &kPcm44100, 0, 0, 0), 1u);
    EXPECT_EQ(wave, nullptr);
    EXPECT_EQ(fwaveOutClose(wave), 1u);
    flash::IUnknown* directSound = reinterpret_cast<flash::IUnknown*>(0x1);
    EXPECT_EQ(fDirectSoundCreate(nullptr, &directSound, nullptr), flash::kFail);
    EXPECT_EQ(directSound, nullptr);

    // A fresh endpoint holds one reference of its own, which the counts below start from.
    InitAudioEndpoint();
    void* object = nullptr;
    // The enumerator class asked for another interface, and other classes, go to the platform.
    EXPECT_EQ(fCoCreateInstance(flash::CLSID_MMDeviceEnumerator, nullptr, flash::CLSCTX_ALL,
                                flash::IID_IUnknown, &object),
              flash::kClassNotRegistered);
    EXPECT_EQ(fCoCreateInstance(flash::CLSID_ShockwaveFlash, nullptr, flash::CLSCTX_ALL,
                                flash::IID_IMMDeviceEnumerator, &object),
              flash::kClassNotRegistered);
    // Neither refused call added a reference.
    EXPECT_EQ(GetAudioEndpointStatus().references, 1);
    EXPECT_EQ(fCoCreateInstance(flash::CLSID_MMDeviceEnumerator, nullptr, flash::CLSCTX_ALL,
                                flash::IID_IMMDeviceEnumerator, &object),
              flash::kOk);
    ASSERT_NE(object, nullptr);
    // A successful create adds one reference to the shared count.
    EXPECT_EQ(GetAudioEndpointStatus().references, 2);
    // The same static object every time.
    void* again = nullptr;
    fCoCreateInstance(flash::CLSID_MMDeviceEnumerator, nullptr, 0, flash::IID_IMMDeviceEnumerator,
                      &again);
    EXPECT_EQ(again, object);
    static_cast<flash::IUnknown*>(again)->Release();
    // After both creates are released, the count is back to 1, InitAudioEndpoint's own reference.
    EXPECT_EQ(static_cast<flash::IUnknown*>(object)->Release(), 1u);
}

// The enumerator and the six interface pointers of the one object.
struct Endpoint {
    flash::IMMDeviceEnumerator* enumerator = nullptr;
    flash::IMMDevice* device = nullptr;
    flash::IPropertyStore* store = nullptr;
    flash::IAudioClient* client = nullptr;
    flash::IAudioRenderClient* render = nullptr;
    flash::IAudioSessionControl* session = nullptr;

    Endpoint() {
        fCoCreateInstance(flash::CLSID_MMDeviceEnumerator, nullptr, flash::CLSCTX_ALL,
                          flash::IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&enumerator));
        // eMultimedia here and eConsole in RunClient both yield the render device.
        enumerator->GetDefaultAudioEndpoint(flash::eRender, flash::eMultimedia, &device);
        device->OpenPropertyStore(flash::STGM_READ, &store);
        device->Activate(flash::IID_IAudioClient, flash::CLSCTX_ALL, nullptr,
                         reinterpret_cast<void**>(&client));
        client->GetService(flash::IID_IAudioRenderClient, reinterpret_cast<void**>(&render));
        client->GetService(flash::IID_IAudioSessionControl, reinterpret_cast<void**>(&session));
    }
    ~Endpoint() {
        // One Release per pointer, so the shared count drops by six.
        for (flash::IUnknown* held : All()) held->Release();
    }
    // Listed in the object's slot order, which SixInterfacesLieAtTheStartAndShareOneCount checks.
    std::vector<flash::IUnknown*> All() const {
        return {enumerator, device, store, client, render, session};
    }
};

TEST_F(AudioTest, SixInterfacesLieAtTheStartAndShareOneCount) {
    InitAudioEndpoint();
    Endpoint endpoint;
    // 1 from InitAudioEndpoint plus one for each of the six pointers.
    EXPECT_EQ(GetAudioEndpointStatus().references, 7);  // InitAudioEndpoint's 1 + six

    // Every interface's pointer is the next pointer-sized slot of the object.
    const auto* base = reinterpret_cast<const char*>(endpoint.enumerator);
    const std::vector<flash::IUnknown*> pointers = endpoint.All();
    for (size_t i = 0; i < pointers.size(); ++i) {
        // Slot i lies i pointer-widths past the enumerator. On a 64-bit build the render client,
        // slot 4, lies 32 bytes in.
        EXPECT_EQ(reinterpret_cast<const char*>(pointers[i]), base + i * sizeof(void*)) << i;
    }

    // Maps each interface id to the slot QueryInterface must return. IUnknown shares slot 0 with
    // the enumerator.
    const struct {
        const flash::Guid* iid;
        size_t slot;
    } table[] = {{&flash::IID_IUnknown, 0},
                 {&flash::IID_IMMDeviceEnumerator, 0},
                 {&flash::IID_IMMDevice, 1},
                 {&flash::IID_IPropertyStore, 2},
                 {&flash::IID_IAudioClient, 3},
                 {&flash::IID_IAudioRenderClient, 4},
                 {&flash::IID_IAudioSessionControl, 5}};
    // Each of the six pointers must answer every id in the table the same way, whichever interface
    // the query comes through.
    for (flash::IUnknown* from : pointers) {
        for (const auto& row : table) {
            void* object = nullptr;
            const int32_t before = GetAudioEndpointStatus().references;
            EXPECT_EQ(from->QueryInterface(*row.iid, &object), flash::kOk);
            EXPECT_EQ(object, pointers[row.slot]);
            // Each successful query adds one reference; the Release that follows takes it back.
            EXPECT_EQ(GetAudioEndpointStatus().references, before + 1);
            static_cast<flash::IUnknown*>(object)->Release();
        }
        for (const flash::Guid* other :
             {&flash::IID_IMMNotificationClient, &flash::IID_IAudioSessionEvents,
              &flash::IID_IMMDeviceCollection, &flash::IID_IShockwaveFlash}) {
            // Seeded non-null, so the refusal can be seen to null the out-parameter.
            void* object = reinterpret_cast<void*>(0x1);
            EXPECT_EQ(from->QueryInterface(*other, &object), flash::kNoInterface);
            EXPECT_EQ(object, nullptr);
        }
    }
    // Unchanged after all the queries and releases: every added reference was given back.
    EXPECT_EQ(GetAudioEndpointStatus().references, 7);

    // AddRef and Release through any interface move the same count and report it.
    EXPECT_EQ(endpoint.render->AddRef(), 8u);
    EXPECT_EQ(endpoint.store->AddRef(), 9u);
    EXPECT_EQ(endpoint.session->Release(), 8u);
    EXPECT_EQ(endpoint.device->Release(), 7u);
}

// A notification client that counts its references.
template <typename Interface>
class CountedClient : public Interface {
public:
    // Refuses every interface, since the endpoint only holds and releases these clients.
    flash::HRESULT QueryInterface(const flash::Guid&, void** object) override {
        *object = nullptr;
        return flash::kNoInterface;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++references); }
    uint32_t Release() override { return static_cast<uint32_t>(--references); }
    // Starts at 1 for the test's own reference, so 2 means the endpoint holds one.
    int references = 1;
};

TEST_F(AudioTest, EnumeratorAndDeviceAnswers) {
    InitAudioEndpoint();
    Endpoint endpoint;
    // Only eRender has a default device; capture and eAll are refused with the out-pointer nulled.
    for (flash::EDataFlow flow : {flash::eCapture, flash::eAll}) {
        flash::IMMDevice* device = reinterpret_cast<flash::IMMDevice*>(0x1);
        EXPECT_EQ(endpoint.enumerator->GetDefaultAudioEndpoint(flow, flash::eConsole, &device),
                  flash::kNotImpl);
        EXPECT_EQ(device, nullptr);
    }
    flash::IMMDeviceCollection* devices = nullptr;
    EXPECT_EQ(endpoint.enumerator->EnumAudioEndpoints(flash::eRender, flash::DEVICE_STATE_ACTIVE,
                                                      &devices),
              flash::kNotImpl);
    flash::IMMDevice* byId = nullptr;
    EXPECT_EQ(endpoint.enumerator->GetDevice(u"{0.0.0.00000000}", &byId), flash::kNotImpl);

    void* other = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(
        endpoint.device->Activate(flash::IID_IPropertyStore, flash::CLSCTX_ALL, nullptr, &other),
        flash::kNotImpl);
    EXPECT_EQ(other, nullptr);
    char16_t* id = nullptr;
    EXPECT_EQ(endpoint.device->GetId(&id), flash::kNotImpl);
    uint32_t state = 0;
    EXPECT_EQ(endpoint.device->GetState(&state), flash::kNotImpl);

    // Notification clients are held with a reference and let go only by their own unregister.
    CountedClient<flash::IMMNotificationClient> devicesChanged, stranger;
    // Registering takes one reference, so the count goes from 1 to 2.
    EXPECT_EQ(endpoint.enumerator->RegisterEndpointNotificationCallback(&devicesChanged),
              flash::kOk);
    EXPECT_EQ(devicesChanged.references, 2);
    // Unregistering a client that was never registered succeeds and touches no count.
    EXPECT_EQ(endpoint.enumerator->UnregisterEndpointNotificationCallback(&stranger), flash::kOk);
    EXPECT_EQ(stranger.references, 1);
    EXPECT_EQ(devicesChanged.references, 2);
    EXPECT_EQ(endpoint.enumerator->UnregisterEndpointNotificationCallback(&devicesChanged),
              flash::kOk);
    EXPECT_EQ(devicesChanged.references, 1);
    // A second unregister of the same client finds it gone and releases nothing.
    EXPECT_EQ(endpoint.enumerator->UnregisterEndpointNotificationCallback(&devicesChanged),
              flash::kOk);
    EXPECT_EQ(devicesChanged.references, 1);

    CountedClient<flash::IAudioSessionEvents> sessionChanged;
    // Session notifications follow the same rule: one reference while registered.
    EXPECT_EQ(endpoint.session->RegisterAudioSessionNotification(&sessionChanged), flash::kOk);
    EXPECT_EQ(sessionChanged.references, 2);
    EXPECT_EQ(endpoint.session->UnregisterAudioSessionNotification(&sessionChanged), flash::kOk);
    EXPECT_EQ(sessionChanged.references, 1);

    // Session control offers nothing else.
    flash::AudioSessionState sessionState;
    char16_t* text = nullptr;
    flash::Guid grouping{};
    EXPECT_EQ(endpoint.session->GetState(&sessionState), flash::kNotImpl);
    EXPECT_EQ(endpoint.session->GetDisplayName(&text), flash::kNotImpl);
    EXPECT_EQ(endpoint.session->SetDisplayName(u"Movie", nullptr), flash::kNotImpl);
    EXPECT_EQ(endpoint.session->GetIconPath(&text), flash::kNotImpl);
    EXPECT_EQ(endpoint.session->SetIconPath(u"icon", nullptr), flash::kNotImpl);
    EXPECT_EQ(endpoint.session->GetGroupingParam(&grouping), flash::kNotImpl);
    EXPECT_EQ(endpoint.session->SetGroupingParam(&grouping, nullptr), flash::kNotImpl);
}

TEST_F(AudioTest, PropertyStoreNamesTheSpeakerOnly) {
    InitAudioEndpoint();
    Endpoint endpoint;
    flash::PropVariant value;
    ASSERT_EQ(endpoint.store->GetValue(flash::PKEY_Device_FriendlyName, &value), flash::kOk);
    ASSERT_EQ(value.vt, flash::VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"Speaker");
    EXPECT_EQ(flash::SysStringLen(value.bstrVal), 7u);
    flash::PropVariantClear(&value);

    // The same property set with another property id, which the store does not answer.
    flash::PropertyKey otherId = flash::PKEY_Device_FriendlyName;
    otherId.pid = 2;  // the device description
    flash::PropertyKey otherSet = flash::PKEY_Device_FriendlyName;
    // The friendly-name id under a property set differing in one bit, which must also fail.
    otherSet.fmtid.data1 ^= 1;
    for (const flash::PropertyKey& key : {otherId, otherSet}) {
        EXPECT_EQ(endpoint.store->GetValue(key, &value), flash::kFail);
        // On failure the value is left VT_EMPTY, so the caller has nothing to free.
        EXPECT_EQ(value.vt, flash::VT_EMPTY);
    }
    uint32_t count = 99;
    EXPECT_EQ(endpoint.store->GetCount(&count), flash::kOk);
    // The store reports 0 properties even though GetValue answers the friendly name.
    EXPECT_EQ(count, 0u);
    flash::PropertyKey key{};
    EXPECT_EQ(endpoint.store->GetAt(0, &key), flash::kFail);

    // Writes are accepted and forgotten.
    flash::PropVariant replacement;
    replacement.vt = flash::VT_UI4;
    replacement.ulVal = 5;
    EXPECT_EQ(endpoint.store->SetValue(flash::PKEY_Device_FriendlyName, replacement), flash::kOk);
    EXPECT_EQ(endpoint.store->Commit(), flash::kOk);
    ASSERT_EQ(endpoint.store->GetValue(flash::PKEY_Device_FriendlyName, &value), flash::kOk);
    EXPECT_EQ(std::u16string(value.bstrVal), u"Speaker");
    flash::PropVariantClear(&value);
}

TEST_F(AudioTest, OnlySixteenBitStereo44100IsAccepted) {
    InitAudioEndpoint();
    Endpoint endpoint;
    // Builds a copy of kPcm44100 with one change applied, so each entry below differs from it as
    // described.
    auto with = [](auto change) {
        flash::WaveFormatEx format = kPcm44100;
        change(format);
        return format;
    };
    using F = flash::WaveFormatEx&;
    // Each entry changes the rate, channels, sample size, tag or extra size, often with the
    // derived fields adjusted to match, or breaks a single derived field. All of them must be
    // refused.
    const flash::WaveFormatEx wrong[] = {
        with([](F f) { f.samplesPerSecond = 48000, f.averageBytesPerSecond = 192000; }),
        with([](F f) { f.channels = 1, f.blockAlign = 2, f.averageBytesPerSecond = 88200; }),
        with([](F f) { f.bitsPerSample = 8, f.blockAlign = 2, f.averageBytesPerSecond = 88200; }),
        with([](F f) { f.formatTag = 3, f.bitsPerSample = 32, f.blockAlign = 8; }),  // float
        with([](F f) { f.formatTag = 0xFFFE, f.extraSize = 22; }),                   // extensible
        with([](F f) { f.averageBytesPerSecond = 176401; }),
        with([](F f) { f.blockAlign = 2; }),
        with([](F f) { f.extraSize = 2; }),
    };
    for (const flash::WaveFormatEx& format : wrong) {
        flash::WaveFormatEx* closest = reinterpret_cast<flash::WaveFormatEx*>(0x1);
        EXPECT_EQ(
            endpoint.client->IsFormatSupported(flash::AUDCLNT_SHAREMODE_SHARED, &format, &closest),
            flash::AUDCLNT_E_UNSUPPORTED_FORMAT);
        // A refused format gives no closest format, so there is nothing to free.
        EXPECT_EQ(closest, nullptr);
        EXPECT_EQ(endpoint.client->Initialize(flash::AUDCLNT_SHAREMODE_SHARED,
                                              flash::AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0,
                                              &format, nullptr),
                  flash::kInvalidArg);
    }
    // A null format is refused rather than dereferenced.
    EXPECT_EQ(endpoint.client->IsFormatSupported(flash::AUDCLNT_SHAREMODE_SHARED, nullptr, nullptr),
              flash::AUDCLNT_E_UNSUPPORTED_FORMAT);

    // The right format with other stream flags.
    for (uint32_t flags :
         {0u, 0x00020000u, flash::AUDCLNT_STREAMFLAGS_EVENTCALLBACK | 0x80000000u}) {
        EXPECT_EQ(endpoint.client->Initialize(flash::AUDCLNT_SHAREMODE_SHARED, flags, 0, 0,
                                              &kPcm44100, nullptr),
                  flash::kInvalidArg)
            << flags;
    }
    // The padding bytes after the 18 format bytes are not compared; share mode, durations and
    // session are not looked at.
    flash::WaveFormatEx padded = kPcm44100;
    // Fills the struct's bytes beyond the 18 that are compared, to show they are ignored.
    std::memset(reinterpret_cast<uint8_t*>(&padded) + flash::kWaveFormatExBytes, 0xAB,
                sizeof(padded) - flash::kWaveFormatExBytes);
    const flash::Guid session = flash::IID_IUnknown;
    // Exclusive mode, non-zero durations and a session id are all accepted, since only the flags
    // and the format's 18 bytes are checked.
    EXPECT_EQ(endpoint.client->Initialize(flash::AUDCLNT_SHAREMODE_EXCLUSIVE,
                                          flash::AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 12345, 678,
                                          &padded, &session),
              flash::kOk);
    EXPECT_EQ(endpoint.client->IsFormatSupported(flash::AUDCLNT_SHAREMODE_SHARED, &padded, nullptr),
              flash::kOk);

    flash::WaveFormatEx* closest = nullptr;
    ASSERT_EQ(
        endpoint.client->IsFormatSupported(flash::AUDCLNT_SHAREMODE_SHARED, &kPcm44100, &closest),
        flash::kOk);
    ASSERT_NE(closest, nullptr);
    // The closest format returned for the accepted format is a copy of it.
    EXPECT_EQ(std::memcmp(closest, &kPcm44100, flash::kWaveFormatExBytes), 0);
    flash::CoTaskMemFree(closest);

    flash::WaveFormatEx* mix = reinterpret_cast<flash::WaveFormatEx*>(0x1);
    EXPECT_EQ(endpoint.client->GetMixFormat(&mix), flash::kNotImpl);
    EXPECT_EQ(mix, nullptr);
    flash::REFERENCE_TIME time = 0, minimum = 0;
    EXPECT_EQ(endpoint.client->GetStreamLatency(&time), flash::kNotImpl);
    EXPECT_EQ(endpoint.client->GetDevicePeriod(&time, &minimum), flash::kNotImpl);
    // Reset is accepted without effect on the answers checked here.
    EXPECT_EQ(endpoint.client->Reset(), flash::kOk);

    void* service = reinterpret_cast<void*>(0x1);
    // The client itself is not among its services; only the render client and session control are.
    EXPECT_EQ(endpoint.client->GetService(flash::IID_IAudioClient, &service), flash::kNotImpl);
    EXPECT_EQ(service, nullptr);
}

TEST_F(AudioTest, BufferSizesFollowTheFrameRate) {
    // Bytes per buffer are 176400 divided by the frame rate: index 1 is 10 fps (17640), 2 is 12.5
    // fps (14112), 3 is 20 fps (8820), 4 is 25 fps (7056).
    const struct {
        int32_t rate;
        uint32_t bytes;
    } rates[] = {{1, 17640}, {2, 14112}, {3, 8820}, {4, 7056}};
    for (const auto& row : rates) {
        g_TaskInfo.m_FrameRate = row.rate;
        // The endpoint reads the rate when it is set up, so it is set up anew for each row.
        InitAudioEndpoint();
        Endpoint endpoint;
        uint32_t size = 0, padding = 0;
        EXPECT_EQ(endpoint.client->GetBufferSize(&size), flash::kOk);
        EXPECT_EQ(endpoint.client->GetCurrentPadding(&padding), flash::kOk);
        // The buffer holds two video frames of sound and the padding one. At rate index 1 that is
        // 8820 frames with 4410 padded, which leaves exactly one buffer free per event.
        EXPECT_EQ(size, 2 * row.bytes / 4) << row.rate;
        EXPECT_EQ(padding, row.bytes / 4) << row.rate;
        const AudioEndpointStatus status = GetAudioEndpointStatus();
        EXPECT_EQ(status.bytesPerBuffer, static_cast<int32_t>(row.bytes));
        // The ring holds 16 buffers, for example 16 × 17640 = 282240 bytes at rate index 1.
        EXPECT_EQ(status.ringBytes, static_cast<int32_t>(16 * row.bytes));
    }
}

TEST(AudioLog, UnknownServiceIsLogged) {
    testing_support::IsolatedHome home;
    int code = -1;
    // The run's log text and exit code come back from RunLogged; each `_Exit` code marks which
    // check failed.
    const std::string log = testing_support::RunLogged(
        home,
        [] {
            InitAudioEndpoint();
            Endpoint endpoint;
            void* service = nullptr;
            if (endpoint.client->GetService(flash::IID_IMMDevice, &service) != flash::kNotImpl) {
                std::_Exit(1);
            }
        },
        &code);
    EXPECT_EQ(code, 0);
    // An unknown service id is refused with kNotImpl and writes this one line.
    EXPECT_EQ(log, " *** Faild to GetService");
}

TEST(AudioLog, MissingSoundDeviceIsLoggedAndTimedByTheClock) {
    testing_support::IsolatedHome home;
    int code = -1;
    const std::string log = testing_support::RunLogged(
        home,
        [] {
            ::setenv("SDL_AUDIODRIVER", "reelwright-no-such-driver", 1);
            InitAudioEndpoint();
            Endpoint endpoint;
            if (endpoint.client->Start() != flash::kOk) std::_Exit(1);
            if (!WaitUntil(
                    [] { return GetAudioEndpointStatus().output == AudioMonitorOutput::kClock; })) {
                std::_Exit(2);
            }
            // The monitor keeps running on the clock instead of ending.
            if (!GetAudioEndpointStatus().monitorRunning) std::_Exit(3);
            StopAudioMonitor();
            // StopAudioMonitor returns only when the monitor is no longer running.
            if (GetAudioEndpointStatus().monitorRunning) std::_Exit(4);
        },
        &code);
    EXPECT_EQ(code, 0);
    // The log line holds the failing call and its code, then SDL's own error text and a newline.
    const std::string prefix = " *** Faild(0x80004005) to SDL_InitSubSystem(SDL_INIT_AUDIO): ";
    ASSERT_EQ(log.substr(0, prefix.size()), prefix) << log;
    EXPECT_GT(log.size(), prefix.size() + 1);  // SDL's own reason follows
    EXPECT_EQ(log.back(), '\n');
}

// ---- Streaming through the monitor ---------------------------------------------------------

// Checks that OnAudio got exactly what the client wrote, one buffer per advance.
void ExpectMovieSound(StandInPlayer& player, int buffers, uint32_t bytesPerBuffer) {
    // Taken so the player thread cannot append while the record is compared.
    std::lock_guard lock(player.record.mutex);
    // One OnAudio call per buffer, each exactly one buffer long, with nothing extra.
    EXPECT_EQ(player.record.sizes, std::vector<UINT>(buffers, bytesPerBuffer));
    EXPECT_TRUE(player.record.bytes == ExpectedStream(size_t{bytesPerBuffer} * buffers))
        << "OnAudio did not receive the client's sound";
}

TEST_F(AudioTest, At25FpsEachBufferIsOneFrame) {
    StandInPlayer player(4);
    // Clock running, so Start and the monitor wake the client.
    Word(g_Clock.running).store(1);
    const ClientResult result = Play({.buffers = 40});
    ASSERT_TRUE(result.ready);
    ASSERT_FALSE(result.timedOut);
    // The dummy driver opened, so the monitor plays to the device rather than timing by the clock.
    EXPECT_EQ(GetAudioEndpointStatus().output, AudioMonitorOutput::kDevice);

    // Every event left exactly one video frame free: 7056 bytes.
    EXPECT_EQ(result.freeFrames, std::vector<uint32_t>(40, 7056 / 4));
    EXPECT_EQ(player.advances, 40);
    EXPECT_EQ(g_Clock.frameTime, 1600u);  // 40 frames of 40 ms
    ExpectMovieSound(player, 40, 7056);
    {
        // The buffers walk through the ring, 16 of them, and start again at its beginning.
        std::lock_guard lock(player.record.mutex);
        // The first buffer's address marks the ring's beginning.
        const uint8_t* ring = player.record.pointers[0];
        for (size_t i = 0; i < player.record.pointers.size(); ++i) {
            // Buffer 17 lies at ring + 1 × 7056: the index wraps every 16 buffers.
            EXPECT_EQ(player.record.pointers[i], ring + (i % 16) * 7056) << i;
            // OnAudio received the very address the client wrote into, not a copy.
            EXPECT_EQ(result.buffers[i], player.record.pointers[i]) << i;
        }
    }

    // Stop hands the clock back to the frame timer, which ticks while running.
    EXPECT_TRUE(WaitUntil([&] { return player.audioStopped == 1; }));
    EXPECT_EQ(g_Clock.audioDrivesClock, 0);
    // Two ticks show the frame timer now drives the clock.
    EXPECT_TRUE(WaitUntil([&] { return player.ticks >= 2; }));
    EXPECT_TRUE(GetAudioEndpointStatus().monitorRunning);  // keeps playing silence

    // Finish stops the monitor, and its done message is counted exactly once.
    player.Finish();
    EXPECT_FALSE(GetAudioEndpointStatus().monitorRunning);
    EXPECT_EQ(player.threadDone, 1);
}

TEST_F(AudioTest, MutedSoundStillReachesTheRecordingAndKeepsItsPace) {
    StandInPlayer player(4);
    // Muted before the clock runs, so no buffer of the stream plays with sound.
    SetMute(1);
    Word(g_Clock.running).store(1);
    // Well past the point where unplayed sound would hold the client back (0x4000 + 0x8000
    // bytes): muted sound is taken from the ring all the same.
    const ClientResult result = Play({.buffers = 14});
    ASSERT_TRUE(result.ready);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(player.advances, 14);
    ExpectMovieSound(player, 14, 7056);
}

TEST_F(AudioTest, FullSpeedKeepsTheWriteOffsetAndWakesAtOnce) {
    StandInPlayer player(4);
    // At full speed the monitor does not pace the client by playback and wakes it as soon as a
    // buffer is taken.
    SetFullSpeed(1);
    Word(g_Clock.running).store(1);
    // Far more sound than the monitor could play in the time real-time pacing would allow.
    const ClientResult result = Play({.buffers = 300, .stop = false});
    ASSERT_TRUE(result.ready);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(player.advances, 300);
    const AudioEndpointStatus status = GetAudioEndpointStatus();
    // Full speed writes every buffer at ring offset 0 and keeps nothing queued.
    EXPECT_EQ(status.writeOffset, 0);
    EXPECT_EQ(status.queued, 0);
    std::lock_guard lock(player.record.mutex);
    for (const uint8_t* pointer : player.record.pointers) {
        EXPECT_EQ(pointer, player.record.pointers[0]);
    }
    EXPECT_EQ(player.record.sizes.size(), 300u);
    // Each buffer held what the client had just written into the same place.
    EXPECT_TRUE(player.record.bytes == ExpectedStream(300 * 7056));
}

TEST_F(AudioTest, WithoutADeviceTheClockPacesTheMovieInRealTime) {
    ::setenv("SDL_AUDIODRIVER", "reelwright-no-such-driver", 1);
    StandInPlayer player(4);
    Word(g_Clock.running).store(1);
    // With no device, pacing comes from the clock; the client must still finish within RunClient's
    // 10 s deadline.
    const ClientResult result = Play({.buffers = 40});
    ASSERT_TRUE(result.ready);
    EXPECT_FALSE(result.timedOut);  // the movie did not stall
    EXPECT_EQ(GetAudioEndpointStatus().output, AudioMonitorOutput::kClock);
    EXPECT_EQ(player.advances, 40);
    ExpectMovieSound(player, 40, 7056);
    // 40 buffers are 1.6 s of sound; only what the endpoint lets queue ahead (0x8000 bytes
    // plus one buffer) and what the monitor keeps ahead of playback (0x6000 bytes) may come
    // sooner than real time.
    const double ahead = (0x8000 + 7056 + 0x6000) / 176400.0;
    const double elapsed =
        std::chrono::duration<double>(result.streamTimes[0].second - result.streamTimes[0].first)
            .count();
    EXPECT_GE(elapsed, 1.6 - ahead - 0.05);
}

TEST_F(AudioTest, WakesOnlyWhileRunningAndOnThePlayersSignal) {
    StandInPlayer player(4);
    // Non-blocking, so a read returns −1 when no signal is pending and 8 when one is.
    UniqueFd event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    uint64_t count = 0;
    {
        // Scoped so its references are released before Finish tears down the player.
        Endpoint endpoint;
        ASSERT_EQ(endpoint.client->SetEventHandle(event.get()), flash::kOk);
        // While running is 0 neither Start nor the monitor wakes the client.
        ASSERT_EQ(endpoint.client->Start(), flash::kOk);
        EXPECT_EQ(::read(event.get(), &count, sizeof(count)), -1);
        SignalAudioClientEvent();  // what the player's Play does
        // SignalAudioClientEvent wakes the client even though the clock is not running.
        EXPECT_EQ(::read(event.get(), &count, sizeof(count)), 8);
        Word(g_Clock.running).store(1);
        // With the clock running, Start itself signals the event.
        ASSERT_EQ(endpoint.client->Start(), flash::kOk);
        EXPECT_EQ(::read(event.get(), &count, sizeof(count)), 8);

        // A negative descriptor other than kNoEvent is refused.
        EXPECT_EQ(endpoint.client->SetEventHandle(-1000), flash::kInvalidArg);
        EXPECT_EQ(endpoint.client->SetEventHandle(flash::kNoEvent), flash::kOk);
        // Drains any signal still pending, so the check below sees only what comes after the
        // detach.
        [[maybe_unused]] ssize_t drained = ::read(event.get(), &count, sizeof(count));
        SignalAudioClientEvent();
        // With kNoEvent set, the signal reaches no descriptor.
        EXPECT_EQ(::read(event.get(), &count, sizeof(count)), -1);
        ASSERT_EQ(endpoint.client->Stop(), flash::kOk);
    }
    player.Finish();
}

TEST_F(AudioTest, ARestartedStreamReusesTheRunningMonitor) {
    StandInPlayer player(4);
    Word(g_Clock.running).store(1);
    // Read before the client starts, so any monitor already running is not counted.
    const uint32_t before = GetAudioEndpointStatus().monitorsStarted;
    const ClientResult result = Play({.buffers = 8, .streams = 3});
    ASSERT_TRUE(result.ready);
    EXPECT_FALSE(result.timedOut);
    // Three Start rounds started only one monitor; later rounds reuse the one already running.
    EXPECT_EQ(GetAudioEndpointStatus().monitorsStarted, before + 1);
    // Each of the three Stops posts its own message.
    EXPECT_TRUE(WaitUntil([&] { return player.audioStopped == 3; }));
    EXPECT_EQ(player.advances, 24);
    // The stream pattern continues across rounds, so 24 buffers compare as one stream.
    ExpectMovieSound(player, 24, 7056);
    {
        // Each stream starts again at the ring's beginning.
        std::lock_guard lock(player.record.mutex);
        for (int stream = 0; stream < 3; ++stream) {
            // Buffers 0, 8 and 16 open the three rounds and share one address.
            EXPECT_EQ(player.record.pointers[stream * 8], player.record.pointers[0]) << stream;
        }
    }
    player.Finish();
    EXPECT_EQ(player.threadDone, 1);
}

TEST_F(AudioTest, AfterTheMonitorStopsNoSoundIsTaken) {
    StandInPlayer player(4);
    Word(g_Clock.running).store(1);
    Endpoint endpoint;
    ASSERT_EQ(endpoint.client->Start(), flash::kOk);
    // Stopped by hand while the stream is running.
    StopAudioMonitor();
    const uint32_t started = GetAudioEndpointStatus().monitorsStarted;
    // A later Start succeeds but starts no new monitor.
    EXPECT_EQ(endpoint.client->Start(), flash::kOk);
    EXPECT_EQ(GetAudioEndpointStatus().monitorsStarted, started);
    EXPECT_FALSE(GetAudioEndpointStatus().monitorRunning);
    uint8_t* data = nullptr;
    endpoint.render->GetBuffer(7056 / 4, &data);
    // A released buffer is accepted but reaches no one, since no monitor takes it.
    EXPECT_EQ(endpoint.render->ReleaseBuffer(7056 / 4, 0), flash::kOk);
    EXPECT_EQ(player.advances, 0);
    EXPECT_TRUE(player.record.sizes.empty());
    // Stop no longer hands the clock back either.
    EXPECT_EQ(endpoint.client->Stop(), flash::kOk);
    player.Finish();
    // Stop posted no WM_PLAYER_AUDIO_STOPPED.
    EXPECT_EQ(player.audioStopped, 0);
}

// Counts the entries of a folder; used for the process's open descriptors and threads.
size_t EntriesOf(const char* folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST_F(AudioTest, RepeatedPlayersLeaveNoThreadsOrDescriptors) {
    g_TaskInfo.m_FrameRate = 4;
    // A window that ignores everything, so the endpoint and monitor have somewhere to post without
    // a player thread.
    HWND window = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    std::atomic_ref<HWND>(g_Player.eventWindow).store(window);
    // One whole player lifetime: a fresh endpoint, a started and stopped stream, then StopClock's
    // teardown and a drain of every posted message.
    auto cycle = [] {
        InitAudioEndpoint();
        {
            Endpoint endpoint;
            UniqueFd event(::eventfd(0, EFD_CLOEXEC));
            endpoint.client->SetEventHandle(event.get());
            endpoint.client->Start();
            endpoint.client->Stop();
        }
        StopFrameTimer();
        StopAudioMonitor();
        MSG msg;
        // Empties the queue, so messages do not pile up over 100 cycles.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    };
    // Run once before measuring, so anything a first cycle sets up once and keeps is in the
    // baseline.
    cycle();
    const size_t descriptors = EntriesOf("/proc/self/fd");
    const size_t threads = EntriesOf("/proc/self/task");
    for (int i = 0; i < 100; ++i) cycle();
    // After 100 more cycles the descriptor and thread counts match the baseline.
    EXPECT_EQ(EntriesOf("/proc/self/fd"), descriptors);
    EXPECT_EQ(EntriesOf("/proc/self/task"), threads);
    EXPECT_FALSE(GetAudioEndpointStatus().monitorRunning);
    // Cleared before the window is destroyed, as in StandInPlayer::Run.
    std::atomic_ref<HWND>(g_Player.eventWindow).store(nullptr);
    DestroyWindow(window);
}

}  // namespace
}  // namespace mervane
