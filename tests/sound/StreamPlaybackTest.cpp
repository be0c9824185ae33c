// The sound of playing movies as the player mixes it: the stream sound of timelines followed
// through plays, gotos, stops and loops, streams of sprites and the sounds a removed sprite
// started, StartSound2 by name, compressed streams (MP3 with SeekSamples, ADPCM) and damaged
// stream data.
//
// Most movies stream 44.1 kHz 16-bit mono PCM at 10 frames a second: one block of 4410 samples
// a frame, every sample of a block at one level that names the block (1000 x frame on the main
// timeline), so one frame's worth of mixed sound tells exactly which blocks played.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "flash/control/PlayerVersion.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/sound/SoundDecoder.h"
#include "flash/swf/Writer.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/MovieBuilder.h"

namespace {

namespace swf = flash::swf;
using flash::kPlayerVersion;
using flash::display::MoviePlayer;
using testing_support::EncodePackets;
using testing_support::MovieBuilder;

constexpr int kFps = 10;
constexpr size_t kFrameSamples = flash::sound::kOutputRate / kFps;  // 4410
constexpr int kMixed = -1;  // a frame whose samples are not all at one level

// ---- Fixtures -------------------------------------------------------------------------------

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (int16_t s : samples) {
        bytes.push_back(uint8_t(s & 0xFF));
        bytes.push_back(uint8_t((s >> 8) & 0xFF));
    }
    return bytes;
}

// One frame of 44.1 kHz 16-bit mono samples, all at `level`.
std::vector<uint8_t> LevelBlock(int16_t level, size_t samples = kFrameSamples) {
    return Pcm16(std::vector<int16_t>(samples, level));
}

swf::SoundStreamHead Head(uint8_t format, uint8_t rate = 3, bool is16Bit = true,
                          bool stereo = false, uint16_t samplesPerBlock = kFrameSamples) {
    swf::SoundStreamHead head;
    head.version = 2;
    head.playbackRate = rate;
    head.playback16Bit = is16Bit;
    head.playbackStereo = stereo;
    head.format = format;
    head.streamRate = rate;
    head.stream16Bit = is16Bit;
    head.streamStereo = stereo;
    head.samplesPerBlock = samplesPerBlock;
    return head;
}

swf::SoundStreamHead PcmHead() { return Head(swf::SoundFormat::PcmLittleEndian); }

swf::SoundStreamBlock Block(std::vector<uint8_t> data) {
    swf::SoundStreamBlock block;
    block.data = std::move(data);
    return block;
}

// An event sound: 44.1 kHz 16-bit mono PCM at one level, `frames` movie frames long.
swf::DefineSound LevelSound(uint16_t id, int16_t level, size_t frames) {
    swf::DefineSound sound;
    sound.id = id;
    sound.format = swf::SoundFormat::PcmLittleEndian;
    sound.rate = 3;
    sound.is16Bit = true;
    sound.sampleCount = uint32_t(frames * kFrameSamples);
    sound.data = LevelBlock(level, frames * kFrameSamples);
    return sound;
}

swf::StartSound StartById(uint16_t id) {
    swf::StartSound start;
    start.soundId = id;
    return start;
}

swf::StartSound StartByName(std::string name) {
    swf::StartSound start;
    start.version = 2;
    start.className = std::move(name);
    return start;
}

swf::PlaceObject Place(uint16_t depth, uint16_t id) {
    swf::PlaceObject place;
    place.version = 2;
    place.depth = depth;
    place.characterId = id;
    return place;
}

swf::RemoveObject Remove(uint16_t depth) {
    swf::RemoveObject remove;
    remove.depth = depth;
    return remove;
}

swf::DoAction StopAction() {
    swf::DoAction action;
    action.actions = {0x07, 0x00};  // ActionStop, end
    return action;
}

// `frames` frames of a PCM stream whose frame k (1-based) plays level unit * k, with `extra`
// tags added to the frames they name (before the frame's block).
std::vector<swf::TagBody> StreamFrames(int frames, int unit,
                                       std::vector<std::pair<int, swf::TagBody>> extra = {}) {
    std::vector<swf::TagBody> tags{PcmHead()};
    for (int k = 1; k <= frames; ++k) {
        for (auto& [frame, body] : extra) {
            if (frame == k) tags.push_back(body);
        }
        tags.push_back(Block(LevelBlock(int16_t(unit * k))));
        tags.push_back(swf::ShowFrame{});
    }
    return tags;
}

