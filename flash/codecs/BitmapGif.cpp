// GIF bitmaps through common/codecs: the first image of the file, placed on the logical screen,
// with the transparent colour of its graphic control extension.
#include "common/codecs/Gif.h"
#include "flash/codecs/BitmapDecoder.h"
#include "flash/codecs/BitmapPixels_p.h"

namespace flash::display {

std::string DecodeGifPixels(std::span<const uint8_t> data, DecodedPixels& out) {
    codecs::GifReader reader;
    std::string error;
    if (!reader.Open(data, error)) return error;
    if (reader.ImageWidth() <= 0 || reader.ImageHeight() <= 0 || reader.ImageLeft() < 0 ||
        reader.ImageTop() < 0) {
        return "GIF image dimensions out of range";
    }
    const auto width = static_cast<uint64_t>(reader.ScreenWidth());
    const auto height = static_cast<uint64_t>(reader.ScreenHeight());
    if (!BitmapDimensionsAllowed(width, height) ||
        !BitmapDimensionsAllowed(static_cast<uint64_t>(reader.ImageWidth()),
                                 static_cast<uint64_t>(reader.ImageHeight()))) {
        return "GIF dimensions out of range";
    }
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.pixels.resize(width * height);
    // Straight alpha of 0 or 255 only: already premultiplied.
    if (!reader.ReadBgra(out.Bytes(), width * 4, error)) return error;
    return {};
}

BitmapDecodeResult DecodeGif(std::span<const uint8_t> data) {
    return DecodeToBitmap(DecodeGifPixels, data);
}

}  // namespace flash::display
