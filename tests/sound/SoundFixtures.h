// Sound fixtures: samples encoded with FFmpeg's encoders, as the sound tests need them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdint>
#include <vector>

namespace testing_support {

// Encodes mono 16-bit samples with one of FFmpeg's encoders; one entry a packet (an MP3 frame,
// an ADPCM block). Empty when the encoder is not there.
inline std::vector<std::vector<uint8_t>> EncodePackets(const char* name,
                                                       const std::vector<int16_t>& mono, int rate,
                                                       int bitRate) {
    std::vector<std::vector<uint8_t>> packets;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return packets;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, 1);
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->bit_rate = bitRate;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return packets;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const size_t size = c->frame_size > 0 ? size_t(c->frame_size) : 1024;
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (size_t at = 0; at + size <= mono.size(); at += size) {
        frame->nb_samples = int(size);
        frame->format = c->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->sample_rate = rate;
        av_frame_get_buffer(frame, 0);
        for (size_t i = 0; i < size; ++i) {
            const int16_t s = mono[at + i];
            if (c->sample_fmt == AV_SAMPLE_FMT_FLTP || c->sample_fmt == AV_SAMPLE_FMT_FLT) {
                reinterpret_cast<float*>(frame->data[0])[i] = s / 32768.0f;
            } else if (c->sample_fmt == AV_SAMPLE_FMT_S32P || c->sample_fmt == AV_SAMPLE_FMT_S32) {
                reinterpret_cast<int32_t*>(frame->data[0])[i] = int32_t{s} << 16;
            } else {
                reinterpret_cast<int16_t*>(frame->data[0])[i] = s;
            }
        }
        avcodec_send_frame(c, frame);
        av_frame_unref(frame);
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return packets;
}

// The same as one byte stream (the packets one after another).
inline std::vector<uint8_t> Encode(const char* name, const std::vector<int16_t>& mono, int rate,
                                   int bitRate = 64000) {
    std::vector<uint8_t> stream;
    for (const auto& packet : EncodePackets(name, mono, rate, bitRate)) {
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    return stream;
}

}  // namespace testing_support
