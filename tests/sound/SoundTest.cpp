// Sound definitions decoded to 44.1 kHz stereo, and event sounds mixed with their SOUNDINFO.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "flash/sound/SoundDecoder.h"
#include "flash/sound/SoundMixer.h"
#include "tests/sound/SoundFixtures.h"

namespace {

using flash::sound::DecodedSound;
using flash::sound::DecodeSound;
using flash::sound::SoundMixer;
using testing_support::Encode;
namespace swf = flash::swf;

// Fills `count` samples of a sine at `hz` sampled at `rate`, peaking at `amplitude`; the cast
// truncates toward zero, so the peak may be one step below it.
std::vector<int16_t> Tone(int rate, int count, double hz, double amplitude = 12000) {
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    }
    return samples;
}

// Packs mono 16-bit samples into a DefineSound as little-endian byte pairs; `stereo` keeps its
// default, so each sample is one frame.
swf::DefineSound Pcm16(const std::vector<int16_t>& mono, uint8_t rateIndex) {
    swf::DefineSound sound;
    sound.format = swf::SoundFormat::PcmLittleEndian;
    sound.rate = rateIndex;
    sound.is16Bit = true;
    sound.sampleCount = static_cast<uint32_t>(mono.size());
    for (int16_t s : mono) {
        // Low byte first: -2 (0xFFFE) is stored as 0xFE, 0xFF.
        sound.data.push_back(static_cast<uint8_t>(s & 0xFF));
        sound.data.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return sound;
}

// Reads `count` samples, one every `stride`: with the default 2 it takes one channel of
// interleaved stereo, and a pointer offset by 1 takes the right channel. A sine of amplitude A has
// an RMS of A/√2, so 12000 gives about 8485.
double Rms(const int16_t* samples, size_t count, size_t stride = 2) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i * stride]) * samples[i * stride];
    // Zero samples give 0 rather than a division by zero.
    return count ? std::sqrt(sum / count) : 0;
}

TEST(DecodeSound, UncompressedAt44kIsCopiedToBothChannels) {
    const auto tone = Tone(44100, 2000, 440);
    DecodedSound out;
    std::string error;
    // The tone was made at 44100 Hz, so rate index 3 needs no resampling and every sample must
    // match exactly.
    ASSERT_TRUE(DecodeSound(Pcm16(tone, 3), &out, &error)) << error;
    ASSERT_EQ(out.Frames(), tone.size());
    for (size_t i = 0; i < tone.size(); ++i) {
        ASSERT_EQ(out.samples[2 * i], tone[i]) << i;
        ASSERT_EQ(out.samples[2 * i + 1], tone[i]) << i;
    }
}

TEST(DecodeSound, LowerRatesAndEightBitsBecome44kWithTheSameLevel) {
    swf::DefineSound sound;
    sound.format = swf::SoundFormat::PcmNativeEndian;
    sound.rate = 1;  // 11025 Hz
    sound.stereo = true;
    sound.sampleCount = 1102;  // 0.1 s
    for (int i = 0; i < 1102; ++i) {
        // 8-bit PCM is unsigned around 128, so 192 is +64, which becomes 64 << 8 = 16384 at 16
        // bits.
        sound.data.push_back(128 + 64);  // left +0.5
        sound.data.push_back(128 - 64);  // right -0.5
    }
    DecodedSound out;
    std::string error;
    ASSERT_TRUE(DecodeSound(sound, &out, &error)) << error;
    // 1102 frames at 11025 Hz become 1102 × 4 = 4408 at 44.1 kHz; 8 frames of slack allow for the
    // resampler's edges.
    EXPECT_NEAR(double(out.Frames()), 4408, 8);
    // The middle frame is read because the resampler's filter may ramp near either end.
    const size_t middle = out.Frames() / 2;
    EXPECT_NEAR(out.samples[2 * middle], 64 << 8, 64);
    EXPECT_NEAR(out.samples[2 * middle + 1], -(64 << 8), 64);

    // Samples past the declared count are not played.
    sound.sampleCount = 551;
    // The data still holds 1102 frames, but only the declared 551 are decoded: 551 × 4 = 2204.
    ASSERT_TRUE(DecodeSound(sound, &out, &error));
    EXPECT_NEAR(double(out.Frames()), 2204, 8);
}

