// reelwright-cli grab and play: the preview player run headless from the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/capture/Adjustments.h"
#include "engine/capture/FrameOps.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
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

// 120 x 90, 25 fps, `frames` frames: a green square turning and crossing a blue stage over a
// striped backdrop; every frame differs and has anti-aliased edges.
std::vector<uint8_t> TurningSquare(int frames) {
    using namespace flash::swf;
    testing_support::MovieBuilder movie(120, 90, 25, frames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x2040A0)});
    ShapeBuilder stripes;
    const uint32_t light = stripes.AddSolidFill(Rgba::FromRgb(0xD0D0D0));
    // Shape coordinates are twips, 20 to the pixel: stripe i starts at i * 400 twips (20 px) and
    // is 10 px wide and the full 90 px tall, so six stripes cover x 0 to 110 px.
    for (int i = 0; i < 6; ++i) stripes.Fill1(light).Rectangle(i * 400, 0, 200, 1800);
    movie.Add(stripes.Build(1));
    ShapeBuilder square;
    // The square spans -300 to 300 twips, 30 px centred on its own origin, so the matrix below
    // turns it about its centre while tx and ty place that centre.
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0x30C040))).Rectangle(-300, -300, 600, 600);
    movie.Add(square.Build(2));
    movie.Place(1, 1, false);
    for (int f = 0; f < frames; ++f) {
        // At 0.13 radians a frame, frame 17 is turned by 2.21 radians; a, b, c and d form a pure
        // rotation with no scaling.
        const double angle = f * 0.13;
        Matrix m;
        m.a = m.d = std::cos(angle);
        m.b = std::sin(angle);
        m.c = -m.b;
        // The product is reduced before the offset is added, so the centre wraps: frame 50 gives
        // 1850 % 1800 = 50 and tx = 350 twips, and frame 45 gives ty = 400 + 35 = 435.
        m.tx = 300 + f * 37 % 1800;
        m.ty = 400 + f * 23 % 1000;
        // Frame 0 places character 2 at depth 2; every later frame passes no character and sets
        // the move flag, so only the matrix of the object already there changes.
        movie.Place(2, f == 0 ? std::optional<uint16_t>(2) : std::nullopt, f > 0, m).ShowFrame();
    }
    return movie.Write();
}

// A failed load is recorded as a test failure and the untouched default picture is returned, so
// the caller's comparisons still run.
mervane::Picture Load(const std::string& path) {
    mervane::Picture picture;
    std::string error;
    EXPECT_TRUE(mervane::LoadPicture(path, picture, error)) << path << ": " << error;
    return picture;
}

// Compares the first three bytes of each four-byte pixel and ignores the fourth; pictures of
// different sizes give SIZE_MAX, so an expectation of zero differences fails.
size_t DifferentPixels(const mervane::Picture& a, const mervane::Picture& b) {
    if (a.width != b.width || a.height != b.height) return SIZE_MAX;
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        n += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] ||
             a.pixels[i + 2] != b.pixels[i + 2];
    }
    return n;
}

class PreviewCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs ahead of every Load, SavePicture and GetImageEncoder call in these tests.
        mervane::StartImaging();
        movie_ = home_.Path() + "/turning.swf";
        // Sixty frames, which grab numbers 0 to 59, the range the out-of-range case below quotes.
        ASSERT_TRUE(WriteBytes(movie_, TurningSquare(60)));
    }
    std::string File(const std::string& name) const { return home_.Path() + "/" + name; }

    IsolatedHome home_;
    std::string movie_;
};

TEST_F(PreviewCommands, GrabOfFrameNEqualsTheMoviePlayedToFrameNPlusOne) {
    // The first, a middle and the last frame: grab counts from 0 while swfplay counts frames
    // played, so grab frame N must match N + 1 frames played exactly, anti-aliased edges included.
    for (int frame : {0, 17, 59}) {
        const std::string grab = File("grab" + std::to_string(frame) + ".png");
        auto result = RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame",
                                  std::to_string(frame), "--out", grab});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string played = File("played" + std::to_string(frame) + ".png");
        result = RunProcess(
            {BinPath("swfplay"), movie_, "--frames", std::to_string(frame + 1), "--png", played});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const mervane::Picture a = Load(grab), b = Load(played);
        EXPECT_EQ(a.width, 120);
        EXPECT_EQ(a.height, 90);
        EXPECT_EQ(DifferentPixels(a, b), 0u) << "frame " << frame;
    }
}

