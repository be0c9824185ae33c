// GIF pictures through common/codecs: the first image of a file placed on its logical screen
// (transparent where it does not cover it), and single-image GIF89a files from a quantised
// picture.
#include "common/codecs/Gif.h"
#include "engine/imaging/Codecs_p.h"
#include "engine/imaging/Quantize_p.h"

namespace mervane::imaging {

bool DecodeGif(std::span<const uint8_t> data, Picture& out, std::string& error) {
    codecs::GifReader reader;
    if (!reader.Open(data, error)) return false;
    if (reader.ImageWidth() <= 0 || reader.ImageHeight() <= 0 ||
        reader.ImageWidth() > kMaxPictureSide || reader.ImageHeight() > kMaxPictureSide) {
        error = "GIF: image size is zero or too large";
        return false;
    }
    if (!PictureSizeAllowed(reader.ScreenWidth(), reader.ScreenHeight()) ||
        !PictureSizeAllowed(reader.ImageWidth(), reader.ImageHeight())) {
        error = "GIF: picture size is zero or too large";
        return false;
    }
    Picture picture = MakePicture(static_cast<int32_t>(reader.ScreenWidth()),
                                  static_cast<int32_t>(reader.ScreenHeight()));
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }
    if (!reader.ReadBgra(picture.pixels.data(), picture.Stride(), error)) return false;
    picture.hasAlpha = reader.HasTransparency();
    out = std::move(picture);
    return true;
}

bool EncodeGif(const Picture& picture, std::vector<uint8_t>& out, std::string& error) {
    if (picture.Empty() || picture.width > 65535 || picture.height > 65535) {
        error = "picture size not storable in a GIF";
        return false;
    }
    const IndexedPicture indexed = QuantizePicture(picture);
    return codecs::EncodeGif(indexed.indices.data(), static_cast<uint32_t>(picture.width),
                             static_cast<uint32_t>(picture.height), indexed.palette,
                             indexed.transparentIndex, out, error);
}

}  // namespace mervane::imaging
