// enc run as the engine runs it: a producer fills its rings (frames with repetitions, matching
// sound) and the file it writes is checked with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ipc/Ipc.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/tools/EncoderHarness.h"

namespace {

using namespace encoder_harness;
using testing_support::TempDir;

// One parameter row: an index into kFormatTable, the frame rate as the fraction rateNum/rateDen,
// and the names ffprobe should report for the container and the two streams.
struct FormatCase {
    int format;
    int rateNum;
    int rateDen;
    const char* container;  // ffprobe's format name
    const char* videoCodec;
    const char* audioCodec;
    // Theora writes an unchanged picture as an empty packet, which means "show the picture
    // before" and which demuxers skip: such files decode to fewer pictures at the same times.
    bool everyEntryDecoded;
};

// gtest calls this to print a case in failure messages, e.g. "<format name> at 25/2 fps" instead
// of raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << kFormatTable[c.format].name << " at " << c.rateNum << "/" << c.rateDen << " fps";
}

// Builds the suffix of each test name from the format name and both rate parts, e.g. "_25_1" and
// "_25_2", so cases that differ only in rate still get distinct names.
std::string CaseName(const testing::TestParamInfo<FormatCase>& info) {
    return std::string(kFormatTable[info.param.format].name) + "_" +
           std::to_string(info.param.rateNum) + "_" + std::to_string(info.param.rateDen);
}

// The top-level box types of an MP4 file, in order.
std::vector<std::string> TopLevelBoxes(const std::vector<uint8_t>& file) {
    std::vector<std::string> boxes;
    size_t at = 0;
    // Each box starts with a 4-byte big-endian size and a 4-byte type, so a full 8-byte header
    // must be left to read another box.
    while (at + 8 <= file.size()) {
        uint64_t size = uint64_t(file[at]) << 24 | uint64_t(file[at + 1]) << 16 |
                        uint64_t(file[at + 2]) << 8 | file[at + 3];
        boxes.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        // A size of 1 means a 64-bit size follows in bytes 8 to 15. If the file is too short to
        // hold it, size stays 1 and the walk stops at the check below.
        if (size == 1 && at + 16 <= file.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i) size = size << 8 | file[at + 8 + size_t(i)];
        }
        // Size 0 (a box running to the end of the file) and any size below the header length stop
        // the walk; otherwise `at` could stay put and loop forever.
        if (size < 8) break;
        at += size_t(size);
    }
    return boxes;
}

class EncoderFormats : public testing::TestWithParam<FormatCase> {};

// Thirty entries; entries 5, 6 and 20 repeat the entry before, so 27 pictures pass through the
// 16 slots and wrap.
std::vector<bool> RepeatPattern() {
    // true marks an entry that repeats the one before it. Entry 0 is never a repeat, so every
    // repetition has an earlier picture to show.
    std::vector<bool> repeats(30, false);
    repeats[5] = repeats[6] = repeats[20] = true;
    return repeats;
}

