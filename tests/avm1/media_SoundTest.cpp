// The Sound object: a sound a script starts reaches the player's mixer shaped by the volume,
// pan and transform of its target; onSoundComplete follows the player's clock, once per start,
// and not after stop(); Flash Player's integer rules for volume and pan.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

constexpr int kFps = 10;  // 100 ms a frame
constexpr uint16_t kToneId = 1;
// An argument count or a number; a literal 0 would read as a null string.
constexpr int kZero = 0;

// Uncompressed 16-bit stereo at 44.1 kHz: `frames` frames of a constant left and right value.
swf::DefineSound Tone(int frames, int16_t left, int16_t right) {
    swf::DefineSound sound;
    sound.id = kToneId;
    sound.format = swf::SoundFormat::PcmLittleEndian;
    sound.rate = 3;
    sound.is16Bit = true;
    sound.stereo = true;
    sound.sampleCount = static_cast<uint32_t>(frames);
    for (int i = 0; i < frames; ++i) {
        for (int16_t v : {left, right}) {
            sound.data.push_back(static_cast<uint8_t>(v & 0xFF));
            sound.data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
    }
    return sound;
}

// s.method(numbers...), the result dropped.
ActionBuilder& CallNumbers(ActionBuilder& a, const std::string& method,
                           const std::vector<double>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push(int(args.size())).Push("s").Op(kGetVariable).Push(method).Op(kCallMethod).Op(kPop);
    return a;
}

// s = new Sound(); s.attachSound("tone");
ActionBuilder NewToneSound() {
    ActionBuilder a;
    a.Push("s").Push(kZero).Push("Sound").Op(kNewObject).Op(kSetVariable);
    a.Push("tone").Push(1).Push("s").Op(kGetVariable).Push("attachSound").Op(kCallMethod).Op(
        kPop);
    return a;
}

class SoundTest : public StageTest {
protected:
    SoundTest() {
        machine.SetClock([this] { return double(player.FramesAdvanced()) * 1000.0 / kFps; });
    }

    // A movie of `frames` frames with the tone exported as "tone" and `script` on frame 1.
    void Run(const swf::DefineSound& tone, ActionBuilder script, int frames = 1) {
        MovieBuilder movie(100, 100, kFps, frames);
        movie.Add(tone).Add(Export(kToneId, "tone")).Add(Actions(std::move(script)));
        for (int i = 0; i < frames; ++i) movie.ShowFrame();
        Load(movie);
        Frames(1);
    }

    // The first mixed frame of the player's sound.
    std::pair<int, int> FirstMixedFrame() {
        std::vector<int16_t> out(2 * 64, 0);
        player.MixSound(out.data(), 64);
        return {out[0], out[1]};
    }
};

TEST_F(SoundTest, AStartedSoundReachesTheMixerShapedByItsTarget) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<double>>> calls;
        int left;
        int right;
    };
    // The tone is 8000 on the left, 2000 on the right.
    const Case cases[] = {
        {"as it is", {}, 8000, 2000},
        {"half volume", {{"setVolume", {50}}}, 4000, 1000},
        {"panned right: the left channel silent", {{"setPan", {100}}}, 0, 2000},
        {"panned half left", {{"setPan", {-50}}}, 8000, 1000},
        {"no sound at volume 0", {{"setVolume", {0}}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionBuilder script = NewToneSound();
        for (const auto& [method, args] : c.calls) CallNumbers(script, method, args);
        CallNumbers(script, "start", {});
        Run(Tone(4410, 8000, 2000), std::move(script));
        EXPECT_TRUE(player.SoundPlaying());
        const auto [left, right] = FirstMixedFrame();
        EXPECT_NEAR(left, c.left, 2);
        EXPECT_NEAR(right, c.right, 2);
    }
}

TEST_F(SoundTest, ATransformSwapsTheChannels) {
    ActionBuilder script = NewToneSound();
    // s.setTransform({ll: 0, lr: 100, rl: 100, rr: 0}); s.start();
    script.Push("ll").Push(kZero).Push("lr").Push(100).Push("rl").Push(100).Push("rr").Push(kZero).Push(4)
        .Op(kInitObject);
    script.Push(1).Push("s").Op(kGetVariable).Push("setTransform").Op(kCallMethod).Op(kPop);
    CallNumbers(script, "start", {});
    Run(Tone(4410, 8000, 2000), std::move(script));
    const auto [left, right] = FirstMixedFrame();
    EXPECT_NEAR(left, 2000, 2);
    EXPECT_NEAR(right, 8000, 2);
}

TEST_F(SoundTest, StartFromAnOffsetPlaysTheRestOfTheSound) {
    // The first 0.1 s of the sound is silent: starting at 0.1 s begins with the tone.
    swf::DefineSound tone = Tone(8820, 6000, 6000);
    for (size_t i = 0; i < 4410 * 4; ++i) tone.data[i] = 0;
    ActionBuilder script = NewToneSound();
    CallNumbers(script, "start", {0.1});
    Run(tone, std::move(script));
    EXPECT_NEAR(FirstMixedFrame().first, 6000, 2);
}

TEST_F(SoundTest, OnSoundCompleteRunsWhenTheClockPassesTheSoundOncePerStart) {
    // A 0.3 s sound started at 0.1 s for two loops lasts 0.4 s: four frames at 10 frames a
    // second. A second Sound stopped at once never completes.
    ActionBuilder script = NewToneSound();
    ActionBuilder onComplete;
    onComplete.Push("complete ").Push("frame").Op(kGetVariable).Op(kAdd2).Op(kTrace);
    script.Push("s").Op(kGetVariable).Push("onSoundComplete").DefineFunction("", {}, onComplete)
        .Op(kSetMember);
    CallNumbers(script, "start", {0.1, 2});
    script.Push("t").Push(kZero).Push("Sound").Op(kNewObject).Op(kSetVariable);
    script.Push("tone").Push(1).Push("t").Op(kGetVariable).Push("attachSound").Op(kCallMethod)
        .Op(kPop);
    script.Push("t").Op(kGetVariable).Push("onSoundComplete").DefineFunction("", {}, onComplete)
        .Op(kSetMember);
    script.Push(kZero).Push("t").Op(kGetVariable).Push("start").Op(kCallMethod).Op(kPop);
    script.Push(kZero).Push("t").Op(kGetVariable).Push("stop").Op(kCallMethod).Op(kPop);
    // frame counts the frames played; trace the duration once.
    script.Push("frame").Push(1).Op(kSetVariable);
    script.Push("s").Op(kGetVariable).Push("duration").Op(kGetMember).Op(kTrace);
    MovieBuilder movie(100, 100, kFps, 8);
    ActionBuilder count;
    count.Push("frame").Push("frame").Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    movie.Add(Tone(13230, 100, 100)).Add(Export(kToneId, "tone")).Add(Actions(std::move(script)));
    movie.ShowFrame();
    for (int i = 1; i < 8; ++i) movie.Add(Actions(count)).ShowFrame();
    Load(movie);
    Frames(7);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], "300");
    EXPECT_EQ(traces[1], "complete 5");
}