swf::DefineSprite Sprite(uint16_t id, const std::vector<swf::TagBody>& bodies) {
    swf::DefineSprite sprite;
    sprite.id = id;
    for (const auto& body : bodies) {
        if (std::holds_alternative<swf::ShowFrame>(body)) ++sprite.frameCount;
        swf::Tag tag;
        tag.body = body;
        tag.code = swf::EncodeTag(tag.body, 10).code;
        sprite.tags.push_back(std::move(tag));
    }
    return sprite;
}

std::vector<uint8_t> Movie(const std::vector<swf::TagBody>& bodies, int fps = kFps) {
    int frames = 0;
    for (const auto& body : bodies) frames += std::holds_alternative<swf::ShowFrame>(body);
    MovieBuilder builder(100, 100, fps, frames, 10);
    for (const auto& body : bodies) builder.Add(body);
    return builder.Write();
}

void Load(MoviePlayer& player, const std::vector<uint8_t>& bytes) {
    std::string error;
    ASSERT_TRUE(player.LoadBytes(bytes, &error)) << error;
}

// ---- Reading the mix ------------------------------------------------------------------------

std::vector<int16_t> Mix(MoviePlayer& player, size_t frames) {
    std::vector<int16_t> out(frames * 2, 0);
    player.MixSound(out.data(), frames);
    return out;
}

// The level of the next movie frame of sound (kMixed unless every sample has one level).
int MixFrame(MoviePlayer& player) {
    const auto out = Mix(player, kFrameSamples);
    for (int16_t s : out) {
        if (s != out[0]) return kMixed;
    }
    return out[0];
}

// Runs a script of whitespace-separated steps and gives the level of each `mix`:
//   mix             mixes one movie frame of sound
//   adv             advances one movie frame
//   stop / play     the main timeline's Stop() / Play()
//   goto:N / gotoStop:N   gotoAndPlay / gotoAndStop frame N of the main timeline
std::vector<int> Script(MoviePlayer& player, std::string_view script) {
    std::vector<int> levels;
    std::istringstream in{std::string(script)};
    std::string step;
    while (in >> step) {
        if (step == "mix") {
            levels.push_back(MixFrame(player));
        } else if (step == "adv") {
            player.AdvanceFrame();
        } else if (step == "stop") {
            player.Root()->Stop();
        } else if (step == "play") {
            player.Root()->Play();
        } else if (step.rfind("goto:", 0) == 0) {
            player.Root()->GotoFrame(uint32_t(std::stoi(step.substr(5))), false);
            player.RunActions();
        } else if (step.rfind("gotoStop:", 0) == 0) {
            player.Root()->GotoFrame(uint32_t(std::stoi(step.substr(9))), true);
            player.RunActions();
        } else {
            ADD_FAILURE() << "unknown step " << step;
        }
    }
    return levels;
}

// "mix adv mix adv ... mix": `frames` frames played and heard in turn.
std::string PlayFrames(int frames) {
    std::string script = "mix";
    for (int i = 1; i < frames; ++i) script += " adv mix";
    return script;
}

// ---- Main timeline --------------------------------------------------------------------------

struct TimelineCase {
    const char* name;
    int frames;                    // frames of the main timeline
    std::vector<int> blockFrames;  // frames with a block (level 1000 x frame)
    bool loop;
    int played;                    // frames played and heard
    std::vector<int> expected;     // their levels
};

