/*
 * Tests the virtual clock that stands in for the player's time, version and sound imports. It
 * covers frame steps and audio sizes derived from a rate index, clock reads that creep one unit
 * per read but stop at the next frame, the full-speed and mute switches, fixed version answers,
 * rewriting import slots, the frame timer that sends tick messages to a window, and StartClock,
 * which does all of the patching. The tests share the global g_Clock and the import table, so each
 * one resets them with ResetClock or ResetImportTable first, and most restore them afterwards.
 * Checks that are expected to log run inside RunLogged, where a nonzero std::_Exit code names the
 * check that failed.
 */
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "engine/core/Records.h"
#include "engine/platform/Messages.h"
#include "engine/platform/SharedWord.h"
#include "engine/platform/UniqueFd.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/VirtualClock.h"
#include "tests/core/LoggedRun.h"

namespace mervane {
namespace {

// Timer sink that records the time of each OnTimer call, so tests can see which frame times
// ClockStep handed out.
class RecordingSink : public flash::ITimerSink {
public:
    // Exposes no interfaces; the out pointer is cleared so a caller never sees a stale object.
    flash::HRESULT QueryInterface(const flash::Guid&, void** object) override {
        *object = nullptr;
        return flash::kNoInterface;
    }
    // Reference counting is a no-op because the sink lives on the test's stack.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // The clock must pass the frame time as an unsigned 32-bit variant; any other type fails the
    // test here.
    flash::HRESULT OnTimer(flash::Variant time) override {
        EXPECT_EQ(time.vt, flash::VT_UI4);
        times.push_back(time.ulVal);
        return flash::kOk;
    }
    std::vector<uint32_t> times;
};

// For every rate, the bytes per frame divided by the step gives the same 176.4, e.g. 17640 / 100
// and 7056 / 40.
TEST(Clock, RateTable) {
    struct {
        int index;
        uint32_t step, bytes;
    } cases[] = {{1, 100, 17640}, {2, 80, 14112}, {3, 50, 8820},
                 {4, 40, 7056},   {0, 40, 7056},  {9, 40, 7056}};
    // Indices 0 and 9 lie outside 1..4 and get the same values as index 4.
    for (const auto& c : cases) {
        EXPECT_EQ(FrameStepOf(c.index), c.step) << c.index;
        EXPECT_EQ(AudioBytesPerFrameOf(c.index), c.bytes) << c.index;
    }
}

// At rate 4 a frame lasts 40, so reads go 1, 2, ... 40 and then hold at 40 until a step.
TEST(Clock, ReadsCreepUpToTheNextFrameAndStop) {
    ResetClock(4);
    for (uint32_t expected = 1; expected <= 40; ++expected) EXPECT_EQ(ftimeGetTime(), expected);
    EXPECT_EQ(ftimeGetTime(), 40u);
    EXPECT_EQ(ftimeGetTime(), 40u);

    RecordingSink sink;
    // The first step moves the frame start to 40, so the next read creeps to 41.
    ClockStep(&sink);
    EXPECT_EQ(ftimeGetTime(), 41u);
    ClockStep(&sink);
    // A null sink still advances the clock: after three steps the frame time is 120, so the read
    // is 121.
    ClockStep(nullptr);
    EXPECT_EQ(ftimeGetTime(), 121u);
    // Only the two steps that had a sink recorded a time, at the ends of the first two frames.
    EXPECT_EQ(sink.times, (std::vector<uint32_t>{40, 80}));
}

TEST(Clock, FrameTimesFollowTheRate) {
    ResetClock(2);
    RecordingSink sink;
    for (int i = 0; i < 3; ++i) ClockStep(&sink);
    // Rate 2 has an 80 step, so the frame times are multiples of 80.
    EXPECT_EQ(sink.times, (std::vector<uint32_t>{80, 160, 240}));
}

TEST(Clock, FullSpeedMutesAndMuteIsItsOwn) {
    ResetClock(4);
    // Any nonzero argument is reported as 1, and turning full speed on also sets mute.
    EXPECT_EQ(SetFullSpeed(5), 1);
    EXPECT_EQ(g_Clock.mute, 1);
    EXPECT_EQ(SetFullSpeed(0), 0);
    EXPECT_EQ(g_Clock.mute, 1);  // switching full speed off leaves mute alone
    EXPECT_EQ(SetMute(0), 0);
    EXPECT_EQ(g_Clock.mute, 0);
    // SetMute normalises its argument the same way, so -1 reads back as 1.
    EXPECT_EQ(SetMute(-1), 1);
    // A reset clears both switches as well as the time.
    ResetClock(4);
    EXPECT_EQ(g_Clock.mute, 0);
    EXPECT_EQ(g_Clock.fullSpeed, 0);
}

TEST(Clock, VersionAnswers) {
    EXPECT_EQ(fGetVersion(), 0x1DB10106u);
    flash::OsVersionInfoA a;
    a.size = 0;
    // The size field is overwritten even though the caller set it to 0, and the call reports
    // success with 1.
    EXPECT_EQ(fGetVersionExA(&a), 1);
    EXPECT_EQ(a.size, 148u);
    EXPECT_EQ(a.majorVersion, 6u);
    EXPECT_EQ(a.minorVersion, 1u);
    EXPECT_EQ(a.buildNumber, 7601u);
    EXPECT_EQ(a.platformId, 2u);
    EXPECT_STREQ(a.servicePack, "Service Pack 1");
    flash::OsVersionInfoW w;
    EXPECT_EQ(fGetVersionExW(&w), 1);
    EXPECT_EQ(w.size, 276u);
    EXPECT_EQ(std::u16string(w.servicePack), u"Service Pack 1");
}

// Only a slot that holds the real function is rewritten; a slot that already holds the replacement
// is taken as done.
TEST(Imports, PatchingRewritesTheSlotOnceAndFindsItAgain) {
    flash::ResetImportTable();
    // The table is reset first, so this slot holds the real timeGetTime.
    auto real = flash::ImportSlotOf(flash::Import::TimeGetTime).address.load();
    auto replacement = reinterpret_cast<flash::ImportFunction>(&ftimeGetTime);
    ResetClock(4);
    // The module name is matched without regard to case: both spellings succeed.
    EXPECT_EQ(ReplaceIATEntry("winmm.dll", real, replacement), flash::kOk);
    EXPECT_EQ(flash::ImportSlotOf(flash::Import::TimeGetTime).address.load(), replacement);
    // The player now reads our clock through its table.
    EXPECT_EQ(flash::imports::timeGetTime(), 1u);
    // Reads through the patched slot share the creeping counter that ResetClock(4) started at
    // zero.
    EXPECT_EQ(flash::imports::timeGetTime(), 2u);
    // A second player finds the module still patched.
    EXPECT_EQ(ReplaceIATEntry("WINMM.DLL", real, replacement), flash::kOk);
    // The table is put back so later tests see unpatched slots.
    flash::ResetImportTable();
}

// Each failed lookup writes one line, so two failures give the log exactly two identical lines.
TEST(Imports, MissingFunctionIsLogged) {
    testing_support::IsolatedHome home;
    int code = -1;
    std::string log = testing_support::RunLogged(
        home,
        [] {
            // Each exit code names the check that failed; reaching the end gives code 0.
            flash::ResetImportTable();
            auto absent = reinterpret_cast<flash::ImportFunction>(&fGetVersion);
            auto replacement = reinterpret_cast<flash::ImportFunction>(&fGetVersionExA);
            // Neither a function the table holds, nor a module it imports from.
            if (ReplaceIATEntry("WINMM.DLL", absent, replacement) != flash::kFail) std::_Exit(1);
            auto real = flash::ImportSlotOf(flash::Import::TimeGetTime).address.load();
            // The function is real here but the module name is unknown, which fails as well.
            if (ReplaceIATEntry("NOSUCH.DLL", real, replacement) != flash::kFail) std::_Exit(2);
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, " *** No found the function !\n *** No found the function !\n");
}

// A window on this thread counting the ticks it gets.
struct TickCounter {
    // Declared before window because the window's handler captures this and increments ticks.
    std::atomic<int> ticks{0};
    HWND window = CreateMessageWindow([this](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_PLAYER_TICK) ++ticks;
        return 0;
    });
    // The window is destroyed with the counter, so later tests get no handler that points into a
    // dead object.
    ~TickCounter() { DestroyWindow(window); }

    // Serves sent messages until `count` ticks arrived or the wait gives up.
    bool WaitFor(int count, int milliseconds) {
        // The eventfd is never signalled, so each wait simply times out after 10 ms while
        // delivering sent messages.
        UniqueFd idle(::eventfd(0, EFD_CLOEXEC));
        // Polls in 10 ms slices; a 300 ms limit allows at most 30 slices.
        for (int waited = 0; ticks < count && waited < milliseconds; waited += 10) {
            WaitServingSentMessages(idle.get(), 10);
        }
        return ticks >= count;
    }
};

// The timer sends ticks only while g_Clock.running is nonzero, and none after StopFrameTimer.
TEST(FrameTimer, TicksOnlyWhileRunning) {
    ResetClock(4);
    TickCounter counter;
    StartFrameTimer(counter.window);
    EXPECT_FALSE(counter.WaitFor(1, 300));  // running is 0: the clock stands still
    Word(g_Clock.running).store(1);
    EXPECT_TRUE(counter.WaitFor(3, 5000));
    StopFrameTimer();
    EXPECT_FALSE(FrameTimerRunning());
    int after = counter.ticks;
    // A further 200 ms with no new tick shows the timer is really stopped.
    EXPECT_FALSE(counter.WaitFor(after + 1, 200));
}

TEST(FrameTimer, FullSpeedSendsBackToBackOnlyWhileRunning) {
    ResetClock(1);  // 100 ms frames
    TickCounter counter;
    SetFullSpeed(1);
    StartFrameTimer(counter.window);
    EXPECT_FALSE(counter.WaitFor(1, 250));
    Word(g_Clock.running).store(1);
    // Far more ticks than 100 ms frames would give in the time allowed.
    EXPECT_TRUE(counter.WaitFor(200, 5000));
    StopFrameTimer();
    // The rate is restored to 4 for the tests that follow.
    ResetClock(4);
}

// Fifty starts and stops, each waiting for three ticks, give at least 150 ticks; any hang in
// StopFrameTimer stalls the loop.
TEST(FrameTimer, StoppingWhileATickIsBeingSentNeverHangs) {
    ResetClock(4);
    Word(g_Clock.running).store(1);
    SetFullSpeed(1);
    TickCounter counter;
    for (int round = 0; round < 50; ++round) {
        StartFrameTimer(counter.window);
        counter.WaitFor(counter.ticks + 3, 5000);
        StopFrameTimer();
    }
    EXPECT_GE(counter.ticks, 150);
    ResetClock(4);
}

TEST(FrameTimer, CursorChangesGoToTheRenderer) {
    std::vector<WPARAM> cursors;
    // fSetCursor reaches the renderer through g_Player.rendererWindow, so a recording window is
    // placed there.
    g_Player.rendererWindow = CreateMessageWindow([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_RENDERER_CURSOR) cursors.push_back(w);
        return 0;
    });
    auto cursor = reinterpret_cast<flash::CursorHandle>(0x1234);
    // fSetCursor always answers with no previous cursor; the handle travels as the message's
    // wParam.
    EXPECT_EQ(fSetCursor(cursor), nullptr);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(cursors, (std::vector<WPARAM>{0x1234}));
    // The pointer is cleared after destruction, so the second call sees no renderer at all.
    DestroyWindow(g_Player.rendererWindow);
    g_Player.rendererWindow = nullptr;
    EXPECT_EQ(fSetCursor(cursor), nullptr);  // no renderer: nothing happens
}

}  // namespace
}  // namespace mervane

