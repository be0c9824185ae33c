// The page generator on real folders: what it makes, keeps and removes, what it never touches
// (links out of its folders, anything when asked only for the path), and how it fails.
#include "engine/publish/PageGenerator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/capture/Job.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "engine/publish/FolderOps.h"
#include "engine/publish/Placeholders.h"
#include "mervane/Exports.h"
#include "mervane/Messages.h"
#include "tests/core/LoggedRun.h"
#include "tests/publish/PublishFixtures.h"

namespace mervane {
namespace {

namespace fs = std::filesystem;
using testing_support::AppFolder;
using testing_support::ReadText;
using testing_support::WriteBytes;
using testing_support::WriteUtf16;

// Creates any missing parent folders so fixtures can be written at nested paths.
bool WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A solid picture of w x h in the colour (B, G, R, A), saved as PNG.
bool WritePicture(const std::string& path, int32_t w, int32_t h, std::array<uint8_t, 4> bgra) {
    Picture picture = MakePicture(w, h);
    // Copies the four colour bytes into each pixel in turn.
    for (size_t at = 0; at < picture.pixels.size(); at += 4) {
        std::memcpy(&picture.pixels[at], bgra.data(), 4);
    }
    // The picture claims alpha only when the colour is not fully opaque.
    picture.hasAlpha = bgra[3] != 255;
    // Uses the same encoder slot that MakePageFixtures uses for ad.png.
    return SavePicture(picture, path, g_ImageEncoderSlots[4].data());
}

// The load error is ignored; a failed load leaves a default picture, so the size checks then fail.
Picture Load(const std::string& path) {
    Picture picture;
    std::string error;
    LoadPicture(path, picture, error);
    return picture;
}

// Every file below folder (relative path -> contents).
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // symlink_status keeps links out of the map; the iterator does not enter linked folders
        // either.
        if (fs::is_regular_file(fs::symlink_status(entry.path()))) {
            files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path());
        }
    }
    return files;
}

class Generator : public ::testing::Test {
protected:
    // Builds a template "Tpl" with a UTF-16 page, a stylesheet, a file in a subfolder and an ad
    // folder, lists it before an empty "NoPage", and fills the globals PublishPage reads.
    void SetUp() override {
        StartImaging();
        const std::string tpl = app_.Templates() + "/Tpl";
        ASSERT_TRUE(WriteUtf16(tpl + "/index.html",
                               u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{$title}"
                               u"</title></head><body><video id=\"{$id}\" {$autoplay}>{$source}"
                               u"</video>{$advertisement}</body></html>"));
        ASSERT_TRUE(WriteText(tpl + "/style.css", "body{}"));
        ASSERT_TRUE(WriteText(tpl + "/sub/ignored.txt", "not copied"));
        ASSERT_TRUE(WriteUtf16(tpl + "/ad/ad.html",
                               u"<a href=\"{$link}\"><img src=\"ad/logo.png\" width=\"{$width}\" "
                               u"height=\"{$height}\" alt=\"Advertisement\"></a>"));
        ASSERT_TRUE(WriteText(tpl + "/ad/ad.css", ".ad{}"));
        // The list's order gives the indexes: Tpl is 0 and NoPage is 1, which the failure cases
        // select through m_Template.
        ASSERT_TRUE(WriteUtf16(app_.Templates() + "/Templates.lst", u"Tpl\nNoPage\n"));
        fs::create_directories(app_.Templates() + "/NoPage");
        ReadTemplateList(u"Templates.lst");

        out_ = work_.Path() + "/videos/movie";
        // All three videos exist, but only the WebM and MP4 flags are set below, so the page names
        // just those two.
        for (const char* video : {"video.webm", "video.mp4", "video.ogv"}) {
            ASSERT_TRUE(WriteText(out_ + "/" + video, std::string("frames of ") + video));
        }
        ASSERT_TRUE(WritePicture(work_.File("poster.png"), 40, 10, {0x20, 0x60, 0xC0, 255}));
        CopyBounded(g_PosterImagePath, FromUtf8(work_.File("poster.png")));
        CopyBounded(g_OutputPath, FromUtf8(out_));
        // Zeroes every field not set below, including m_Template, which then selects Tpl.
        std::memset(&g_TaskInfo, 0, sizeof(g_TaskInfo));
        CopyBounded(g_TaskInfo.m_Title, u"Caf\u00e9 \u2615");
        g_TaskInfo.m_Width = 64;
        g_TaskInfo.m_Height = 48;
        g_TaskInfo.m_bWebM = g_TaskInfo.m_bMP4 = 1;
        g_TaskInfo.m_bAutoplay = 1;
    }
    // Calls PublishPage with the generate flag and returns the page path it reports, converted to
    // UTF-8.
    std::string Publish(BOOL32 generate = 1) {
        char16_t page[kPathUnits] = {};
        PublishPage(generate, page);
        return ToUtf8(View(page));
    }