TEST_F(SoundTest, VolumeAndPanFollowFlashPlayersIntegerRules) {
    struct Case {
        const char* method;
        double argument;
        const char* expected;  // getVolume(), getPan()
    };
    const Case cases[] = {
        {"setVolume", 50.5, "50,0"},
        {"setVolume", NAN, "-2147483648,0"},
        {"setVolume", 2147483648.0, "-2147483648,0"},
        {"setPan", 50, "100,50"},
        {"setPan", 200.2, "100,0"},
        {"setPan", -50, "100,-50"},
        {"setPan", 3e9, "100,2147483448"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.argument));
        traces.clear();
        ActionBuilder script = NewToneSound();
        CallNumbers(script, c.method, {c.argument});
        script.Push(kZero).Push("s").Op(kGetVariable).Push("getVolume").Op(kCallMethod);
        script.Push(",").Op(kAdd2);
        script.Push(kZero).Push("s").Op(kGetVariable).Push("getPan").Op(kCallMethod);
        script.Op(kAdd2).Op(kTrace);
        Run(Tone(441, 0, 0), std::move(script));
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0], c.expected);
    }
}

TEST_F(SoundTest, EverySoundOfOneTargetSharesItsVolume) {
    // Two Sounds without target control the same global volume.
    ActionBuilder script = NewToneSound();
    script.Push("t").Push(kZero).Push("Sound").Op(kNewObject).Op(kSetVariable);
    CallNumbers(script, "setVolume", {30});
    script.Push(kZero).Push("t").Op(kGetVariable).Push("getVolume").Op(kCallMethod).Op(kTrace);
    Run(Tone(441, 0, 0), std::move(script));
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "30");
}

}  // namespace
}  // namespace avm1_stage_test
