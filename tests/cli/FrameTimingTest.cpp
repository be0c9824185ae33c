// Every frame of a movie reaches the converted files, frame 1 included, and each frame's picture
// and sound start together: a movie whose frames each have their own grey and their own click is
// converted and decoded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"
#include "tests/cli/MediaFiles.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::BinPath;
using testing_support::RunProcess;
namespace swf = flash::swf;

constexpr int kFps = 25;
constexpr int kPerFrame = testing_support::kSampleRate / kFps;  // 1764 samples
constexpr int kClickSamples = 80;
constexpr int kClickLevel = 12000;

// The grey of frame f (0-based) of an n-frame movie: far enough from its neighbours that a lossy
// codec cannot blur one into the other.
int GreyOf(int f, int frames) {
    return frames < 2 ? 128 : 24 + f * 200 / (frames - 1);
}

// 64 x 48 at fps; frame f fills the stage with GreyOf(f) and its block of stream sound (44.1
// kHz, so nothing is resampled) starts with a click and is silent after it.
std::vector<uint8_t> GreyClickMovie(int frames, int fps = kFps) {
    const int perFrame = testing_support::kSampleRate / fps;
    testing_support::MovieBuilder movie(64, 48, fps, frames);
    for (int f = 0; f < frames; ++f) {
        const uint32_t g = uint32_t(GreyOf(f, frames));
        swf::ShapeBuilder stage;
        stage.Fill1(stage.AddSolidFill(swf::Rgba::FromRgb(g << 16 | g << 8 | g)))
            .Rectangle(0, 0, 64 * 20, 48 * 20);
        movie.Add(stage.Build(static_cast<uint16_t>(f + 1)));
    }
    swf::SoundStreamHead head;
    head.version = 2;
    head.playbackRate = 3;
    head.format = swf::SoundFormat::PcmLittleEndian;
    head.streamRate = 3;
    head.samplesPerBlock = static_cast<uint16_t>(perFrame);
    movie.Add(head);
    for (int f = 0; f < frames; ++f) {
        movie.Place(1, static_cast<uint16_t>(f + 1), f > 0);
        swf::SoundStreamBlock block;
        block.data.assign(size_t(perFrame) * 2, 0);
        for (int i = 0; i < kClickSamples; ++i) {
            const int16_t s = static_cast<int16_t>((i / 10) % 2 ? -kClickLevel : kClickLevel);
            block.data[size_t(i) * 2] = static_cast<uint8_t>(s & 0xFF);
            block.data[size_t(i) * 2 + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
        }
        movie.Add(block);
        movie.ShowFrame();
    }
    return movie.Write();
}

// The frame whose grey is nearest to a decoded brightness.
int FrameOfGrey(int level, int frames) {
    int best = 0;
    for (int f = 1; f < frames; ++f) {
        if (std::abs(GreyOf(f, frames) - level) < std::abs(GreyOf(best, frames) - level)) best = f;
    }
    return best;
}

int DecodedPictures(const std::string& file) {
    auto result =
        RunProcess({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                    "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return std::atoi(result.out.c_str());
}

class FrameTiming : public ::testing::Test {
protected:
    // Converts an n-frame movie to all three formats; the job folder, or "" on failure.
    std::string Convert(int frames, const std::vector<std::string>& extra = {}, int fps = kFps) {
        const std::string movie = home_.Path() + "/grey" + std::to_string(frames) + ".swf";
        EXPECT_TRUE(testing_support::WriteBytes(movie, GreyClickMovie(frames, fps)));
        const std::string root = home_.Path() + "/videos";
        std::filesystem::create_directories(root);
        std::vector<std::string> argv{BinPath("reelwright-cli"),
                                      "convert",
                                      movie,
                                      "--out",
                                      root,
                                      "--formats",
                                      "mp4,webm,ogg",
                                      "--fps",
                                      "25"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto result = RunProcess(argv);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        if (result.exitCode != 0) return "";
        // The path of the page in the job folder.
        const std::string page = result.out.substr(0, result.out.find('\n'));
        return page.substr(0, page.rfind('/'));
    }
    testing_support::IsolatedHome home_;
};

constexpr const char* kFiles[] = {"video.mp4", "video.webm", "video.ogv"};

TEST_F(FrameTiming, EveryFrameOfTheMovieOrTheClipIsInEachFileFirstFrameFirst) {
    struct Case {
        int frames;
        int clipStart, clipEnd;  // 0-based; clipEnd 0 plays to the end
        int fps = kFps;          // the movie's; the files are made at 25
        int pictures = 0;        // 0: one for each frame played
    } cases[] = {
        {1, 0, 0},
        {2, 0, 0},
        {10, 0, 0},
        {30, 5, 12},
        // Other rates: a second of a slower movie is a second of pictures, its frames held; a
        // faster one's frames are sampled, and the frame it stops on is shown once more.
        {12, 0, 0, 12, 25},
        {30, 0, 0, 30, 26},
    };
    for (const Case& c : cases) {
        std::vector<std::string> extra;
        if (c.clipStart) extra = {"--clip-start", std::to_string(c.clipStart)};
        if (c.clipEnd) extra.insert(extra.end(), {"--clip-end", std::to_string(c.clipEnd)});
        const std::string folder = Convert(c.frames, extra, c.fps);
        ASSERT_FALSE(folder.empty()) << c.frames;
        const int last = c.clipEnd ? c.clipEnd : c.frames - 1;
        for (const char* file : kFiles) {
            const std::string path = folder + "/" + file;
            SCOPED_TRACE(path);
            const int played = last - c.clipStart + 1;
            const int expected = c.pictures ? c.pictures : played;
            // Theora keeps a held picture as "show the last one again", which decodes to nothing.
            const bool ogg = std::string(file) == "video.ogv";
            EXPECT_EQ(DecodedPictures(path), ogg ? std::min(expected, played) : expected);
            const auto pictures = testing_support::Pictures(path, home_.Path(), kFps);
            ASSERT_FALSE(pictures.empty());
            EXPECT_EQ(pictures.front().first, 0);
            EXPECT_EQ(FrameOfGrey(pictures.front().second, c.frames), c.clipStart);
            EXPECT_EQ(FrameOfGrey(pictures.back().second, c.frames), last);
        }
        std::filesystem::remove_all(folder);
    }
}

TEST_F(FrameTiming, EachFramesPictureAndSoundStartTogetherInEveryFormat) {
    constexpr int kFrames = 25;
    const std::string folder = Convert(kFrames);
    ASSERT_FALSE(folder.empty());
    for (const char* file : kFiles) {
        const std::string path = folder + "/" + file;
        SCOPED_TRACE(path);
        // Frame f's picture is the one shown from f frame steps on.
        const auto pictures = testing_support::Pictures(path, home_.Path(), kFps);
        ASSERT_EQ(pictures.size(), size_t(kFrames));
        for (int f = 0; f < kFrames; ++f) {
            EXPECT_EQ(pictures[size_t(f)].first, f);
            EXPECT_EQ(FrameOfGrey(pictures[size_t(f)].second, kFrames), f) << "picture " << f;
        }
        // Frame f's click starts at f frame steps: to the sample in the lossless Ogg file, within
        // the lossy codecs' rounding of their start (a millisecond) in the others.
        const bool lossless = std::string(file) == "video.ogv";
        const int64_t tolerance = lossless ? 0 : testing_support::kSampleRate / 1000;
        const auto left = testing_support::LeftChannel(path, home_.Path());
        size_t from = 0;
        for (int f = 0; f < kFrames; ++f) {
            const int64_t click = testing_support::Onset(left, from, kClickLevel / 2);
            ASSERT_GE(click, 0) << "click " << f;
            EXPECT_LE(std::abs(click - int64_t(f) * kPerFrame), tolerance)
                << "click " << f << " at " << click;
            from = size_t(click) + kPerFrame / 2;
        }
    }
}

}  // namespace