// Runs enc on thirty entries through the real rings, then checks the written file from the
// outside. It checks the container, the codecs, the size and the rate, the frame count and the
// times, the sound length, that the file decodes without errors, and which picture each frame
// shows.
TEST_P(EncoderFormats, WritesEveryEntryAsOneFrameWithMatchingSound) {
    const FormatCase& c = GetParam();
    TempDir dir;
    EncoderJobSettings settings;
    settings.format = c.format;
    settings.rateNum = c.rateNum;
    settings.rateDen = c.rateDen;
    settings.outputFile = dir.File(std::string("video.") + kFormatTable[c.format].extension);
    const std::vector<bool> repeats = RepeatPattern();

    // Only a clean exit makes the checks below meaningful; the encoder's log is printed if it
    // fails.
    const LiveRun run = RunLiveEncoder(settings, repeats);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // Everything queued was consumed and every slot released.
    EXPECT_EQ(run.video.m_EntriesPending, 0);
    // No slot may stay held once enc has exited.
    EXPECT_EQ(run.video.m_SlotsInUse, 0);
    EXPECT_EQ(run.audio.m_BytesQueued, 0);

    const FileFacts facts = Probe(settings.outputFile);
    ASSERT_TRUE(facts.probed) << facts.probeErrors;
    // A substring test, because ffprobe may report several comma-separated format names for one
    // container.
    EXPECT_NE(facts.format.find(c.container), std::string::npos) << facts.format;
    EXPECT_EQ(facts.video.codec, c.videoCodec);
    EXPECT_EQ(facts.audio.codec, c.audioCodec);
    EXPECT_EQ(facts.video.width, settings.width);
    EXPECT_EQ(facts.video.height, settings.height);
    // ffprobe reports the rate as a fraction string, e.g. "25/2" for 12.5 fps.
    EXPECT_EQ(facts.video.frameRate, std::to_string(c.rateNum) + "/" + std::to_string(c.rateDen));
    if (c.everyEntryDecoded) {
        EXPECT_EQ(facts.video.frames, int64_t(repeats.size()));
    }
    // For 25/2 fps, frameDuration = 2/25 = 0.08 s, length = 30 × 0.08 = 2.4 s, and the time checks
    // allow half a frame (0.04 s).
    const double frameDuration = double(c.rateDen) / c.rateNum;
    const double length = double(repeats.size()) * frameDuration;
    EXPECT_NEAR(facts.video.firstTime, 0.0, frameDuration / 2);
    EXPECT_NEAR(facts.video.endTime - facts.video.firstTime, length, frameDuration / 2);
    // The sound is counted in 44100 Hz samples and may be off by up to one whole frame's duration.
    EXPECT_NEAR(double(facts.audio.samples) / 44100.0, length, frameDuration);
    // Neither the file nor either stream may start at a negative time.
    EXPECT_GE(facts.startTime, 0.0);
    EXPECT_GE(facts.video.startTime, 0.0);
    EXPECT_GE(facts.audio.startTime, 0.0);

    std::string messages;
    EXPECT_TRUE(DecodesCleanly(settings.outputFile, &messages)) << messages;

    // Every frame shows its entry's picture; a repetition shows the picture before it.
    const std::vector<double> means = LumaAtFrames(
        settings.outputFile, settings.width, settings.height, frameDuration, int(repeats.size()));
    ASSERT_EQ(means.size(), repeats.size());
    // `shown` holds the last entry that was not a repeat, so frames 5 and 6 expect PictureLuma(4)
    // and frame 20 expects PictureLuma(19). Each mean may differ by 3 luma levels.
    int shown = 0;
    for (size_t n = 0; n < repeats.size(); ++n) {
        if (!repeats[n]) shown = int(n);
        EXPECT_NEAR(means[n], PictureLuma(shown), 3.0) << "frame " << n;
    }
}

// Three formats at 25 and 12.5 fps each. Only Ogg skips the frame-count check, for the Theora
// reason given in FormatCase.
INSTANTIATE_TEST_SUITE_P(Formats, EncoderFormats,
                         testing::Values(FormatCase{kWebM, 25, 1, "webm", "vp8", "vorbis", true},
                                         FormatCase{kWebM, 25, 2, "webm", "vp8", "vorbis", true},
                                         FormatCase{kMP4, 25, 1, "mp4", "h264", "aac", true},
                                         FormatCase{kMP4, 25, 2, "mp4", "h264", "aac", true},
                                         FormatCase{kOgg, 25, 1, "ogg", "theora", "flac", false},
                                         FormatCase{kOgg, 25, 2, "ogg", "theora", "flac", false}),
                         CaseName);

// Walks the top-level MP4 boxes and requires the index box moov to come before the media box mdat.
TEST(Encoder, Mp4HasItsIndexBeforeTheMediaData) {
    TempDir dir;
    EncoderJobSettings settings;
    settings.format = kMP4;
    settings.outputFile = dir.File("video.mp4");
    ASSERT_EQ(RunLiveEncoder(settings, std::vector<bool>(10, false)).exitCode, 0);
    const std::vector<std::string> boxes =
        TopLevelBoxes(testing_support::ReadBytes(settings.outputFile));
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    // The two boxes are compared by their position in the list.
    EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin());
}

