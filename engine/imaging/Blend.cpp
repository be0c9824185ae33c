#include "engine/imaging/Blend.h"

#include <algorithm>

#include "engine/imaging/Blend_p.h"
#include "engine/imaging/Scale.h"

namespace mervane {
namespace imaging {
namespace {

// round(x / 255) for 0 <= x <= 255 * 255.
inline uint8_t Divide255(uint32_t x) {
    x += 128;
    return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

}  // namespace

void BlendRowScalar(uint8_t* d, const uint8_t* s, int32_t count) {
    for (int32_t i = 0; i < count; ++i, d += 4, s += 4) {
        const uint32_t a = s[3];
        if (a == 0) continue;
        if (a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            continue;
        }
        const uint32_t inverse = 255 - a;
        d[0] = Divide255(s[0] * a + d[0] * inverse);
        d[1] = Divide255(s[1] * a + d[1] * inverse);
        d[2] = Divide255(s[2] * a + d[2] * inverse);
    }
}

}  // namespace imaging

void BlendPicture(uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t frameStride,
                  const Picture& picture, int32_t left, int32_t top) {
    if (!frame || picture.Empty() || frameWidth <= 0 || frameHeight <= 0) return;
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(left) + picture.width, frameWidth);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(top) + picture.height, frameHeight);
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t count = static_cast<int32_t>(x1 - x0);
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* d = frame + y * frameStride + x0 * 4;
        const uint8_t* s = picture.Row(static_cast<int32_t>(y - top)) + (x0 - left) * 4;
        if (!imaging::BlendRowSse2(d, s, count)) imaging::BlendRowScalar(d, s, count);
    }
}

void DrawPicture(uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t frameStride,
                 const Picture& picture, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (picture.Empty() || !PictureSizeAllowed(width, height)) return;
    if (width == picture.width && height == picture.height) {
        BlendPicture(frame, frameWidth, frameHeight, frameStride, picture, left, top);
        return;
    }
    const Picture scaled = ScalePicture(picture, width, height);
    BlendPicture(frame, frameWidth, frameHeight, frameStride, scaled, left, top);
}

}  // namespace mervane
