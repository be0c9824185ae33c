// The preview player driven the way the application drives it: start, play, pause, seek, redraw,
// effects and watermark changes, the finish rules, stop; and what reaches each window.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "engine/capture/FrameOps.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "engine/player/ControlSite.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PreviewCallbacks.h"
#include "engine/player/PreviewRenderer.h"
#include "engine/player/VirtualClock.h"
#include "engine/sources/SwfReader.h"
#include "tests/player/ColourMovie.h"
#include "tests/player/PreviewHarness.h"
#include "tests/support/TempDir.h"

namespace mervane {
namespace {

using ::testing_support::ColourMovie;
using ::testing_support::ColourOfFrame;
using ::testing_support::PreviewHarness;

// The frame a flat picture colour names, or -1.
int FrameOfColour(uint32_t colour) {
    for (int f = 0; f < 1024; ++f) {
        if (ColourOfFrame(f) == colour) return f;
    }
    return -1;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartImaging();
        g_Settings = {};
        WriteDefaultSettings(g_Settings);
        CopyBounded(g_GrabImagePath, FromUtf8(dir_.File("Grab.bmp")));
        SetFullSpeed(0);
        SetMute(0);
    }
    void TearDown() override {
        if (PlayerThreadRunning()) {
            EXPECT_TRUE(ui_.Stop());
        }
        WaitForPlayerThreadEnd();
    }

    // Makes g_TaskInfo describe a colour movie of `frames` frames.
    void Open(int frames, int width = 64, int height = 48, int stopAt = -1, bool sound = false) {
        const std::string path =
            dir_.File("movie" + std::to_string(frames) + (sound ? "s" : "") + ".swf");
        ASSERT_TRUE(::testing_support::WriteBytes(
            path, ColourMovie(frames, width, height, 25, stopAt, sound)));
        swfinfo info{};
        ASSERT_EQ(ReadSwfInfo(FromUtf8(path).c_str(), &info), 0);
        FillTask(g_TaskInfo, g_Settings, FromUtf8(path), info);
    }

    // The frame the preview picture shows now; read as the renderer reads it, under the frame
    // lock, since the clock may be running.
    int ShownFrame() {
        std::lock_guard lock(FrameLock());
        const uint8_t* pixels = PreviewFramePixels();
        if (!pixels) return -1;
        uint32_t p;
        std::memcpy(&p, pixels + (g_Player.playerWidth * 2 + 2) * 4, 4);
        return FrameOfColour(p & 0xFFFFFF);
    }
    // Runs a command on the player thread and returns the frame shown after it.
    int FrameAfter(int32_t (*command)()) {
        command();
        return ShownFrame();
    }

    ::testing_support::TempDir dir_;
    PreviewHarness ui_;
};

TEST_F(PlayerTest, StartsWithTheFirstFrameShownAndStopsCleanly) {
    Open(30);
    ASSERT_TRUE(ui_.Start());
    EXPECT_EQ(ui_.lifecycleMessages.front().wParam, 0u);
    EXPECT_TRUE(ui_.WaitForPresents(1));
    EXPECT_EQ(FrameOfColour(ui_.PicturePixel(5, 5)), 0);
    EXPECT_EQ(g_TaskInfo.m_TotalFrames, 30);
    ASSERT_TRUE(ui_.Stop());
    ASSERT_EQ(ui_.lifecycleMessages.size(), 2u);
    EXPECT_EQ(ui_.lifecycleMessages[1].message, WM_PLAYER_STOPPED);
    EXPECT_EQ(ui_.lifecycleMessages[1].wParam, 0u);
    EXPECT_FALSE(PlayerThreadRunning());
    EXPECT_EQ(PreviewFramePixels(), nullptr);
}

TEST_F(PlayerTest, AMovieThatCannotOpenEndsThePlayerWithAStopNotice) {
    FillTask(g_TaskInfo, g_Settings, FromUtf8(dir_.File("missing.swf")),
             swfinfo{8, 0, 64, 48, 25, 0, 10, 0});
    EXPECT_FALSE(ui_.Start());
    ASSERT_EQ(ui_.lifecycleMessages.size(), 1u);
    EXPECT_EQ(ui_.lifecycleMessages[0].message, WM_PLAYER_STOPPED);
    EXPECT_EQ(ui_.lifecycleMessages[0].wParam, 1u);
    WaitForPlayerThreadEnd();
    EXPECT_FALSE(PlayerThreadRunning());
    // A later StopPlayer finds no thread and returns at once.
    StopPlayer(ui_.lifecycle());
}

TEST_F(PlayerTest, SeekHoldsTheFrameWhileTheClockRunsAndPlayResumesFromIt) {
    // Silent, and with sound: the seek stops the stream, the sound hands the clock back to the
    // frame timer and takes it again when playing resumes.
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "silent");
        Open(80, 64, 48, -1, sound);
        ASSERT_TRUE(ui_.Start());
        SetFullSpeed(1);
        Play();
        ui_.PumpFor(100);
        Seek(37);
        EXPECT_EQ(ShownFrame(), 37);
        ui_.PumpFor(150);  // the clock keeps running: the control stays stopped at the frame
        EXPECT_EQ(ShownFrame(), 37);
        Play();
        ui_.PumpFor(150);
        Pause();
        EXPECT_GT(ShownFrame(), 37);
        ASSERT_TRUE(ui_.Stop());
        WaitForPlayerThreadEnd();
    }
}

