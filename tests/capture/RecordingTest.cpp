// The recording job against a stand-in encoder: every clock step becomes exactly one queue entry
// and one frame of sound, in order, through the overflow queue when the encoder is slow; and
// every way a job can go wrong ends without a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/capture/Job.h"
#include "engine/capture/Recording.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/ipc/Ipc.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/VirtualClock.h"
#include "engine/sources/SwfReader.h"
#include "tests/player/ColourMovie.h"
#include "tests/player/PreviewHarness.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace mervane {
namespace {

using ::testing_support::ColourMovie;
using ::testing_support::ColourOfFrame;
using ::testing_support::PreviewHarness;

struct Entry {
    int slot;
    int luma;
};

int LumaOf(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return std::min(255, ((1052 * r + 2064 * g + 401 * b) >> 12) + 16);
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"FAKE_ENC_DELAY_MS", "FAKE_ENC_STALL", "FAKE_ENC_FAIL_AFTER"}) {
            ::unsetenv(name);
        }
        app_ = dir_.File("app");
        out_ = dir_.File("videos");
        std::filesystem::create_directories(app_);
        std::filesystem::create_directories(out_);
        std::filesystem::create_symlink(::testing_support::TestProgramPath("fake_encoder"),
                                        app_ + "/enc");
        CopyBounded(g_AppFolder, FromUtf8(app_));
        g_Settings = {};
        WriteDefaultSettings(g_Settings);
        CopyBounded(g_Settings.m_OutputFolder, FromUtf8(out_));
        SetFullSpeed(0);
        ui_.onNotification = [this](UINT m, WPARAM w, LPARAM l) {
            if (m == WM_WAIT_REQUEST) {
                // The test's lifecycle window shows the wait.
                *reinterpret_cast<HWND*>(w) = ui_.lifecycle();
                ipc::SetEvent(static_cast<int>(l));
            }
        };
    }
    void TearDown() override {
        if (PlayerThreadRunning()) {
            StopPlayer(ui_.lifecycle());
            ui_.PumpUntil([&] {
                return PreviewHarness::Count(ui_.lifecycleMessages, WM_PLAYER_STOPPED) > 0;
            });
        }
        WaitForPlayerThreadEnd();
    }

    void Open(const std::string& name, const std::vector<uint8_t>& movie, bool mp4 = true,
              bool webm = false, bool ogg = false) {
        const std::string path = dir_.File(name);
        ASSERT_TRUE(::testing_support::WriteBytes(path, movie));
        swfinfo info{};
        ASSERT_EQ(ReadSwfInfo(FromUtf8(path).c_str(), &info), 0);
        g_Settings.m_bMP4 = mp4;
        g_Settings.m_bWebM = webm;
        g_Settings.m_bOgg = ogg;
        FillTask(g_TaskInfo, g_Settings, FromUtf8(path), info);
    }

    // Records until the end rule holds; false when the player did not start or stop.
    bool Record(int32_t stopFrame, uint32_t stillMs = 0) {
        ui_.lifecycleMessages.clear();
        StartRecording(ui_.lifecycle(), ui_.host(), ui_.notify());
        if (!ui_.PumpUntil([&] { return Count(WM_PLAYER_STARTED) + Count(WM_PLAYER_STOPPED) > 0; },
                           3000) ||
            Count(WM_PLAYER_STARTED) == 0) {
            return false;
        }
        SetPlaybackEnd(stopFrame, stillMs);
        SetFullSpeed(1);
        Play();
        const bool ended = ui_.PumpUntil(
            [&] { return PreviewHarness::Count(ui_.notifications, WM_PLAYER_FINISHED) > 0; });
        return ended && Stop();
    }
    bool Stop() {
        Pause();
        StopPlayer(ui_.lifecycle());
        const bool stopped = ui_.PumpUntil([&] { return Count(WM_PLAYER_STOPPED) > 0; });
        WaitForPlayerThreadEnd();
        return stopped;
    }
    size_t Count(UINT message) { return PreviewHarness::Count(ui_.lifecycleMessages, message); }

    std::string Folder() const { return ToUtf8(View(GetOutputFolder())); }

    // What the stand-in encoder consumed.
    std::vector<Entry> Entries(const std::string& file, uint32_t* audioBytes = nullptr) {
        std::ifstream in(file);
        std::vector<Entry> entries;
        std::string word;
        while (in >> word) {
            if (word == "frame") {
                Entry e{};
                in >> e.slot >> e.luma;
                entries.push_back(e);
            } else if (word == "audio") {
                uint32_t bytes = 0, sum = 0;
                in >> bytes >> sum;
                if (audioBytes) *audioBytes = bytes;
            }
        }
        return entries;
    }

    ::testing_support::TempDir dir_;
    std::string app_, out_;
    PreviewHarness ui_;
};

