// Encoder ids and slots, the extension table, the pictures folder and the grab image.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/core/Folders.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Encoders.h"
#include "mervane/Records.h"
#include "tests/imaging/Fixtures.h"
#include "tests/support/TempDir.h"

using namespace mervane;
using namespace imaging_test;

namespace {

EncoderId Id(uint8_t n) {
    return {n,    0xF4, 0x7C, 0x55, 0x04, 0x1A, 0xD3, 0x11,
            0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};
}

TEST(StartImaging, FillsTheSlotsWithTheSystemIdsInTableOrder) {
    StartImaging();
    const EncoderId expected[5] = {Id(0), Id(1), Id(2), Id(5), Id(6)};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(g_ImageEncoderSlots[slot], expected[slot]) << slot;
    // {557CF400-1A04-11D3-9A73-0000F81EF32E} as a Windows GUID lies in memory like this.
    const uint8_t bmp[16] = {0x00, 0xF4, 0x7C, 0x55, 0x04, 0x1A, 0xD3, 0x11,
                             0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};
    EXPECT_EQ(std::memcmp(g_ImageEncoderSlots[0].data(), bmp, 16), 0);
}

TEST(FindEncoderByMime, IsCaseSensitive) {
    ASSERT_NE(FindEncoderByMime("image/bmp"), nullptr);
    EXPECT_EQ(*FindEncoderByMime("image/bmp"), Id(0));
    EXPECT_EQ(FindEncoderByMime("IMAGE/BMP"), nullptr);
    EXPECT_EQ(FindEncoderByMime("image/x-icon"), nullptr);
}

TEST(GetImageEncoder, MapsExtensionsToSlots) {
    StartImaging();
    struct Case {
        const char16_t* path;
        int slot;  // -1: the id stays unwritten
    };
    const Case cases[] = {
        {u"/home/u/Pictures/shot.JPG", 1},
        {u"a.jpeg", 1},
        {u"scan.tif", 3},
        {u"scan.TIFF", 3},
        {u"x.bmp", 0},
        {u"x.Gif", 2},
        {u"x.png", 4},
        {u"archive.tar.png", 4},
        {u"name.", -1},
        {u"noextension", -1},
        {u"/folder.png/file", -1},
        {u"x.webp", -1},
        {u"x.jpg ", -1},
        {u"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EncoderId out;
        out.fill(0xAB);
        const void* result = GetImageEncoder(c.path, out.data());
        if (c.slot < 0) {
            EncoderId untouched;
            untouched.fill(0xAB);
            EXPECT_EQ(out, untouched);
            EXPECT_EQ(result, nullptr);
        } else {
            EXPECT_EQ(out, g_ImageEncoderSlots[c.slot]);
        }
    }
}

TEST(GetPicturesFolder, GivesTheXdgPicturesFolderAndCreatesIt) {
    testing_support::IsolatedHome home;
    char16_t buffer[kPathUnits];
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    EXPECT_EQ(GetPicturesFolder(buffer), 0);
    EXPECT_EQ(ToUtf8(View(buffer)), home.Path() + "/Pictures");
    EXPECT_TRUE(PathExists(home.Path() + "/Pictures"));
}

TEST(GetPicturesFolder, FollowsUserDirs) {
    testing_support::IsolatedHome home;
    MakeFolders(ConfigHomeFolder());
    std::ofstream(ConfigHomeFolder() + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    char16_t buffer[kPathUnits] = {};
    EXPECT_EQ(GetPicturesFolder(buffer), 0);
    EXPECT_EQ(ToUtf8(View(buffer)), home.Path() + "/Bilder");
    EXPECT_TRUE(PathExists(home.Path() + "/Bilder"));
}

TEST(SaveGrabImage, WritesTheFrameAsBmpAndOverwrites) {
    testing_support::TempDir dir;
    const std::string path = dir.File("Grab.bmp");
    const int32_t width = 3, height = 2, stride = 16;
    std::vector<uint8_t> frame(static_cast<size_t>(stride) * height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(SaveGrabImage(frame.data(), width, height, stride, path));
    const Bytes first = testing_support::ReadBytes(path);
    ASSERT_EQ(first.size(), 54u + width * height * 4);
    EXPECT_EQ(first[28], 32);
    // Bottom row first; the fourth byte is written opaque.
    EXPECT_EQ(first[54], frame[16]);
    EXPECT_EQ(first[54 + 3], 255);

    Picture loaded;
    std::string error;
    ASSERT_TRUE(LoadPicture(path, loaded, error)) << error;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(loaded.Row(y)[x * 4 + c], frame[y * stride + x * 4 + c]);

    std::fill(frame.begin(), frame.end(), 0x42);
    ASSERT_TRUE(SaveGrabImage(frame.data(), width, height, stride, path));
    ASSERT_TRUE(LoadPicture(path, loaded, error)) << error;
    EXPECT_EQ(Pixel(loaded, 2, 1), 0xFF424242u);
}

TEST(SaveGrabImage, FailsQuietlyForAnUnwritablePath) {
    std::vector<uint8_t> frame(16, 0);
    EXPECT_FALSE(SaveGrabImage(frame.data(), 2, 2, 8, "/nonexistent-folder/Grab.bmp"));
    EXPECT_FALSE(SaveGrabImage(nullptr, 2, 2, 8, "/tmp/never.bmp"));
}

}  // namespace
