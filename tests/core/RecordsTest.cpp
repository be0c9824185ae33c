#include "engine/core/Records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "engine/core/Environment.h"
#include "engine/core/Folders.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/player/PlayerThread.h"
#include "tests/core/LoggedRun.h"

namespace mervane {
namespace {

using testing_support::IsolatedHome;
using testing_support::ReadBytes;
using testing_support::RunLogged;
using testing_support::WriteBytes;

std::string StoredPath(const char* name) { return SettingsFolder() + "/" + name; }

// ---- Stored settings --------------------------------------------------------------------------

struct StoredCase {
    const char* name;
    int storedSize;  // -1: nothing stored
    const char* logLine;
};

class StoredSettings : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSettings, OnlyAnExactSizedRecordIsAccepted) {
    IsolatedHome home;
    const StoredCase& c = GetParam();
    if (c.storedSize >= 0) {
        ASSERT_TRUE(MakeFolders(SettingsFolder()));
        ASSERT_TRUE(WriteBytes(StoredPath("Settings"), std::vector<uint8_t>(c.storedSize, 7)));
    }
    std::string log = RunLogged(home, [] { LoadSettings(); });
    EXPECT_EQ(log, c.logLine);

    std::memset(&g_Settings, 0x55, sizeof(g_Settings));
    int rc = InitEngine();
    EXPECT_EQ(rc, 0);
    if (c.storedSize == kSettingsSize) {
        EXPECT_EQ(g_Settings.m_bWebM, 0x07070707);  // used as stored, no range checks
        return;
    }
    EXPECT_EQ(g_Settings.m_bWebM, 1);
    EXPECT_EQ(g_Settings.m_bMP4, 1);
    EXPECT_EQ(g_Settings.m_bOgg, 1);
    EXPECT_EQ(g_Settings.m_Resolution, 0);
    EXPECT_EQ(g_Settings.m_Width, 640);
    EXPECT_EQ(g_Settings.m_Height, 480);
    EXPECT_EQ(g_Settings.m_FrameRate, 0);
    EXPECT_EQ(ToUtf8(View(g_Settings.m_OutputFolder)), home.Path() + "/Videos");
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/Videos"));
    EXPECT_EQ(g_Settings.m_bAutoplay, 1);
    EXPECT_EQ(g_Settings.m_bControls, 1);
    EXPECT_EQ(g_Settings.m_bLoop, 0);
    EXPECT_EQ(g_Settings.m_WatermarkHAlign, 1);
    EXPECT_EQ(g_Settings.m_WatermarkVAlign, 1);
    EXPECT_EQ(g_Settings.m_ProcessorCount, g_ProcessorCount);
    EXPECT_EQ(g_Settings.m_WatermarkFile[0], 0);
    EXPECT_EQ(g_Settings.m_AdLink[0], 0);
    EXPECT_EQ(g_Settings.m_bSkipHint, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSettings,
    ::testing::Values(
        StoredCase{"Missing", -1,
                   " *** Faild(2) to RegQueryValueEx(Type=0, cbData=0, size=3692)\n"},
        StoredCase{"OneByteShort", 3691,
                   " *** Faild(0) to RegQueryValueEx(Type=3, cbData=3691, size=3692)\n"},
        StoredCase{"OneByteLong", 3693,
                   " *** Faild(234) to RegQueryValueEx(Type=3, cbData=3693, size=3692)\n"},
        StoredCase{"Exact", 3692, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StoredSettingsFile, SettingsNotAFileGiveDefaults) {
    IsolatedHome home;
    ASSERT_TRUE(MakeFolders(StoredPath("Settings")));  // a folder of that name
    EXPECT_EQ(LoadSettings(), -1);
    Settings cleared{};
    EXPECT_EQ(std::memcmp(&g_Settings, &cleared, sizeof(cleared)), 0);
}

TEST(StoredSettingsFile, SaveThenLoadGivesTheSameBytes) {
    IsolatedHome home;
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    WriteDefaultSettings(g_Settings);
    g_Settings.m_FrameRate = 3;
    CopyBounded(g_Settings.m_AdLink, u"https://example.org/\u00e9t\u00e9");
    Settings saved = g_Settings;
    ASSERT_EQ(SaveSettings(), 0);
    EXPECT_EQ(ReadBytes(StoredPath("Settings")).size(), size_t{kSettingsSize});

    std::memset(&g_Settings, 0, sizeof(g_Settings));
    ASSERT_EQ(LoadSettings(), 0);
    EXPECT_EQ(std::memcmp(&g_Settings, &saved, sizeof(saved)), 0);
}

TEST(StoredSettingsFile, FailedSaveKeepsThePreviousCopyAndLogs) {
    IsolatedHome home;
    g_Settings = {};
    g_Settings.m_Width = 111;
    ASSERT_EQ(SaveSettings(), 0);
    auto before = ReadBytes(StoredPath("Settings"));
    ASSERT_TRUE(MakeFolders(StoredPath("Settings.new")));  // the new copy cannot be written

    std::string log = RunLogged(home, [] {
        g_Settings.m_Width = 222;
        SaveSettings();
    });
    EXPECT_EQ(log, " *** Faild(21) to RegSetValueEx\n");
    EXPECT_EQ(ReadBytes(StoredPath("Settings")), before);
}

TEST(StoredSettingsFile, SaveStateWritesHistoryAndSettings) {
    IsolatedHome home;
    std::memset(g_History, 0, sizeof(g_History));
    AddToHistory(u"/m/a.swf", u"a");
    ASSERT_EQ(SaveState(), 0);
    EXPECT_EQ(ReadBytes(StoredPath("History")).size(), size_t{kHistorySize});
    EXPECT_EQ(ReadBytes(StoredPath("Settings")).size(), size_t{kSettingsSize});
    std::memset(g_History, 0, sizeof(g_History));
    ASSERT_EQ(LoadHistory(), 0);
    EXPECT_EQ(View(g_History[0].m_FlashFile), u"/m/a.swf");
}

// ---- Tasks ------------------------------------------------------------------------------------

Settings DefaultSettings() {
    Settings s{};
    s.m_bWebM = s.m_bMP4 = s.m_bOgg = 1;
    s.m_Width = 640;
    s.m_Height = 480;
    s.m_bAutoplay = s.m_bControls = 1;
    s.m_WatermarkHAlign = s.m_WatermarkVAlign = 1;
    return s;
}

swfinfo Movie(int w, int h, int rate = 24) {
    swfinfo info{};
    info.Version = 9;
    info.FrameWidth = w;
    info.FrameHeight = h;
    info.FrameRate = rate;
    info.FrameCount = 100;
    info.BkColor = 0xFFFFFF;
    return info;
}

TEST(Task, OutputSizeFromTheMovie) {
    struct {
        int w, h, outW, outH;
    } cases[] = {{640, 480, 640, 480}, {550, 400, 560, 400},   {2000, 1000, 1920, 960},
                 {1000, 2000, 544, 1088}, {1921, 1, 1920, 0}, {1, 1, 16, 16},
                 {1920, 1088, 1920, 1088}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        TaskInfo task;
        FillTask(task, DefaultSettings(), u"/m.swf", Movie(c.w, c.h));
        EXPECT_EQ(task.m_Width, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(task.m_Height, c.outH) << c.w << "x" << c.h;
        EXPECT_EQ(task.m_TrimWidth, c.w);
        EXPECT_EQ(task.m_TrimHeight, c.h);
    }
}

TEST(Task, ChosenResolutionKeepsTheStoredSize) {
    Settings s = DefaultSettings();
    s.m_Resolution = 9;
    s.m_Width = 333;
    s.m_Height = 222;
    TaskInfo task;
    FillTask(task, s, u"/m.swf", Movie(2000, 1000));
    EXPECT_EQ(task.m_Resolution, 9);
    EXPECT_EQ(task.m_Width, 333);
    EXPECT_EQ(task.m_Height, 222);
}

TEST(Task, AutomaticFrameRateIsTheSlowestNotSlowerThanTheMovie) {
    struct {
        int movieRate, settingsRate, index;
    } cases[] = {{12, 0, 2}, {10, 0, 1}, {24, 0, 4}, {30, 0, 4}, {0, 0, 1},
                 {20, 0, 3}, {13, 0, 3}, {-1, 0, 4}, {12, 3, 3}};
    for (const auto& c : cases) {
        Settings s = DefaultSettings();
        s.m_FrameRate = c.settingsRate;
        TaskInfo task;
        FillTask(task, s, u"/m.swf", Movie(640, 480, c.movieRate));
        EXPECT_EQ(task.m_FrameRate, c.index) << c.movieRate;
    }
}

TEST(Task, AdvertisementFitsTheOutput) {
    struct {
        int aw, ah, w, h;
    } cases[] = {{800, 100, 640, 80}, {100, 800, 60, 480}, {300, 200, 300, 200},
                 {640, 480, 640, 480}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        Settings s = DefaultSettings();
        s.m_AdImageWidth = c.aw;
        s.m_AdImageHeight = c.ah;
        TaskInfo task;
        FillTask(task, s, u"/m.swf", Movie(640, 480));
        EXPECT_EQ(task.m_AdWidth, c.w) << c.aw << "x" << c.ah;
        EXPECT_EQ(task.m_AdHeight, c.h) << c.aw << "x" << c.ah;
    }
}

TEST(Task, WatermarkPlacedByTheStoredAlignment) {
    struct {
        int h, v, left, top;
    } cases[] = {{1, 1, 0, 0}, {2, 2, 270, 215}, {4, 4, 540, 430}, {3, 0, 0, 0}, {4, 1, 540, 0}};
    for (const auto& c : cases) {
        Settings s = DefaultSettings();
        s.m_WatermarkHAlign = c.h;
        s.m_WatermarkVAlign = c.v;
        s.m_WatermarkImageWidth = 100;
        s.m_WatermarkImageHeight = 50;
        s.m_WatermarkTransparency = 120;
        CopyBounded(s.m_WatermarkFile, u"/pics/mark.png");
        TaskInfo task;
        FillTask(task, s, u"/m.swf", Movie(640, 480));
        EXPECT_EQ(task.m_WatermarkLeft, c.left);
        EXPECT_EQ(task.m_WatermarkTop, c.top);
        EXPECT_EQ(task.m_WatermarkWidth, 100);
        EXPECT_EQ(task.m_WatermarkHeight, 50);
        EXPECT_EQ(task.m_WatermarkImageWidth, 100);
        EXPECT_EQ(task.m_WatermarkTransparency, 120);
        EXPECT_EQ(task.m_WatermarkHAlign, 0);
        EXPECT_EQ(task.m_WatermarkVAlign, 0);
        EXPECT_EQ(View(task.m_WatermarkFile), u"/pics/mark.png");
    }
    // A picture wider than the output lands at a negative offset.
    Settings s = DefaultSettings();
    s.m_WatermarkHAlign = 4;
    s.m_WatermarkImageWidth = 700;
    TaskInfo task;
    FillTask(task, s, u"/m.swf", Movie(640, 480));
    EXPECT_EQ(task.m_WatermarkLeft, -60);
}

TEST(Task, CopiesHeaderAndPageOptionsAndClearsTheRest) {
    Settings s = DefaultSettings();
    s.m_bOgg = 0;
    s.m_bLoop = 1;
    CopyBounded(s.m_AdLink, u"https://example.org/");
    TaskInfo task;
    std::memset(&task, 0x5A, sizeof(task));
    FillTask(task, s, u"/movies/Space Trip.v2.swf", Movie(550, 400));
    EXPECT_EQ(View(task.m_FlashFile), u"/movies/Space Trip.v2.swf");
    EXPECT_EQ(View(task.m_Title), u"Space Trip.v2");
    EXPECT_EQ(task.m_SrcWidth, 550);
    EXPECT_EQ(task.m_SrcFrameRate, 24);
    EXPECT_EQ(task.m_TotalFrames, 100);
    EXPECT_EQ(task.m_BkColor, 0xFFFFFF);
    EXPECT_EQ(task.m_bOgg, 0);
    EXPECT_EQ(task.m_bLoop, 1);
    EXPECT_EQ(View(task.m_AdLink), u"https://example.org/");
    EXPECT_EQ(task.m_TrimLeft, 0);
    EXPECT_EQ(task.m_ClipEnd, 0);
    EXPECT_EQ(task.m_Brightness, 0);
    EXPECT_EQ(task.m_BlurRadius, 0.0f);
    EXPECT_EQ(task.m_Template, 0);
}

TEST(Task, TitleIsTheFileNameWithoutExtension) {
    struct {
        std::u16string path, title;
    } cases[] = {{u"/a/b/movie.swf", u"movie"}, {u"/a.b/movie", u"movie"}, {u"plain", u"plain"},
                 {u"/a/.swf", u""}, {u"/a/b/", u""}, {u"/x/\u00e9t\u00e9.SWF", u"\u00e9t\u00e9"}};
    for (const auto& c : cases) EXPECT_EQ(TitleFromPath(c.path), c.title);

    std::u16string longName = u"/" + std::u16string(300, u'x') + u".swf";
    TaskInfo task;
    FillTask(task, DefaultSettings(), longName, Movie(1, 1));
    EXPECT_EQ(Length(task.m_FlashFile), 259u);
    EXPECT_EQ(Length(task.m_Title), 255u);
}

TEST(Task, CreateTaskFillsTheRecordAndAddsToHistory) {
    std::memset(g_History, 0, sizeof(g_History));
    g_Settings = DefaultSettings();
    swfinfo info = Movie(320, 240, 12);
    TaskInfo* task = CreateTask(u"/movies/intro.swf", &info, nullptr, nullptr, nullptr);
    // The player it started cannot open the movie and ends by itself.
    WaitForPlayerThreadEnd();
    EXPECT_FALSE(PlayerThreadRunning());
    ASSERT_EQ(task, &g_TaskInfo);
    EXPECT_EQ(task->m_Width, 320);
    EXPECT_EQ(task->m_FrameRate, 2);
    EXPECT_EQ(View(g_History[0].m_FlashFile), u"/movies/intro.swf");
    EXPECT_EQ(View(g_History[0].m_Title), u"intro");

    CopyBounded(g_TaskInfo.m_Title, u"Renamed");
    EXPECT_EQ(UpdateHistoryTitle(), 0);
    EXPECT_EQ(View(g_History[0].m_Title), u"Renamed");
}

// ---- History ----------------------------------------------------------------------------------

std::u16string PathOf(int n) { return u"/movies/m" + FromUtf8(std::to_string(n)) + u".swf"; }

void FillHistory(int count) {
    std::memset(g_History, 0, sizeof(g_History));
    for (int n = count - 1; n >= 0; --n) AddToHistory(PathOf(n), u"t" + FromUtf8(std::to_string(n)));
}

bool IsEmpty(const HistoryEntry& e) {
    HistoryEntry zero{};
    return std::memcmp(&e, &zero, sizeof(e)) == 0;
}

TEST(History, NewPathsPushDownAndTheOldestFallsOff) {
    FillHistory(10);  // entry i holds m<i>
    AddToHistory(u"/movies/new.swf", u"new");
    EXPECT_EQ(View(g_History[0].m_FlashFile), u"/movies/new.swf");
    for (int i = 1; i < 10; ++i) EXPECT_EQ(View(g_History[i].m_FlashFile), PathOf(i - 1)) << i;
}

TEST(History, ExistingPathMovesToTheTopInItsNewSpelling) {
    FillHistory(10);
    std::u16string upper = u"/MOVIES/M3.SWF";
    AddToHistory(upper, u"again");
    EXPECT_EQ(View(g_History[0].m_FlashFile), upper);
    EXPECT_EQ(View(g_History[0].m_Title), u"again");
    int expected[] = {0, 1, 2, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(View(g_History[i + 1].m_FlashFile), PathOf(expected[i]));
    EXPECT_TRUE(IsEmpty(g_History[9]));
}

TEST(History, ReaddingTheNewestKeepsOneCopy) {
    FillHistory(3);
    AddToHistory(PathOf(0), u"fresh");
    EXPECT_EQ(View(g_History[0].m_Title), u"fresh");
    EXPECT_EQ(View(g_History[1].m_FlashFile), PathOf(1));
    EXPECT_EQ(View(g_History[2].m_FlashFile), PathOf(2));
    for (int i = 3; i < 10; ++i) EXPECT_TRUE(IsEmpty(g_History[i]));
}

TEST(History, RenameChangesOnlyAKnownEntry) {
    FillHistory(4);
    HistoryEntry before[kHistoryEntries];
    std::memcpy(before, g_History, sizeof(before));
    RenameInHistory(u"/elsewhere.swf", u"x");
    EXPECT_EQ(std::memcmp(before, g_History, sizeof(before)), 0);
    RenameInHistory(u"/Movies/m2.swf", u"Second");
    EXPECT_EQ(View(g_History[2].m_Title), u"Second");
    EXPECT_EQ(View(g_History[2].m_FlashFile), PathOf(2));
}

TEST(History, PruneDropsMissingFilesAndClosesUp) {
    testing_support::TempDir dir;
    std::memset(g_History, 0, sizeof(g_History));
    const bool exists[] = {true, false, true, false, false, true};
    for (int i = 5; i >= 0; --i) {
        std::string path = dir.File("m" + std::to_string(i) + ".swf");
        if (exists[i]) {
            ASSERT_TRUE(WriteBytes(path, {1}));
        }
        AddToHistory(FromUtf8(path), u"t");
    }
    PruneHistory();
    int kept[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ToUtf8(View(g_History[i].m_FlashFile)),
                  dir.File("m" + std::to_string(kept[i]) + ".swf"));
    }
    for (int i = 3; i < 10; ++i) EXPECT_TRUE(IsEmpty(g_History[i]));
}

TEST(History, EntryAccessIsBounded) {
    EXPECT_EQ(GetHistoryEntry(0), &g_History[0]);
    EXPECT_EQ(GetHistoryEntry(9), &g_History[9]);
    EXPECT_EQ(GetHistoryEntry(10), nullptr);
    EXPECT_EQ(GetHistoryEntry(-1), nullptr);
}

}  // namespace
}  // namespace mervane
