// swfplay run as a program on movies made with the writer: pictures of the last or of every
// frame, trace files, sizes, and clear failures for what it cannot play.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flash/swf/Types.h"
#include "flash/swf/Writer.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

namespace {

using namespace flash;
using testing_support::TempDir;

// status stays -1 when swfplay does not exit normally, e.g. when a signal kills it.
struct Result {
    int status = -1;
    std::string err;
};

// Runs swfplay with the arguments (already quoted), capturing stderr.
Result Swfplay(const TempDir& dir, const std::string& arguments) {
    // The binary folder comes from REELWRIGHT_BIN, otherwise the current folder.
    const char* bin = std::getenv("REELWRIGHT_BIN");
    const std::string program = std::string(bin ? bin : ".") + "/swfplay";
    const std::string errFile = dir.File("stderr.txt");
    // The shell runs this line. The program path and the stderr file are single-quoted here, and
    // callers quote their own paths inside `arguments`.
    const std::string command = "'" + program + "' " + arguments + " 2>'" + errFile + "'";
    Result result;
    const int raw = std::system(command.c_str());
    // WEXITSTATUS is meaningful only when WIFEXITED holds.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.err = testing_support::ReadText(errFile);
    return result;
}

// Decoded pixels, 4 bytes (RGBA) each, row after row.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint32_t At(int x, int y) const {
        // Returns 0xRRGGBB with alpha dropped, so opaque red reads 0xFF0000.
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Uses libpng's simplified API. Setting the format to RGBA after the header read makes finish_read
// convert to it, and stride 0 means packed rows. Returns false for a missing file, which the
// every-frame test relies on.
bool ReadPng(const std::string& path, Png& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr);
    png_image_free(&image);
    return ok;
}

// A 40x30 movie at 10 fps: a red square moving right by 10 px a frame over three frames, on a
// blue background.
std::vector<uint8_t> MovingSquare() {
    swf::MovieHeader header;
    // Sizes are in twips, 20 to a pixel, so this is 40×30 px. The rate is 8.8 fixed point, so 10
    // << 8 is 10 fps.
    header.frameSize = {0, 40 * 20, 0, 30 * 20};
    header.frameRate = 10 << 8;
    swf::MovieWriter writer(header);
    writer.SetBackgroundColor(0x0000FF);
    swf::DefineShape shape;
    shape.id = 1;
    shape.version = 3;
    // 200 twips is a 10 px square.
    shape.bounds = {0, 200, 0, 200};
    swf::FillStyle fill;
    // The alpha byte comes last: opaque red.
    fill.color = swf::Rgba::FromRgba(0xFF0000FF);
    shape.styles.fills.push_back(fill);
    swf::StyleChangeRecord start;
    start.moveTo = std::make_pair(0, 0);
    start.fillStyle1 = 1;
    // Four edges of 200 twips each, going right, down, left and up, close the square.
    shape.records = {start, swf::StraightEdgeRecord{200, 0}, swf::StraightEdgeRecord{0, 200},
                     swf::StraightEdgeRecord{-200, 0}, swf::StraightEdgeRecord{0, -200}};
    writer.Add(shape);
    // Frame 0 places character 1 at depth 1; later frames only move it. tx = frame × 200 twips
    // gives left edges of 0, 10 and 20 px, and ty = 100 twips puts the top at 5 px.
    for (int frame = 0; frame < 3; ++frame) {
        swf::PlaceObject place;
        place.depth = 1;
        place.move = frame > 0;
        if (frame == 0) place.characterId = 1;
        place.matrix = swf::Matrix{};
        place.matrix->tx = frame * 200;
        place.matrix->ty = 100;
        writer.Add(place);
        writer.ShowFrame();
    }
    return writer.Finish();
}