    AppFolder app_;
    testing_support::TempDir work_;
    std::string out_;
};

TEST_F(Generator, MakesTheSiteFromTheTemplateAndKeepsTheVideos) {
    ASSERT_TRUE(WriteText(out_ + "/stale.txt", "from an earlier template"));
    ASSERT_TRUE(WriteText(out_ + "/stale/deeper/old.js", "old"));
    // Video names are kept whatever their case and depth, while other old files go.
    ASSERT_TRUE(WriteText(out_ + "/stale/deeper/VIDEO.MP4", "kept at any depth"));
    ASSERT_TRUE(WriteText(out_ + "/.private/notes", "folders starting with a dot stay"));

    EXPECT_EQ(Publish(), out_ + "/index.html");
    EXPECT_EQ(GetPublishResult(), kPublishOk);
    const auto files = Files(out_);
    EXPECT_EQ(files.at("video.webm"), "frames of video.webm");
    EXPECT_EQ(files.at("video.mp4"), "frames of video.mp4");
    EXPECT_EQ(files.at("video.ogv"), "frames of video.ogv");
    EXPECT_EQ(files.at("style.css"), "body{}");
    EXPECT_EQ(files.at("stale/deeper/VIDEO.MP4"), "kept at any depth");
    EXPECT_EQ(files.count(".private/notes"), 1u);
    // Files left from an earlier run are removed.
    EXPECT_EQ(files.count("stale.txt") + files.count("stale/deeper/old.js"), 0u);
    // Template subfolders other than ad are not copied, and without an advertisement no logo is
    // made.
    EXPECT_EQ(files.count("sub/ignored.txt") + files.count("ad/logo.png"), 0u);
    // UTF-8 without a byte-order mark.
    const std::string page = files.at("index.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<title>Caf\xC3\xA9 \xE2\x98\x95</title>"), std::string::npos) << page;
    // Only the id's fixed prefix is checked.
    EXPECT_NE(page.find("<video id=\"tarnwick_reelwright_"), std::string::npos);
    // Autoplay is set, and each enabled format gets a source in order WebM then MP4; the ogv file
    // exists but is not listed.
    EXPECT_NE(page.find(" autoplay=\"autoplay\"><source src=\"video.webm\" type='video/webm' />"
                        "<source src=\"video.mp4\" type='video/mp4' /></video></body>"),
              std::string::npos)
        << page;
    // The poster picture stretched over the video's size, opaque.
    const Picture poster = Load(out_ + "/poster.png");
    // The 40 x 10 poster comes out at the video's 64 x 48.
    EXPECT_EQ(poster.width, 64);
    EXPECT_EQ(poster.height, 48);
    EXPECT_FALSE(poster.hasAlpha);
    EXPECT_EQ(std::vector<uint8_t>(poster.pixels.begin(), poster.pixels.begin() + 4),
              (std::vector<uint8_t>{0x20, 0x60, 0xC0, 255}));
}

