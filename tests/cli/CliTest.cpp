// reelwright-cli as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>

#include "flash/swf/Writer.h"
#include "mervane/Version.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::BinPath;
using testing_support::IsolatedHome;
using testing_support::ReadBytes;
using testing_support::ReadText;
using testing_support::RunProcess;
using testing_support::WriteBytes;

std::vector<uint8_t> Movie(flash::swf::MovieHeader header, uint32_t background) {
    flash::swf::MovieWriter movie(header);
    movie.SetBackgroundColor(background);
    std::mt19937 random(3);
    std::vector<uint8_t> noise(400);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    movie.Tag(flash::swf::TagCode::DefineBinaryData, noise);
    for (int i = 0; i < 48; ++i) movie.ShowFrame();
    return movie.Finish();
}

TEST(Cli, InfoPrintsTheHeader) {
    IsolatedHome home;
    flash::swf::MovieHeader header;
    header.version = 9;
    header.compression = flash::swf::Compression::Zlib;
    header.frameSize = {0, 11000, 0, 8000};
    header.frameRate = (12 << 8) | 128;
    std::string path = home.Path() + "/Intro Movie.swf";
    auto bytes = Movie(header, 0x0A0B0C);
    ASSERT_TRUE(WriteBytes(path, bytes));

    auto result = RunProcess({BinPath("reelwright-cli"), "info", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    EXPECT_EQ(result.out,
              "version: 9\n"
              "file_length: " +
                  std::to_string(length) +
                  "\n"
                  "width: 550\n"
                  "height: 400\n"
                  "frame_rate: 12.5\n"
                  "frame_count: 48\n"
                  "background: #0a0b0c\n"
                  "actionscript: 1/2\n");
    EXPECT_EQ(result.err, "");
}

// A 40x30 movie of 10 frames with a frame script: ActionScript 3 (FileAttributes flag and a
// DoABC tag), or ActionScript 1 (a stop action in the last frame). Filler data takes it past
// the engine's smallest movie.
std::vector<uint8_t> ScriptedMovie(bool actionScript3) {
    using namespace flash::swf;
    MovieHeader header;
    header.version = actionScript3 ? 9 : 8;
    header.frameSize = {0, 800, 0, 600};
    header.frameRate = 25 << 8;
    MovieWriter movie(header);
    FileAttributes attributes;
    attributes.actionScript3 = actionScript3;
    movie.Add(attributes);
    movie.SetBackgroundColor(0x102030);
    if (actionScript3) {
        DoAbc code;
        code.name = "frame1";
        code.data = {0x10, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00};
        movie.Add(code);
    }
    movie.Tag(TagCode::DefineBinaryData, std::vector<uint8_t>(300, 0));
    for (int i = 0; i < 10; ++i) {
        if (!actionScript3 && i == 9) movie.Add(DoAction{{0x07, 0x00}});
        movie.ShowFrame();
    }
    return movie.Finish();
}

constexpr char kActionScript3Warning[] =
    "warning: this movie's scripts are ActionScript 3, which the player does not run yet; the "
    "frames may be wrong\n";

TEST(Cli, InfoTellsTheScriptsLanguage) {
    IsolatedHome home;
    for (const bool actionScript3 : {true, false}) {
        const std::string path = home.Path() + "/scripted.swf";
        ASSERT_TRUE(WriteBytes(path, ScriptedMovie(actionScript3)));
        auto result = RunProcess({BinPath("reelwright-cli"), "info", path});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("background: #102030\nactionscript: " +
                                  std::string(actionScript3 ? "3" : "1/2") + "\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(Cli, GrabAndPlayWarnOfActionScript3AndGoOn) {
    IsolatedHome home;
    const std::string warning = std::string("reelwright-cli: ") + kActionScript3Warning;
    const std::string logLine = std::string("  *  ") + kActionScript3Warning;
    for (const bool actionScript3 : {true, false}) {
        const std::string path = home.Path() + "/scripted.swf";
        ASSERT_TRUE(WriteBytes(path, ScriptedMovie(actionScript3)));
        const std::string picture = home.Path() + "/frame.bmp";
        std::filesystem::remove(picture);
        const std::vector<std::vector<std::string>> commands = {
            {BinPath("reelwright-cli"), "grab", path, "--frame", "3", "--out", picture},
            {BinPath("reelwright-cli"), "play", path, "--full-speed"}};
        for (const auto& command : commands) {
            auto result = RunProcess(command);
            EXPECT_EQ(result.exitCode, 0) << command[1] << ": " << result.err;
            EXPECT_EQ(result.err, actionScript3 ? warning : "") << command[1];
            // The engine's log (made anew by each run) says it too.
            const std::string log = ReadText(home.Path() + "/Documents/Log Files/mervane.log");
            EXPECT_EQ(log.find(logLine) != std::string::npos, actionScript3) << log;
        }
        EXPECT_TRUE(std::filesystem::exists(picture)) << "the grab is still written";
    }
}

TEST(Cli, FrameRateFractions) {
    struct {
        uint16_t rate;
        const char* text;
    } cases[] = {
        {24 << 8, "24"}, {(29 << 8) | 248, "29.96875"}, {1, "0.00390625"}, {(7 << 8) | 64, "7.25"}};
    IsolatedHome home;
    for (const auto& c : cases) {
        flash::swf::MovieHeader header;
        header.frameRate = c.rate;
        std::string path = home.Path() + "/m.swf";
        ASSERT_TRUE(WriteBytes(path, Movie(header, 0)));
        auto result = RunProcess({BinPath("reelwright-cli"), "info", path});
        EXPECT_NE(result.out.find(std::string("frame_rate: ") + c.text + "\n"), std::string::npos)
            << result.out;
    }
}

TEST(Cli, UnreadableMovieFailsWithTheUserMessage) {
    IsolatedHome home;
    std::string text = home.Path() + "/notes.swf";
    std::string content(600, 'n');
    ASSERT_TRUE(WriteBytes(text, std::vector<uint8_t>(content.begin(), content.end())));
    for (const std::string& path : {text, home.Path() + "/missing.swf"}) {
        auto result = RunProcess({BinPath("reelwright-cli"), "info", path});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Failed to open the file.\n");
    }
    // The reason is in the engine's log.
    std::string log = ReadText(home.Path() + "/Documents/Log Files/mervane.log");
    EXPECT_NE(log.find(" *** Faild to load file:" + home.Path() + "/missing.swf\n"),
              std::string::npos);
}

TEST(Cli, LeavesStoredSettingsAndHistoryAlone) {
    IsolatedHome home;
    std::string folder = home.Path() + "/.config/Tarnwick/mervane";
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> settings(3692, 0);
    settings[16] = 0x40;  // a width the user chose
    ASSERT_TRUE(WriteBytes(folder + "/Settings", settings));
    std::string path = home.Path() + "/m.swf";
    ASSERT_TRUE(WriteBytes(path, Movie({}, 0xFFFFFF)));

    auto result = RunProcess({BinPath("reelwright-cli"), "info", path});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadBytes(folder + "/Settings"), settings);
    EXPECT_FALSE(std::filesystem::exists(folder + "/History"));
    // It takes no part in the single-instance count either.
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/run/TarnwickMervane/InstanceBlock"));
}

TEST(Cli, VersionHelpAndMistakes) {
    auto version = RunProcess({BinPath("reelwright-cli"), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("reelwright-cli ") +
                               std::to_string(REELWRIGHT_VERSION_MAJOR) + "." +
                               std::to_string(REELWRIGHT_VERSION_MINOR) + "." +
                               std::to_string(REELWRIGHT_VERSION_PATCH) + "." +
                               std::to_string(REELWRIGHT_VERSION_BUILD) + "\n");
    auto help = RunProcess({BinPath("reelwright-cli"), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("info MOVIE.swf"), std::string::npos);

    IsolatedHome home;
    auto unknown = RunProcess({BinPath("reelwright-cli"), "convert-all"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
    auto missingArgument = RunProcess({BinPath("reelwright-cli"), "info"});
    EXPECT_EQ(missingArgument.exitCode, 2);
    EXPECT_EQ(RunProcess({BinPath("reelwright-cli")}).exitCode, 2);
}

}  // namespace
