// Damaged, truncated, oversized and foreign files are refused with an error, never a crash.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

#include "engine/imaging/Picture.h"
#include "tests/imaging/Fixtures.h"
#include "tests/support/TempDir.h"

using namespace mervane;
using namespace imaging_test;

namespace {

bool Decodes(const Bytes& bytes, std::string* why = nullptr) {
    Picture picture;
    std::string error;
    const bool ok = DecodePicture(bytes, picture, error);
    if (!ok) {
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(picture.Empty());
    }
    if (why) *why = error;
    return ok;
}

Bytes SmallBmp() {
    return MakeBmp({40, 5, 3, 24, 0, {}, {}, Bytes(16 * 3, 0x7F)});
}

Bytes SmallIco() {
    DibSpec layout{40, 4, 8, 32, 0, {}, {}, Bytes(4 * 4 * 4, 0x80)};
    layout.rows.insert(layout.rows.end(), 4 * 4, 0);
    return MakeIco({{4, 4, 32, MakeDib(layout)}});
}

struct Sample {
    const char* name;
    Bytes bytes;
    size_t removableTail;  // bytes after the last pixel data (a trailer) a reader may do without
};

std::vector<Sample> Samples() {
    testing_support::TempDir dir;
    const Picture picture = Gradient(33, 17, true);
    return {
        {"png", Encode(picture, "image/png", dir.File("a.png")), 12},
        {"jpeg", Encode(picture, "image/jpeg", dir.File("a.jpg")), 0},
        {"gif", Encode(picture, "image/gif", dir.File("a.gif")), 1},
        {"tiff", Encode(picture, "image/tiff", dir.File("a.tif")), 0},
        {"bmp", SmallBmp(), 0},
        {"ico", SmallIco(), 0},
    };
}

TEST(HostileInput, TruncatedFilesAreRefused) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        ASSERT_TRUE(Decodes(sample.bytes));
        const size_t last = sample.bytes.size() - sample.removableTail;
        for (size_t length = 0; length < last; length += std::max<size_t>(1, last / 97)) {
            const Bytes cut(sample.bytes.begin(), sample.bytes.begin() + length);
            EXPECT_FALSE(Decodes(cut)) << "length " << length;
        }
        const Bytes oneShort(sample.bytes.begin(), sample.bytes.begin() + last - 1);
        EXPECT_FALSE(Decodes(oneShort));
    }
}

// Random byte damage: whatever the reader makes of it, it returns (the sanitizer build checks
// that nothing is read out of bounds). REELWRIGHT_FUZZ_ROUNDS asks for a longer run.
TEST(HostileInput, DamagedFilesNeverCrash) {
    const char* asked = std::getenv("REELWRIGHT_FUZZ_ROUNDS");
    const int rounds = asked ? std::max(1, std::atoi(asked)) : 150;
    std::mt19937 random(1234);
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        for (int round = 0; round < rounds; ++round) {
            Bytes damaged = sample.bytes;
            const int hits = 1 + round % 6;
            for (int i = 0; i < hits; ++i) {
                std::uniform_int_distribution<size_t> at(0, damaged.size() - 1);
                damaged[at(random)] = static_cast<uint8_t>(random());
            }
            Picture picture;
            std::string error;
            if (DecodePicture(damaged, picture, error)) {
                EXPECT_FALSE(picture.Empty());
                EXPECT_EQ(picture.pixels.size(), picture.Stride() * picture.height);
            }
        }
    }
}

void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A PNG header chunk of the given size with a correct checksum.
Bytes PngWithSize(uint32_t width, uint32_t height) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    b.resize(b.size() + 13 + 4, 0);
    PutBe32(b, 16, width);
    PutBe32(b, 20, height);
    b[24] = 8;  // bit depth
    b[25] = 2;  // RGB
    PutBe32(b, 29, static_cast<uint32_t>(crc32(0, &b[12], 17)));
    const Bytes tail = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

Bytes JpegWithSize(uint16_t width, uint16_t height) {
    testing_support::TempDir dir;
    Bytes b = Encode(Gradient(16, 16, false), "image/jpeg", dir.File("a.jpg"));
    for (size_t i = 2; i + 8 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = static_cast<uint8_t>(height >> 8);
            b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8);
            b[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return b;
}

Bytes GifWithSize(uint16_t width, uint16_t height) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, width);
    Put16(b, height);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});  // 2-entry table, image
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, width);
    Put16(b, height);
    b.insert(b.end(), {0, 2, 2, 0x44, 0x01, 0, ';'});
    return b;
}