TEST_F(Generator, AnAdvertisementBringsItsFilesAndItsLogoAtItsSize) {
    // A fully transparent white picture, 20 x 20.
    ASSERT_TRUE(WritePicture(work_.File("ad.png"), 20, 20, {0xFF, 0xFF, 0xFF, 0}));
    CopyBounded(g_TaskInfo.m_AdImageFile, FromUtf8(work_.File("ad.png")));
    g_TaskInfo.m_AdWidth = 30;
    g_TaskInfo.m_AdHeight = 10;
    CopyBounded(g_TaskInfo.m_AdLink, u"https://shop.example/?a=1&b=2");
    Publish();
    EXPECT_EQ(GetPublishResult(), kPublishOk);
    const auto files = Files(out_);
    EXPECT_EQ(files.at("ad/ad.css"), ".ad{}");
    // ad.html is expanded into the page, not copied as a file.
    EXPECT_EQ(files.count("ad/ad.html"), 0u);
    const Picture logo = Load(out_ + "/ad/logo.png");
    EXPECT_EQ(logo.width, 30);
    EXPECT_EQ(logo.height, 10);
    // A transparent picture lands on black: the page's pictures have no alpha channel.
    EXPECT_EQ(std::vector<uint8_t>(logo.pixels.begin(), logo.pixels.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0, 255}));
    const std::string page = files.at("index.html");
    EXPECT_NE(page.find("<video id=\"tarnwick_reelwright_"), std::string::npos);
    EXPECT_EQ(page.find("autoplay"), std::string::npos) << "an advertisement stops autoplay";
    // The link's & is escaped as &amp;, and the logo's size is the ad size, not the picture's 20 x
    // 20.
    EXPECT_NE(
        page.find("</video><a href=\"https://shop.example/?a=1&amp;b=2\"><img "
                  "src=\"ad/logo.png\" width=\"30\" height=\"10\" alt=\"Advertisement\"></a>"),
        std::string::npos)
        << page;
}

TEST_F(Generator, KeepsAPosterAndGeneratingTwiceChangesOnlyTheId) {
    // An existing poster.png counts as the user's own and is neither replaced nor removed.
    ASSERT_TRUE(WriteText(out_ + "/poster.png", "the user's own poster"));
    Publish();
    const auto first = Files(out_);
    // The pause gives the second run time to produce a different id.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Publish();
    auto second = Files(out_);
    EXPECT_EQ(second.at("poster.png"), "the user's own poster");
    const std::string page1 = first.at("index.html");
    const std::string page2 = second.at("index.html");
    EXPECT_NE(page1, page2);
    const size_t id = page1.find("tarnwick_reelwright_");
    ASSERT_NE(id, std::string::npos);
    // The text before the id and from its closing quote on are identical in both pages.
    EXPECT_EQ(page1.substr(0, id), page2.substr(0, id));
    EXPECT_EQ(page1.substr(page1.find('"', id)), page2.substr(page2.find('"', id)));
    // With the page set aside, every other file matches byte for byte.
    second["index.html"] = page1;
    EXPECT_EQ(first, second);
}

TEST_F(Generator, WithoutGeneratingOnlyThePathIsGiven) {
    ASSERT_TRUE(WriteText(out_ + "/stale.txt", "stays"));
    const auto before = Files(out_);
    const auto written = fs::last_write_time(out_);
    // Asked only for the path, the generator still returns it but neither writes nor removes
    // anything, and the folder's modification time stays the same.
    EXPECT_EQ(Publish(0), out_ + "/index.html");
    EXPECT_EQ(Files(out_), before);
    EXPECT_EQ(fs::last_write_time(out_), written);
}

TEST_F(Generator, NeverFollowsALinkOutOfItsFolders) {
    const std::string outside = work_.Path() + "/outside";
    ASSERT_TRUE(WriteText(outside + "/secret.txt", "secret"));
    ASSERT_TRUE(WriteText(outside + "/keep/file.txt", "keep"));
    ASSERT_TRUE(WriteText(outside + "/victim.css", "victim"));
    // In the output folder: a link to a folder outside, a link under a name the template
    // writes, and a dangling poster.png that points where a picture would be written.
    fs::create_directory_symlink(outside + "/keep", out_ + "/linked-folder");
    fs::create_symlink(outside + "/victim.css", out_ + "/style.css");
    fs::create_symlink(outside + "/written-through.png", out_ + "/poster.png");
    // In the template: a link to a file outside.
    fs::create_symlink(outside + "/secret.txt", app_.Templates() + "/Tpl/leak.txt");

    Publish();
    EXPECT_EQ(GetPublishResult(), kPublishOk);
    // Nothing outside changed, and written-through.png was never created.
    EXPECT_EQ(Files(outside),
              (std::map<std::string, std::string>{
                  {"secret.txt", "secret"}, {"keep/file.txt", "keep"}, {"victim.css", "victim"}}));
    // The folder link is removed, and the template's link is not copied.
    EXPECT_FALSE(fs::exists(fs::symlink_status(out_ + "/linked-folder")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out_ + "/leak.txt")));
    // style.css is replaced by a regular file instead of being written through its link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out_ + "/style.css")));
    EXPECT_EQ(ReadText(out_ + "/style.css"), "body{}");
    // The poster is written as a new regular file at the video's width.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out_ + "/poster.png")));
    EXPECT_EQ(Load(out_ + "/poster.png").width, 64);
}

