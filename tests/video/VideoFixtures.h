// Video packets for the tests, made with FFmpeg's encoders: pictures of solid colour blocks
// encoded as Sorenson H.263 (flv), Screen Video (flashsv) or Screen Video 2 (flashsv2).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "flash/swf/Types.h"

namespace video_fixtures {

namespace swf = flash::swf;

// A picture: 0xRRGGBB per pixel, row-major.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    static Image Solid(int width, int height, uint32_t colour) {
        return {width, height, std::vector<uint32_t>(size_t(width) * height, colour)};
    }
    // Left half `left`, right half `right`, and the top-left quarter `corner`.
    static Image Quarters(int width, int height, uint32_t left, uint32_t right, uint32_t corner) {
        Image image = Solid(width, height, left);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (x >= width / 2) image.rgb[size_t(y) * width + x] = right;
                if (x < width / 2 && y < height / 2) image.rgb[size_t(y) * width + x] = corner;
            }
        }
        return image;
    }
};

// Limited-range BT.601, as the players' YUV codecs expect.
inline void RgbToYuv(uint32_t rgb, uint8_t* y, uint8_t* u, uint8_t* v) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const auto clamp = [](double c) { return uint8_t(c < 0 ? 0 : c > 255 ? 255 : c + 0.5); };
    *y = clamp(16 + 0.2568 * r + 0.5041 * g + 0.0979 * b);
    *u = clamp(128 - 0.1482 * r - 0.2910 * g + 0.4392 * b);
    *v = clamp(128 + 0.4392 * r - 0.3678 * g - 0.0714 * b);
}

// Encodes the images in order, an intra picture every `keyInterval` images. Returns one packet
// per image (empty when the encoder is missing: the test fails on it). H.263 pictures are
// quantized with `quantizer` (1..31).
inline std::vector<std::vector<uint8_t>> Encode(AVCodecID id, const std::vector<Image>& images,
                                                int keyInterval, int quantizer = 2) {
    std::vector<std::vector<uint8_t>> packets;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec || images.empty()) {
        ADD_FAILURE() << "no encoder for " << avcodec_get_name(id);
        return packets;
    }
    const bool yuv = id == AV_CODEC_ID_FLV1;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = images[0].width;
    c->height = images[0].height;
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    c->gop_size = keyInterval;
    c->max_b_frames = 0;
    c->pix_fmt = yuv ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24;
    if (yuv) {
        // Fine quantizing by default: solid colours come back within a step or two.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * quantizer;
    }
    if (avcodec_open2(c, codec, nullptr) < 0) {
        ADD_FAILURE() << "the " << avcodec_get_name(id) << " encoder does not open";
        avcodec_free_context(&c);
        return packets;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (size_t n = 0; n < images.size(); ++n) {
        const Image& image = images[n];
        av_frame_unref(frame);
        frame->format = c->pix_fmt;
        frame->width = c->width;
        frame->height = c->height;
        frame->pts = static_cast<int64_t>(n);
        if (av_frame_get_buffer(frame, 0) < 0) break;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint32_t rgb = image.rgb[size_t(y) * image.width + x];
                if (yuv) {
                    uint8_t Y, U, V;
                    RgbToYuv(rgb, &Y, &U, &V);
                    frame->data[0][y * frame->linesize[0] + x] = Y;
                    // Chroma of the block's top-left pixel: images change on even pixels.
                    if (x % 2 == 0 && y % 2 == 0) {
                        frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = U;
                        frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = V;
                    }
                } else {
                    uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
                    p[0] = rgb & 0xFF;
                    p[1] = (rgb >> 8) & 0xFF;
                    p[2] = (rgb >> 16) & 0xFF;
                }
            }
        }
        frame->pict_type = n % keyInterval == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(c, frame) < 0) break;
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    EXPECT_EQ(packets.size(), images.size()) << avcodec_get_name(id);
    return packets;
}

inline swf::DefineVideoStream Stream(uint16_t id, uint8_t codec, int width, int height,
                                     uint16_t frames, bool smoothing = false) {
    swf::DefineVideoStream stream;
    stream.id = id;
    stream.codec = codec;
    stream.width = static_cast<uint16_t>(width);
    stream.height = static_cast<uint16_t>(height);
    stream.frameCount = frames;
    stream.smoothing = smoothing;
    return stream;
}

inline swf::VideoFrame Frame(uint16_t stream, uint16_t number, std::vector<uint8_t> data) {
    swf::VideoFrame frame;
    frame.streamId = stream;
    frame.frame = number;
    frame.data = std::move(data);
    return frame;
}

}  // namespace video_fixtures
