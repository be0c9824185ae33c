// reelwright-cli convert end to end: the files it makes, and every way it can be stopped or fail
// ending cleanly, without leftovers or orphan encoder processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::BinPath;
using testing_support::IsolatedHome;
using testing_support::RunProcess;
using testing_support::WriteBytes;

// 160 x 120 at 25 fps: a square crossing a striped stage, one position per frame. With
// actionScript3 the movie says its scripts are ActionScript 3 and carries a DoABC tag.
std::vector<uint8_t> MovingSquare(int frames, bool actionScript3 = false) {
    using namespace flash::swf;
    testing_support::MovieBuilder movie(160, 120, 25, frames, actionScript3 ? 9 : 8);
    if (actionScript3) {
        FileAttributes attributes;
        attributes.actionScript3 = true;
        movie.Add(attributes);
        DoAbc code;
        code.name = "frame1";
        code.data = {0x10, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00};
        movie.Add(code);
    }
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x204080)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0xF0C020))).Rectangle(0, 0, 600, 600);
    movie.Add(square.Build(1));
    for (int f = 0; f < frames; ++f) {
        Matrix m;
        m.tx = (f * 40) % 2600;
        m.ty = (f * 17) % 1800;
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m).ShowFrame();
    }
    return movie.Write();
}

struct Stream {
    std::string codec;
    int width = 0, height = 0;
    std::string rate;
    double duration = 0, start = 0;
};

// The streams of a media file as ffprobe sees them (video first when both are there).
std::vector<Stream> Probe(const std::string& file) {
    auto result = RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_name,width,height,r_frame_rate,duration,start_time",
                              "-of", "default=noprint_wrappers=0", file});
    std::vector<Stream> streams;
    std::istringstream in(result.out);
    std::string line;
    Stream s;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        const std::string key = line.substr(0, eq),
                          value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (line == "[/STREAM]") {
            streams.push_back(s);
            s = Stream{};
        } else if (key == "codec_name") {
            s.codec = value;
        } else if (key == "width") {
            s.width = std::atoi(value.c_str());
        } else if (key == "height") {
            s.height = std::atoi(value.c_str());
        } else if (key == "r_frame_rate") {
            s.rate = value;
        } else if (key == "duration") {
            s.duration = std::atof(value.c_str());
        } else if (key == "start_time") {
            s.start = std::atof(value.c_str());
        }
    }
    return streams;
}

// Processes whose parent is pid.
std::vector<int> ChildrenOf(int pid) {
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state;
        int parent = 0;
        rest >> state >> parent;
        if (parent == pid && state != 'Z') children.push_back(std::atoi(name.c_str()));
    }
    return children;
}

bool Alive(int pid) {
    return ::kill(pid, 0) == 0;
}