TEST_F(Generator, WhatCannotBeMadeIsReportedAndLosesNothing) {
    ASSERT_TRUE(WriteText(out_ + "/stale.txt", "stays"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t result;
        bool cleaned;  // the folder was cleaned before the failure
    } cases[] = {
        {"no output folder yet", [] { g_OutputPath[0] = 0; }, kPublishNoFolder, false},
        {"a relative output folder", [] { CopyBounded(g_OutputPath, u"videos/movie"); },
         kPublishNoFolder, false},
        {"no such template", [] { g_TaskInfo.m_Template = 7; }, kPublishNoTemplate, false},
        {"a template without index.html", [] { g_TaskInfo.m_Template = 1; }, kPublishNoPage, true},
        {"no poster picture",
         [this] { CopyBounded(g_PosterImagePath, FromUtf8(work_.File("none.png"))); },
         kPublishNoPoster, true},
    };
    // Each case starts from a valid setup with stale.txt present and no poster, then breaks one
    // thing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CopyBounded(g_OutputPath, FromUtf8(out_));
        CopyBounded(g_PosterImagePath, FromUtf8(work_.File("poster.png")));
        g_TaskInfo.m_Template = 0;
        ASSERT_TRUE(WriteText(out_ + "/stale.txt", "stays"));
        fs::remove(out_ + "/poster.png");
        c.arrange();
        Publish();
        EXPECT_EQ(GetPublishResult(), c.result);
        // stale.txt survives unless the failure came after the cleaning step; a missing folder or
        // template stops before cleaning.
        EXPECT_EQ(fs::exists(out_ + "/stale.txt"), !c.cleaned);
        // The videos survive every failure.
        EXPECT_EQ(Files(out_).count("video.mp4"), 1u);
    }
    // An empty or relative output path must not lead to writing a page at the root.
    EXPECT_FALSE(fs::exists("/index.html"));
}

TEST_F(Generator, ATemplateTooLargeToReadStopsWithALoggedError) {
    // Expansion itself never stops (it grows); only a template text beyond 16 MiB is refused.
    testing_support::IsolatedHome home;
    // Half the limit plus 8 UTF-16 units is the limit plus 16 bytes, just beyond what may be read.
    std::u16string huge(kMaxTemplateBytes / 2 + 8, u'x');
    ASSERT_TRUE(WriteUtf16(app_.Templates() + "/Tpl/index.html", huge));
    int code = -1;
    // GeneratePage's result becomes the process's exit code, read back into code along with the
    // log.
    const std::string log = testing_support::RunLogged(
        home, [&] { std::_Exit(GeneratePage(View(g_OutputPath))); }, &code);
    EXPECT_EQ(code, kPublishNoPage);
    // The log names the page path under the output folder.
    EXPECT_NE(log.find(" *** The page template " + out_ + "/index.html is larger than"),
              std::string::npos)
        << log;
    // No unfilled template is left as the page.
    EXPECT_FALSE(fs::exists(out_ + "/index.html"));
}

TEST(FolderOps, AShortPathIsNeverCleaned) {
    testing_support::TempDir dir;
    ASSERT_TRUE(WriteText(dir.File("d/f.txt"), "kept"));
    const std::string cwd = fs::current_path();
    // Working from the temporary folder lets the one-letter relative path "d" name the real
    // folder.
    fs::current_path(dir.Path());
    DeleteFolderContentsExcept("d", {});  // shorter than ten characters
    fs::current_path(cwd);
    EXPECT_TRUE(fs::exists(dir.File("d/f.txt")));
    // The same folder given by its full path is cleaned.
    DeleteFolderContentsExcept(dir.File("d"), {});
    EXPECT_FALSE(fs::exists(dir.File("d/f.txt")));
}

}  // namespace
}  // namespace mervane