TEST(DecodeSound, TheLowestRateIs5512AndAHalfSoLongSoundsDoNotDrift) {
    // Ten minutes at 5512.5 Hz are 26,460,000 samples at 44.1 kHz; at 5512 Hz they would come
    // out 2400 samples (more than a frame at 25 fps) short. One minute keeps the test quick.
    swf::DefineSound sound;
    sound.format = swf::SoundFormat::PcmNativeEndian;
    sound.rate = 0;
    // 330750 = 60 s × 5512.5 Hz, so exactly 60 × 44100 = 2,646,000 output frames are expected.
    sound.sampleCount = 330750;  // 60 s
    // 160 is a steady nonzero level; the test checks only the length.
    sound.data.assign(sound.sampleCount, 128 + 32);
    DecodedSound out;
    std::string error;
    ASSERT_TRUE(DecodeSound(sound, &out, &error)) << error;
    EXPECT_NEAR(double(out.Frames()), 60.0 * 44100, 8);
}

TEST(DecodeSound, AnEventSoundIsCutAtTenMinutes) {
    // Eleven minutes of 8-bit 5.5 kHz sound: 3.6 MB in a movie, 116 MB decoded; a movie's
    // 256 MB of such data would decode to 8 GB.
    swf::DefineSound sound;
    sound.format = swf::SoundFormat::PcmNativeEndian;
    sound.rate = 0;
    // 3,638,580 samples at 5512.5 Hz would be 29,108,640 output frames uncut; the expectation is
    // the ten-minute cap of 26,460,000.
    sound.sampleCount = 11 * 60 * 5513;
    sound.data.assign(sound.sampleCount, 128);
    DecodedSound out;
    std::string error;
    ASSERT_TRUE(DecodeSound(sound, &out, &error)) << error;
    EXPECT_NEAR(double(out.Frames()), 600.0 * 44100, 64);
}


TEST(DecodeSound, AdpcmDecodesCloseToTheOriginal) {
    // One block of 4096 samples at 22050 Hz (the encoder writes a block per packet).
    const auto tone = Tone(22050, 4096, 300);
    swf::DefineSound sound;
    sound.format = swf::SoundFormat::Adpcm;
    // Rate index 2 is 22050 Hz, so the 4096 source samples double to about 8192 output frames.
    sound.rate = 2;
    sound.is16Bit = true;
    sound.sampleCount = 4096;
    sound.data = Encode("adpcm_swf", tone, 22050);
    // An empty fixture means the encoder produced nothing, and the test fails here rather than
    // testing the decoder on no data.
    ASSERT_FALSE(sound.data.empty());
    DecodedSound out;
    std::string error;
    ASSERT_TRUE(DecodeSound(sound, &out, &error)) << error;
    EXPECT_NEAR(double(out.Frames()), 8192, 16);
    // The level of the tone survives (ADPCM is lossy, not quiet).
    EXPECT_NEAR(Rms(out.samples.data() + 2000, 4000), 12000 / std::sqrt(2.0), 600);
}

