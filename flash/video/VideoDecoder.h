// Decoding the packets of an embedded video stream (DefineVideoStream, VideoFrame) to the
// renderer's premultiplied bitmaps: Sorenson H.263, Screen Video 1 and 2, VP6 and VP6 with alpha.
// Packets are the VideoFrame tags' data as the SWF file holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "flash/render/Bitmap.h"

namespace flash::video {

// Largest decoded picture accepted, in pixels (larger ones are refused before allocation).
inline constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;

// True when the packet decodes without the pictures before it (an intra picture). Unreadable
// packets count as keyframes: decoding them from nothing is as good as it gets.
bool IsKeyframe(uint8_t codec, std::span<const uint8_t> packet);

// The codec's name for messages ("Sorenson H.263", ...), or null for an unknown id.
const char* CodecName(uint8_t codec);

// Limited-range BT.601 (the conversion Flash Player uses for its YUV codecs) of one pixel, as an
// opaque 0xAARRGGBB value.
uint32_t YuvToRgb(int y, int u, int v);

class VideoDecoder {
public:
    // A decoder for a DefineVideoStream codec id; null with the reason when there is none.
    // `deblocking` is the stream's setting: 0 lets each packet decide, 1 turns the filter off,
    // 2 and above turn it on.
    static std::unique_ptr<VideoDecoder> Create(uint8_t codec, uint8_t deblocking,
                                                std::string* error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Decodes the stream's next packet and returns its picture, or null with the reason when the
    // packet gives none (damaged data, a picture too large). Pictures of later packets build on
    // this one.
    render::BitmapPtr Decode(std::span<const uint8_t> packet, std::string* error);

    // Forgets the pictures decoded so far, before decoding again from a keyframe.
    void Reset();

private:
    struct State;
    explicit VideoDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace flash::video
