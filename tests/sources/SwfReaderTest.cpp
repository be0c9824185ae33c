/*
 * Checks ReadSwfInfo, ReadSwfActionScript and ReadSwfBody against movies that MovieWriter builds
 * in memory and that are then written to temporary files. The parameterised header cases cover
 * versions, zlib compression, frame sizes in twips, 8.8 frame rates and an optional background
 * colour. The refusal cases check that a bad input returns -1, leaves the summary zeroed and logs
 * the expected single line. Other tests cover where the background tag is looked for, cut
 * compressed streams, an oversized declared length, ActionScript 3 detection, and random bodies
 * that must be scanned without reading outside them.
 */
#include "engine/sources/SwfReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/core/WideString.h"
#include "flash/swf/Writer.h"
#include "tests/core/LoggedRun.h"

namespace mervane {
namespace {

using flash::swf::Compression;
using flash::swf::MovieHeader;
using flash::swf::MovieWriter;
using testing_support::IsolatedHome;
using testing_support::RunLogged;
using testing_support::TempDir;
using testing_support::WriteBytes;

// A movie big enough to pass the 256-byte minimum even when compressed: incompressible data
// after the background colour.
std::vector<uint8_t> MakeMovie(MovieHeader header, std::optional<uint32_t> background,
                               int frames = 120) {
    MovieWriter movie(header);
    if (background) movie.SetBackgroundColor(*background);
    // A fixed seed makes the noise, and so the compressed size, the same on every run.
    std::mt19937 random(99);
    std::vector<uint8_t> noise(400);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    movie.Tag(flash::swf::TagCode::DefineBinaryData, noise);
    // Each ShowFrame adds one frame, so the reader should report exactly `frames` as FrameCount.
    for (int i = 0; i < frames; ++i) movie.ShowFrame();
    return movie.Finish();
}

// ReadSwfInfo takes a wide path, so the UTF-8 test path is converted first; it returns 0 on
// success and -1 on refusal.
int Read(const std::string& path, swfinfo& info) {
    return ReadSwfInfo(FromUtf8(path).c_str(), &info);
}

struct HeaderCase {
    const char* name;
    uint8_t version;
    Compression compression;
    flash::swf::TwipsRect frame;
    uint16_t rate;
    std::optional<uint32_t> background;
    // These are the expected results: pixel size (twips divided by 20, truncated) and the integer
    // and fractional bytes of the 8.8 frame rate.
    int width, height, rateInt, rateFraction;
};

class HeaderShapes : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderShapes, ReadsTheSummary) {
    const HeaderCase& c = GetParam();
    TempDir dir;
    MovieHeader header;
    header.version = c.version;
    header.compression = c.compression;
    header.frameSize = c.frame;
    header.frameRate = c.rate;
    auto bytes = MakeMovie(header, c.background);
    ASSERT_TRUE(WriteBytes(dir.File("m.swf"), bytes));