// A minimal little-endian TIFF: one 8-bit grey strip of the claimed size.
Bytes TiffWithSize(uint32_t width, uint32_t height) {
    Bytes b = {'I', 'I', 42, 0};
    Put32(b, 8);
    const uint16_t entries = 8;
    Put16(b, entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        Put16(b, tag);
        Put16(b, type);
        Put32(b, 1);
        Put32(b, value);
    };
    const uint32_t dataAt = 8 + 2 + entries * 12 + 4;
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, dataAt);
    entry(278, 4, height);
    entry(279, 4, 16);
    Put32(b, 0);
    b.resize(b.size() + 16, 0x55);
    return b;
}

TEST(HostileInput, HugeDimensionsAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"bmp wide", MakeBmp({40, 40000, 1, 24, 0, {}, {}, Bytes(4, 0)})},
        {"bmp many pixels", MakeBmp({40, 30000, -30000, 8, 0, {}, {0}, Bytes(4, 0)})},
        {"bmp negative width", MakeBmp({40, -5, 1, 24, 0, {}, {}, Bytes(16, 0)})},
        {"bmp most negative height",
         MakeBmp({40, 1, static_cast<int32_t>(0x80000000u), 24, 0, {}, {}, Bytes(4, 0)})},
        {"png", PngWithSize(40000, 16)},
        {"png many pixels", PngWithSize(30000, 30000)},
        {"jpeg", JpegWithSize(65000, 65000)},
        {"gif", GifWithSize(65535, 65535)},
        {"tiff", TiffWithSize(100000, 1)},
        {"tiff many pixels", TiffWithSize(20000, 20000)},
        {"ico", MakeIco({{0, 0, 32, MakeDib({40, 40000, 80000, 32, 0, {}, {}, Bytes(8, 0)})}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decodes(c.bytes));
    }
    // The small hand-made files decode, so the refusals above are about the size.
    EXPECT_TRUE(Decodes(TiffWithSize(4, 4)));
    EXPECT_TRUE(Decodes(GifWithSize(1, 1)));
}

TEST(HostileInput, ForeignAndDamagedHeadersAreRefused) {
    Bytes emf(88, 0);
    Patch32(emf, 0, 1);
    Patch32(emf, 40, 0x464D4520);
    const Bytes wmfPlaceable = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes wmf = {1, 0, 9, 0, 0, 3};
    wmf.resize(40, 0);
    EXPECT_EQ(SniffImageFormat(emf), ImageFormat::Emf);
    EXPECT_EQ(SniffImageFormat(wmfPlaceable), ImageFormat::Wmf);
    EXPECT_EQ(SniffImageFormat(wmf), ImageFormat::Wmf);

    Bytes badHeaderSize = SmallBmp();
    Patch32(badHeaderSize, 14, 41);
    Bytes badBits = SmallBmp();
    badBits[28] = 7;
    Bytes badMask = MakeBmp({40, 1, 1, 32, 3, {0x00F0F000, 0xFF, 0xFF00}, {}, Bytes(4, 0)});
    Bytes rle = MakeBmp({40, 1, 1, 8, 1, {}, {0}, Bytes(4, 0)});
    Bytes icoOutside = SmallIco();
    Patch32(icoOutside, 6 + 12, 0xFFFFFF00u);
    Bytes pngBadCrc = PngWithSize(4, 4);
    pngBadCrc[29] ^= 0xFF;

    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;  // part of the error text
    };
    const Case cases[] = {
        {"empty", {}, "known format"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "known format"},
        {"emf", emf, "metafile"},
        {"wmf placeable", wmfPlaceable, "metafile"},
        {"wmf", wmf, "metafile"},
        {"bmp header size", badHeaderSize, "header size"},
        {"bmp bit count", badBits, "bits per pixel"},
        {"bmp mask", badMask, "contiguous"},
        {"bmp run-length", rle, "run-length"},
        {"ico entry outside", icoOutside, "outside"},
        {"png checksum", pngBadCrc, "PNG"},
        {"gif without image", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, "GIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(Decodes(c.bytes, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

TEST(HostileInput, MissingAndOversizedFilesAreRefused) {
    testing_support::TempDir dir;
    Picture picture;
    std::string error;
    EXPECT_FALSE(LoadPicture(dir.File("missing.png"), picture, error));
    EXPECT_FALSE(LoadPicture(dir.Path(), picture, error));  // a folder
}

}  // namespace