TEST_F(PlayerTest, PauseFreezesTheMovieAndPlayContinuesIt) {
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "silent");
        Open(200, 64, 48, -1, sound);
        ASSERT_TRUE(ui_.Start());
        Play();  // in real time: 25 frames a second after the timer's first 100 ms
        ui_.PumpFor(400);
        Pause();
        const int paused = ShownFrame();
        EXPECT_GT(paused, 0);
        // Sound runs a few frames ahead of what the monitor has played.
        EXPECT_LT(paused, 30);
        ui_.PumpFor(200);
        EXPECT_EQ(ShownFrame(), paused);
        Play();
        ui_.PumpFor(300);
        Pause();
        EXPECT_GT(ShownFrame(), paused);
        ASSERT_TRUE(ui_.Stop());
        WaitForPlayerThreadEnd();
    }
}

TEST_F(PlayerTest, PlayAfterPauseLeavesAMovieThatStoppedItselfStoppedUntilASeek) {
    Open(40, 64, 48, 5);
    ASSERT_TRUE(ui_.Start());
    SetFullSpeed(1);
    Play();
    ui_.PumpFor(300);
    Pause();
    EXPECT_EQ(ShownFrame(), 5);
    Play();  // no seek since: the control is not told to play, so it stays stopped
    ui_.PumpFor(200);
    Pause();
    EXPECT_EQ(ShownFrame(), 5);
    Seek(7);
    Play();  // after a seek the control plays again
    ui_.PumpFor(200);
    Pause();
    EXPECT_GT(ShownFrame(), 7);
}