TEST(DecodeSound, Mp3AfterItsSeekSamplesDecodes) {
    const auto tone = Tone(44100, 44100, 440);
    std::vector<uint8_t> frames = Encode("libmp3lame", tone, 44100);
    // The fixture needs an MP3 encoder in the linked libraries; without one the test is skipped,
    // not failed.
    if (frames.empty()) GTEST_SKIP() << "no MP3 encoder to make the fixture";
    swf::DefineSound sound;
    sound.format = swf::SoundFormat::Mp3;
    sound.rate = 3;
    sound.is16Bit = true;
    sound.sampleCount = 44100;
    // Two zero bytes form the little-endian SeekSamples of 0 that must precede the MP3 frames in
    // the sound data.
    sound.data.assign(frames.size() + 2, 0);  // SeekSamples 0, then the frames
    std::copy(frames.begin(), frames.end(), sound.data.begin() + 2);
    DecodedSound out;
    std::string error;
    ASSERT_TRUE(DecodeSound(sound, &out, &error)) << error;
    // The slack of 2400 frames, a little over two MP3 frames of 1152 samples, leaves room for the
    // encoder's padding at either end.
    EXPECT_NEAR(double(out.Frames()), 44100, 2400);
    // 20000 left-channel samples from frame 4000 on, away from the start where encoder delay
    // distorts the level.
    EXPECT_NEAR(Rms(out.samples.data() + 4000 * 2, 20000), 12000 / std::sqrt(2.0), 800);
}

// G.711 encoders written from the companding laws (8 bits a sample, sign, 3-bit segment, 4-bit
// step), independent of the decoder under test.
uint8_t MuLaw(int16_t pcm) {
    const int sign = pcm < 0 ? 0x80 : 0;
    // Biased so that each segment starts at a power of two.
    const int magnitude = std::min(std::abs(int{pcm}), 32635) + 0x84;
    int segment = 7;
    while (segment > 0 && !(magnitude & (0x80 << segment))) --segment;
    // The four bits just below the leading bit: (1132 >> 6) & 0x0F = 17 & 15 = 1.
    const int step = (magnitude >> (segment + 3)) & 0x0F;
    // All bits are inverted in the stored byte: ~(0x30 | 1) gives 0xCE for pcm 1000.
    return static_cast<uint8_t>(~(sign | segment << 4 | step));
}

uint8_t ALaw(int16_t pcm) {
    const int sign = pcm >= 0 ? 0x80 : 0;  // A-law sets the bit for positive samples
    // -pcm - 1 keeps -32768 within range (32767); shifting by 3 leaves a 12-bit magnitude, at most
    // 4095.
    const int magnitude = (pcm >= 0 ? int{pcm} : -int{pcm} - 1) >> 3;  // 12 bits
    int segment = 0;
    while (segment < 7 && magnitude >= (32 << segment)) ++segment;
    // Segments 0 and 1 share one step size, hence the shift by 1 for segment 0; for 125 in segment
    // 2, (125 >> 2) & 15 = 15.
    const int step = (segment == 0 ? magnitude >> 1 : magnitude >> segment) & 0x0F;
    // XOR with 0x55 flips alternate bits: (0x80 | 0x20 | 0x0F) ^ 0x55 = 0xFA for pcm 1000.
    return static_cast<uint8_t>((sign | segment << 4 | step) ^ 0x55);
}