TEST(StreamPlayback, MainTimelinePlaysItsBlocksInOrderAndLoops) {
    const TimelineCase cases[] = {
        {"a block every frame, looping", 5, {1, 2, 3, 4, 5}, true, 12,
         {1000, 2000, 3000, 4000, 5000, 1000, 2000, 3000, 4000, 5000, 1000, 2000}},
        // The sound ends before the timeline does; the loop starts it again.
        {"blocks on the first frames only, looping", 5, {1, 2, 3}, true, 11,
         {1000, 2000, 3000, 0, 0, 1000, 2000, 3000, 0, 0, 1000}},
        {"the stream starts on a later frame", 5, {3, 4, 5}, true, 8,
         {0, 0, 3000, 4000, 5000, 0, 0, 3000}},
        // Without the loop the last frame's sound plays out and the movie is silent after it.
        {"no loop", 4, {1, 2, 3, 4}, false, 7, {1000, 2000, 3000, 4000, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<swf::TagBody> tags{PcmHead()};
        for (int k = 1; k <= c.frames; ++k) {
            if (std::find(c.blockFrames.begin(), c.blockFrames.end(), k) != c.blockFrames.end()) {
                tags.push_back(Block(LevelBlock(int16_t(1000 * k))));
            }
            tags.push_back(swf::ShowFrame{});
        }
        MoviePlayer player(kPlayerVersion);
        player.SetLoop(c.loop);
        Load(player, Movie(tags));
        EXPECT_EQ(Script(player, PlayFrames(c.played)), c.expected);
    }
}

struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<int> expected;
    bool loop = true;  // the main timeline's Loop setting
};

TEST(StreamPlayback, GotoStopAndPlayFollowTheTimeline) {
    const ScriptCase cases[] = {
        {"gotoAndPlay forward", "mix adv mix goto:5 mix adv mix", {1000, 2000, 5000, 6000}},
        {"gotoAndPlay backward", "mix adv mix adv mix adv mix goto:2 mix adv mix",
         {1000, 2000, 3000, 4000, 2000, 3000}},
        {"gotoAndPlay to a frame without a block, then on", "mix goto:7 mix adv mix",
         {1000, 0, 8000}},
        {"gotoAndStop silences at once", "mix adv mix gotoStop:4 mix adv mix", {1000, 2000, 0, 0}},
        {"gotoAndStop on the current frame", "mix adv gotoStop:2 mix adv mix", {1000, 0, 0}},
        // Stop() as a frame's actions run: that frame's sound still plays, then nothing.
        {"stop plays out the current frame", "mix adv stop mix adv mix adv mix",
         {1000, 2000, 0, 0}},
        {"play after stop resumes at the next frame", "mix adv stop mix adv mix play adv mix adv mix",
         {1000, 2000, 0, 3000, 4000}},
        {"stop and play in one frame change nothing", "mix adv stop play mix adv mix adv mix",
         {1000, 2000, 3000, 4000}},
        {"gotoAndPlay after stop starts the target's block",
         "mix adv stop mix adv mix goto:5 mix adv mix", {1000, 2000, 0, 5000, 6000}},
        // The main timeline loops: the last frame plays on into frame 1.
        {"gotoAndPlay of the last frame", "mix goto:8 mix adv mix", {1000, 8000, 1000}},
        // Without the loop the last frame's sound plays out, as when it is reached by playing.
        {"gotoAndPlay of the last frame, no loop", "mix goto:8 mix adv mix", {1000, 8000, 0},
         false},
        {"gotoAndStop then gotoAndPlay", "mix gotoStop:3 mix goto:3 mix adv mix",
         {1000, 0, 0, 4000}},
    };
    // Eight frames, frame 7 without a block.
    std::vector<swf::TagBody> tags{PcmHead()};
    for (int k = 1; k <= 8; ++k) {
        if (k != 7) tags.push_back(Block(LevelBlock(int16_t(1000 * k))));
        tags.push_back(swf::ShowFrame{});
    }
    const auto movie = Movie(tags);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoviePlayer player(kPlayerVersion);
        player.SetLoop(c.loop);
        Load(player, movie);
        EXPECT_EQ(Script(player, c.script), c.expected);
    }
}

TEST(StreamPlayback, StopActionLetsTheFrameSoundPlayOutAndPlayResumes) {
    // stop() on frame 3, as a movie's own frame actions call it.
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie(StreamFrames(6, 1000, {{3, StopAction()}})));
    EXPECT_EQ(Script(player, "mix adv mix adv mix adv mix adv mix"),
              (std::vector<int>{1000, 2000, 3000, 0, 0}));
    EXPECT_EQ(player.Root()->CurrentFrame(), 3u);
    EXPECT_FALSE(player.SoundPlaying());
    EXPECT_EQ(Script(player, "play adv mix adv mix"), (std::vector<int>{4000, 5000}));
}

// ---- Sprites --------------------------------------------------------------------------------

constexpr uint16_t kSpriteA = 20, kSpriteB = 21;
constexpr uint16_t kSoundOfA = 10, kSoundOfMain = 11;