// A detailed picture, so that the quality level shows in the file size.
std::vector<uint8_t> DetailedPicture(int width, int height, int n) {
    // A 4:2:0 picture (w×h luma bytes plus half as many chroma bytes). Chroma stays at the neutral
    // 128, and luma is noise seeded by the entry number, so each entry differs.
    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 3 / 2, 128);
    uint32_t state = 12345u + uint32_t(n);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        // A linear congruential step that wraps modulo 2^32 through uint32_t. Its top 7 bits
        // (0..127) plus 64 keep luma within 64..191.
        state = state * 1664525u + 1013904223u;
        picture[i] = uint8_t(64 + (state >> 25));
    }
    return picture;
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // saved_ stays empty when the variable was unset. The destructor uses that emptiness to choose
    // between unsetting and restoring.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (saved_.empty()) {
            ::unsetenv(name_);
        } else {
            ::setenv(name_, saved_.c_str(), 1);
        }
    }

private:
    // Only the pointer is kept, so the name string must outlive this object; the string literals
    // used here do.
    const char* name_;
    std::string saved_;
};

// The parameter is a kFormatTable index.
class EncoderQuality : public testing::TestWithParam<int> {};

TEST_P(EncoderQuality, HigherLevelsWriteLargerFiles) {
    TempDir dir;
    std::vector<size_t> sizes;
    // Levels run in rising order, so sizes[0..2] are low, normal and high, compared pairwise
    // below.
    for (const char* level : {"low", "normal", "high"}) {
        // Set inside the loop, before RunLiveEncoder starts enc, so each run sees only its own
        // level. The old value comes back when the loop ends.
        ScopedEnvironment quality("REELWRIGHT_QUALITY", level);
        EncoderJobSettings settings;
        settings.format = GetParam();
        settings.outputFile =
            dir.File(std::string(level) + "." + kFormatTable[settings.format].extension);
        // Eight entries of noisy pictures make the file size depend on the quality level.
        const LiveRun run = RunLiveEncoder(settings, std::vector<bool>(8, false), &DetailedPicture);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        // enc must report the level it used.
        EXPECT_NE(run.log.find(std::string("quality ") + level), std::string::npos) << run.log;
        sizes.push_back(testing_support::ReadBytes(settings.outputFile).size());
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
}

INSTANTIATE_TEST_SUITE_P(Formats, EncoderQuality, testing::Values(kWebM, kMP4, kOgg),
                         [](const testing::TestParamInfo<int>& param) {
                             return std::string(kFormatTable[param.param].name);
                         });

TEST(Encoder, UnknownQualityLevelIsLoggedAndNormalUsed) {
    ScopedEnvironment quality("REELWRIGHT_QUALITY", "best");
    TempDir dir;
    EncoderJobSettings settings;
    settings.outputFile = dir.File("video.webm");
    const LiveRun run = RunLiveEncoder(settings, std::vector<bool>(2, false));
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // The exact log line for an unrecognised level, including the quoted value.
    EXPECT_NE(run.log.find(" *** enc: unknown REELWRIGHT_QUALITY \"best\", using normal"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("quality normal"), std::string::npos) << run.log;
}

// An empty repeat list ends both streams before any data. enc must still exit 0 and log "0
// frames".
TEST(Encoder, StreamsEndedBeforeAnyDataGiveAnEmptyButCompleteFile) {
    TempDir dir;
    EncoderJobSettings settings;
    settings.format = kWebM;
    settings.outputFile = dir.File("video.webm");
    const LiveRun run = RunLiveEncoder(settings, {});
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("0 frames"), std::string::npos) << run.log;
}

// Starts enc on a job whose rings nobody feeds; for jobs that fail before reading them.
struct FailedRun {
    // Stays -1 unless WaitChild returns a status.
    int exitCode = -1;
    std::string log;
};
// Builds the same rings and job block as a live run but never writes to them. `change` edits the
// job block after the settings are stored and before enc starts, so enc reads the altered field.
FailedRun RunWithoutProducer(const EncoderJobSettings& given,
                             void (*change)(EncoderJob&) = nullptr) {
    TempDir dir;
    LogFile log(dir.File("enc.log"));
    EncoderJobSettings settings = given;
    settings.logFile = log.Descriptor();
    VideoRing video(settings.width, settings.height, true);
    AudioRing audio(true);
    EncoderJobBlock job(settings, video, audio);
    if (change) change(job.Job());
    // The descriptors enc must inherit: the job block, the log, and every descriptor of both
    // rings.
    std::vector<int> keep = {job.Handle(), log.Descriptor()};
    for (int fd : video.Descriptors()) keep.push_back(fd);
    for (int fd : audio.Descriptors()) keep.push_back(fd);
    FailedRun run;
    run.exitCode =
        WaitChild(SpawnChild(testing_support::BinPath("enc"), std::to_string(job.Handle()), keep));
    // Read only after enc has exited, so the log is complete.
    run.log = log.Text();
    return run;
}

TEST(Encoder, UnwritableOutputFailsWithALogLine) {
    EncoderJobSettings settings;
    settings.format = kWebM;
    // A path under a folder that does not exist, so creating the file fails.
    settings.outputFile = "/nonexistent-folder/reelwright/video.webm";
    const FailedRun run = RunWithoutProducer(settings);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.log.find(" *** enc: cannot create /nonexistent-folder/reelwright/video.webm"),
              std::string::npos)
        << run.log;
}