std::string CommandOf(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = home_.Path() + "/videos";
        std::filesystem::create_directories(root_);
    }
    std::string Movie(const std::string& name, int frames, bool actionScript3 = false) {
        const std::string path = home_.Path() + "/" + name;
        EXPECT_TRUE(WriteBytes(path, MovingSquare(frames, actionScript3)));
        return path;
    }
    // Starts the command line without waiting for it; its output goes to a file.
    int Spawn(const std::vector<std::string>& args, rlim_t fileLimit = RLIM_INFINITY) {
        std::vector<std::string> all{BinPath("reelwright-cli")};
        all.insert(all.end(), args.begin(), args.end());
        const int pid = ::fork();
        if (pid == 0) {
            if (fileLimit != RLIM_INFINITY) {
                rlimit limit{fileLimit, fileLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead
            }
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    int Wait(int pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool RootIsEmpty() const { return std::filesystem::is_empty(root_); }
    // Waits (up to 20 s) until an encoder child of pid runs.
    std::vector<int> WaitForEncoders(int pid) {
        for (int i = 0; i < 400; ++i) {
            auto children = ChildrenOf(pid);
            if (!children.empty()) return children;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    IsolatedHome home_;
    std::string root_;
};

TEST_F(Convert, MakesThreeFilesOfTheChosenSizeRateAndLengthWithSoundInStep) {
    const std::string movie = Movie("square.swf", 50);
    auto result = RunProcess({BinPath("reelwright-cli"), "convert", movie, "--out", root_,
                              "--formats", "mp4,webm,ogg", "--size", "160x120", "--fps", "25"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string folder = root_ + "/square";
    EXPECT_EQ(result.out, folder + "/index.html\n");
    struct Expect {
        const char* file;
        const char* video;
        const char* audio;
    } files[] = {{"video.mp4", "h264", "aac"},
                 {"video.webm", "vp8", "vorbis"},
                 {"video.ogv", "theora", "flac"}};
    // One recorded frame for each of the movie's 50 frames.
    const double length = 50 / 25.0, frame = 1 / 25.0;
    for (const Expect& e : files) {
        const auto streams = Probe(folder + "/" + e.file);
        ASSERT_EQ(streams.size(), 2u) << e.file;
        const Stream& video = streams[0].width ? streams[0] : streams[1];
        const Stream& audio = streams[0].width ? streams[1] : streams[0];
        EXPECT_EQ(video.codec, e.video);
        EXPECT_EQ(audio.codec, e.audio);
        EXPECT_EQ(video.width, 160);
        EXPECT_EQ(video.height, 120);
        EXPECT_EQ(video.rate, "25/1") << e.file;
        if (video.duration > 0) {
            EXPECT_NEAR(video.duration, length, frame + 1e-6) << e.file;
        }
        if (audio.duration > 0 && video.duration > 0) {
            EXPECT_NEAR(audio.duration, video.duration, frame + 1e-6) << e.file;
        }
        EXPECT_GE(video.start, 0.0) << e.file;
        EXPECT_GE(audio.start, 0.0) << e.file;
    }
}

TEST_F(Convert, WithoutMp4TheLiveFileIsWebmAndOggComesFromIt) {
    const std::string movie = Movie("pair.swf", 20);
    auto result = RunProcess({BinPath("reelwright-cli"), "convert", movie, "--out", root_,
                              "--formats", "webm,ogg", "--size", "160x120"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(root_ + "/pair/video.webm"));
    EXPECT_TRUE(std::filesystem::exists(root_ + "/pair/video.ogv"));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/pair/video.mp4"));
}

TEST_F(Convert, AnActionScript3MovieIsConvertedAfterOneWarning) {
    const std::string warning =
        "reelwright-cli: warning: this movie's scripts are ActionScript 3, which the player does "
        "not run yet; the frames may be wrong\n";
    for (const bool actionScript3 : {true, false}) {
        const std::string name = actionScript3 ? "as3" : "as1";
        const std::string movie = Movie(name + ".swf", 40, actionScript3);
        auto result = RunProcess({BinPath("reelwright-cli"), "convert", movie, "--out", root_,
                                  "--formats", "webm", "--size", "160x120"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The warning comes first, once; the movie without it gets none.
        EXPECT_EQ(result.err.rfind(warning, 0) == 0, actionScript3) << result.err;
        EXPECT_EQ(result.err.find("ActionScript", actionScript3 ? warning.size() : 0),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(std::filesystem::exists(root_ + "/" + name + "/video.webm"));
    }
}

TEST_F(Convert, RefusesWhatItCannotDoWithoutLeavingAFolder) {
    const std::string movie = Movie("m.swf", 30);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"convert", home_.Path() + "/missing.swf", "--out", root_}, 1, "Failed to open the file."},
        {{"convert", movie, "--out", movie + "/root"}, 1, "reelwright-cli: the output folder "},
        {{"convert", movie, "--out", root_, "--clip-end", "30"},
         1,
         "reelwright-cli: the movie has 30 frames"},
        {{"convert", movie, "--out", root_, "--trim", "0,0,200,10"},
         1,
         "reelwright-cli: the trim rectangle leaves"},
        {{"convert", movie, "--out", root_, "--title", std::string(400, 't')},
         1,
         "reelwright-cli: the title is longer than"},
        {{"convert", movie, "--out", root_, "--watermark", movie}, 1, "reelwright-cli: "},
        {{"convert", movie, "--formats", "avi"}, 2, "Usage:"},
        {{"convert", movie, "--size", "161x120"}, 2, "Usage:"},
        {{"convert", movie, "--fps", "30"}, 2, "Usage:"},
        {{"convert", movie, "--watermark-align", "left,top"}, 2, "Usage:"},
        {{"convert", movie, "--out", root_, "--hue", "120"},
         2,
         "reelwright-cli: --hue takes a whole number from -90 to 90\n"},
        {{"convert", movie, "--out", root_, "--sharpen-amount", "60"},
         2,
         "reelwright-cli: --sharpen-amount takes a whole number from 0 to 50\n"},
        {{"convert", movie, "--out", root_, "--black-saturation", "-3"},
         2,
         "reelwright-cli: --black-saturation takes a whole number from 0 to 100\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{BinPath("reelwright-cli")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto result = RunProcess(argv);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[1] << " " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(RootIsEmpty()) << c.message;
    }
}

TEST_F(Convert, AnInterruptCancelsAndRemovesTheFolder) {
    const std::string movie = Movie("long.swf", 600);
    const int pid = Spawn({"convert", movie, "--out", root_, "--realtime", "--formats", "mp4"});
    ASSERT_FALSE(WaitForEncoders(pid).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_TRUE(RootIsEmpty());
}

TEST_F(Convert, AKilledEncoderFailsTheConversionCleanly) {
    const std::string movie = Movie("victim.swf", 600);
    const int pid = Spawn({"convert", movie, "--out", root_, "--realtime", "--formats", "mp4"});
    const auto encoders = WaitForEncoders(pid);
    ASSERT_FALSE(encoders.empty());
    for (int encoder : encoders) ::kill(encoder, SIGKILL);
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_TRUE(RootIsEmpty());
}

TEST_F(Convert, AnEncoderKilledInTheSecondPassFailsTheConversionCleanly) {
    const std::string movie = Movie("second.swf", 900);
    const int pid = Spawn({"convert", movie, "--out", root_, "--formats", "mp4,webm,ogg"});
    // The second pass runs once the decoder is there.
    int victim = 0;
    for (int i = 0; i < 1200 && !victim; ++i) {
        const auto children = ChildrenOf(pid);
        bool decoding = false;
        for (int child : children) decoding = decoding || CommandOf(child) == "dec";
        for (int child : children) {
            if (decoding && CommandOf(child) == "enc") victim = child;
        }
        if (!victim) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(victim, 0);
    ::kill(victim, SIGKILL);
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_TRUE(RootIsEmpty());
    EXPECT_TRUE(ChildrenOf(pid).empty());
}

TEST_F(Convert, AKilledCommandLineTakesItsEncodersWithIt) {
    const std::string movie = Movie("orphan.swf", 600);
    const int pid = Spawn({"convert", movie, "--out", root_, "--realtime", "--formats", "mp4"});
    const auto encoders = WaitForEncoders(pid);
    ASSERT_FALSE(encoders.empty());
    ::kill(pid, SIGKILL);
    Wait(pid);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = true;
        for (int encoder : encoders) gone = gone && !Alive(encoder);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone);
}

TEST_F(Convert, AFullDiskFailsTheConversionCleanly) {
    // Files may not grow past 20 kB: the encoder's writes fail as on a full disk.
    const std::string movie = Movie("big.swf", 150);
    const int pid =
        Spawn({"convert", movie, "--out", root_, "--formats", "mp4", "--size", "320x240"}, 20000);
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_TRUE(RootIsEmpty());
}

}  // namespace