TEST(SwfPlay, WritesTheLastFramePlayed) {
    TempDir dir;
    ASSERT_TRUE(testing_support::WriteBytes(dir.File("movie.swf"), MovingSquare()));
    struct Case {
        const char* frames;
        int squareX;  // left edge of the square in pixels
    };
    for (const Case& c :
         {Case{"", 20}, Case{"--frames 1", 0}, Case{"--frames 2", 10}, Case{"--frames 4", 0}}) {
        const Result r = Swfplay(dir, "'" + dir.File("movie.swf") + "' " + c.frames + " --png '" +
                                          dir.File("out.png") + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        Png png;
        ASSERT_TRUE(ReadPng(dir.File("out.png"), png));
        EXPECT_EQ(png.width, 40);
        EXPECT_EQ(png.height, 30);
        // Probes 5 px inside the square's left edge (red) and 5 px past its right edge (blue
        // background), at y = 10, within rows 5 to 15.
        EXPECT_EQ(png.At(c.squareX + 5, 10), 0xFF0000u) << c.frames;
        EXPECT_EQ(png.At(c.squareX + 15, 10), 0x0000FFu) << c.frames;
    }
}

TEST(SwfPlay, WritesEveryFrameAndScalesToTheAskedSize) {
    TempDir dir;
    ASSERT_TRUE(testing_support::WriteBytes(dir.File("movie.swf"), MovingSquare()));
    const Result r =
        Swfplay(dir, "'" + dir.File("movie.swf") + "' --size 80x60 --png-dir '" +
                         dir.File("frames") + "' --trace '" + dir.File("trace.txt") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int frame = 1; frame <= 3; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame-%04d.png", frame);
        Png png;
        ASSERT_TRUE(ReadPng(dir.File(name), png)) << name;
        EXPECT_EQ(png.width, 80);
        EXPECT_EQ(png.height, 60);
        // At 80×60 every distance doubles: left edges at 0, 20 and 40 px, so (frame-1)×20+10 is 10
        // px inside the square. y = 20 lies within rows 10 to 30.
        EXPECT_EQ(png.At((frame - 1) * 20 + 10, 20), 0xFF0000u) << name;
    }
    Png none;
    // Only three frames exist, so no fourth file is written.
    EXPECT_FALSE(ReadPng(dir.File("frames/frame-0004.png"), none));
    // The trace file is created but stays empty for this movie.
    EXPECT_EQ(testing_support::ReadText(dir.File("trace.txt")), "");
}

TEST(SwfPlay, FailsClearlyOnWhatItCannotPlay) {
    TempDir dir;
    // Nine bytes that are not a SWF file.
    ASSERT_TRUE(testing_support::WriteBytes(dir.File("noise.swf"), {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"'" + dir.File("missing.swf") + "'", "cannot open"},
        {"'" + dir.File("noise.swf") + "'", "not a SWF"},
        {"", "usage"},
        {"'" + dir.File("noise.swf") + "' --frames zero", "--frames"},
        {"'" + dir.File("noise.swf") + "' --size 10", "--size"},
        {"'" + dir.File("noise.swf") + "' --quality fuzzy", "--quality"},
    };
    // Each case must fail with exit code 1 and name its problem on stderr; an empty argument list
    // gets the usage text.
    for (const auto& c : cases) {
        const Result r = Swfplay(dir, c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
    }
}

// A 20x20 movie of two frames whose scripts are ActionScript 3 (FileAttributes flag and DoABC
// code) or ActionScript 1 (a frame action).
std::vector<uint8_t> ScriptedMovie(bool actionScript3) {
    testing_support::MovieBuilder movie(20, 20, 10, 2, actionScript3 ? 9 : 8);
    swf::FileAttributes attributes;
    attributes.actionScript3 = actionScript3;
    movie.Add(attributes);
    if (actionScript3) {
        swf::DoAbc code;
        code.name = "frame1";
        code.data = {0x10, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00};
        movie.Add(code);
    } else {
        swf::DoAction action;
        action.actions = {0x07, 0x00};  // stop
        movie.Add(action);
    }
    // Two frames.
    movie.ShowFrame().ShowFrame();
    return movie.Write();
}

TEST(SwfPlay, WarnsThatActionScript3IsNotRunAndPlaysOn) {
    TempDir dir;
    const std::string warning =
        "swfplay: warning: this movie's scripts are ActionScript 3, which the player does not "
        "run yet; the frames may be wrong\n";
    for (const bool actionScript3 : {true, false}) {
        ASSERT_TRUE(
            testing_support::WriteBytes(dir.File("movie.swf"), ScriptedMovie(actionScript3)));
        const Result r =
            Swfplay(dir, "'" + dir.File("movie.swf") + "' --png '" + dir.File("out.png") + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        // An exact match: the ActionScript 1 movie must print nothing at all on stderr.
        EXPECT_EQ(r.err, actionScript3 ? warning : "");
        Png png;
        EXPECT_TRUE(ReadPng(dir.File("out.png"), png)) << "the frames are still written";
    }
}

}  // namespace

namespace {

// 20 frames at 10 fps; a 0.5 s 44.1 kHz tone (amplitude 10000, mono) starts on frame 5.
std::vector<uint8_t> ToneMovie() {
    testing_support::MovieBuilder movie(40, 30, 10, 20);
    flash::swf::DefineSound sound;
    sound.id = 1;
    sound.format = flash::swf::SoundFormat::PcmLittleEndian;
    sound.rate = 3;
    sound.is16Bit = true;
    // 22050 samples at 44100 Hz are 0.5 s.
    sound.sampleCount = 22050;
    for (uint32_t i = 0; i < sound.sampleCount; ++i) {
        // 441 Hz is one cycle per 100 samples. Each 16-bit sample is stored low byte first.
        const auto s = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 441 * i / 44100.0));
        sound.data.push_back(static_cast<uint8_t>(s & 0xFF));
        sound.data.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    movie.Add(sound);
    for (int f = 0; f < 20; ++f) {
        // f == 4 is the fifth frame, so the sound starts 4 × 4410 samples in.
        if (f == 4) {
            flash::swf::StartSound start;
            start.soundId = 1;
            movie.Add(start);
        }
        movie.ShowFrame();
    }
    return movie.Write();
}

// Takes interleaved stereo: sample i of channel c is at 2i + c, and from/to count sample pairs. An
// empty range gives 0 rather than dividing by zero.
double SegmentRms(const std::vector<int16_t>& stereo, size_t from, size_t to, int channel) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

TEST(SwfPlay, WavHoldsEventSoundsFromTheFrameThatStartsThem) {
    TempDir dir;
    ASSERT_TRUE(testing_support::WriteBytes(dir.File("tone.swf"), ToneMovie()));
    auto result =
        Swfplay(dir, "'" + dir.File("tone.swf") + "' --wav '" + dir.File("out.wav") + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<uint8_t> wav = testing_support::ReadBytes(dir.File("out.wav"));
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The data is read as if the WAV header is exactly 44 bytes long.
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    // 20 frames of 4410 samples each.
    ASSERT_EQ(samples.size(), 2u * 20 * 4410);
    // At 10 fps each frame is 44100 / 10 = 4410 samples, so there are 2 × 20 × 4410 = 176400
    // values in all.
    const size_t start = 4 * 4410;
    // Exact silence before the starting frame.
    EXPECT_EQ(SegmentRms(samples, 0, start, 0), 0.0);
    for (int channel : {0, 1}) {
        // The mono tone is on both channels, and a sine of amplitude 10000 has an RMS of 10000/√2
        // ≈ 7071, here within 50.
        EXPECT_NEAR(SegmentRms(samples, start, start + 22050, channel), 10000 / std::sqrt(2.0), 50);
    }
    // Silence again from the end of the 0.5 s tone to the end of frame 20.
    EXPECT_EQ(SegmentRms(samples, start + 22050, 20 * 4410, 0), 0.0);
}

}  // namespace
