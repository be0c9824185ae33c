// PNG pictures through common/codecs: 8-bit BGRA, with alpha when the file has an alpha channel
// or a transparency chunk; encoding writes RGBA for pictures with alpha and RGB otherwise.
#include "common/codecs/Png.h"
#include "engine/imaging/Codecs_p.h"

namespace mervane::imaging {

bool DecodePng(std::span<const uint8_t> data, Picture& out, std::string& error) {
    codecs::PngReader reader;
    Picture picture;
    if (!ReadPicture(reader, data, "PNG", picture, error)) return false;
    picture.hasAlpha = reader.HasAlpha();
    out = std::move(picture);
    return true;
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string& error) {
    if (picture.Empty()) {
        error = "empty picture";
        return false;
    }
    return codecs::EncodePng(picture.pixels.data(), static_cast<uint32_t>(picture.width),
                             static_cast<uint32_t>(picture.height), picture.Stride(),
                             picture.hasAlpha, out, error);
}

}  // namespace mervane::imaging
