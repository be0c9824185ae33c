// reelwright-cli scan and convert of a movie on the web, against a test server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"
#include "tests/support/HttpServer.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::BinPath;
using testing_support::IsolatedHome;
using testing_support::RunProcess;

// A 160 x 120 movie of a few frames: a square moving across the stage.
std::string SmallMovie(int frames) {
    using namespace flash::swf;
    testing_support::MovieBuilder movie(160, 120, 25, frames, 8);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x204080)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0xF0C020))).Rectangle(0, 0, 600, 600);
    movie.Add(square.Build(1));
    for (int f = 0; f < frames; ++f) {
        Matrix m;
        m.tx = f * 40;
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m).ShowFrame();
    }
    const std::vector<uint8_t> bytes = movie.Write();
    return std::string(bytes.begin(), bytes.end());
}

class CliWeb : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ::setenv("TMPDIR", temporary_.Path().c_str(), 1);
        // ASSERT in SetUp ends the test before any body runs if the server did not come up.
        ASSERT_TRUE(server_.Ready());
        // The page offers three movies in three ways: a param of an object sized 640x480, an embed
        // inside the framed page, and a bare path inside a script with no size. Relative names
        // resolve against /movies/; the script's path starts with a slash and so resolves against
        // the server root.
        server_.Set("/movies/page.html",
                    testing_support::HtmlPage(
                        "<html><body>"
                        "<object classid=\"clsid:d27cdb6e-ae6d-11cf-96b8-444553540000\" "
                        "width=\"640\" height=\"480\"><param name=\"movie\" value=\"intro.swf\">"
                        "</object><iframe src=\"frame.html\"></iframe>"
                        "<script>var extra = \"/other/extra.swf\";</script></body></html>"));
        server_.Set("/movies/frame.html",
                    testing_support::HtmlPage("<embed src=\"banner.swf\" width=\"468\" "
                                              "height=\"60\">"));
        // Only intro.swf is served, so banner.swf and extra.swf give 404 when downloaded; the
        // download and convert failure cases rely on that.
        server_.Set("/movies/intro.swf", testing_support::Binary(movie_));
        server_.Set("/plain.html", testing_support::HtmlPage("<p>no movies here</p>"));
    }
    // Only TMPDIR is unset; the proxy variables stay set for the rest of the process.
    void TearDown() override { ::unsetenv("TMPDIR"); }
    // Files and folders the command line left in the temporary folder.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Members are built in declaration order, so temporary_ and server_ exist before SetUp reads
    // them, and movie_ is built again for every test.
    IsolatedHome home_;
    testing_support::TempDir temporary_;
    testing_support::HttpServer server_;
    const std::string movie_ = SmallMovie(40);
};

// Each line is index, tab, address, tab, width x height, sorted by area: 640x480 comes before
// 468x60, which comes before the unsized 0x0 entry.
TEST_F(CliWeb, ScanListsTheMoviesOfThePageAndItsFramesLargestFirst) {
    const auto result =
        RunProcess({BinPath("reelwright-cli"), "scan", server_.Url("/movies/page.html")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "1\t" + server_.Url("/movies/intro.swf") + "\t640x480\n" + "2\t" +
                              server_.Url("/movies/banner.swf") + "\t468x60\n" + "3\t" +
                              server_.Url("/other/extra.swf") + "\t0x0\n");

    // With --no-frames the framed page is not followed, so only banner.swf, which is found through
    // the iframe, should drop out.
    const auto withoutFrames = RunProcess(
        {BinPath("reelwright-cli"), "scan", server_.Url("/movies/page.html"), "--no-frames"});
    ASSERT_EQ(withoutFrames.exitCode, 0) << withoutFrames.err;
    EXPECT_EQ(withoutFrames.out.find("banner.swf"), std::string::npos);
}

// The --download index counts from 1 in the order that scan prints, so 1 is intro.swf; on success
// stdout holds only the path written.
TEST_F(CliWeb, ScanDownloadFetchesTheChosenMovie) {
    const std::string out = home_.Path() + "/got.swf";
    const auto result =
        RunProcess({BinPath("reelwright-cli"), "scan", server_.Url("/movies/page.html"),
                    "--download", "1", "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, out + "\n");
    EXPECT_EQ(testing_support::ReadText(out), movie_);

    // A movie the server does not have: the reason, and no file.
    const std::string missing = home_.Path() + "/missing.swf";
    // Index 2 is banner.swf, which the server lacks: exit code 1, the server's status in the
    // message, and nothing written at the --out path.
    const auto failed =
        RunProcess({BinPath("reelwright-cli"), "scan", server_.Url("/movies/page.html"),
                    "--download", "2", "--out", missing});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Failed to download file."), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("HTTP status 404"), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Failures at run time exit with 1 and misuse of the command line exits with 2: --download without
// --out, and index 0 because numbering starts at 1. An index above the count is a run-time failure
// that states the range.
TEST_F(CliWeb, ScanFailuresAreToldWithTheirExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"scan", server_.Url("/plain.html")}, 1, "No found flash on the web."},
        {{"scan", server_.Url("/gone.html")}, 1, "HTTP status 404"},
        {{"scan", "file:///etc/passwd"}, 1, "not an http or https address"},
        {{"scan", server_.Url("/movies/page.html"), "--download", "9", "--out", "x.swf"},
         1,
         "the page has 3 movies (1 to 3)"},
        {{"scan"}, 2, "Usage: reelwright-cli scan"},
        {{"scan", server_.Url("/movies/page.html"), "--download", "1"}, 2, "Usage"},
        {{"scan", server_.Url("/movies/page.html"), "--download", "0", "--out", "x"}, 2, "Usage"},
    };
    const auto help = RunProcess({BinPath("reelwright-cli"), "--help"});
    EXPECT_NE(help.out.find("scan URL"), std::string::npos);
    EXPECT_NE(help.out.find("no scripts run"), std::string::npos);
    for (const Case& c : cases) {
        std::vector<std::string> argv{BinPath("reelwright-cli")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto result = RunProcess(argv);
        // The last argument is printed with each failure so the reader can tell which case broke.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// The output folder is named after the movie file's stem, here intro, and holds index.html and the
// chosen formats. No entry starting with the tool's name may stay behind in TMPDIR, which is where
// the downloaded copy would be kept.
TEST_F(CliWeb, ConvertDownloadsAMovieGivenByItsAddressFirstAndRemovesTheDownload) {
    const std::string root = home_.Path() + "/videos";
    const auto result =
        RunProcess({BinPath("reelwright-cli"), "convert", server_.Url("/movies/intro.swf"), "--out",
                    root, "--formats", "mp4", "--size", "160x120", "--fps", "25"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, root + "/intro/index.html\n");
    EXPECT_TRUE(std::filesystem::exists(root + "/intro/video.mp4"));
    for (const std::string& name : Leftovers()) {
        EXPECT_EQ(name.find("reelwright-cli-"), std::string::npos) << name;
    }

    // A failed download must create no output folder for the movie and must also remove its
    // scratch download.
    const auto failed = RunProcess({BinPath("reelwright-cli"), "convert",
                                    server_.Url("/movies/none.swf"), "--out", root + "2"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Failed to download file."), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(root + "2/none"));
    for (const std::string& name : Leftovers()) {
        EXPECT_EQ(name.find("reelwright-cli-"), std::string::npos) << name;
    }
}

}  // namespace
