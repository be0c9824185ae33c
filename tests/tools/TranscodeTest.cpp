// The transcode pass with real processes: a live file written by enc, then dec with the feed
// plug-in feeding two enc children (WebM and Ogg) whose sound the test queues as the engine's
// refeed thread does. Both files are checked, and the window records the pass sends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/ipc/Ipc.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/tools/EncoderHarness.h"

namespace {

using namespace encoder_harness;
using testing_support::TempDir;
namespace blocks = mervane::blocks;

// The live file's picture size and the default output size.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Concatenates descriptor lists in order.
std::vector<int> Join(std::initializer_list<std::vector<int>> lists) {
    std::vector<int> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

// There are two exit slots for up to two encoders; an unused one stays -1. control is a copy of
// the shared block taken after every process has ended.
struct TranscodeRun {
    int encoderExit[2] = {-1, -1};
    int decoderExit = -1;
    std::vector<MervaneWindowRecord> records;
    TranscodeControl control{};
    std::string log;
};

// Runs the pass for `formats` (1 or 2 transcode formats) from `source`, whose recorded sound is
// `sound`.
struct TranscodeSize {
    // Defaults to the live file's size; any other size makes dec convert the pictures.
    int width = kWidth;
    int height = kHeight;
};

// The order matters: rings and the control block first, then the encoders, then all the sound
// queued and ended, then dec. Encoders are waited for only after dec.
TranscodeRun RunTranscode(const TempDir& dir, const std::string& source,
                          const std::vector<int>& formats, const std::vector<uint8_t>& sound,
                          int frameCount, TranscodeSize size = {},
                          std::string plugin = testing_support::BinPath("libframefeed.so")) {
    LogFile log(dir.File("transcode.log"));
    WindowPipe window;
    const int encoders = int(formats.size());
    std::vector<std::unique_ptr<VideoRing>> video;
    std::vector<std::unique_ptr<AudioRing>> audio;
    for (int i = 0; i < encoders; ++i) {
        // The last constructor flag is true only for ring 0, which later encoders are given as
        // well.
        video.push_back(std::make_unique<VideoRing>(size.width, size.height, i == 0));
        audio.push_back(std::make_unique<AudioRing>(i == 0));
    }
    SharedBlock controlBlock(sizeof(TranscodeControl));
    TranscodeControl& control = controlBlock.As<TranscodeControl>();
    control.m_cEncoders = encoders;
    control.m_Width = size.width;
    control.m_Height = size.height;
    control.m_hwndMessage = window.WriteEnd();
    control.m_FrameCount = frameCount;

    std::vector<std::unique_ptr<EncoderJobBlock>> jobs;
    std::vector<pid_t> children;
    for (int i = 0; i < encoders; ++i) {
        control.m_hVideoStream[i] = video[size_t(i)]->Handle();
        EncoderJobSettings settings;
        settings.format = formats[size_t(i)];
        settings.width = size.width;
        settings.height = size.height;
        settings.outputFile =
            dir.File(std::string("video.") + kFormatTable[settings.format].extension);
        settings.logFile = log.Descriptor();
        settings.notifyWindow = window.WriteEnd();
        settings.index = i;
        // Encoders after the first also receive ring 0's video and audio rings. Their handles are
        // added to the kept descriptors below so the child can use them.
        jobs.push_back(std::make_unique<EncoderJobBlock>(
            settings, *video[size_t(i)], *audio[size_t(i)], i > 0 ? video[0].get() : nullptr,
            i > 0 ? audio[0].get() : nullptr));
        std::vector<int> keep =
            Join({video[size_t(i)]->Descriptors(),
                  audio[size_t(i)]->Descriptors(),
                  {jobs.back()->Handle(), log.Descriptor(), window.WriteEnd()}});
        if (i > 0) keep.insert(keep.end(), {video[0]->Handle(), audio[0]->Handle()});
        children.push_back(SpawnChild(testing_support::BinPath("enc"),
                                      std::to_string(jobs.back()->Handle()), keep));
    }

    // The refeed thread's steps: sound into ring 0's bytes, counted in every ring.
    for (size_t q = 0; q < sound.size();) {
        // Waits until every ring holds at most 0x1800000 queued bytes before writing, which bounds
        // how far this writer runs ahead of the slowest encoder. Chunks are at most 0x800000
        // bytes.
        for (auto& ring : audio) ring->WaitQueuedAtMost(0x1800000);
        const size_t n = std::min<size_t>(sound.size() - q, 0x800000);
        // The byte offset q is wrapped into ring 0's data with kAudioRingMask.
        std::memcpy(audio[0]->Data() + (q & blocks::kAudioRingMask), sound.data() + q, n);
        for (auto& ring : audio) ring->Queue(n);
        q += n;
    }
    // Every ring is told the sound is complete before dec starts sending pictures.
    for (auto& ring : audio) ring->EndAudio();

    SharedBlock decoderBlock(sizeof(DecoderJob));
    DecoderJob& decoderJob = decoderBlock.As<DecoderJob>();
    // snprintf truncates an over-long path to the field and keeps it terminated.
    std::snprintf(decoderJob.m_SourceFile, sizeof(decoderJob.m_SourceFile), "%s", source.c_str());
    decoderJob.m_hLogFile = log.Descriptor();
    // Widens the path byte by byte to char16_t and stops at 259 characters, so the loop never
    // writes the last of the 260 places.
    for (size_t i = 0; i < plugin.size() && i + 1 < 260; ++i) {
        decoderJob.m_PluginFile[i] = char16_t(uint8_t(plugin[i]));
    }
    decoderJob.m_hTranscodeControl = controlBlock.Handle();
    std::vector<int> decoderKeep = {decoderBlock.Handle(), controlBlock.Handle(), log.Descriptor(),
                                    window.WriteEnd()};
    for (auto& ring : video) {
        // dec gets each video ring plus that ring's frame-ready and frame-taken descriptors.
        decoderKeep.insert(decoderKeep.end(), {ring->Handle(), ring->Header().m_hFrameReady,
                                               ring->Header().m_hFrameTaken});
    }
    const pid_t decoder = SpawnChild(testing_support::BinPath("dec"),
                                     std::to_string(decoderBlock.Handle()), decoderKeep);

    TranscodeRun run;
    // dec is awaited first. After a failure, SIGKILL ends encoders that would otherwise wait
    // forever for frames.
    run.decoderExit = WaitChild(decoder);
    if (run.decoderExit != 0) {
        // No frame will come: end the encoders as the application ends a failed pass.
        for (pid_t child : children) ::kill(child, SIGKILL);
    }
    for (int i = 0; i < encoders; ++i) run.encoderExit[i] = WaitChild(children[size_t(i)]);
    // Read only after every child has exited.
    run.records = window.ReadAllAfterClose();
    run.control = control;
    run.log = log.Text();
    return run;
}

// SetUp writes a 30-frame live MP4 at the default rate with entry 10 repeated. It records that
// file's luma means at 0.04 s steps and builds its sound for 30 frames at 25/1.
class Transcode : public testing::Test {
protected:
    static constexpr int kFrames = 30;

    void SetUp() override {
        live_ = dir_.File("live.mp4");
        EncoderJobSettings settings;
        settings.format = kMP4;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.outputFile = live_;
        std::vector<bool> repeats(kFrames, false);
        repeats[10] = true;
        ASSERT_EQ(RunLiveEncoder(settings, repeats).exitCode, 0);
        liveMeans_ = LumaAtFrames(live_, kWidth, kHeight, 0.04, kFrames);
        ASSERT_EQ(liveMeans_.size(), size_t(kFrames));
        sound_ = MakeSound(0, SamplesBefore(kFrames, 25, 1));
    }

    TempDir dir_;
    std::string live_;
    std::vector<double> liveMeans_;
    std::vector<uint8_t> sound_;
};

TEST_F(Transcode, TwoEncodersWriteWebMAndOggFromTheLiveFile) {
    const TranscodeRun run = RunTranscode(dir_, live_, {kWebM, kOgg}, sound_, kFrames);
    EXPECT_EQ(run.decoderExit, 0) << run.log;
    EXPECT_EQ(run.encoderExit[0], 0) << run.log;
    EXPECT_EQ(run.encoderExit[1], 0) << run.log;
    // dec counted every frame of the live file.
    EXPECT_EQ(run.control.m_CurrentFrame, kFrames);

    int done = 0;
    int finished = 0;
    // Exactly one done record with both parameters 0; every other record must be an
    // encoder-finished record, one per encoder.
    for (const MervaneWindowRecord& record : run.records) {
        if (record.message == blocks::WM_TRANSCODE_DONE) {
            ++done;
            EXPECT_EQ(record.wParam, 0u);
            EXPECT_EQ(record.lParam, 0);
        } else {
            EXPECT_EQ(record.message, blocks::WM_ENCODER_FINISHED);
            ++finished;
        }
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(finished, 2);

    // Theora writes the live file's repeated picture as an empty packet that demuxers skip, so
    // the Ogg file is checked by its frame times.
    struct Expected {
        std::string file;
        const char* video;
        const char* audio;
        bool everyEntryDecoded;
    };
    for (const Expected& e : {Expected{dir_.File("video.webm"), "vp8", "vorbis", true},
                              Expected{dir_.File("video.ogv"), "theora", "flac", false}}) {
        SCOPED_TRACE(e.file);
        const FileFacts facts = Probe(e.file);
        ASSERT_TRUE(facts.probed) << facts.probeErrors;
        EXPECT_EQ(facts.video.codec, e.video);
        EXPECT_EQ(facts.audio.codec, e.audio);
        EXPECT_EQ(facts.video.width, kWidth);
        EXPECT_EQ(facts.video.height, kHeight);
        EXPECT_EQ(facts.video.frameRate, "25/1");
        if (e.everyEntryDecoded) {
            EXPECT_EQ(facts.video.frames, kFrames);
        }
        // 30 × 0.04 = 1.2 s, within half a frame.
        EXPECT_NEAR(facts.video.endTime - facts.video.firstTime, kFrames * 0.04, 0.02);
        // The allowed difference of 1764 samples is one frame at 25 fps (44100 × 0.04).
        EXPECT_NEAR(double(facts.audio.samples), double(SamplesBefore(kFrames, 25, 1)), 1764.0);
        EXPECT_GE(facts.startTime, 0.0);
        std::string messages;
        EXPECT_TRUE(DecodesCleanly(e.file, &messages)) << messages;
        // The pictures arrive in the live file's order.
        const std::vector<double> means = LumaAtFrames(e.file, kWidth, kHeight, 0.04, kFrames);
        ASSERT_EQ(means.size(), liveMeans_.size());
        for (size_t n = 0; n < means.size(); ++n) {
            EXPECT_NEAR(means[n], liveMeans_[n], 3.0) << "frame " << n;
        }
    }
}

TEST_F(Transcode, OneEncoderServedAlone) {
    const TranscodeRun run = RunTranscode(dir_, live_, {kOgg}, sound_, kFrames);
    EXPECT_EQ(run.decoderExit, 0) << run.log;
    EXPECT_EQ(run.encoderExit[0], 0) << run.log;
    EXPECT_EQ(run.control.m_CurrentFrame, kFrames);
    // One done record plus one finished record.
    ASSERT_EQ(run.records.size(), 2u);
    const FileFacts facts = Probe(dir_.File("video.ogv"));
    ASSERT_TRUE(facts.probed) << facts.probeErrors;
    EXPECT_NEAR(facts.video.endTime - facts.video.firstTime, kFrames * 0.04, 0.02);
}

TEST_F(Transcode, UnreadableSourceReportsTheDecoderFailure) {
    const TranscodeRun run = RunTranscode(dir_, dir_.File("missing.mp4"), {kWebM}, sound_, kFrames);
    // dec fails with exit code 1. The first record reports the failure with wParam set to all
    // ones.
    EXPECT_EQ(run.decoderExit, 1);
    ASSERT_FALSE(run.records.empty());
    EXPECT_EQ(run.records.front().message, blocks::WM_TRANSCODE_DONE);
    EXPECT_EQ(run.records.front().wParam, ~uint64_t(0));
    EXPECT_EQ(run.records.front().lParam, 0);
    EXPECT_NE(run.log.find(" *** dec: " + dir_.File("missing.mp4")), std::string::npos) << run.log;
}

}  // namespace

namespace {

// Reuses the Transcode fixture's live file and sound, with a size as the parameter.
class TranscodeResize : public Transcode, public testing::WithParamInterface<TranscodeSize> {};

TEST_P(TranscodeResize, PicturesOfAnotherSizeAreConvertedToTheOutputSize) {
    const TranscodeSize size = GetParam();
    const TranscodeRun run = RunTranscode(dir_, live_, {kWebM}, sound_, kFrames, size);
    EXPECT_EQ(run.decoderExit, 0) << run.log;
    EXPECT_EQ(run.encoderExit[0], 0) << run.log;
    // dec logs the source size and the size it converts to.
    EXPECT_NE(run.log.find("160x120 pictures converted to " + std::to_string(size.width) + "x" +
                           std::to_string(size.height)),
              std::string::npos)
        << run.log;
    const FileFacts facts = Probe(dir_.File("video.webm"));
    ASSERT_TRUE(facts.probed) << facts.probeErrors;
    EXPECT_EQ(facts.video.width, size.width);
    EXPECT_EQ(facts.video.height, size.height);
    // Every picture reaches the WebM file.
    EXPECT_EQ(facts.video.frames, kFrames);
    const std::vector<double> means =
        LumaAtFrames(dir_.File("video.webm"), size.width, size.height, 0.04, kFrames);
    ASSERT_EQ(means.size(), liveMeans_.size());
    for (size_t n = 0; n < means.size(); ++n) {
        EXPECT_NEAR(means[n], liveMeans_[n], 3.0) << "frame " << n;
    }
}

// An even size and an odd one.
INSTANTIATE_TEST_SUITE_P(Sizes, TranscodeResize,
                         testing::Values(TranscodeSize{96, 72}, TranscodeSize{95, 71}),
                         [](const testing::TestParamInfo<TranscodeSize>& param) {
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

TEST_F(Transcode, MissingPlugInEndsTheDecoderWithALogLine) {
    const std::string plugin = dir_.File("no-such-plugin.so");
    const TranscodeRun run =
        RunTranscode(dir_, live_, {kWebM}, sound_, kFrames, TranscodeSize{}, plugin);
    // A plug-in path that does not exist must end dec with exit code 1 and a log line naming the
    // path.
    EXPECT_EQ(run.decoderExit, 1);
    EXPECT_NE(run.log.find(" *** dec: cannot load the feed plug-in " + plugin), std::string::npos)
        << run.log;
}

}  // namespace