TEST_F(RecordingTest, EveryClockStepBecomesOneFrameAndOneFrameOfSound) {
    Open("intro.swf", ColourMovie(30));
    ASSERT_TRUE(Record(29));
    EXPECT_EQ(GetRecordingResult(), kRecordingOk);
    EXPECT_EQ(Folder(), out_ + "/intro");
    EXPECT_EQ(HasPendingEncodes(), 0);
    uint32_t audio = 0;
    const std::vector<Entry> entries = Entries(Folder() + "/video.mp4", &audio);
    // The picture shown when the player is ready is the first recorded frame: frames 0..29, each
    // with its own step of sound.
    ASSERT_EQ(entries.size(), 30u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].slot, int(i % 16)) << i;
        EXPECT_EQ(entries[i].luma, LumaOf(ColourOfFrame(int(i)))) << i;
    }
    EXPECT_EQ(audio, 30u * 7056u);
    EXPECT_EQ(g_Job.framesRecorded, 30);
}

TEST_F(RecordingTest, UnchangedStepsRepeatTheLastSlot) {
    Open("still.swf", ColourMovie(20, 64, 48, 25, 4));  // stops itself at frame 4
    ASSERT_TRUE(Record(-1, 400));
    const std::vector<Entry> entries = Entries(Folder() + "/video.mp4");
    ASSERT_GE(entries.size(), 8u);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(entries[i].luma, LumaOf(ColourOfFrame(i))) << i;
    // 400 ms of standing still are ten more steps of the same slot.
    for (size_t i = 5; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].slot, entries[4].slot) << i;
    }
    EXPECT_EQ(g_Job.framesRecorded, int32_t(entries.size()));
}

TEST_F(RecordingTest, ASlowEncoderGetsEveryFrameInOrderThroughTheOverflowQueue) {
    ::setenv("FAKE_ENC_DELAY_MS", "4", 1);
    Open("slow.swf", ColourMovie(80));
    ASSERT_TRUE(Record(79));
    const std::vector<Entry> entries = Entries(Folder() + "/video.mp4");
    ASSERT_EQ(entries.size(), 80u);
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].luma, LumaOf(ColourOfFrame(int(i)))) << i;
    }
    EXPECT_EQ(GetRecordingResult(), kRecordingOk);
}

TEST_F(RecordingTest, AStalledEncoderOpensTheWaitAndACancelEndsItWithoutLeftovers) {
    ::setenv("FAKE_ENC_STALL", "1", 1);
    Open("stall.swf", ColourMovie(300));
    ui_.lifecycleMessages.clear();
    StartRecording(ui_.lifecycle(), ui_.host(), ui_.notify());
    ASSERT_TRUE(ui_.PumpUntil([&] { return Count(WM_PLAYER_STARTED) > 0; }));
    const std::string folder = Folder();
    EXPECT_TRUE(std::filesystem::exists(folder));
    SetFullSpeed(1);
    Play();
    // 16 frames fill the ring, 128 more the overflow queue; then the wait opens.
    ASSERT_TRUE(ui_.PumpUntil([&] { return Count(WM_WAIT_BEGIN) > 0; }));
    EXPECT_GT(CancelRecording(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder));
    ASSERT_TRUE(Stop());
    EXPECT_EQ(GetRecordingResult(), kRecordingCancelled);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(RecordingTest, AnEncoderThatDiesFailsTheJobButNothingHangs) {
    ::setenv("FAKE_ENC_FAIL_AFTER", "5", 1);
    Open("dies.swf", ColourMovie(200));
    ASSERT_TRUE(Record(199));
    EXPECT_EQ(GetRecordingResult(), kRecordingEncoderFailed);
}

TEST_F(RecordingTest, AMissingEncoderProgramFailsTheJobButNothingHangs) {
    std::filesystem::remove(app_ + "/enc");
    Open("none.swf", ColourMovie(200));
    ASSERT_TRUE(Record(199));
    EXPECT_EQ(GetRecordingResult(), kRecordingEncoderStart);
}

TEST_F(RecordingTest, JobFoldersAreNumberedAndAnUnwritableRootStartsNothing) {
    std::filesystem::create_directories(out_ + "/intro");
    std::ofstream(out_ + "/intro(1)") << "a file";
    Open("intro.swf", ColourMovie(10));
    ASSERT_TRUE(Record(9));
    EXPECT_EQ(Folder(), out_ + "/intro(2)");

    Open("noext", ColourMovie(10));
    ASSERT_TRUE(Record(9));
    EXPECT_EQ(Folder(), out_ + "/noext");

    CopyBounded(g_Settings.m_OutputFolder, FromUtf8(dir_.File("missing/deeper")));
    Open("lost.swf", ColourMovie(10));
    ui_.lifecycleMessages.clear();
    EXPECT_EQ(StartRecording(ui_.lifecycle(), ui_.host(), ui_.notify()), 0);
    EXPECT_EQ(GetRecordingResult(), kRecordingNoFolder);
    EXPECT_FALSE(PlayerThreadRunning());
}

TEST_F(RecordingTest, TwoFormatsKeepTheSoundForTheSecondPass) {
    Open("pair.swf", ColourMovie(12), /*mp4=*/true, /*webm=*/false, /*ogg=*/true);
    ASSERT_TRUE(Record(11));
    EXPECT_EQ(HasPendingEncodes(), 1);
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/video.mp4"));
    ASSERT_TRUE(g_Job.tempAudio);
    struct stat st {};
    ASSERT_EQ(::fstat(g_Job.tempAudio.get(), &st), 0);
    EXPECT_EQ(st.st_size, 12 * 7056);
}

}  // namespace
}  // namespace mervane