TEST(DecodeSound, G711ALawAndMuLawKeepTheToneAndItsChannels) {
    struct Case {
        const char* name;
        uint8_t format;
        uint8_t (*encode)(int16_t);
        uint8_t rateIndex;
        bool stereo;
    };
    const Case cases[] = {
        {"A-law mono 44k", swf::SoundFormat::G711ALaw, ALaw, 3, false},
        {"mu-law mono 44k", swf::SoundFormat::G711MuLaw, MuLaw, 3, false},
        {"A-law stereo 44k", swf::SoundFormat::G711ALaw, ALaw, 3, true},
        {"mu-law stereo 11k", swf::SoundFormat::G711MuLaw, MuLaw, 1, true},
        {"A-law mono 5.5k", swf::SoundFormat::G711ALaw, ALaw, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int rate = flash::sound::SourceRate(swf::DefineSound{.rate = c.rateIndex});
        // For example, rate index 1 gives 11025 / 5 = 2205 source samples.
        const int count = rate / 5;  // 0.2 s
        // Left a loud tone, right (when there is one) a quiet one: a mixed-up channel shows.
        const auto left = Tone(rate, count, 440, 20000);
        const auto right = Tone(rate, count, 440, 2000);
        swf::DefineSound sound;
        sound.format = c.format;
        sound.rate = c.rateIndex;
        sound.stereo = c.stereo;
        sound.sampleCount = static_cast<uint32_t>(count);
        for (int i = 0; i < count; ++i) {
            sound.data.push_back(c.encode(left[i]));
            if (c.stereo) sound.data.push_back(c.encode(right[i]));
        }
        DecodedSound out;
        std::string error;
        ASSERT_TRUE(DecodeSound(sound, &out, &error)) << error;
        // The resampling factor, for example 4 at 11025 Hz.
        const double scale = 44100.0 / rate;
        // The expected length may be off by about two source samples, plus a fixed margin.
        EXPECT_NEAR(double(out.Frames()), count * scale, 2 * scale + 16);
        // The middle half of the output, clear of the resampler's edges.
        const size_t from = out.Frames() / 4, length = out.Frames() / 2;
        EXPECT_NEAR(Rms(out.samples.data() + 2 * from, length), 20000 / std::sqrt(2.0), 300);
        // A mono source plays the same loud tone on both channels.
        const double rightLevel = c.stereo ? 2000 / std::sqrt(2.0) : 20000 / std::sqrt(2.0);
        EXPECT_NEAR(Rms(out.samples.data() + 2 * from + 1, length), rightLevel, rightLevel * 0.03);
        if (c.rateIndex == 3) {
            // No resampling: each sample is the original within its companding step (1/16 of
            // its segment, so about 6 % of the level at most).
            for (int i = 0; i < count; ++i) {
                // Each sample is within 1/16 of its magnitude plus 16 of the original; the fixed
                // 16 covers small samples near zero.
                ASSERT_NEAR(out.samples[2 * size_t(i)], left[i], std::abs(left[i]) / 16 + 16) << i;
            }
        }
    }
}

TEST(DecodeSound, BadDataIsRefusedOrDecodedAsFarAsItGoes) {
    DecodedSound out;
    std::string error;
    swf::DefineSound unknown;
    // 9 is used here as a format code the decoder does not know; the error text must say so.
    unknown.format = 9;
    unknown.data = {1, 2, 3};
    EXPECT_FALSE(DecodeSound(unknown, &out, &error));
    EXPECT_NE(error.find("not known"), std::string::npos);

    // A PCM sound with no samples is refused.
    swf::DefineSound empty = Pcm16({}, 3);
    EXPECT_FALSE(DecodeSound(empty, &out, &error));

    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    for (uint8_t format : {swf::SoundFormat::Adpcm, swf::SoundFormat::Mp3,
                           swf::SoundFormat::Nellymoser, swf::SoundFormat::Nellymoser8k,
                           swf::SoundFormat::G711ALaw, swf::SoundFormat::G711MuLaw}) {
        swf::DefineSound noise;
        noise.format = format;
        noise.rate = 3;
        // The declared 100000 samples are far more than 3000 random bytes can hold.
        noise.sampleCount = 100000;
        noise.data.resize(3000);
        for (auto& b : noise.data) b = static_cast<uint8_t>(random());
        // The result is ignored on purpose: noise may decode or be refused.
        DecodeSound(noise, &out, &error);  // must not crash or read out of bounds
    }
}

std::shared_ptr<DecodedSound> Flat(size_t frames, int16_t level) {
    auto sound = std::make_shared<DecodedSound>();
    // frames × 2 interleaved values, so both channels hold `level`.
    sound->samples.assign(frames * 2, level);
    return sound;
}

TEST(SoundMixer, InAndOutPointsLoopsAndSaturation) {
    SoundMixer mixer;
    auto sound = std::make_shared<DecodedSound>();
    for (int i = 0; i < 10; ++i)
        sound->samples.insert(sound->samples.end(), {int16_t(i), int16_t(-i)});
    swf::SoundInfo info;
    // The expectations show that frames 2, 3 and 4 play, so outPoint is exclusive; loopCount 2
    // plays that range twice, 6 frames, and leaves the last 2 output frames silent.
    info.inPoint = 2;
    info.outPoint = 5;
    info.loopCount = 2;
    mixer.Start(1, sound, info);
    std::vector<int16_t> out(2 * 8, 0);
    mixer.Mix(out.data(), 8);
    const std::vector<int16_t> left = {out[0], out[2],  out[4],  out[6],
                                       out[8], out[10], out[12], out[14]};
    EXPECT_EQ(left, (std::vector<int16_t>{2, 3, 4, 2, 3, 4, 0, 0}));
    EXPECT_EQ(out[1], -2);
    // The sound ran out inside this Mix, so nothing is left playing.
    EXPECT_FALSE(mixer.Playing());

    // Two loud sounds saturate instead of wrapping.
    mixer.Start(2, Flat(4, 30000), {});
    mixer.Start(3, Flat(4, 30000), {});
    std::vector<int16_t> loud(8, 0);
    mixer.Mix(loud.data(), 4);
    // 30000 + 30000 = 60000 is clamped to 32767; wrapping would give -5536.
    EXPECT_EQ(loud[0], 32767);
}

TEST(SoundMixer, EnvelopeShapesEachChannel) {
    SoundMixer mixer;
    swf::SoundInfo info;
    // Read from the expectations, each point is a position in output frames, then left and right
    // levels where 32768 is full: left fades out and right fades in over 100 frames.
    info.envelope = std::vector<swf::SoundEnvelopePoint>{{0, 32768, 0}, {100, 0, 32768}};
    mixer.Start(1, Flat(200, 10000), info);
    std::vector<int16_t> out(2 * 200, 0);
    mixer.Mix(out.data(), 200);
    EXPECT_EQ(out[0], 10000);           // left full at the start
    EXPECT_EQ(out[1], 0);               // right silent
    // At frame 50 each channel is at half level: 10000 × 16384 / 32768 = 5000.
    EXPECT_NEAR(out[2 * 50], 5000, 1);  // half way
    EXPECT_NEAR(out[2 * 50 + 1], 5000, 1);
    EXPECT_EQ(out[2 * 150], 0);  // after the last point: its levels
    EXPECT_EQ(out[2 * 150 + 1], 10000);
}

TEST(SoundMixer, AtMost32SoundsPlayAndANewOneEndsTheOldest) {
    SoundMixer mixer;
    // Forty starts against a limit of 32: ids 1 to 8 are ended, and ids 9 to 40 keep playing.
    for (uint16_t id = 1; id <= 40; ++id) mixer.Start(id, Flat(10, 1), {});
    EXPECT_FALSE(mixer.Playing(8));
    EXPECT_TRUE(mixer.Playing(9));
    EXPECT_TRUE(mixer.Playing(40));
    std::vector<int16_t> out(2, 0);
    mixer.Mix(out.data(), 1);
    // The 32 remaining sounds of level 1 sum to 32.
    EXPECT_EQ(out[0], 32);
}

TEST(SoundMixer, SyncStopAndNoMultiple) {
    SoundMixer mixer;
    swf::SoundInfo once;
    once.syncNoMultiple = true;
    mixer.Start(5, Flat(100, 1000), once);
    // With syncNoMultiple set, a second start of the same id is ignored, so the mix reads 1000,
    // not 2000.
    mixer.Start(5, Flat(100, 1000), once);  // already playing: not started again
    std::vector<int16_t> out(2, 0);
    mixer.Mix(out.data(), 1);
    EXPECT_EQ(out[0], 1000);
    mixer.Start(6, Flat(100, 7), {});
    swf::SoundInfo stop;
    stop.syncStop = true;
    // syncStop needs no sound data: it ends only id 5 and leaves id 6 playing.
    mixer.Start(5, nullptr, stop);
    EXPECT_FALSE(mixer.Playing(5));
    EXPECT_TRUE(mixer.Playing(6));
}

}  // namespace
