#include "flash/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <vector>

#include "flash/swf/Types.h"

namespace flash::video {
namespace {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

AVCodecID CodecId(uint8_t codec) {
    switch (codec) {
        case swf::VideoCodec::SorensonH263:
            return AV_CODEC_ID_FLV1;
        case swf::VideoCodec::ScreenVideo:
            return AV_CODEC_ID_FLASHSV;
        case swf::VideoCodec::ScreenVideo2:
            return AV_CODEC_ID_FLASHSV2;
        case swf::VideoCodec::Vp6:
            return AV_CODEC_ID_VP6F;
        case swf::VideoCodec::Vp6Alpha:
            return AV_CODEC_ID_VP6A;
        default:
            return AV_CODEC_ID_NONE;
    }
}

// Reads big-endian bit fields; reads past the end give zeros and set `overrun`.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}
    uint32_t Read(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const size_t byte = position_ >> 3;
            uint32_t bit = 0;
            if (byte < data_.size()) {
                bit = (data_[byte] >> (7 - (position_ & 7))) & 1;
            } else {
                overrun = true;
            }
            value = value << 1 | bit;
            ++position_;
        }
        return value;
    }
    void SkipBytes(size_t count) { position_ += count * 8; }
    bool overrun = false;

private:
    std::span<const uint8_t> data_;
    size_t position_ = 0;
};

// Sorenson H.263 picture header: start code, version, temporal reference, size, picture type
// (0 intra, 1 inter, 2 disposable inter).
bool H263Keyframe(std::span<const uint8_t> packet) {
    BitReader bits(packet);
    if (bits.Read(17) != 1) return true;
    bits.Read(5 + 8);
    const uint32_t size = bits.Read(3);
    if (size == 0) bits.Read(16);
    if (size == 1) bits.Read(32);
    const uint32_t type = bits.Read(2);
    return bits.overrun || type == 0;
}

// Screen Video: a grid of blocks; an empty block keeps the previous picture's pixels there, and
// version 2 blocks may hold differences from it or be compressed against it.
bool ScreenVideoKeyframe(std::span<const uint8_t> packet, bool version2) {
    BitReader bits(packet);
    const uint32_t blockWidth = (bits.Read(4) + 1) * 16;
    const uint32_t width = bits.Read(12);
    const uint32_t blockHeight = (bits.Read(4) + 1) * 16;
    const uint32_t height = bits.Read(12);
    if (version2) bits.Read(8);
    const uint32_t blocks =
        ((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
    for (uint32_t i = 0; i < blocks && !bits.overrun; ++i) {
        const uint32_t size = bits.Read(16);
        if (size == 0) return false;
        if (version2) {
            const uint32_t flags = bits.Read(8);
            const bool differences = flags & 4;
            const bool primedByPrevious = flags & 1;
            if (differences || primedByPrevious) return false;
            bits.SkipBytes(size - 1);
        } else {
            bits.SkipBytes(size);
        }
    }
    return true;
}

uint8_t Clamp255(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Planar YUV 4:2:0 (with an optional full-size alpha plane) to premultiplied pixels.
std::vector<render::PremultipliedPixel> FromYuv420(const AVFrame& frame, bool alpha) {
    const int width = frame.width;
    const int height = frame.height;
    std::vector<render::PremultipliedPixel> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* luma = frame.data[0] + ptrdiff_t(y) * frame.linesize[0];
        const uint8_t* u = frame.data[1] + ptrdiff_t(y / 2) * frame.linesize[1];
        const uint8_t* v = frame.data[2] + ptrdiff_t(y / 2) * frame.linesize[2];
        const uint8_t* a = alpha ? frame.data[3] + ptrdiff_t(y) * frame.linesize[3] : nullptr;
        render::PremultipliedPixel* out = pixels.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = YuvToRgb(luma[x], u[x / 2], v[x / 2]);
            if (a && a[x] != 255) {
                const uint32_t k = a[x];
                const auto scale = [k](uint32_t c) { return (c * k + 127) / 255; };
                rgb = k << 24 | scale(rgb >> 16 & 0xFF) << 16 | scale(rgb >> 8 & 0xFF) << 8 |
                      scale(rgb & 0xFF);
            }
            out[x] = rgb;
        }
    }
    return pixels;
}

std::vector<render::PremultipliedPixel> FromBgr24(const AVFrame& frame) {
    const int width = frame.width;
    const int height = frame.height;
    std::vector<render::PremultipliedPixel> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = frame.data[0] + ptrdiff_t(y) * frame.linesize[0];
        render::PremultipliedPixel* out = pixels.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x, in += 3) {
            out[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
        }
    }
    return pixels;
}

}  // namespace

uint32_t YuvToRgb(int y, int u, int v) {
    // 16.16 fixed point of 255/219 and the 255/224-scaled chroma terms.
    const int c = (y - 16) * 76309 + 32768;
    const int d = u - 128;
    const int e = v - 128;
    const int r = (c + 104597 * e) >> 16;
    const int g = (c - 25675 * d - 53279 * e) >> 16;
    const int b = (c + 132201 * d) >> 16;
    return 0xFF000000u | uint32_t(Clamp255(r)) << 16 | uint32_t(Clamp255(g)) << 8 | Clamp255(b);
}

