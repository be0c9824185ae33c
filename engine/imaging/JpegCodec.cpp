// JPEG pictures through common/codecs: opaque BGRA; truncated or corrupt data is refused rather
// than shown with a grey remainder.
#include "common/codecs/Jpeg.h"
#include "engine/imaging/Codecs_p.h"

namespace mervane::imaging {

bool DecodeJpeg(std::span<const uint8_t> data, Picture& out, std::string& error) {
    codecs::JpegReader reader(codecs::JpegDamage::Refuse);
    Picture picture;
    if (!ReadPicture(reader, data, "JPEG", picture, error)) return false;
    picture.hasAlpha = false;
    out = std::move(picture);
    return true;
}

bool EncodeJpeg(const Picture& picture, int quality, std::vector<uint8_t>& out,
                std::string& error) {
    if (picture.Empty()) {
        error = "empty picture";
        return false;
    }
    return codecs::EncodeJpeg(picture.pixels.data(), static_cast<uint32_t>(picture.width),
                              static_cast<uint32_t>(picture.height), picture.Stride(), quality, out,
                              error);
}

}  // namespace mervane::imaging