struct BadJobCase {
    const char* name;
    void (*change)(EncoderJob&);
    const char* logged;
};

void PrintTo(const BadJobCase& c, std::ostream* out) {
    *out << c.name;
}

class EncoderBadJobs : public testing::TestWithParam<BadJobCase> {};

// Every case uses MP4 so that the H.264 size rule applies. Each must fail with exit code exactly 1
// and log its line.
TEST_P(EncoderBadJobs, FailWithALogLine) {
    TempDir dir;
    EncoderJobSettings settings;
    settings.format = kMP4;
    settings.outputFile = dir.File("video.mp4");
    const FailedRun run = RunWithoutProducer(settings, GetParam().change);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.log.find(GetParam().logged), std::string::npos) << run.log;
}

// 999 and 998 are descriptor numbers that are not mappings. Doubling the width makes the frames
// larger than the ring. A zero time base numerator gives no rate. Replacing the codec's first
// letter turns libx264 into xibx264. A height of 119 is odd.
INSTANTIATE_TEST_SUITE_P(
    Jobs, EncoderBadJobs,
    testing::Values(BadJobCase{"VideoRingNotAMapping", [](EncoderJob& j) { j.m_hVideoRing = 999; },
                               "cannot map the video ring 999"},
                    BadJobCase{"VideoRingTooSmallForItsFrames",
                               [](EncoderJob& j) { j.m_Width *= 2; }, "cannot map the video ring"},
                    BadJobCase{"AudioDataNotAMapping", [](EncoderJob& j) { j.m_hAudioData = 998; },
                               "cannot map the audio ring"},
                    BadJobCase{"NoFrameRate", [](EncoderJob& j) { j.m_TimeBaseNum = 0; },
                               "bad picture size or frame rate"},
                    BadJobCase{"UnknownVideoCodec", [](EncoderJob& j) { j.m_VideoCodec[0] = u'x'; },
                               "no video encoder xibx264"},
                    BadJobCase{"OddSizeForH264", [](EncoderJob& j) { j.m_Height = 119; },
                               "H.264 needs an even picture size, not 160x119"}),
    [](const testing::TestParamInfo<BadJobCase>& param) { return std::string(param.param.name); });

TEST(Encoder, HandleThatIsNoJobFails) {
    // A real descriptor that is not an encoder job block.
    const int event = mervane::ipc::CreateEvent();
    const auto result =
        testing_support::RunProcess({testing_support::BinPath("enc"), std::to_string(event)});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("is not an encoder job"), std::string::npos) << result.err;
    // A non-numeric argument is a usage error, which gives exit code 2 rather than 1.
    const auto usage = testing_support::RunProcess({testing_support::BinPath("enc"), "x"});
    EXPECT_EQ(usage.exitCode, 2);
    ::close(event);
}

}  // namespace