bool IsKeyframe(uint8_t codec, std::span<const uint8_t> packet) {
    switch (codec) {
        case swf::VideoCodec::SorensonH263:
            return H263Keyframe(packet);
        case swf::VideoCodec::ScreenVideo:
            return ScreenVideoKeyframe(packet, false);
        case swf::VideoCodec::ScreenVideo2:
            return ScreenVideoKeyframe(packet, true);
        case swf::VideoCodec::Vp6:
            return packet.empty() || !(packet[0] & 0x80);
        case swf::VideoCodec::Vp6Alpha:
            // A 24-bit offset to the alpha data comes first.
            return packet.size() < 4 || !(packet[3] & 0x80);
        default:
            return true;
    }
}

const char* CodecName(uint8_t codec) {
    switch (codec) {
        case swf::VideoCodec::SorensonH263:
            return "Sorenson H.263";
        case swf::VideoCodec::ScreenVideo:
            return "Screen Video";
        case swf::VideoCodec::ScreenVideo2:
            return "Screen Video 2";
        case swf::VideoCodec::Vp6:
            return "VP6";
        case swf::VideoCodec::Vp6Alpha:
            return "VP6 with alpha";
        default:
            return nullptr;
    }
}

struct VideoDecoder::State {
    uint8_t swfCodec = 0;
    const AVCodec* codec = nullptr;
    uint8_t deblocking = 0;
    std::unique_ptr<AVCodecContext, CodecContextFree> context;
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};

    bool Open() {
        context.reset(avcodec_alloc_context3(codec));
        if (!context) return false;
        // One thread: frame threading would hand pictures back a few packets late.
        context->thread_count = 1;
        context->max_pixels = kMaxPicturePixels;
        if (deblocking == 1) context->skip_loop_filter = AVDISCARD_ALL;
        return avcodec_open2(context.get(), codec, nullptr) >= 0;
    }
};

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Create(uint8_t codec, uint8_t deblocking,
                                                   std::string* error) {
    const AVCodecID id = CodecId(codec);
    if (id == AV_CODEC_ID_NONE) {
        *error = "video codec " + std::to_string(codec) + " is not known";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->swfCodec = codec;
    state->codec = avcodec_find_decoder(id);
    state->deblocking = deblocking;
    if (!state->codec) {
        *error = std::string("no decoder for ") + CodecName(codec);
        return nullptr;
    }
    if (!state->frame || !state->packet || !state->Open()) {
        *error = std::string("the ") + CodecName(codec) + " decoder does not open";
        return nullptr;
    }
    return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

void VideoDecoder::Reset() {
    // A new context: Screen Video decoders keep their last picture through a flush.
    if (!state_->Open()) state_->context.reset();
}

render::BitmapPtr VideoDecoder::Decode(std::span<const uint8_t> packet, std::string* error) {
    AVCodecContext* context = state_->context.get();
    if (!context) {
        *error = "the decoder did not reopen";
        return nullptr;
    }
    if (packet.empty() || packet.size() > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
        *error = "empty video packet";
        return nullptr;
    }
    AVPacket* avPacket = state_->packet.get();
    av_packet_unref(avPacket);
    if (av_new_packet(avPacket, static_cast<int>(packet.size())) < 0) {
        *error = "out of memory for a video packet";
        return nullptr;
    }
    std::copy(packet.begin(), packet.end(), avPacket->data);
    // Screen Video 2 keeps keyframes: later blocks may be compressed against their data.
    if (IsKeyframe(state_->swfCodec, packet)) avPacket->flags |= AV_PKT_FLAG_KEY;
    if (avcodec_send_packet(context, avPacket) < 0) {
        *error = "the video packet does not decode";
        return nullptr;
    }
    AVFrame* frame = state_->frame.get();
    av_frame_unref(frame);
    if (avcodec_receive_frame(context, frame) < 0) {
        *error = "the video packet gives no picture";
        return nullptr;
    }
    if (frame->width <= 0 || frame->height <= 0 ||
        int64_t{frame->width} * frame->height > kMaxPicturePixels) {
        *error = "video picture of " + std::to_string(frame->width) + "x" +
                 std::to_string(frame->height) + " pixels refused";
        return nullptr;
    }
    std::vector<render::PremultipliedPixel> pixels;
    switch (frame->format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
            pixels = FromYuv420(*frame, false);
            break;
        case AV_PIX_FMT_YUVA420P:
            pixels = FromYuv420(*frame, true);
            break;
        case AV_PIX_FMT_BGR24:
            pixels = FromBgr24(*frame);
            break;
        default: {
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
            *error = std::string("video pictures in ") + (name ? name : "an unknown format") +
                     " are not converted";
            return nullptr;
        }
    }
    auto bitmap = render::Bitmap::Create(frame->width, frame->height, std::move(pixels));
    if (!bitmap) *error = "video picture too large";
    return bitmap;
}

}  // namespace flash::video