// The main timeline streams 1000 x frame and starts an event sound of level 2; sprite A
// (depth 1) streams 100 x its frame and starts an event sound of level 1; sprite B (depth 2)
// streams 10 x its frame. `mainExtra` adds tags to main timeline frames.
std::vector<uint8_t> SpriteMovie(int mainFrames,
                                 std::vector<std::pair<int, swf::TagBody>> mainExtra) {
    auto spriteA = StreamFrames(8, 100, {{1, StartById(kSoundOfA)}});
    auto spriteB = StreamFrames(8, 10);
    mainExtra.insert(mainExtra.begin(), {{1, Place(1, kSpriteA)},
                                         {1, Place(2, kSpriteB)},
                                         {1, StartById(kSoundOfMain)}});
    std::vector<swf::TagBody> tags{LevelSound(kSoundOfA, 1, 20), LevelSound(kSoundOfMain, 2, 20),
                                   Sprite(kSpriteA, spriteA), Sprite(kSpriteB, spriteB)};
    for (auto& body : StreamFrames(mainFrames, 1000, mainExtra)) tags.push_back(std::move(body));
    return Movie(tags);
}

TEST(StreamPlayback, SpriteStreamsMixWithTheMainTimelineAndEndWithTheirSprite) {
    struct Case {
        const char* name;
        int mainFrames;
        std::vector<std::pair<int, swf::TagBody>> mainExtra;
        std::string script;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"all play, summed", 5, {}, "mix adv mix adv mix", {1113, 2223, 3333}},
        // Sprite A goes on frame 4: its stream and its event sound with it.
        {"RemoveObject of a sprite", 6, {{4, Remove(1)}}, PlayFrames(6),
         {1113, 2223, 3333, 4042, 5052, 6062}},
        // A goto that passes the removal takes the sprite off just the same; B plays on.
        {"goto past the removal", 6, {{4, Remove(1)}}, "mix adv goto:5 mix adv mix",
         {1113, 5022, 6032}},
        // Back to frame 1, where A is placed anew and starts from its first frame, and frame 1
        // starts the main timeline's event sound again (the first one still plays: level 4).
        {"loop of the main timeline", 3, {{3, Remove(1)}}, PlayFrames(5),
         {1113, 2223, 3032, 1145, 2255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoviePlayer player(kPlayerVersion);
        Load(player, SpriteMovie(c.mainFrames, c.mainExtra));
        EXPECT_EQ(Script(player, c.script), c.expected);
    }
}

TEST(StreamPlayback, EventSoundsStartOnTheFrameAGotoLandsOn) {
    // Frame 3 starts an event sound of level 5; no stream.
    const ScriptCase cases[] = {
        {"played through", "mix adv mix adv mix adv mix", {0, 0, 5, 5}},
        {"gotoAndPlay of the frame", "mix goto:3 mix adv mix", {0, 5, 5}},
        {"gotoAndStop of the frame", "mix gotoStop:3 mix adv mix", {0, 5, 5}},
        {"a goto passing over the frame", "mix goto:4 mix adv mix", {0, 0, 0}},
        {"a goto back to the frame", "mix goto:5 mix goto:3 mix", {0, 0, 5}},
    };
    std::vector<swf::TagBody> tags{LevelSound(7, 5, 20)};
    for (int k = 1; k <= 5; ++k) {
        if (k == 3) tags.push_back(StartById(7));
        tags.push_back(swf::ShowFrame{});
    }
    const auto movie = Movie(tags);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoviePlayer player(kPlayerVersion);
        Load(player, movie);
        EXPECT_EQ(Script(player, c.script), c.expected);
    }
}

// ---- StartSound2 ----------------------------------------------------------------------------

TEST(StreamPlayback, StartSound2FindsSoundsByExportedOrClassName) {
    struct Case {
        const char* name;
        std::optional<swf::TagBody> naming;
        const char* started;
        int level;  // of frame 2 on; 0: nothing plays
    };
    swf::ExportAssets exported;
    exported.assets.push_back({7, "chime"});
    swf::SymbolClass symbols;
    symbols.symbols.push_back({7, "sounds.Chime"});
    const Case cases[] = {
        {"exported name", exported, "chime", 5},
        {"class name", symbols, "sounds.Chime", 5},
        {"unknown name", exported, "gong", 0},
        {"no names at all", std::nullopt, "chime", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<swf::TagBody> tags{LevelSound(7, 5, 10)};
        if (c.naming) tags.push_back(*c.naming);
        tags.insert(tags.end(), {swf::ShowFrame{}, StartByName(c.started), swf::ShowFrame{},
                                 swf::ShowFrame{}});
        MoviePlayer player(kPlayerVersion);
        std::vector<std::string> log;
        player.SetLogOutput([&](std::string_view line) { log.emplace_back(line); });
        Load(player, Movie(tags));
        EXPECT_EQ(Script(player, "mix adv mix adv mix"), (std::vector<int>{0, c.level, c.level}));
        const bool logged = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(c.started) != std::string::npos;
        });
        EXPECT_EQ(logged, c.level == 0) << "log lines: " << log.size();
    }
}

