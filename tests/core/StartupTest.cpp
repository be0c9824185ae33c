#include "engine/core/Startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Folders.h"
#include "engine/core/WideString.h"
#include "tests/core/LoggedRun.h"

namespace mervane {
namespace {

using testing_support::IsolatedHome;
using testing_support::RunLogged;

TEST(Startup, MatchingRecordSizesPassSilently) {
    IsolatedHome home;
    int code = -1;
    std::string log = RunLogged(home, [] { CheckRecordSizes(3692, 4344); }, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, "");
}

TEST(Startup, RecordSizeMismatchLogsTheFirstAndEndsTheProcess) {
    struct {
        int settings, task;
        const char* line;
    } cases[] = {{3692, 4340, " *** App:4340, Low:4344\n"},
                 {3600, 4340, " *** App:3600, Low:3692\n"}};
    for (const auto& c : cases) {
        IsolatedHome home;
        int code = 0;
        std::string log = RunLogged(
            home, [&] { CheckRecordSizes(c.settings, c.task); }, &code);
        EXPECT_NE(code, 0);
        EXPECT_EQ(log, c.line);
    }
}

TEST(Startup, PathsBelowTheDataFolder) {
    IsolatedHome home;
    EXPECT_EQ(InitPaths(), 0);
    std::string folder = home.Path() + "/.local/share/Tarnwick/Mervane/Poster";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(ToUtf8(View(GetGrabImagePath())), folder + "/Grab.bmp");
    EXPECT_EQ(ToUtf8(View(GetPosterImagePath())), folder + "/Poster.bmp");
    EXPECT_EQ(ToUtf8(View(g_AppFolder)),
              std::filesystem::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(InitPaths(), 0);  // existing folders are fine
}

TEST(Startup, UserFoldersFollowUserDirs) {
    IsolatedHome home;
    ASSERT_TRUE(MakeFolders(home.Path() + "/.config"));
    ASSERT_TRUE(testing_support::WriteBytes(
        home.Path() + "/.config/user-dirs.dirs",
        [] {
            std::string text =
                "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_PICTURES_DIR=\"$HOME\"\n";
            return std::vector<uint8_t>(text.begin(), text.end());
        }()));
    EXPECT_EQ(VideosFolder(), home.Path() + "/Filme");
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/Filme"));
    EXPECT_EQ(PicturesFolder(), home.Path() + "/Pictures");  // home itself means unset
}

}  // namespace
}  // namespace mervane
