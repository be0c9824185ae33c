// reelwright-cli convert ends in a web page: the options that shape it, the poster it takes, the
// checks it makes before recording, and conversions side by side that never mix their pictures.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BinPath;
using testing_support::IsolatedHome;
using testing_support::ReadText;
using testing_support::RunProcess;
using testing_support::WriteBytes;

using Rgb = std::array<int, 3>;

// 160 x 120 at 25 fps. Frame f shows a stage-filling rectangle of colour colours[f % n], so the
// picture of every frame is known.
std::vector<uint8_t> ColourMovie(const std::vector<uint32_t>& colours, int frames) {
    using namespace flash::swf;
    // The builder takes the stage size in pixels, the frame rate and the frame count. The
    // background is black, so any spot the rectangle fails to cover reads 0,0,0.
    testing_support::MovieBuilder movie(160, 120, 25, frames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x000000)});
    for (size_t i = 0; i < colours.size(); ++i) {
        ShapeBuilder fill;
        // Colour i becomes shape id i + 1. Sizes are in twips, 20 to a pixel, so 3200 x 2400
        // covers the whole 160 x 120 stage.
        fill.Fill1(fill.AddSolidFill(Rgba::FromRgb(colours[i]))).Rectangle(0, 0, 3200, 2400);
        movie.Add(fill.Build(static_cast<uint16_t>(i + 1)));
    }
    // Shapes never placed, so that even a few frames make a file the header reader accepts.
    for (uint16_t id = 100; id < 110; ++id) {
        ShapeBuilder unused;
        // Each unused square is 20 * id twips wide, which is id pixels: 100 to 109 pixels for ids
        // 100 to 109.
        unused.Fill1(unused.AddSolidFill(Rgba::FromRgb(0))).Rectangle(0, 0, 20 * id, 20 * id);
        movie.Add(unused.Build(id));
    }
    for (int f = 0; f < frames; ++f) {
        // The shown id cycles through the colours. With five colours, frame 7 shows id 7 % 5 + 1 =
        // 3, the third colour.
        const auto id = static_cast<uint16_t>(f % colours.size() + 1);
        // Depth 1 is emptied before every frame after the first. Place, with false as its third
        // argument, then puts the frame's shape there as a new object.
        if (f > 0) movie.Add(RemoveObject{.version = 2, .depth = 1});
        movie.Place(1, id, false).ShowFrame();
    }
    return movie.Write();
}

// Shifts bind tighter than &, so each channel is shifted first and then masked. 0x2060C0 gives
// {32, 96, 192}.
Rgb RgbOf(uint32_t colour) {
    return {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
}

// The error text is dropped. The caller gets whatever LoadPicture left in the picture, and
// Middle's Empty check is what turns a failed load into a visible mismatch.
mervane::Picture Load(const std::string& path) {
    mervane::Picture picture;
    std::string error;
    mervane::LoadPicture(path, picture, error);
    return picture;
}

// Pixels take four bytes each, in blue, green, red, alpha order (the order Publish::Picture
// writes), so they are read back into red, green, blue. A 160 x 120 picture is sampled at row 60,
// column 80. An empty picture yields -1,-1,-1, which equals no real colour, so comparisons fail.
Rgb Middle(const mervane::Picture& picture) {
    if (picture.Empty()) return {-1, -1, -1};
    const uint8_t* p = picture.Row(picture.height / 2) + picture.width / 2 * 4;
    return {p[2], p[1], p[0]};
}

// The middle of the first picture FFmpeg decodes from a video file.
Rgb FirstFrameMiddle(const std::string& video, const std::string& work) {
    // Every call writes the same first.png in the work folder, and -y lets ffmpeg overwrite the
    // file left by the previous call.
    const std::string png = work + "/first.png";
    auto result =
        RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", video, "-frames:v", "1", png});
    // EXPECT rather than ASSERT, because the helper returns a value. When ffmpeg fails, the
    // function still loads whatever first.png holds.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return Middle(Load(png));
}

// Every channel must lie within tolerance. {100,100,100} against {110,95,100} passes with 12, but
// fails with 8 because 10 > 8.
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

// Formats a colour as "r,g,b" for failure messages.
std::string Show(const Rgb& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// Each test gets a fresh isolated home, with the output root videos inside it.
class Publish : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts the imaging library before any test loads or saves a picture.
        mervane::StartImaging();
        root_ = home_.Path() + "/videos";
        // The root exists before any convert runs. The refusal test checks that it is still empty
        // afterwards.
        fs::create_directories(root_);
    }
    // A failed write is reported, but the path is still returned, so the test goes on and fails
    // later at the CLI.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = home_.Path() + "/" + name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    // Fills a w x h picture with one opaque colour, in the blue, green, red, alpha byte order that
    // Middle reads. 0x30A050 stores 0x50, 0xA0, 0x30, 255 in every pixel.
    std::string Picture(const std::string& name, int32_t w, int32_t h, uint32_t colour) {
        mervane::Picture picture = mervane::MakePicture(w, h);
        for (size_t at = 0; at < picture.pixels.size(); at += 4) {
            picture.pixels[at] = colour & 0xFF;
            picture.pixels[at + 1] = colour >> 8 & 0xFF;
            picture.pixels[at + 2] = colour >> 16 & 0xFF;
            picture.pixels[at + 3] = 255;
        }
        const std::string path = home_.Path() + "/" + name;
        EXPECT_TRUE(mervane::SavePicture(picture, path, mervane::g_ImageEncoderSlots[4].data()));
        return path;
    }
    // args is taken by value so that the binary path can be put in front of the caller's
    // arguments.
    testing_support::ProcessResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), BinPath("reelwright-cli"));
        return RunProcess(args);
    }

    IsolatedHome home_;
    std::string root_;
};

