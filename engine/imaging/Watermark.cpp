#include "engine/imaging/Watermark.h"

#include <algorithm>

#include "engine/imaging/Blend.h"
#include "engine/imaging/Scale.h"

namespace mervane {

Picture PrepareWatermark(const std::string& path, int32_t width, int32_t height,
                         int32_t transparency) {
    if (path.empty() || !PictureSizeAllowed(width, height)) return Picture{};
    Picture loaded;
    std::string error;
    if (!LoadPicture(path, loaded, error) || loaded.Empty()) return Picture{};
    return ScaleWatermark(loaded, width, height, transparency);
}

Picture ScaleWatermark(const Picture& loaded, int32_t width, int32_t height,
                       int32_t transparency) {
    if (loaded.Empty() || !PictureSizeAllowed(width, height)) return Picture{};
    Picture watermark = ScalePicture(loaded, width, height);
    if (watermark.Empty()) return Picture{};
    watermark.hasAlpha = true;
    const uint32_t t = static_cast<uint32_t>(std::clamp(transparency, 0, 255));
    if (t != 0) {
        const uint32_t keep = 255 - t;
        for (size_t i = 3; i < watermark.pixels.size(); i += 4)
            watermark.pixels[i] = static_cast<uint8_t>(watermark.pixels[i] * keep / 255);
    }
    return watermark;
}

void DrawWatermark(uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t frameStride,
                   const Picture& watermark, int32_t left, int32_t top) {
    BlendPicture(frame, frameWidth, frameHeight, frameStride, watermark, left, top);
}

bool IsValidImage(const std::string& path, int32_t& width, int32_t& height) {
    Picture picture;
    std::string error;
    if (!LoadPicture(path, picture, error) || picture.Empty()) return false;
    width = picture.width;
    height = picture.height;
    return true;
}

}  // namespace mervane