TEST_F(PlayerTest, LongMovieFinishesOnceItRestsOnItsLastFrameAndReportsItsTime) {
    Open(120);
    ASSERT_TRUE(ui_.Start());
    SetFullSpeed(1);
    const auto started = std::chrono::steady_clock::now();
    Play();
    ASSERT_TRUE(
        ui_.PumpUntil([&] { return ui_.Count(ui_.notifications, WM_PLAYER_FINISHED) > 0; }));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Pause();
    EXPECT_EQ(ShownFrame(), 119);
    // Movie time: 120 frames at 25 fps; one report per whole second, at full speed too.
    std::vector<WPARAM> times;
    size_t frameReports = 0;
    for (const auto& n : ui_.notifications) {
        if (n.message == WM_PLAYER_TIME) times.push_back(n.wParam);
        if (n.message == WM_PLAYER_FRAME) ++frameReports;
    }
    // The seconds last reported are kept across players, so a new player may first report 0.
    if (!times.empty() && times.front() == 0) times.erase(times.begin());
    ASSERT_GE(times.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(times[i], i + 1);
    // Position reports are throttled to two per second of real time.
    EXPECT_LE(frameReports, size_t(seconds * 2) + 1);
    EXPECT_EQ(ui_.Count(ui_.notifications, WM_PLAYER_FINISHED), 1u);
}

TEST_F(PlayerTest, ShortMovieWithoutClipEndNeverFinishes) {
    Open(30);
    ASSERT_TRUE(ui_.Start());
    SetFullSpeed(1);
    Play();
    ui_.PumpFor(1500);
    EXPECT_EQ(ui_.Count(ui_.notifications, WM_PLAYER_FINISHED), 0u);
    Pause();
    EXPECT_EQ(ShownFrame(), 29);
}

TEST_F(PlayerTest, ClipEndFinishesAfterItsFrameAndPlayRestartsAtClipStart) {
    Open(80);
    g_TaskInfo.m_ClipStart = 10;
    g_TaskInfo.m_ClipEnd = 50;
    ASSERT_TRUE(ui_.Start());
    EXPECT_EQ(ShownFrame(), 10);  // the control starts at the clip start
    SetFullSpeed(1);
    Play();
    ASSERT_TRUE(
        ui_.PumpUntil([&] { return ui_.Count(ui_.notifications, WM_PLAYER_FINISHED) > 0; }));
    Pause();
    EXPECT_EQ(ShownFrame(), 51);
    for (const auto& n : ui_.notifications) {
        if (n.message == WM_PLAYER_FRAME) {
            EXPECT_LE(n.wParam, 51u);
        }
    }
    // The end is reported on every step until the application pauses.
    ui_.PumpFor(50);  // reports already on their way
    ui_.notifications.clear();
    Play();  // after the end: starts over at the clip start
    Pause();
    RedrawPreview();
    EXPECT_EQ(ShownFrame(), 10);
    Seek(20);  // a seek clears the end; Play resumes from the seek
    EXPECT_EQ(ShownFrame(), 20);
    ui_.PumpFor(50);
    ui_.notifications.clear();
    Play();
    ASSERT_TRUE(
        ui_.PumpUntil([&] { return ui_.Count(ui_.notifications, WM_PLAYER_FINISHED) > 0; }));
    Pause();
    EXPECT_EQ(ShownFrame(), 51);
}

TEST_F(PlayerTest, SeekDragStopsTheClockAndReportsThePositionAtOnce) {
    Open(60);
    ASSERT_TRUE(ui_.Start());
    Seek(12);
    BeginSeekDrag();
    Seek(33);
    EndSeekDrag();
    ui_.PumpFor(50);
    std::vector<WPARAM> frames;
    for (const auto& n : ui_.notifications) {
        if (n.message == WM_PLAYER_FRAME) frames.push_back(n.wParam);
    }
    EXPECT_EQ(frames, (std::vector<WPARAM>{12, 33}));
    EXPECT_EQ(std::atomic_ref<int32_t>(g_Clock.running).load(), 0);
}

TEST_F(PlayerTest, EffectsWatermarkAndEditingAidsChangeThePreviewAsTheRecordingWould) {
    Open(10, 64, 48);
    ASSERT_TRUE(ui_.Start());
    const uint32_t plain = ColourOfFrame(0);
    auto pixel = [](int x, int y) {
        std::lock_guard lock(FrameLock());
        uint32_t p;
        std::memcpy(&p, PreviewFramePixels() + (y * 64 + x) * 4, 4);
        return p & 0xFFFFFF;
    };
    // Brightness and contrast through the level table.
    g_TaskInfo.m_Brightness = 40;
    g_TaskInfo.m_Contrast = -30;
    SendPlayerMessage(WM_PLAYER_EFFECTS_CHANGED, 0, 0);
    const EffectTable table = BuildEffectTable(40, -30);
    uint8_t expected[4] = {uint8_t(plain), uint8_t(plain >> 8), uint8_t(plain >> 16), 0};
    ApplyEffectTable(table, expected, 1);
    const uint32_t adjusted = expected[0] | (expected[1] << 8) | (expected[2] << 16);
    EXPECT_EQ(pixel(30, 30), adjusted);
    g_TaskInfo.m_Brightness = g_TaskInfo.m_Contrast = 0;
    SendPlayerMessage(WM_PLAYER_EFFECTS_CHANGED, 0, 0);
    EXPECT_EQ(pixel(30, 30), plain);

    // A white opaque watermark at (8, 4), 10 x 6.
    Picture white = MakePicture(10, 6);
    std::fill(white.pixels.begin(), white.pixels.end(), 0xFF);
    const std::string mark = dir_.File("mark.png");
    uint8_t pngId[16];
    ASSERT_NE(GetImageEncoder(u"x.png", pngId), nullptr);
    ASSERT_TRUE(SavePicture(white, mark, pngId));
    CopyBounded(g_TaskInfo.m_WatermarkFile, FromUtf8(mark));
    g_TaskInfo.m_WatermarkLeft = 8;
    g_TaskInfo.m_WatermarkTop = 4;
    g_TaskInfo.m_WatermarkWidth = 10;
    g_TaskInfo.m_WatermarkHeight = 6;
    g_TaskInfo.m_WatermarkTransparency = 0;
    WatermarkChanged();
    EXPECT_EQ(pixel(8, 4), 0xFFFFFFu);
    EXPECT_EQ(pixel(17, 9), 0xFFFFFFu);
    EXPECT_EQ(pixel(18, 9), plain);

    // The adjustments change the movie's pixels, not the watermark's: one stop down halves
    // every level, rounded half up.
    g_TaskInfo.m_Exposure = -50;
    g_TaskInfo.m_BlurRadius = 3;
    g_TaskInfo.m_bBlurExpandEdge = -1;  // a flat frame stays flat under an expanded blur
    SendPlayerMessage(WM_PLAYER_EFFECTS_CHANGED, 0, 0);
    uint32_t halved = 0;
    for (int shift = 0; shift < 24; shift += 8) halved |= (((plain >> shift & 0xFF) + 1) / 2) << shift;
    EXPECT_EQ(pixel(40, 30), halved);
    EXPECT_EQ(pixel(8, 4), 0xFFFFFFu);
    g_TaskInfo.m_Exposure = 0;
    g_TaskInfo.m_BlurRadius = 0;
    g_TaskInfo.m_bBlurExpandEdge = 0;
    SendPlayerMessage(WM_PLAYER_EFFECTS_CHANGED, 0, 0);
    EXPECT_EQ(pixel(40, 30), plain);

    // The watermark's place is in output pixels: with a 128 x 96 output the preview, which
    // shows the movie at its own size, draws it at half its place and size.
    g_TaskInfo.m_Width = 128;
    g_TaskInfo.m_Height = 96;
    g_TaskInfo.m_WatermarkLeft = 40;
    g_TaskInfo.m_WatermarkTop = 20;
    g_TaskInfo.m_WatermarkWidth = 20;
    g_TaskInfo.m_WatermarkHeight = 12;
    WatermarkChanged();
    EXPECT_EQ(pixel(20, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(29, 15), 0xFFFFFFu);
    EXPECT_EQ(pixel(30, 15), plain);
    EXPECT_EQ(pixel(19, 10), plain);
    EXPECT_EQ(pixel(8, 4), plain);

    // Trim: shading outside, the dashed frame while editing.
    g_TaskInfo.m_WatermarkFile[0] = 0;
    WatermarkChanged();
    g_TaskInfo.m_TrimLeft = 10;
    g_TaskInfo.m_TrimTop = 10;
    g_TaskInfo.m_TrimWidth = 30;
    g_TaskInfo.m_TrimHeight = 20;
    TrimChanged();
    uint8_t grey[4] = {uint8_t(plain), uint8_t(plain >> 8), uint8_t(plain >> 16), 0};
    TrimShading(grey, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(pixel(2, 2), uint32_t(grey[0] | (grey[1] << 8) | (grey[2] << 16)));
    EXPECT_EQ(pixel(20, 20), plain);
    BeginTrimEdit();
    EXPECT_NE(pixel(12, 10), plain);  // on the outline
    EXPECT_EQ(pixel(20, 20), plain);
    EndTrimEdit();
    EXPECT_EQ(pixel(12, 10), plain);
}

TEST_F(PlayerTest, WatermarkEditingRedrawsOnlyWhenThereIsAWatermark) {
    Open(10);
    ASSERT_TRUE(ui_.Start());
    ASSERT_TRUE(ui_.WaitForPresents(1));
    const int before = ui_.Presents();
    BeginWatermarkEdit();
    EndWatermarkEdit();
    ui_.PumpFor(100);
    EXPECT_EQ(ui_.Presents(), before);
    CopyBounded(g_TaskInfo.m_WatermarkFile, u"/nowhere/mark.png");  // set, even if unloadable
    BeginWatermarkEdit();
    EXPECT_TRUE(ui_.WaitForPresents(before + 1));
}

TEST_F(PlayerTest, GrabSavesThePreviewPictureAsBmpAndReplacesTheLastGrab) {
    Open(40);
    ASSERT_TRUE(ui_.Start());
    Seek(7);
    GrabFrame();
    Picture first;
    std::string error;
    ASSERT_TRUE(LoadPicture(dir_.File("Grab.bmp"), first, error)) << error;
    ASSERT_EQ(first.width, 64);
    ASSERT_EQ(first.height, 48);
    auto colourAt = [](const Picture& p, int x, int y) {
        const uint8_t* q = &p.pixels[(size_t(y) * p.width + x) * 4];
        return uint32_t(q[0] | (q[1] << 8) | (q[2] << 16));
    };
    EXPECT_EQ(FrameOfColour(colourAt(first, 3, 3)), 7);
    Seek(21);
    GrabFrame();
    Picture second;
    ASSERT_TRUE(LoadPicture(dir_.File("Grab.bmp"), second, error)) << error;
    EXPECT_EQ(FrameOfColour(colourAt(second, 3, 3)), 21);
}

// Open descriptors and threads of this process.
size_t CountEntries(const char* folder) {
    size_t n = 0;
    if (DIR* d = ::opendir(folder)) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

TEST_F(PlayerTest, HundredStartStopCyclesLeaveNoThreadsOrDescriptors) {
    // With sound the control's sound thread drives the clock and may be waiting for the player
    // thread at the moment the player stops.
    Open(50, 64, 48, -1, true);
    // One cycle first, so that lazily made things (queues, registries) exist before counting.
    ASSERT_TRUE(ui_.Start());
    ASSERT_TRUE(ui_.Stop());
    const size_t fds = CountEntries("/proc/self/fd");
    const size_t threads = CountEntries("/proc/self/task");
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(ui_.Start()) << "cycle " << i;
        if (i % 3 == 0) {
            SetFullSpeed(1);
            Play();  // stopping while ticks are being sent
        }
        ASSERT_TRUE(ui_.Stop()) << "cycle " << i;
    }
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
}

TEST_F(PlayerTest, StoppingWhileInputAndEditsRaceTheCommandsNeverDeadlocks) {
    for (int round = 0; round < 12; ++round) {
        Open(60, 64, 48, -1, round % 3 == 2);  // some rounds with sound driving the clock
        ASSERT_TRUE(ui_.Start());
        SetFullSpeed(1);
        Play();
        if (round % 2) BeginTrimEdit();  // input then goes to the editors on this thread
        std::atomic<bool> done{false};
        // The user moving the mouse over the preview as fast as it goes.
        std::thread mouse([&] {
            int i = 0;
            while (!done.load()) {
                HWND renderer = std::atomic_ref<HWND>(g_Player.rendererWindow).load();
                ++i;
                PostMessage(renderer, (i % 3) ? WM_MOUSEMOVE : WM_LBUTTONDOWN, 0,
                            ((i % 40) << 16) | (i % 60));
                std::this_thread::yield();
            }
        });
        for (int i = 0; i < 20; ++i) {
            Seek(i);
            Play();
            RedrawPreview();
        }
        ASSERT_TRUE(ui_.Stop()) << "round " << round;
        done.store(true);
        mouse.join();
    }
}

TEST_F(PlayerTest, ASecondStartWhileAPlayerRunsIsRefused) {
    Open(20);
    ASSERT_TRUE(ui_.Start());
    EXPECT_EQ(StartPlayer(ui_.lifecycle(), ui_.host(), ui_.notify()), -1);
    ASSERT_TRUE(ui_.Stop());
}

}  // namespace
}  // namespace mervane