    swfinfo info;
    ASSERT_EQ(Read(dir.File("m.swf"), info), 0);
    EXPECT_EQ(info.Version, c.version);
    // For compressed movies the expected value is FileLength itself, so this check only has force
    // for uncompressed files, where it must equal the bytes written.
    EXPECT_EQ(static_cast<uint32_t>(info.FileLength),
              c.compression == Compression::None ? bytes.size() : info.FileLength);
    EXPECT_EQ(info.FrameWidth, c.width);
    EXPECT_EQ(info.FrameHeight, c.height);
    EXPECT_EQ(info.FrameRate, c.rateInt);
    EXPECT_EQ(info.FrameRateRemainder, c.rateFraction);
    EXPECT_EQ(info.FrameCount, 120);
    // An absent background tag must read as 0.
    EXPECT_EQ(info.BkColor, static_cast<int32_t>(c.background.value_or(0)));
}

// Worked cases: 11019 twips / 20 = 550.95, which is reported as 550. (12 << 8) | 128 splits into
// rate 12 and remainder 128. With origin (-2000, 100), the result 200x150 comes from the maximum
// coordinates alone (4000 / 20, 3000 / 20).
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderShapes,
    ::testing::Values(
        HeaderCase{"Plain550x400White", 8, Compression::None, {0, 11000, 0, 8000}, 24 << 8,
                   0xFFFFFF, 550, 400, 24, 0},
        HeaderCase{"Version1", 1, Compression::None, {0, 11000, 0, 8000}, 12 << 8, 0x000000,
                   550, 400, 12, 0},
        HeaderCase{"Version30", 30, Compression::None, {0, 6400, 0, 4800}, 30 << 8, 0x102030,
                   320, 240, 30, 0},
        HeaderCase{"CompressedVersion6", 6, Compression::Zlib, {0, 12800, 0, 9600},
                   (12 << 8) | 128, 0xABCDEF, 640, 480, 12, 128},
        HeaderCase{"CompressedVersion30", 30, Compression::Zlib, {0, 38400, 0, 21600}, 60 << 8,
                   std::nullopt, 1920, 1080, 60, 0},
        HeaderCase{"OddSizeTruncatesTwips", 9, Compression::None, {0, 11019, 0, 7999},
                   (29 << 8) | 248, 0x00FF00, 550, 399, 29, 248},
        HeaderCase{"NonZeroOriginIgnored", 7, Compression::Zlib, {-2000, 4000, 100, 3000},
                   (25 << 8) | 1, 0x0000FF, 200, 150, 25, 1},
        HeaderCase{"NoBackground", 10, Compression::None, {0, 20, 0, 20}, 1 << 8, std::nullopt,
                   1, 1, 1, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SwfReader, BackgroundAfterOtherTagsAndInLongForm) {
    TempDir dir;
    MovieWriter movie;
    std::vector<uint8_t> filler(100, 0xAB);
    movie.Tag(flash::swf::TagCode::DefineBinaryData, filler);
    // The final true asks for the long tag-header form, so the reader must find the colour after
    // an unrelated tag and must also handle the long length field.
    movie.Tag(flash::swf::TagCode::SetBackgroundColor, std::vector<uint8_t>{0x12, 0x34, 0x56}, true);
    for (int i = 0; i < 100; ++i) movie.ShowFrame();
    ASSERT_TRUE(WriteBytes(dir.File("m.swf"), movie.Finish()));
    swfinfo info;
    ASSERT_EQ(Read(dir.File("m.swf"), info), 0);
    EXPECT_EQ(info.BkColor, 0x123456);
}

TEST(SwfReader, BackgroundAfterTheEndTagIsNotSeen) {
    TempDir dir;
    MovieWriter movie;
    for (int i = 0; i < 130; ++i) movie.ShowFrame();
    movie.End();
    // These raw bytes form a SetBackgroundColor tag after End. The reader must stop at End, so the
    // colour stays 0.
    std::vector<uint8_t> late = {0x43, 0x02, 0x11, 0x22, 0x33};  // SetBackgroundColor after End
    movie.RawBytes(late);
    ASSERT_TRUE(WriteBytes(dir.File("m.swf"), movie.Finish()));
    swfinfo info;
    ASSERT_EQ(Read(dir.File("m.swf"), info), 0);
    EXPECT_EQ(info.BkColor, 0);
}

TEST(SwfReader, TruncatedCompressedBodyStillGivesTheHeader) {
    TempDir dir;
    MovieHeader header;
    header.compression = Compression::Zlib;
    header.frameSize = {0, 8000, 0, 6000};
    header.frameRate = 15 << 8;
    MovieWriter movie(header);
    movie.SetBackgroundColor(0x445566);
    // Incompressible filler so the compressed stream is long enough to cut in the middle.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4000);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    movie.Tag(flash::swf::TagCode::DefineBinaryData, noise);
    movie.ShowFrame();
    auto bytes = movie.Finish();
    // Halving cuts the compressed stream in the middle of the noise. The header, background tag
    // and single frame must still come out of the part that survives.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(WriteBytes(dir.File("cut.swf"), bytes));

    swfinfo info;
    ASSERT_EQ(Read(dir.File("cut.swf"), info), 0);
    EXPECT_EQ(info.FrameWidth, 400);
    EXPECT_EQ(info.FrameHeight, 300);
    EXPECT_EQ(info.FrameRate, 15);
    EXPECT_EQ(info.FrameCount, 1);
    EXPECT_EQ(info.BkColor, 0x445566);
}

TEST(SwfReader, DeclaredLengthBeyondTheCapIsInflatedUpToTheCap) {
    TempDir dir;
    MovieHeader header;
    header.compression = Compression::Zlib;
    // An all-ones length is read back through the signed FileLength field as -1, yet the rest of
    // the header is still decoded.
    header.fileLength = 0xFFFFFFFFu;
    ASSERT_TRUE(WriteBytes(dir.File("huge.swf"), MakeMovie(header, 0x010203)));
    swfinfo info;
    ASSERT_EQ(Read(dir.File("huge.swf"), info), 0);
    EXPECT_EQ(info.FileLength, -1);
    EXPECT_EQ(info.FrameWidth, 550);
    EXPECT_EQ(info.BkColor, 0x010203);
}

struct RefusalCase {
    const char* name;
    // An empty byte vector means no file is written, so the reader sees a missing path.
    std::vector<uint8_t> bytes;  // empty: the file does not exist
    const char* logLine;         // %s stands for the path
};

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> WithSignature(const char* signature, uint8_t version, size_t size) {
    MovieHeader header;
    header.version = version;
    // The 400 frames make the movie long enough that the later resize truncates it rather than
    // padding it.
    auto bytes = MakeMovie(header, 0xFFFFFF, 400);
    bytes.resize(size, 0);
    // Only the signature and version bytes are overwritten. Any growth from resize is zero-filled,
    // so the rest stays a valid uncompressed body.
    std::copy(signature, signature + 3, bytes.begin());
    bytes[3] = version;
    return bytes;
}

std::vector<uint8_t> PlainOfSize(size_t size) {
    MovieHeader header;
    auto bytes = MakeMovie(header, 0xFFFFFF, 400);
    // The result is a valid uncompressed movie cut to `size` bytes. 264 is accepted, while 263 is
    // refused and logs File Size=255.
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> CompressedGarbage(uint32_t declaredLength) {
    // The header is 'CWS' plus version 10, followed by the declared length in little-endian order.
    // The remaining bytes up to 600 are 0x5A, which does not inflate, so the reader logs an
    // inflate failure with -3.
    std::vector<uint8_t> bytes = {'C', 'W', 'S', 10};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(declaredLength >> (8 * i)));
    bytes.resize(600, 0x5A);
    return bytes;
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, FailWithOneLogLine) {
    const RefusalCase& c = GetParam();
    IsolatedHome home;
    std::string path = home.Path() + "/movie.swf";
    if (!c.bytes.empty()) {
        ASSERT_TRUE(WriteBytes(path, c.bytes));
    }
    int code = -1;
    std::string log = RunLogged(
        home,
        [&] {
            swfinfo info;
            // Filling every byte with 0x7F means any field the reader forgets to reset on failure
            // is nonzero, so the check below catches it.
            std::memset(&info, 0x7F, sizeof(info));
            // A distinct _Exit status (10 for the wrong return value, 11 for an unzeroed summary)
            // is reported back through `code`. The test expects 0.
            if (Read(path, info) != -1) std::_Exit(10);
            if (info.FrameWidth != 0 || info.BkColor != 0) std::_Exit(11);
        },
        &code);
    EXPECT_EQ(code, 0);
    std::string expected = c.logLine;
    // Only the first %s is replaced, by the actual path, before comparing the whole log text.
    if (size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
    EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"Missing", {}, " *** Faild to load file:%s\n"},
        RefusalCase{"TextFile", Text(std::string(500, 'x') + "\nhello\n"),
                    " *** Error Signature=xxx\n"},
        RefusalCase{"Lzma", WithSignature("ZWS", 13, 600), " *** Error Signature=ZWS\n"},
        RefusalCase{"CompressedVersion5", WithSignature("CWS", 5, 600),
                    " *** Error Signature=CWS\n"},
        RefusalCase{"Under264Bytes", PlainOfSize(263), " *** Error File Size=255\n"},
        RefusalCase{"TinyFile", Text("FW"), " *** Error Signature=FW\n"},
        RefusalCase{"HeaderOnly", Text("FWS"), " *** Error File Size=0\n"},
        RefusalCase{"CompressedGarbage", CompressedGarbage(5000),
                    " *** Faild(-3) to uncompressfile:%s\n"},
        RefusalCase{"CompressedTooShortDeclared", CompressedGarbage(200),
                    " *** Error File Size=200\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// The scripts' language: FileAttributes' ActionScript 3 flag or either DoABC tag makes a movie
// ActionScript 3, whatever else it holds; ReadSwfInfo then logs one warning line.
TEST(SwfReader, TellsActionScript3MoviesAndLogsAWarning) {
    using flash::swf::TagCode;
    // actionScript is what ReadSwfActionScript must return: 1 for a movie without an ActionScript
    // 3 marker, 3 with one.
    struct Case {
        const char* name;
        std::vector<std::pair<TagCode, std::vector<uint8_t>>> tags;
        int32_t actionScript;
    } cases[] = {
        {"no scripts", {}, 1},
        {"frame action", {{TagCode::DoAction, {0x07, 0x00}}}, 1},
        {"attributes without the flag", {{TagCode::FileAttributes, {0x01, 0, 0, 0}}}, 1},
        {"attributes with the flag", {{TagCode::FileAttributes, {0x08, 0, 0, 0}}}, 3},
        {"DoABC", {{TagCode::DoABC, {1, 0, 0, 0, 'a', 0, 0x10, 0x00, 0x2E, 0x00}}}, 3},
        {"DoABC without a name", {{TagCode::DoABCLegacy, {0x10, 0x00, 0x2E, 0x00}}}, 3},
    };
    for (const Case& c : cases) {
        IsolatedHome home;
        // Each case gets its own IsolatedHome, so the log captured for one case does not carry
        // over into the next.
        MovieWriter movie(MovieHeader{});
        for (const auto& [code, body] : c.tags) movie.Tag(code, body);
        // The scripts tags come first and the background after them, so reading the colour proves
        // the scan passes the ActionScript 3 tags.
        movie.SetBackgroundColor(0x445566);
        std::vector<uint8_t> filler(300, 0);
        movie.Tag(flash::swf::TagCode::DefineBinaryData, filler);
        movie.ShowFrame();
        const std::string path = home.Path() + "/movie.swf";
        ASSERT_TRUE(WriteBytes(path, movie.Finish()));

        EXPECT_EQ(ReadSwfActionScript(FromUtf8(path).c_str()), c.actionScript) << c.name;
        const std::string log = RunLogged(home, [&] {
            swfinfo info;
            if (Read(path, info) != 0 || info.BkColor != 0x445566) std::_Exit(10);
        });
        // The warning is indented with "  *  " and is logged only for ActionScript 3 movies;
        // otherwise the log must be empty.
        EXPECT_EQ(log, c.actionScript == 3 ? std::string("  *  ") + kActionScript3Warning + "\n"
                                           : std::string())
            << c.name;
    }
    // A path that cannot be opened gives -1 instead of 1 or 3.
    EXPECT_EQ(ReadSwfActionScript(u"/nonexistent/movie.swf"), -1);
}

TEST(SwfReader, ExactMinimumIsAccepted) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("m.swf"), PlainOfSize(264)));
    swfinfo info;
    EXPECT_EQ(Read(dir.File("m.swf"), info), 0);
    EXPECT_EQ(info.FrameWidth, 550);
}

TEST(SwfReader, FolderIsNotAMovie) {
    TempDir dir;
    swfinfo info;
    // A directory path must be refused like a missing file.
    EXPECT_EQ(Read(dir.Path(), info), -1);
}

// Hostile bodies: whatever the bit fields and lengths say, nothing is read outside the data
// (the sanitizer build checks this) and every call returns.
TEST(SwfReader, HostileBodiesNeverReadOutside) {
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        // Lengths from 0 to 599 include an empty body, which must also return without reading
        // anything.
        std::vector<uint8_t> body(random() % 600);
        for (auto& b : body) b = static_cast<uint8_t>(random());
        if (round % 3 == 0 && !body.empty()) body[0] = 0xFF;  // 31-bit rectangle fields
        swfinfo info{};
        ReadSwfBody(body, info);
    }
    // A tag length that would run far past the end ends the scan.
    std::vector<uint8_t> body(300, 0);
    body[0] = 0x00;  // Nbits 0: the rectangle takes one byte, the first tag starts at 5
    body[5] = 0x7F;
    body[6] = 0x02;  // a long-form tag of code 9...
    body[7] = body[8] = body[9] = body[10] = 0xFF;  // ...whose length runs 4 GiB past the end
    body[11] = 0x11;
    swfinfo info{};
    ReadSwfBody(body, info);
    // The colour comes from bytes 11 to 13 (0x11, 0, 0), which lie inside the data, giving
    // 0x110000 even though the declared length overruns.
    EXPECT_EQ(info.BkColor, 0x110000);
}

}  // namespace
}  // namespace mervane
