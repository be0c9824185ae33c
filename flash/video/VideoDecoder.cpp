#include "flash/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "flash/Codec.h"
#include "flash/swf/Types.h"

namespace flash::video {
namespace {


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

// The fields of a Sorenson H.263 picture header that matter here.
struct H263Header {
    bool valid = false;
    uint32_t type = 0;  // 0 intra, 1 inter, 2 disposable inter
    bool deblocking = false;
    uint32_t quantizer = 0;
};

H263Header ReadH263Header(std::span<const uint8_t> packet) {
    H263Header header;
    BitReader bits(packet);
    if (bits.Read(17) != 1) return header;
    bits.Read(5 + 8);  // version, temporal reference
    const uint32_t size = bits.Read(3);
    if (size == 0) bits.Read(16);
    if (size == 1) bits.Read(32);
    header.type = bits.Read(2);
    header.deblocking = bits.Read(1);
    header.quantizer = bits.Read(5);
    header.valid = !bits.overrun;
    return header;
}

bool H263Keyframe(std::span<const uint8_t> packet) {
    const H263Header header = ReadH263Header(packet);
    return !header.valid || header.type == 0;
}

// Sorenson H.263 deblocking, as Flash Player applies it after decoding (the decoded picture
// stays the reference for the next ones): the H.263 deblocking filter across the 8 x 8 block
// edges of each plane, horizontal edges first, with the strength of the picture's quantizer.
// The filter's difference term is floored, which is what matches Flash Player's pictures.
void DeblockPlane(uint8_t* plane, int width, int height, ptrdiff_t stride, int strength) {
    const auto filter = [strength](uint8_t* at, ptrdiff_t step) {
        const int a = at[-2 * step], b = at[-step], c = at[0], d = at[step];
        const int delta = (a - 4 * b + 4 * c - d) >> 3;
        // Up-down ramp: small differences are smoothed, large ones (real edges) kept.
        const int size = std::abs(delta);
        const int ramp = std::max(0, size - std::max(0, 2 * (size - strength)));
        const int d1 = delta < 0 ? -ramp : ramp;
        const int limit = std::abs(d1) / 2;
        const int d2 = std::clamp((a - d) / 4, -limit, limit);
        at[-2 * step] = static_cast<uint8_t>(std::clamp(a - d2, 0, 255));
        at[-step] = static_cast<uint8_t>(std::clamp(b + d1, 0, 255));
        at[0] = static_cast<uint8_t>(std::clamp(c - d1, 0, 255));
        at[step] = static_cast<uint8_t>(std::clamp(d + d2, 0, 255));
    };
    for (int y = 8; y + 1 < height; y += 8) {
        for (int x = 0; x < width; ++x) filter(plane + y * stride + x, stride);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 8; x + 1 < width; x += 8) filter(plane + y * stride + x, 1);
    }
}

int StrengthOfQuantizer(uint32_t quantizer) {
    static constexpr uint8_t kStrengths[32] = {0, 1, 1, 2,  2,  3,  3,  4,  4,  4,  5,
                                               5, 5, 6, 6,  7,  7,  7,  8,  8,  8,  9,
                                               9, 9, 10, 10, 10, 11, 11, 11, 12, 12};
    return kStrengths[quantizer & 31];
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

// Planes of a YUV 4:2:0 picture, the decoder's own or copies.
struct YuvPlanes {
    const uint8_t* data[4] = {};
    ptrdiff_t stride[4] = {};
};

// Planar YUV 4:2:0 (with an optional full-size alpha plane) to premultiplied pixels. Chroma is
// taken from the sample covering the pixel, without interpolation, as Flash Player does. With
// alpha, the colour planes already hold premultiplied colour: Flash Player composites them as
// they are, colour above alpha clamped to it (which Bitmap::Create does).
std::vector<render::PremultipliedPixel> FromYuv420(const YuvPlanes& planes, int width, int height,
                                                   bool alpha) {
    std::vector<render::PremultipliedPixel> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* luma = planes.data[0] + y * planes.stride[0];
        const uint8_t* u = planes.data[1] + (y / 2) * planes.stride[1];
        const uint8_t* v = planes.data[2] + (y / 2) * planes.stride[2];
        const uint8_t* a = alpha ? planes.data[3] + y * planes.stride[3] : nullptr;
        render::PremultipliedPixel* out = pixels.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = YuvToRgb(luma[x], u[x / 2], v[x / 2]);
            out[x] = a ? (rgb & 0xFFFFFFu) | uint32_t(a[x]) << 24 : rgb;
        }
    }
    return pixels;
}

// The frame's planes, through the deblocking filter when it has a strength.
std::vector<render::PremultipliedPixel> FromYuv420(const AVFrame& frame, bool alpha,
                                                   int deblockingStrength) {
    YuvPlanes planes;
    for (int i = 0; i < 4; ++i) {
        planes.data[i] = frame.data[i];
        planes.stride[i] = frame.linesize[i];
    }
    std::vector<uint8_t> copies[3];
    if (deblockingStrength > 0) {
        for (int i = 0; i < 3; ++i) {
            const int width = i == 0 ? frame.width : (frame.width + 1) / 2;
            const int height = i == 0 ? frame.height : (frame.height + 1) / 2;
            copies[i].resize(size_t(width) * height);
            for (int y = 0; y < height; ++y) {
                std::copy_n(frame.data[i] + ptrdiff_t(y) * frame.linesize[i], width,
                            copies[i].data() + size_t(y) * width);
            }
            DeblockPlane(copies[i].data(), width, height, width, deblockingStrength);
            planes.data[i] = copies[i].data();
            planes.stride[i] = width;
        }
    }
    return FromYuv420(planes, frame.width, frame.height, alpha);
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
    CodecContextPtr context;
    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};

    // The post filter's strength for a packet's picture, 0 for none.
    int DeblockingStrength(std::span<const uint8_t> packet) const {
        if (swfCodec != swf::VideoCodec::SorensonH263 || deblocking == 1) return 0;
        const H263Header header = ReadH263Header(packet);
        if (!header.valid || (deblocking == 0 && !header.deblocking)) return 0;
        return StrengthOfQuantizer(header.quantizer);
    }

    bool Open() {
        context.reset(avcodec_alloc_context3(codec));
        if (!context) return false;
        // One thread: frame threading would hand pictures back a few packets late.
        context->thread_count = 1;
        context->max_pixels = kMaxPicturePixels;
        // Flash Player's H.263 pictures match an exact (floating-point) inverse DCT to the
        // last bit; FFmpeg's default integer one is a step off in places.
        context->idct_algo = FF_IDCT_FAAN;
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
            pixels = FromYuv420(*frame, false, state_->DeblockingStrength(packet));
            break;
        case AV_PIX_FMT_YUVA420P:
            pixels = FromYuv420(*frame, true, 0);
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