// The output is tab-separated with a header row. Only Showcase, index 3, carries an advertisement,
// and the refusal cases rely on that.
TEST_F(Publish, TheTemplatesAreListed) {
    auto result = Cli({"templates"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "index\tname\tadvertisement\n0\tPlain\tno\n1\tCinema\tno\n2\tGallery\tno\n"
              "3\tShowcase\tyes\n");
}

// Each case converts into its own numbered folder, so pages and posters from different cases never
// overwrite one another.
TEST_F(Publish, ThePageFollowsTheOptions) {
    const std::string movie = Write("clip.swf", ColourMovie({0x2060C0}, 10));
    const std::string ad = Picture("ad.png", 400, 100, 0x30A050);
    const std::string poster = Picture("own-poster.png", 16, 16, 0xC02040);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> present;  // in index.html
        std::vector<std::string> absent;
        // The expected centre colour of poster.png: the movie's colour, or the user's poster when
        // one is given.
        Rgb poster;
    } cases[] = {
        {"the settings' choices and the first template",
         {},
         {"class=\"video-js vjs-plain\"", "controls=\"controls\" autoplay=\"autoplay\"  data-setup",
          "\"controls\": true, \"autoplay\": true }"},
         {"loop=", "sponsor"},
         RgbOf(0x2060C0)},
        {"a template by name in any case, no controls, no autoplay, looping",
         {"--template", "cINEMA", "--no-controls", "--no-autoplay", "--loop"},
         {"class=\"video-js vjs-cinema\"", "playsinline   loop=\"loop\"",
          "\"poster\":\"poster.png\", \"loop\": true}"},
         {"controls=", "autoplay"},
         RgbOf(0x2060C0)},
        {"an advertisement and a poster of the user's",
         {"--template", "3", "--ad", ad, "--ad-link", "https://shop.example/?a=1&b=2", "--poster",
          poster},
         {"class=\"video-js vjs-showcase\"",
          "<a class=\"sponsor-link\" href=\"https://shop.example/?a=1&amp;b=2\"",
          "src=\"ad/logo.png\" width=\"160\" height=\"40\""},
         {"autoplay"},
         RgbOf(0xC02040)},
    };
    // Folders are numbered 0, 1 and 2 in case order. That is why the advertisement case's logo is
    // read from root_/2 below.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = root_ + "/" + std::to_string(run++);
        std::vector<std::string> args{"convert",   movie, "--out",  out,
                                      "--formats", "mp4", "--size", "160x120"};
        // The case's options follow the fixed ones. The expected texts include the exact spacing
        // the page keeps where attributes are left out.
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto result = Cli(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The page goes into a folder named after the movie file without its extension, so
        // clip.swf gives out/clip.
        const std::string folder = out + "/clip";
        // On success the CLI prints nothing but the page path and a newline.
        EXPECT_EQ(result.out, folder + "/index.html\n");
        const std::string page = ReadText(folder + "/index.html");
        for (const std::string& text : c.present)
            EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
        for (const std::string& text : c.absent)
            EXPECT_EQ(page.find(text), std::string::npos) << text;
        // The player's script and style files must sit beside the page.
        for (const char* file :
             {"style.css", "script.js", "video.core.min.js", "video-js.min.css"}) {
            EXPECT_TRUE(fs::is_regular_file(folder + "/" + file)) << file;
        }
        // Each poster must come out at the video size, 160 x 120. This includes the user's 16 x 16
        // poster.
        const mervane::Picture picture = Load(folder + "/poster.png");
        EXPECT_EQ(picture.width, 160);
        EXPECT_EQ(picture.height, 120);
        EXPECT_EQ(Middle(picture), c.poster);
    }
    // The advertisement fitted into the 160 x 120 video.
    const mervane::Picture logo = Load(root_ + "/2/clip/ad/logo.png");
    EXPECT_EQ(logo.width, 160);
    EXPECT_EQ(logo.height, 40);
}