namespace mervane {
namespace {

// Its address matches no real import, so storing it in a slot makes that slot's lookup fail.
void UnrelatedFunction() {}

// Rate 2 must give step 80 and 14112 bytes per frame, and StartClock must start the frame timer.
TEST(StartClock, PatchesTheTenImportsAndASecondStartFindsThemInPlace) {
    flash::ResetImportTable();
    g_TaskInfo.m_FrameRate = 2;
    HWND events = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // A do-nothing window stands in for the event window while the clock runs.
    g_Player.eventWindow = events;
    ASSERT_EQ(StartClock(), flash::kOk);
    EXPECT_EQ(g_Clock.frameStep, 80u);
    EXPECT_EQ(g_Clock.audioBytesPerFrame, 14112u);
    EXPECT_TRUE(FrameTimerRunning());
    // Every clock read and version question now reaches the engine.
    EXPECT_EQ(flash::imports::timeGetTime(), 1u);
    // GetTickCount and timeGetTime share one creeping counter, so the second read is 2.
    EXPECT_EQ(flash::imports::GetTickCount(), 2u);
    EXPECT_EQ(flash::imports::GetVersion(), 0x1DB10106u);
    flash::WaveOutHandle device = nullptr;
    // The patched waveOutOpen returns a nonzero result and does not open a device.
    EXPECT_NE(flash::imports::waveOutOpen(&device, 0, nullptr, 0, 0, 0), 0u);
    StopClock();
    EXPECT_FALSE(FrameTimerRunning());

    // Every slot already holds its replacement, which counts as success, as ReplaceIATEntry
    // showed.
    ASSERT_EQ(StartClock(), flash::kOk);  // already patched: counted as success
    StopClock();
    flash::ResetImportTable();
    g_Player.eventWindow = nullptr;
    DestroyWindow(events);
}

TEST(StartClock, AnImportThatIsNotThereFailsWithItsLineAndLeavesTheRestAlone) {
    testing_support::IsolatedHome home;
    std::string log = testing_support::RunLogged(home, [] {
        flash::ResetImportTable();
        // Overwriting the DirectSoundCreate slot means its real function is no longer found there.
        flash::ImportSlotOf(flash::Import::DirectSoundCreate).address.store(&UnrelatedFunction);
        g_TaskInfo.m_FrameRate = 4;
        // Exit codes 3 to 5 name the failed check; the log is checked even if one of them fires.
        if (StartClock() != flash::kFail) std::_Exit(3);
        // Patches before the failing one are made, later ones are not.
        if (flash::imports::GetVersion() == 0x1DB10106u) std::_Exit(4);
        // timeGetTime is patched before the failing import, so the read creeps to 1, while
        // GetVersion comes later and stays unpatched.
        if (flash::imports::timeGetTime() != 1u) std::_Exit(5);
        StopClock();
    });
    EXPECT_NE(log.find("No found the function !\n"), std::string::npos) << log;
    // The failure line quotes the failing call and its source position.
    EXPECT_NE(log.find("Failed(0x80004005) on ReplaceIATEntry(g_hModFlash, \"DSOUND.DLL\", "
                       "GetProcAddress(hDSound, \"DirectSoundCreate\"), fDirectSoundCreate), "
                       "FILE:Winmm, LINE:244\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace mervane
