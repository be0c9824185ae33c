// A movie's own sound through the whole path: the player's sound thread renders into the engine's
// endpoint, the sound drives the clock, the recording stores it and the encoders write it. The
// Ogg file's FLAC sound is lossless, so its samples are compared with what the movie holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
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
using testing_support::IsolatedHome;
using testing_support::LeftChannel;
using testing_support::Onset;
using testing_support::RunProcess;
using testing_support::WriteBytes;
namespace swf = flash::swf;

constexpr int kRate = 44100;
constexpr int kFps = 25;
constexpr int kPerFrame = kRate / kFps;  // 1764 samples of sound per frame

// Samples of a sine whose phase runs on from `first` (so that blocks join without a seam).
std::vector<int16_t> Sine(double hz, double amplitude, int64_t first, int count) {
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * M_PI * hz * double(first + i) / kRate)));
    }
    return samples;
}

swf::Bytes LittleEndian(const std::vector<int16_t>& samples) {
    swf::Bytes bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

struct SoundMovie {
    int frames = 100;
    int eventFrame = 11;       // 1-based frame whose StartSound starts the event tone
    int eventSamples = 22050;  // half a second of 440 Hz
    int streamFirst = 51;      // frames that carry stream blocks of 1000 Hz
    int streamLast = 75;
};

// 160 x 120 at 25 fps with a square that moves every frame, an event tone and a stream tone.
std::vector<uint8_t> Make(const SoundMovie& m) {
    testing_support::MovieBuilder movie(160, 120, kFps, m.frames);
    swf::ShapeBuilder square;
    square.Fill1(square.AddSolidFill(swf::Rgba::FromRgb(0xF0C020))).Rectangle(0, 0, 400, 400);
    movie.Add(square.Build(1));
    swf::DefineSound tone;
    tone.id = 2;
    tone.format = swf::SoundFormat::PcmLittleEndian;
    tone.rate = 3;
    tone.is16Bit = true;
    tone.sampleCount = static_cast<uint32_t>(m.eventSamples);
    tone.data = LittleEndian(Sine(440, 8000, 0, m.eventSamples));
    movie.Add(tone);
    swf::SoundStreamHead head;
    head.version = 2;
    head.playbackRate = 3;
    head.format = swf::SoundFormat::PcmLittleEndian;
    head.streamRate = 3;
    head.samplesPerBlock = kPerFrame;
    movie.Add(head);
    for (int f = 1; f <= m.frames; ++f) {
        swf::Matrix at;
        at.tx = (f * 20) % 2800;
        movie.Place(1, f == 1 ? std::optional<uint16_t>(1) : std::nullopt, f > 1, at);
        if (f == m.eventFrame) {
            swf::StartSound start;
            start.soundId = 2;
            movie.Add(start);
        }
        if (f >= m.streamFirst && f <= m.streamLast) {
            swf::SoundStreamBlock block;
            block.data = LittleEndian(
                Sine(1000, 6000, int64_t(f - m.streamFirst) * kPerFrame, kPerFrame));
            movie.Add(block);
        }
        movie.ShowFrame();
    }
    return movie.Write();
}

double RmsDb(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return 20 * std::log10(std::sqrt(sum / double(count)));
}

class SoundConvert : public ::testing::Test {
protected:
    std::string Convert(const SoundMovie& m, const std::string& formats) {
        const std::string movie = home_.Path() + "/tones.swf";
        EXPECT_TRUE(WriteBytes(movie, Make(m)));
        const std::string root = home_.Path() + "/videos";
        std::filesystem::create_directories(root);
        auto result = RunProcess({BinPath("reelwright-cli"), "convert", movie, "--out", root,
                                  "--formats", formats, "--size", "160x120", "--fps", "25"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return root + "/tones";
    }
    IsolatedHome home_;
};

TEST_F(SoundConvert, EventAndStreamSoundLandInTheFileOnTimeAtTheirLevelsWithoutSeams) {
    const SoundMovie m;
    const std::string folder = Convert(m, "mp4,webm,ogg");
    const auto left = LeftChannel(folder + "/video.ogv", home_.Path());
    // Frame k of the movie is the file's k-th picture, shown from (k - 1) frame steps on, and the
    // sound it starts begins with it, at the first sample of the same step, every time.
    const int64_t eventAt = int64_t(m.eventFrame - 1) * kPerFrame;
    const int64_t streamAt = int64_t(m.streamFirst - 1) * kPerFrame;
    ASSERT_GT(left.size(), size_t(streamAt + 26 * kPerFrame));

    // Silence, then exactly the movie's samples from the event's buffer on.
    EXPECT_EQ(Onset(left, 0, 1), eventAt + 1) << "sin(0) is the tone's first sample";
    const auto tone = Sine(440, 8000, 0, m.eventSamples);
    for (int i = 0; i < m.eventSamples; ++i) {
        ASSERT_EQ(left[size_t(eventAt + i)], tone[size_t(i)]) << "sample " << i;
    }
    // Its level: a sine of amplitude 8000 has an RMS of 8000 / sqrt(2).
    EXPECT_NEAR(RmsDb(left, size_t(eventAt), size_t(m.eventSamples)),
                20 * std::log10(8000 / std::sqrt(2.0)), 0.5);
    // Silence between the two sounds.
    EXPECT_EQ(Onset(left, size_t(eventAt + m.eventSamples), 1), streamAt + 1);

    // The stream plays every block in a row, each sample as the movie holds it: no gap and no
    // seam at the boundaries of blocks or of the endpoint's buffers.
    const int blocks = m.streamLast - m.streamFirst + 1;
    const auto stream = Sine(1000, 6000, 0, blocks * kPerFrame);
    for (int i = 0; i < blocks * kPerFrame; ++i) {
        ASSERT_EQ(left[size_t(streamAt + i)], stream[size_t(i)]) << "sample " << i;
    }
    // And it ends with its last block.
    EXPECT_EQ(Onset(left, size_t(streamAt + blocks * kPerFrame), 1), -1);

    // The lossy files: the same onsets within a frame step, the same levels within 0.5 dB.
    for (const char* file : {"video.mp4", "video.webm"}) {
        const auto lossy = LeftChannel(folder + "/" + file, home_.Path());
        ASSERT_GT(lossy.size(), size_t(streamAt + blocks * kPerFrame)) << file;
        const int64_t eventOnset = Onset(lossy, 0, 1000);
        EXPECT_LE(std::abs(eventOnset - eventAt), kPerFrame) << file << ": " << eventOnset;
        const int64_t streamOnset = Onset(lossy, size_t(eventAt + m.eventSamples + 2000), 1000);
        EXPECT_LE(std::abs(streamOnset - streamAt), kPerFrame) << file << ": " << streamOnset;
        EXPECT_NEAR(RmsDb(lossy, size_t(eventAt + 2000), 15000),
                    20 * std::log10(8000 / std::sqrt(2.0)), 0.5) << file;
        EXPECT_NEAR(RmsDb(lossy, size_t(streamAt + 2000), 30000),
                    20 * std::log10(6000 / std::sqrt(2.0)), 0.5) << file;
    }
}

}  // namespace

namespace {

// Ten minutes at 24 frames a second with a stream sound at 5512.5 Hz: every ten seconds a click
// in the sound and a change of the stage's colour, on the same frame.
std::vector<uint8_t> LongClickMovie(int seconds) {
    constexpr int kMovieFps = 24;
    constexpr int kPeriodFrames = 10 * kMovieFps;
    const int frames = seconds * kMovieFps;
    testing_support::MovieBuilder movie(32, 24, kMovieFps, frames);
    for (int c = 0; c < 2; ++c) {
        swf::ShapeBuilder stage;
        stage.Fill1(stage.AddSolidFill(swf::Rgba::FromRgb(c ? 0xFFFFFF : 0x000000)))
            .Rectangle(0, 0, 32 * 20, 24 * 20);
        movie.Add(stage.Build(static_cast<uint16_t>(c + 1)));
    }
    swf::SoundStreamHead head;
    head.version = 2;
    head.format = swf::SoundFormat::PcmLittleEndian;
    head.streamRate = 0;  // 5512.5 Hz
    head.stream16Bit = false;
    head.samplesPerBlock = 230;
    movie.Add(head);
    // Block f holds source samples [f * 5512.5 / 24, (f + 1) * 5512.5 / 24).
    auto firstSample = [](int64_t f) { return f * 11025 / (2 * kMovieFps); };
    for (int f = 0; f < frames; ++f) {
        const bool period = f % kPeriodFrames == 0;
        if (period) {
            movie.Place(1, static_cast<uint16_t>(1 + (f / kPeriodFrames) % 2), f > 0);
        }
        swf::SoundStreamBlock block;
        const int64_t count = firstSample(f + 1) - firstSample(f);
        block.data.assign(size_t(count), 128);
        // A click of 5 ms at the block's start.
        if (period) std::fill_n(block.data.begin(), std::min<int64_t>(count, 27), 228);
        movie.Add(block);
        movie.ShowFrame();
    }
    return movie.Write();
}

}  // namespace

TEST_F(SoundConvert, TenMinutesOfStreamSoundStayAlignedWithThePicture) {
    const std::string movie = home_.Path() + "/long.swf";
    ASSERT_TRUE(WriteBytes(movie, LongClickMovie(600)));
    const std::string root = home_.Path() + "/videos";
    std::filesystem::create_directories(root);
    auto result = RunProcess({BinPath("reelwright-cli"), "convert", movie, "--out", root,
                              "--formats", "ogg", "--size", "32x24", "--fps", "25"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string file = root + "/long/video.ogv";
    const auto left = LeftChannel(file, home_.Path());
    const auto pictures = testing_support::Pictures(file, home_.Path(), kFps);
    ASSERT_GT(left.size(), size_t(590) * kRate);

    // For every ten-second mark: where the click starts, and the first picture of the new colour.
    // Frame k of the movie is due at k / 24 s; its picture and its sound start together.
    std::vector<double> offsets;  // sound minus picture, in output frames
    size_t at = kRate;            // after the click of the first frame
    size_t next = 0;
    for (int mark = 1; mark < 60; ++mark) {
        const int64_t click = Onset(left, at, 3000);
        ASSERT_GE(click, 0) << "mark " << mark;
        const bool white = mark % 2 == 1;
        while (next < pictures.size() && (pictures[next].second > 128) != white) ++next;
        ASSERT_LT(next, pictures.size()) << "mark " << mark;
        offsets.push_back(double(click) / kPerFrame - double(pictures[next].first));
        at = size_t(click) + kRate;
    }
    // The click starts with its picture at the first mark and at the last, ten minutes later:
    // nothing drifts. (The resampler from 5512.5 Hz lets the click's edge rise a few samples
    // early.)
    for (double offset : offsets) EXPECT_NEAR(offset, 0.0, 0.02);
}

namespace {

// The left channel of a 16-bit stereo WAV file as swfplay writes it (44-byte header).
std::vector<int16_t> WavLeft(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + at, 2);
        left.push_back(sample);
    }
    return left;
}

}  // namespace

TEST_F(SoundConvert, SwfplayWritesTheSoundItsPlayerRendersFrameByFrame) {
    // swfplay's endpoint asks the player's sound thread for each frame's share right after the
    // frame: frame k's sounds start at (k - 1) frame steps, with nothing lost or doubled.
    const SoundMovie m;
    const std::string movie = home_.Path() + "/tones.swf";
    ASSERT_TRUE(WriteBytes(movie, Make(m)));
    const std::string wav = home_.Path() + "/tones.wav";
    auto result = RunProcess({BinPath("swfplay"), movie, "--wav", wav});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto left = WavLeft(wav);
    ASSERT_EQ(left.size(), size_t(m.frames) * kPerFrame);
    const int64_t eventAt = int64_t(m.eventFrame - 1) * kPerFrame;
    const int64_t streamAt = int64_t(m.streamFirst - 1) * kPerFrame;
    EXPECT_EQ(Onset(left, 0, 1), eventAt + 1);
    const auto tone = Sine(440, 8000, 0, m.eventSamples);
    for (int i = 0; i < m.eventSamples; ++i) {
        ASSERT_EQ(left[size_t(eventAt + i)], tone[size_t(i)]) << "sample " << i;
    }
    const int blocks = m.streamLast - m.streamFirst + 1;
    const auto stream = Sine(1000, 6000, 0, blocks * kPerFrame);
    EXPECT_EQ(Onset(left, size_t(eventAt + m.eventSamples), 1), streamAt + 1);
    for (int i = 0; i < blocks * kPerFrame; ++i) {
        ASSERT_EQ(left[size_t(streamAt + i)], stream[size_t(i)]) << "sample " << i;
    }
    EXPECT_EQ(Onset(left, size_t(streamAt + blocks * kPerFrame), 1), -1);
}