TEST_F(Publish, ThePosterIsTheFirstRecordedPictureAsThePreviewShowsIt) {
    // Five distinct colours over 20 frames. The clip starts 0, 3 and 1 pick colours[0], colours[3]
    // and colours[1] before adjustment.
    const std::vector<uint32_t> colours = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020, 0x20E0E0};
    const std::string movie = Write("colours.swf", ColourMovie(colours, 20));
    // The picture adjustments reach the recording as they reach the preview.
    struct Case {
        // clipStart is used as --clip-start, as grab's --frame and as an index into colours, so it
        // must stay below colours.size().
        int clipStart;
        std::vector<std::string> adjustments;
    } cases[] = {{0, {"--brightness", "30"}},
                 {3, {"--brightness", "30"}},
                 {1, {"--hue", "60", "--exposure", "-40", "--blur", "3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipStart);
        const std::string out = root_ + "/clip" + std::to_string(c.clipStart);
        std::vector<std::string> convert = {"convert", movie, "--out", out, "--formats", "mp4",
                                            "--size", "160x120", "--clip-start",
                                            std::to_string(c.clipStart)};
        convert.insert(convert.end(), c.adjustments.begin(), c.adjustments.end());
        auto result = Cli(convert);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // All cases share one grab file, and each case overwrites it.
        const std::string grab = home_.Path() + "/grab.bmp";
        std::vector<std::string> grabArgs = {"grab", movie, "--frame", std::to_string(c.clipStart),
                                             "--out", grab};
        grabArgs.insert(grabArgs.end(), c.adjustments.begin(), c.adjustments.end());
        auto grabbed = Cli(grabArgs);
        ASSERT_EQ(grabbed.exitCode, 0) << grabbed.err;
        const mervane::Picture poster = Load(out + "/colours/poster.png");
        const mervane::Picture expected = Load(grab);
        ASSERT_FALSE(poster.Empty());
        // The bytes must be exactly equal, so poster and grab must render the same frame with the
        // same adjustments.
        EXPECT_EQ(poster.pixels, expected.pixels);
        // The poster must differ from the movie's raw colour, which shows that the adjustments
        // were applied to it.
        EXPECT_NE(Middle(poster), RgbOf(colours[c.clipStart])) << "adjusted";
        // And it is the video's first picture.
        const Rgb first = FirstFrameMiddle(out + "/colours/video.mp4", home_.Path());
        // A tolerance of 12 per channel absorbs the loss from encoding the mp4.
        EXPECT_TRUE(Near(first, Middle(poster), 12)) << Show(first) << " " << Show(Middle(poster));
    }
}

// The watermark's place is kept in output pixels. With the bottom-right quarter of the movie
// filling a 320 x 240 video, a 32 x 24 watermark aligned right and bottom lies in the video's
// corner at its own size (drawn before the crop, it would have missed the picture).
TEST_F(Publish, TheWatermarkLiesInTheVideosCornerWhateverTheTrim) {
    const std::string movie = Write("flat.swf", ColourMovie({0x2040C0}, 10));
    const std::string mark = Picture("mark.png", 32, 24, 0xFFFFFF);
    // The trimmed area is 80 x 60 movie pixels, shown four times larger in the 320 x 240 video.
    auto result = Cli({"convert", movie, "--out", root_, "--formats", "mp4", "--size", "320x240",
                       "--trim", "80,60,80,60", "--watermark", mark, "--watermark-align",
                       "right,bottom"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string png = home_.Path() + "/first.png";
    auto decoded = RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i",
                               root_ + "/flat/video.mp4", "-frames:v", "1", png});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    const mervane::Picture frame = Load(png);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    // Reads pixel x, y of the decoded frame as red, green, blue from its blue, green, red, alpha
    // bytes.
    auto at = [&](int x, int y) -> Rgb {
        const uint8_t* p = frame.Row(y) + x * 4;
        return {p[2], p[1], p[0]};
    };
    const Rgb white = {255, 255, 255}, movieColour = RgbOf(0x2040C0);
    struct Point {
        int x, y;
        // A reference to white or movieColour, both of which outlive the points array.
        const Rgb& expected;
    } points[] = {{304, 228, white}, {294, 222, white}, {316, 236, white},
                  {280, 228, movieColour}, {304, 210, movieColour}, {160, 120, movieColour},
                  {10, 10, movieColour}};
    // The 32 x 24 mark covers x 288 to 319 and y 216 to 239. Points 304,228, 294,222 and 316,236
    // lie inside it, while 280,228 (left of it) and 304,210 (above it) must show the movie.
    for (const Point& p : points) {
        EXPECT_TRUE(Near(at(p.x, p.y), p.expected, 16))
            << p.x << "," << p.y << ": " << Show(at(p.x, p.y));
    }
}

TEST_F(Publish, ConversionsSideBySideKeepTheirOwnPosters) {
    // Same user, same moment: the long conversion takes its poster long before it publishes, the
    // short one grabs in between.
    const uint32_t colourA = 0xD04030, colourB = 0x30A0D0;
    // 150 frames against 15 at 25 fps: six seconds of movie against six tenths of a second.
    const std::string movieA = Write("first.swf", ColourMovie({colourA}, 150));
    const std::string movieB = Write("second.swf", ColourMovie({colourB}, 15));
    const std::string tmp = home_.Path() + "/tmp";
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::vector<int> pids;
    for (const std::string& movie : {movieA, movieB}) {
        // Each child execs the CLI straight away, so the two conversions run at the same time.
        // Exit code 127 marks a failed exec, which the status check below reports.
        const int pid = ::fork();
        if (pid == 0) {
            const std::string cli = BinPath("reelwright-cli");
            ::execl(cli.c_str(), cli.c_str(), "convert", movie.c_str(), "--out", root_.c_str(),
                    "--formats", "mp4,webm", "--size", "160x120", "--realtime",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pids.push_back(pid);
    }
    // Each child must have exited normally with status 0.
    for (int pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::unsetenv("TMPDIR");
    // Each movie's folder takes its file name without the extension: first.swf gives first.
    const struct {
        std::string folder;
        uint32_t colour;
    } results[] = {{root_ + "/first", colourA}, {root_ + "/second", colourB}};
    for (const auto& r : results) {
        SCOPED_TRACE(r.folder);
        // An exact match: each poster shows only its own movie's colour, never the other's.
        EXPECT_EQ(Middle(Load(r.folder + "/poster.png")), RgbOf(r.colour));
        for (const char* video : {"/video.mp4", "/video.webm"}) {
            const Rgb first = FirstFrameMiddle(r.folder + video, home_.Path());
            EXPECT_TRUE(Near(first, RgbOf(r.colour), 12)) << video << " " << Show(first);
        }
    }
    // Their pictures lived in folders of their own, gone with them; the shared ones were unused.
    EXPECT_TRUE(fs::is_empty(tmp));
    const std::string shared = home_.Path() + "/.local/share/Tarnwick/Mervane/Poster";
    EXPECT_FALSE(fs::exists(shared + "/Grab.bmp"));
    EXPECT_FALSE(fs::exists(shared + "/Poster.bmp"));
}

TEST_F(Publish, WhatCannotBeMadeIsRefusedBeforeRecording) {
    const std::string movie = Write("m.swf", ColourMovie({0x808080}, 10));
    // A real picture, so the cases that use --ad fail because of the template or the link, not
    // because of the file.
    const std::string ad = Picture("ad.png", 40, 10, 0x30A050);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--template", "Nope"}, 1, "there is no template Nope (templates: Plain, Cinema,"},
        {{"--template", "4"}, 1, "there is no template 4"},
        {{"--ad", ad}, 1, "the template Plain shows no advertisement"},
        {{"--template", "Showcase", "--ad", ad, "--ad-link", "javascript:alert(1)"},
         1,
         "the advertisement link must be one http, https or mailto address"},
        {{"--template", "Showcase", "--ad", movie}, 1, "is not a picture (the advertisement)"},
        {{"--poster", movie}, 1, "is not a picture (the poster)"},
        {{"--ad-link", "https://shop.example/"}, 2, "Usage:"},
        {{"--ad-size", "10x10"}, 2, "Usage:"},
        {{"--template", "Showcase", "--ad", ad, "--ad-size", "0x10"}, 2, "Usage:"},
    };
    // Exit code 1 marks options that parse but cannot be made. Exit code 2 with usage text marks
    // options given without --ad, or a zero advertisement size.
    for (const Case& c : cases) {
        std::vector<std::string> args{"convert", movie, "--out", root_, "--formats", "mp4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = Cli(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // root_ must stay empty after every case, which also shows that no earlier case left
        // anything behind.
        EXPECT_TRUE(fs::is_empty(root_)) << c.message;
    }
}

TEST_F(Publish, AMissingOutputRootIsMade) {
    const std::string movie = Write("m.swf", ColourMovie({0x808080}, 5));
    // Three nested folders, none of which exists before the convert.
    const std::string root = home_.Path() + "/new/deeper/root";
    auto result = Cli({"convert", movie, "--out", root, "--formats", "mp4"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The printed path shows that the page went under the newly made root.
    EXPECT_EQ(result.out, root + "/m/index.html\n");
    EXPECT_TRUE(fs::is_regular_file(root + "/m/video.mp4"));
}

}  // namespace