TEST_F(PreviewCommands, BrightnessContrastAndWatermarkChangeTheGrabExactly) {
    const std::string plain = File("plain.bmp"), adjusted = File("adjusted.bmp");
    auto result =
        RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "9", "--out", plain});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "9", "--out",
                         adjusted, "--brightness", "35", "--contrast", "-20"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The expected picture is the plain grab passed through the table built from brightness 35 and
    // contrast -20; pixels.size() / 4 is the pixel count.
    mervane::Picture expected = Load(plain);
    mervane::ApplyEffectTable(mervane::BuildEffectTable(35, -20), expected.pixels.data(),
                              expected.pixels.size() / 4);
    EXPECT_EQ(DifferentPixels(Load(adjusted), expected), 0u);

    // An opaque 7 x 5 watermark lands at the top left at its own size.
    mervane::Picture mark = mervane::MakePicture(7, 5);
    // Every pixel gets the same four bytes, the last 0xFF; the checks below look for bytes 0 and 2
    // in the grab.
    for (size_t i = 0; i < mark.pixels.size(); i += 4) {
        mark.pixels[i] = 0x10;
        mark.pixels[i + 1] = 0x20;
        mark.pixels[i + 2] = 0xF0;
        mark.pixels[i + 3] = 0xFF;
    }
    // The png buffer, filled by GetImageEncoder from a .png name, is what SavePicture is handed to
    // write the mark.
    uint8_t png[16];
    ASSERT_NE(mervane::GetImageEncoder(u"m.png", png), nullptr);
    ASSERT_TRUE(mervane::SavePicture(mark, File("mark.png"), png));
    const std::string marked = File("marked.png");
    result = RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "9", "--out", marked,
                         "--watermark", File("mark.png")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const mervane::Picture withMark = Load(marked), without = Load(plain);
    // Pixel (x, y) starts at byte (y * 120 + x) * 4, so (6, 4) is at 1944; inside the 7 x 5 corner
    // the mark's bytes must show, and elsewhere the first three bytes must equal the plain grab.
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
            const uint8_t* p = &withMark.pixels[(y * 120 + x) * 4];
            const uint8_t* q = &without.pixels[(y * 120 + x) * 4];
            if (x < 7 && y < 5) {
                EXPECT_EQ(p[2], 0xF0);
                EXPECT_EQ(p[0], 0x10);
            } else {
                // ASSERT stops at the first stray pixel instead of reporting thousands.
                ASSERT_EQ(std::memcmp(p, q, 3), 0) << x << "," << y;
            }
        }
    }
}

TEST_F(PreviewCommands, GrabRefusesWhatItCannotDo) {
    // Failures at run time exit 1 with a message, while a malformed command line, such as a
    // negative frame or no --frame at all, exits 2 with the usage text.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"grab", File("missing.swf"), "--frame", "0", "--out", File("a.png")},
         1,
         "Failed to open the file.\n"},
        {{"grab", movie_, "--frame", "60", "--out", File("a.png")},
         1,
         "reelwright-cli: the movie has 60 frames (0 to 59)\n"},
        {{"grab", movie_, "--frame", "3", "--out", File("a.webp")},
         1,
         "reelwright-cli: could not write " + File("a.webp") + " (bmp, jpg, png, tif or gif)\n"},
        {{"grab", movie_, "--frame", "3", "--out", File("a.png"), "--watermark", movie_},
         1,
         "reelwright-cli: " + movie_ + " is not a picture\n"},
        {{"grab", movie_, "--frame", "-1", "--out", File("a.png")}, 2, "Usage:"},
        {{"grab", movie_, "--out", File("a.png")}, 2, "Usage:"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{BinPath("reelwright-cli")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto result = RunProcess(argv);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[4];
        // rfind from position 0 matches only at the start, so the message must be a prefix of
        // stderr and "Usage:" stands for the whole usage text.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
    // The refused .webp output must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(File("a.webp")));
}

TEST_F(PreviewCommands, AdjustmentsChangeTheGrabAsTheirDefinitionsSay) {
    const std::string plain = File("plain.bmp");
    auto result =
        RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "9", "--out", plain});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const mervane::Picture original = Load(plain);

    // Exposure -50 is one stop down: every level halves, rounded half up.
    const std::string darker = File("darker.bmp");
    result = RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "9", "--out", darker,
                         "--exposure", "-50"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    mervane::Picture expected = original;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        // (v + 1) / 2 rounds half up: 255 gives 128, 3 gives 2, 0 stays 0; every fourth byte is
        // left as it was.
        if (i % 4 != 3) expected.pixels[i] = uint8_t((original.pixels[i] + 1) / 2);
    }
    EXPECT_EQ(DifferentPixels(Load(darker), expected), 0u);

    // Every option at once lands in the task: the grab is the plain one through the brightness
    // table and the adjustments.
    const std::string all = File("all.bmp");
    result = RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "9", "--out", all,
                         "--brightness", "10", "--contrast", "5", "--hue", "20", "--saturation",
                         "-10", "--lightness", "5", "--blur", "2", "--blur-expand-edge",
                         "--sharpen-radius", "1", "--sharpen-amount", "8", "--tint-hue", "-60",
                         "--tint-amount", "10", "--cyan-red", "3", "--magenta-green", "-4",
                         "--yellow-blue", "5", "--highlight", "6", "--midtone", "7", "--shadow",
                         "8", "--exposure", "9", "--density", "10", "--white-saturation", "11",
                         "--black-saturation", "12"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    expected = original;
    // The brightness and contrast table is applied first and the adjuster second, the order the
    // combined grab is compared against.
    mervane::ApplyEffectTable(mervane::BuildEffectTable(10, 5), expected.pixels.data(),
                              expected.pixels.size() / 4);
    mervane::PictureAdjuster adjuster;
    // Each field is named, so any field left out keeps its default.
    adjuster.Choose({.hue = 20, .saturation = -10, .lightness = 5, .blurRadius = 2,
                     .blurExpandEdge = true, .sharpenRadius = 1, .sharpenAmount = 8,
                     .tintHue = -60, .tintAmount = 10, .highlight = 6, .midtone = 7, .shadow = 8,
                     .cyanRed = 3, .magentaGreen = -4, .yellowBlue = 5, .exposure = 9,
                     .density = 10, .whiteSaturation = 11, .blackSaturation = 12});
    adjuster.Apply(expected.pixels.data(), expected.width, expected.height);
    EXPECT_EQ(DifferentPixels(Load(all), expected), 0u);
}

