// The rules common/codecs settles for all its callers, where the engine's pictures and the
// player's bitmaps once differed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/codecs/Gif.h"
#include "common/codecs/Jpeg.h"
#include "common/codecs/Png.h"

namespace codecs {
namespace {

using Bytes = std::vector<uint8_t>;

// Opaque grey BGRX stripes, 32 x 32: light above, dark below.
Bytes Stripes() {
    // The row is the byte offset divided by one row's 128 bytes. Rows 0 to 15 get grey 200, rows
    // 16 to 31 get grey 20, and the fourth byte of every pixel is 255.
    Bytes pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const uint8_t grey = i / (32 * 4) < 16 ? 200 : 20;
        pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
        pixels[i + 3] = 255;
    }
    return pixels;
}

TEST(JpegReader, ACutStreamIsRefusedOrShownAsFarAsItDecoded) {
    Bytes jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(Stripes().data(), 32, 32, 32 * 4, 90, jpeg, error)) << error;
    // Cut halfway through the scan data.
    size_t scan = 0;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA)) ++scan;
    // The scan above stops at the first FF DA byte pair. This assert checks that a pair was found
    // before the end, so the cut below falls inside the scan data and not in the header.
    ASSERT_LT(scan + 1, jpeg.size());
    // Keeps everything before the marker and half of what follows it. For example, a marker at 600
    // in a 1000-byte stream leaves 600 + 200 = 800 bytes.
    jpeg.resize(scan + (jpeg.size() - scan) / 2);

    Bytes pixels(32 * 32 * 4);
    JpegReader refusing(JpegDamage::Refuse);
    // Open still succeeds because the header is whole. The damage shows only when pixels are read,
    // and in Refuse mode that read fails with an error starting "JPEG: ".
    ASSERT_TRUE(refusing.Open(jpeg, error)) << error;
    EXPECT_FALSE(refusing.ReadBgra(pixels.data(), 32 * 4, error));
    EXPECT_EQ(error.rfind("JPEG: ", 0), 0u) << error;

    JpegReader showing(JpegDamage::ShowDecoded);
    ASSERT_TRUE(showing.Open(jpeg, error)) << error;
    ASSERT_EQ(showing.Width(), 32u);
    ASSERT_TRUE(showing.ReadBgra(pixels.data(), 32 * 4, error)) << error;
    // Only the first pixel's three colour bytes are checked, against the light grey 200, with room
    // for JPEG loss.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(pixels[i], 200, 8);  // the first rows decoded
    for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255);
}

TEST(GifReader, IndicesPastTheTableAreOpaqueBlackAndTheTransparentOneIsClear) {
    const uint8_t indices[4] = {0, 1, 3, 0};
    const uint32_t palette[4] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    Bytes gif;
    std::string error;
    ASSERT_TRUE(EncodeGif(indices, 4, 1, palette, 1, gif, error)) << error;
    // Cut the global colour table to its first two entries: index 3 is then past it.
    ASSERT_EQ(gif[10] & 7, 1);
    gif[10] &= ~7;
    // The table starts at byte 13 with three bytes per entry, so erasing bytes 19 through 24 drops
    // entries 2 and 3.
    gif.erase(gif.begin() + 13 + 6, gif.begin() + 13 + 12);

    GifReader reader;
    ASSERT_TRUE(reader.Open(gif, error)) << error;
    ASSERT_EQ(reader.ScreenWidth(), 4);
    ASSERT_EQ(reader.ScreenHeight(), 1);
    EXPECT_TRUE(reader.HasTransparency());
    Bytes pixels(4 * 4, 0xEE);
    ASSERT_TRUE(reader.ReadBgra(pixels.data(), 4 * 4, error)) << error;
    // Index 0 gives 0x102030 written as B, G, R = 30, 20, 10 with alpha 255. Index 1 comes out
    // fully clear over the 0xEE fill. Index 3, past the two-entry table, gives opaque black.
    EXPECT_EQ(pixels,
              (Bytes{0x30, 0x20, 0x10, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0x30, 0x20, 0x10, 255}));
}

TEST(PngReader, AlphaIsTheFilesAndSurvivesTheRoundTrip) {
    for (bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha);
        const Bytes pixels = {1, 2, 3, 128, 4, 5, 6, 255};
        Bytes png;
        std::string error;
        // The same BGRA pixels are written with and without an alpha channel. Without it, the
        // first pixel's 128 alpha is dropped and reads back as 255.
        ASSERT_TRUE(EncodePng(pixels.data(), 2, 1, 8, withAlpha, png, error)) << error;
        PngReader reader;
        ASSERT_TRUE(reader.Open(png, error)) << error;
        Bytes read(8);
        ASSERT_TRUE(reader.ReadBgra(read.data(), 8, error)) << error;
        EXPECT_EQ(reader.HasAlpha(), withAlpha);
        EXPECT_EQ(read, (Bytes{1, 2, 3, uint8_t(withAlpha ? 128 : 255), 4, 5, 6, 255}));
    }
    std::string error;
    PngReader reader;
    // Four bytes that begin like a PNG signature and then stop are refused at Open, with an error
    // starting "PNG: ".
    EXPECT_FALSE(reader.Open(Bytes{0x89, 'P', 'N', 'G'}, error));
    EXPECT_EQ(error.rfind("PNG: ", 0), 0u) << error;
}

}  // namespace
}  // namespace codecs