// ---- Compressed streams ---------------------------------------------------------------------


// Amplitudes of a tone, one a block, each at least twice or at most half its neighbours' so
// that the level heard names the block.
constexpr double kToneLevels[] = {2000, 8000, 3000, 12000, 4000, 16000, 5000, 10000, 2500, 14000};

// A 441 Hz tone whose amplitude changes every `blockSamples` samples (kToneLevels).
std::vector<int16_t> SteppedTone(int rate, size_t blocks, size_t blockSamples) {
    std::vector<int16_t> samples(blocks * blockSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double amplitude = kToneLevels[i / blockSamples];
        samples[i] = int16_t(amplitude * std::sin(2 * M_PI * 441 * double(i) / rate));
    }
    return samples;
}

double Rms(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(stereo[2 * i]) * stereo[2 * i];
    return std::sqrt(sum / double(to - from));
}

// The longest run of equal samples on the left channel (a gap or a stall shows as one).
size_t LongestFlatRun(const std::vector<int16_t>& stereo) {
    size_t longest = 0, run = 0;
    for (size_t i = 1; i < stereo.size() / 2; ++i) {
        run = stereo[2 * i] == stereo[2 * i - 2] ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

constexpr int kMp3Frames = 10;
constexpr size_t kMp3FrameLength = 1152;

// A stream of MP3 frames laid out as Flash lays them out: the block of movie frame k holds the
// MP3 frames from the one its sound starts in, led by SampleCount and by SeekSamples (where in
// that MP3 frame movie frame k starts).
std::optional<std::vector<uint8_t>> Mp3StreamMovie() {
    const auto tone = SteppedTone(44100, kMp3Frames, kFrameSamples);
    const auto packets = EncodePackets("libmp3lame", tone, 44100, 128000);
    if (packets.empty()) return std::nullopt;
    swf::SoundStreamHead head = Head(swf::SoundFormat::Mp3);
    std::vector<swf::TagBody> tags{head};
    for (size_t k = 0; k < size_t(kMp3Frames); ++k) {
        const size_t first = k * kFrameSamples / kMp3FrameLength;
        const size_t end = k + 1 == size_t(kMp3Frames)
                               ? packets.size()
                               : std::min(packets.size(), (k + 1) * kFrameSamples / kMp3FrameLength);
        const uint16_t count = uint16_t((end - first) * kMp3FrameLength);
        const uint16_t seek = uint16_t(k * kFrameSamples - first * kMp3FrameLength);
        std::vector<uint8_t> data{uint8_t(count), uint8_t(count >> 8), uint8_t(seek),
                                  uint8_t(seek >> 8)};
        for (size_t p = first; p < end; ++p) {
            data.insert(data.end(), packets[p].begin(), packets[p].end());
        }
        tags.push_back(Block(std::move(data)));
        tags.push_back(swf::ShowFrame{});
    }
    return Movie(tags);
}

// The tone's level heard in a frame of sound: the RMS past its first 2000 samples (the encoder
// delays the tone by about 1100 samples), against the RMS of movie frame `frame`'s amplitude.
void ExpectToneOfFrame(const std::vector<int16_t>& sound, int frame, double tolerance) {
    const double expected = kToneLevels[frame - 1] / std::sqrt(2.0);
    EXPECT_NEAR(Rms(sound, 2000, kFrameSamples), expected, expected * tolerance)
        << "tone of frame " << frame;
}

TEST(StreamPlayback, Mp3StreamPlaysOnAndStartsAtALaterFrame) {
    const auto movie = Mp3StreamMovie();
    if (!movie) GTEST_SKIP() << "no MP3 encoder to make the fixture";
    {
        SCOPED_TRACE("from the first frame");
        MoviePlayer player(kPlayerVersion);
        player.SetLoop(false);
        Load(player, *movie);
        std::vector<int16_t> all;
        for (int k = 1; k <= kMp3Frames; ++k) {
            const auto sound = Mix(player, kFrameSamples);
            if (k > 1) ExpectToneOfFrame(sound, k, 0.15);
            all.insert(all.end(), sound.begin(), sound.end());
            player.AdvanceFrame();
        }
        // After the encoder's delay the sound has no gap.
        all.erase(all.begin(), all.begin() + 2 * 2000);
        EXPECT_LT(LongestFlatRun(all), 20u);
    }
    for (int start : {4, 7, 10}) {
        SCOPED_TRACE("gotoAndPlay " + std::to_string(start));
        MoviePlayer player(kPlayerVersion);
        player.SetLoop(false);
        Load(player, *movie);
        Mix(player, kFrameSamples / 2);
        player.Root()->GotoFrame(uint32_t(start), false);
        // The MP3 frames before the target's block are not there: the first frame may lose its
        // reservoir bits, but the sound is the target frame's.
        for (int k = start; k <= kMp3Frames; ++k) {
            ExpectToneOfFrame(Mix(player, kFrameSamples), k, 0.3);
            player.AdvanceFrame();
        }
    }
}

TEST(StreamPlayback, AdpcmStreamDecodesBlockAfterBlock) {
    // One ADPCM block of 4096 samples at 22050 Hz a frame: 8192 samples of the mix.
    constexpr size_t kBlock = 4096, kBlocks = 6, kOut = 2 * kBlock;
    const auto tone = SteppedTone(22050, kBlocks, kBlock);
    const auto packets = EncodePackets("adpcm_swf", tone, 22050, 0);
    if (packets.size() < kBlocks) GTEST_SKIP() << "no ADPCM encoder to make the fixture";
    std::vector<swf::TagBody> tags{Head(swf::SoundFormat::Adpcm, 2, true, false, kBlock)};
    for (size_t k = 0; k < kBlocks; ++k) {
        tags.push_back(Block(packets[k]));
        tags.push_back(swf::ShowFrame{});
    }
    MoviePlayer player(kPlayerVersion);
    player.SetLoop(false);
    Load(player, Movie(tags, 5));
    std::vector<int16_t> all;
    for (size_t k = 1; k <= kBlocks; ++k) {
        const auto sound = Mix(player, kOut);
        const double expected = kToneLevels[k - 1] / std::sqrt(2.0);
        EXPECT_NEAR(Rms(sound, 64, kOut - 64), expected, expected * 0.1) << "block " << k;
        all.insert(all.end(), sound.begin(), sound.end());
        player.AdvanceFrame();
    }
    EXPECT_LT(LongestFlatRun(all), 8u);
}

// ---- Damaged stream data --------------------------------------------------------------------

struct HostileCase {
    std::string name;
    std::vector<swf::TagBody> tags;
    std::optional<std::vector<int>> expected;  // levels of the frames, when they are known
};

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = uint8_t(random());
    return bytes;
}

std::vector<uint8_t> Mp3Block(uint16_t count, int16_t seek, std::vector<uint8_t> frames) {
    std::vector<uint8_t> data{uint8_t(count), uint8_t(count >> 8), uint8_t(seek),
                              uint8_t(uint16_t(seek) >> 8)};
    for (uint8_t b : frames) data.push_back(b);
    return data;
}

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    using Tags = std::vector<swf::TagBody>;
    cases.push_back({"blocks before any head",
                     Tags({Block(LevelBlock(1000)), swf::ShowFrame{}, PcmHead(),
                             Block(LevelBlock(2000)), swf::ShowFrame{}, Block(LevelBlock(3000)),
                             swf::ShowFrame{}}),
                     std::vector<int>{0, 2000, 3000}});
    cases.push_back({"blocks and no head at all",
                     Tags({Block(LevelBlock(1000)), swf::ShowFrame{}, Block(LevelBlock(2000)),
                             swf::ShowFrame{}}),
                     std::vector<int>{0, 0}});
    cases.push_back({"a head and no blocks", Tags({PcmHead(), swf::ShowFrame{}, swf::ShowFrame{}}),
                     std::vector<int>{0, 0}});
    cases.push_back({"an empty first block",
                     Tags({PcmHead(), Block({}), swf::ShowFrame{}, Block(LevelBlock(2000)),
                             swf::ShowFrame{}, Block(LevelBlock(3000)), swf::ShowFrame{}}),
                     std::vector<int>{0, 2000, 3000}});
    cases.push_back({"a second block in a frame and a second head are ignored",
                     Tags({PcmHead(), Block(LevelBlock(1000)), Block(LevelBlock(9000)),
                             Head(swf::SoundFormat::Mp3), swf::ShowFrame{},
                             Block(LevelBlock(2000)), swf::ShowFrame{}}),
                     std::vector<int>{1000, 2000}});
    cases.push_back({"MP3 blocks shorter than their counts",
                     Tags({Head(swf::SoundFormat::Mp3), Block({0x40}), swf::ShowFrame{},
                             Block({0x40, 0x04, 0x10}), swf::ShowFrame{},
                             Block(Mp3Block(1152, 0, {})), swf::ShowFrame{}}),
                     std::vector<int>{0, 0, 0}});
    cases.push_back({"unknown stream format",
                     Tags({Head(15), Block(LevelBlock(1000)), swf::ShowFrame{},
                             Block(LevelBlock(2000)), swf::ShowFrame{}}),
                     std::vector<int>{0, 0}});
    // A block of 16-bit PCM cut in the middle of a sample plays its whole samples.
    cases.push_back({"PCM block of an odd length",
                     Tags({PcmHead(), Block(LevelBlock(1000, 100)), swf::ShowFrame{}}),
                     std::nullopt});
    {
        Tags tags{Head(swf::SoundFormat::Mp3, 0, true, true, 0xFFFF)};
        std::get<swf::SoundStreamHead>(tags[0]).latencySeek = -32768;
        tags.insert(tags.end(), {Block(Mp3Block(0xFFFF, 0x7FFF, {0xFF, 0xFB, 0x90, 0x00})),
                                 swf::ShowFrame{},
                                 Block(Mp3Block(0xFFFF, -1, {0xFF, 0xFB, 0x90})),
                                 swf::ShowFrame{}});
        cases.push_back({"absurd MP3 counts", tags, std::vector<int>{0, 0}});
    }
    // Random bytes in every format, rate and channel count, in blocks of many sizes; MP3 blocks
    // also start with a frame header so that the parser takes the garbage for a frame.
    std::mt19937 random(1234);
    const uint8_t formats[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (uint8_t format : formats) {
        for (uint8_t rate : {uint8_t(0), uint8_t(3)}) {
            for (bool stereo : {false, true}) {
                Tags tags{Head(format, rate, format != 3 || rate == 0, stereo)};
                for (size_t size : {1, 3, 17, 64, 700, 4000, 0}) {
                    auto bytes = RandomBytes(random, size);
                    if (format == swf::SoundFormat::Mp3 && size > 8) {
                        bytes[4] = 0xFF;
                        bytes[5] = 0xFB;
                    }
                    tags.push_back(Block(std::move(bytes)));
                    tags.push_back(swf::ShowFrame{});
                }
                cases.push_back({"random bytes, format " + std::to_string(format) + " rate " +
                                     std::to_string(rate) + (stereo ? " stereo" : " mono"),
                                 tags, std::nullopt});
            }
        }
    }
    return cases;
}

TEST(StreamPlayback, DamagedStreamDataPlaysSafely) {
    // The decoders complain about every damaged packet; that is expected here.
    av_log_set_level(AV_LOG_FATAL);
    for (const auto& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        const auto movie = Movie(c.tags);
        {
            // Played through without a loop: the sound stops with the movie.
            MoviePlayer player(kPlayerVersion);
            player.SetLoop(false);
            Load(player, movie);
            const int frames = int(player.Root()->TotalFrames());
            const auto levels = Script(player, PlayFrames(frames));
            if (c.expected) {
                EXPECT_EQ(levels, *c.expected);
            }
            Script(player, "adv mix adv mix");
            EXPECT_FALSE(player.SoundPlaying());
        }
        {
            // Jumps into the middle, back, and a stop, with sound pulled in odd amounts.
            MoviePlayer player(kPlayerVersion);
            Load(player, movie);
            const uint32_t frames = player.Root()->TotalFrames();
            Mix(player, 1000);
            player.Root()->GotoFrame(frames / 2 + 1, false);
            Mix(player, 7777);
            player.AdvanceFrame();
            player.Root()->GotoFrame(1, false);
            Mix(player, 3);
            for (uint32_t i = 0; i < frames + 2; ++i) {
                player.AdvanceFrame();
                Mix(player, kFrameSamples + i);
            }
            player.Root()->GotoFrame(frames, true);
            Mix(player, kFrameSamples);
            EXPECT_FALSE(player.SoundPlaying());
        }
    }
}

}  // namespace