// Each value is just past its range or is not a whole number (2.5, x, an empty string); every
// refusal exits 2 with a message naming the option's full range.
TEST_F(PreviewCommands, AdjustmentOptionsOutsideTheirRangesAreRefused) {
    const struct {
        const char* option;
        const char* value;
        const char* range;
    } cases[] = {
        {"--brightness", "101", "-100 to 100"},  {"--contrast", "-101", "-100 to 100"},
        {"--hue", "91", "-90 to 90"},            {"--saturation", "-51", "-50 to 50"},
        {"--lightness", "51", "-50 to 50"},      {"--blur", "-1", "0 to 100"},
        {"--blur", "2.5", "0 to 100"},           {"--sharpen-radius", "101", "0 to 100"},
        {"--sharpen-amount", "51", "0 to 50"},   {"--tint-hue", "-91", "-90 to 90"},
        {"--tint-amount", "x", "-50 to 50"},     {"--cyan-red", "51", "-50 to 50"},
        {"--magenta-green", "-51", "-50 to 50"}, {"--yellow-blue", "", "-50 to 50"},
        {"--highlight", "-1", "0 to 50"},        {"--midtone", "51", "0 to 50"},
        {"--shadow", "99", "0 to 50"},           {"--exposure", "-101", "-100 to 100"},
        {"--density", "101", "-100 to 100"},     {"--white-saturation", "101", "0 to 100"},
        {"--black-saturation", "-1", "0 to 100"},
    };
    for (const auto& c : cases) {
        auto result = RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "2",
                                  "--out", File("a.png"), c.option, c.value});
        EXPECT_EQ(result.exitCode, 2) << c.option;
        EXPECT_EQ(result.err.rfind(std::string("reelwright-cli: ") + c.option +
                                       " takes a whole number from " + c.range + "\n",
                                   0),
                  0u)
            << result.err;
    }
    // A value missing at the end of the line.
    auto result = RunProcess({BinPath("reelwright-cli"), "grab", movie_, "--frame", "2", "--out",
                              File("a.png"), "--hue"});
    // A value missing at the end is refused with the same message as a bad one.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.rfind("reelwright-cli: --hue takes a whole number from -90 to 90\n", 0),
              0u)
        << result.err;
    // None of the refused runs may have written the output picture.
    EXPECT_FALSE(std::filesystem::exists(File("a.png")));
}

TEST_F(PreviewCommands, PlayAtFullSpeedReportsPositionTimeAndTheEnd) {
    const std::string longMovie = File("long.swf");
    // Several whole seconds of movie time pass before this movie ends, and the 20-second limit
    // lies well beyond that, so the run must end with the movie.
    ASSERT_TRUE(WriteBytes(longMovie, TurningSquare(130)));
    auto result = RunProcess(
        {BinPath("reelwright-cli"), "play", longMovie, "--full-speed", "--seconds", "20"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 130 frames at 25 fps: 5.2 s of movie time, reported second by second; then the end.
    for (int s = 1; s <= 5; ++s) {
        EXPECT_NE(result.out.find("time " + std::to_string(s) + "\n"), std::string::npos)
            << result.out;
    }
    // Only the presence of some frame line is checked, not its number.
    EXPECT_NE(result.out.find("frame "), std::string::npos);
    EXPECT_NE(result.out.find("finished\n"), std::string::npos) << result.out;
}

}  // namespace
