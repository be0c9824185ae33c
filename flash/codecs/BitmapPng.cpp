// PNG bitmaps through common/codecs, premultiplied.
#include "common/codecs/Png.h"
#include "flash/codecs/BitmapDecoder.h"
#include "flash/codecs/BitmapPixels_p.h"

namespace flash::display {

// Checks the size against the side and pixel limits before allocating, then reads rows of width *
// 4 bytes. The pixels come back with straight alpha, and the loop premultiplies them in place. On
// any error the message is returned as it stands.
std::string DecodePngPixels(std::span<const uint8_t> data, DecodedPixels& out) {
    codecs::PngReader reader;
    std::string error;
    if (!reader.Open(data, error)) return error;
    const uint64_t width = reader.Width();
    const uint64_t height = reader.Height();
    if (!BitmapDimensionsAllowed(width, height)) return "PNG dimensions out of range";
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.pixels.assign(width * height, 0);
    if (!reader.ReadBgra(out.Bytes(), width * 4, error)) return error;
    // PNG stores straight alpha.
    uint8_t* bytes = out.Bytes();
    for (size_t i = 0; i < out.ByteCount(); i += 4) {
        const unsigned alpha = bytes[i + 3];
        // Opaque pixels stay as they are. For alpha 128, red 200 becomes (200 * 128 + 127) / 255 =
        // 100.
        if (alpha == 255) continue;
        bytes[i] = PremultiplyChannel(bytes[i], alpha);
        bytes[i + 1] = PremultiplyChannel(bytes[i + 1], alpha);
        bytes[i + 2] = PremultiplyChannel(bytes[i + 2], alpha);
    }
    return {};
}

BitmapDecodeResult DecodePng(std::span<const uint8_t> data) {
    return DecodeToBitmap(DecodePngPixels, data);
}

}  // namespace flash::display
