#include "flash/sound/SoundDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

namespace flash::sound {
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
struct ParserFree {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Converts decoded frames of any format and rate to 44.1 kHz 16-bit, appending to out as stereo.
// Mono sound plays at full level on both sides (as Flash plays it), not mixed down by -3 dB.
class Converter {
public:
    explicit Converter(DecodedSound* out) : out_(out) {}

    bool Add(const AVFrame* frame) {
        if (!resampler_) {
            channels_ = frame->ch_layout.nb_channels >= 2 ? 2 : 1;
            AVChannelLayout layout;
            av_channel_layout_default(&layout, channels_);
            SwrContext* s = nullptr;
            if (swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_S16, kOutputRate,
                                    const_cast<AVChannelLayout*>(&frame->ch_layout),
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                    0, nullptr) < 0 ||
                swr_init(s) < 0) {
                swr_free(&s);
                return false;
            }
            resampler_.reset(s);
        }
        return Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }
    void Flush() {
        if (resampler_) Convert(nullptr, 0);
    }

private:
    bool Convert(const uint8_t** input, int count) {
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room <= 0) return true;
        buffer_.resize(size_t(room) * channels_);
        uint8_t* target = reinterpret_cast<uint8_t*>(buffer_.data());
        const int made = swr_convert(resampler_.get(), &target, room, input, count);
        if (made < 0) return false;
        for (int i = 0; i < made; ++i) {
            const int16_t left = buffer_[size_t(i) * channels_];
            const int16_t right = buffer_[size_t(i) * channels_ + channels_ - 1];
            out_->samples.push_back(left);
            out_->samples.push_back(right);
        }
        return true;
    }

    DecodedSound* out_;
    int channels_ = 2;
    std::vector<int16_t> buffer_;
    std::unique_ptr<SwrContext, ResamplerFree> resampler_;
};

// Uncompressed samples as a frame the converter takes.
bool DecodePcm(const swf::DefineSound& sound, Converter& converter) {
    const int channels = sound.stereo ? 2 : 1;
    const size_t bytesPerSample = sound.is16Bit ? 2 : 1;
    size_t count = sound.data.size() / (bytesPerSample * channels);
    count = std::min<size_t>(count, sound.sampleCount);
    if (count == 0) return false;
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = SourceRate(sound);
    av_channel_layout_default(&frame->ch_layout, channels);
    frame->nb_samples = static_cast<int>(count);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
    auto* target = reinterpret_cast<int16_t*>(frame->data[0]);
    for (size_t i = 0; i < count * channels; ++i) {
        if (sound.is16Bit) {
            target[i] = static_cast<int16_t>(sound.data[2 * i] | (sound.data[2 * i + 1] << 8));
        } else {
            target[i] = static_cast<int16_t>((int(sound.data[i]) - 128) << 8);
        }
    }
    return converter.Add(frame.get());
}

// Compressed data through FFmpeg's decoder for the format.
bool DecodeWithCodec(const swf::DefineSound& sound, Converter& converter, std::string* error) {
    AVCodecID id = AV_CODEC_ID_NONE;
    size_t skip = 0;
    switch (sound.format) {
        case swf::SoundFormat::Adpcm:
            id = AV_CODEC_ID_ADPCM_SWF;
            break;
        case swf::SoundFormat::Mp3:
            id = AV_CODEC_ID_MP3;
            skip = 2;  // SeekSamples
            break;
        case swf::SoundFormat::Nellymoser16k:
        case swf::SoundFormat::Nellymoser8k:
        case swf::SoundFormat::Nellymoser:
            id = AV_CODEC_ID_NELLYMOSER;
            break;
        case swf::SoundFormat::Speex:
            id = AV_CODEC_ID_SPEEX;
            break;
        case swf::SoundFormat::G711ALaw:
            id = AV_CODEC_ID_PCM_ALAW;
            break;
        case swf::SoundFormat::G711MuLaw:
            id = AV_CODEC_ID_PCM_MULAW;
            break;
        default:
            *error = "sound format " + std::to_string(sound.format) + " is not known";
            return false;
    }
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) {
        *error = std::string("no decoder for ") + avcodec_get_name(id);
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecContextFree> context(avcodec_alloc_context3(codec));
    const bool stereo = sound.stereo && id != AV_CODEC_ID_NELLYMOSER && id != AV_CODEC_ID_SPEEX;
    av_channel_layout_default(&context->ch_layout, stereo ? 2 : 1);
    context->sample_rate = SourceRate(sound);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        *error = std::string("the ") + avcodec_get_name(id) + " decoder does not open";
        return false;
    }
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    // Samples beyond the declared count are not kept (per channel, at the source rate).
    int64_t left = sound.sampleCount ? int64_t{sound.sampleCount} : INT64_MAX;
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            if (left <= 0) continue;
            if (frame->nb_samples > left) frame->nb_samples = static_cast<int>(left);
            left -= frame->nb_samples;
            converter.Add(frame.get());
        }
    };
    if (skip > sound.data.size()) return false;
    const uint8_t* data = sound.data.data() + skip;
    size_t size = sound.data.size() - skip;
    if (id == AV_CODEC_ID_PCM_ALAW || id == AV_CODEC_ID_PCM_MULAW) {
        // One byte a sample and no framing: whole samples (of all channels) in packets of any size.
        const size_t whole = size - size % (stereo ? 2 : 1);
        constexpr size_t kChunk = 8192;
        for (size_t at = 0; at < whole; at += kChunk) {
            const size_t block = std::min(kChunk, whole - at);
            av_packet_unref(packet.get());
            if (av_new_packet(packet.get(), static_cast<int>(block)) < 0) break;
            std::copy(data + at, data + at + block, packet->data);
            avcodec_send_packet(context.get(), packet.get());
            drain();
        }
    } else if (id == AV_CODEC_ID_ADPCM_SWF) {
        // The whole stream is one packet: its code size leads, blocks follow.
        if (av_new_packet(packet.get(), static_cast<int>(size)) < 0) return false;
        std::copy(data, data + size, packet->data);
        avcodec_send_packet(context.get(), packet.get());
        drain();
    } else if (id == AV_CODEC_ID_NELLYMOSER || id == AV_CODEC_ID_SPEEX) {
        const size_t block = id == AV_CODEC_ID_NELLYMOSER ? 64 : size;
        for (size_t at = 0; at + block <= size && block > 0; at += block) {
            av_packet_unref(packet.get());
            if (av_new_packet(packet.get(), static_cast<int>(block)) < 0) break;
            std::copy(data + at, data + at + block, packet->data);
            avcodec_send_packet(context.get(), packet.get());
            drain();
        }
    } else {
        std::unique_ptr<AVCodecParserContext, ParserFree> parser(av_parser_init(id));
        if (!parser) return false;
        // Parsers read a little past the end of their input: give them padded copies.
        std::vector<uint8_t> padded(data, data + size);
        padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const uint8_t* at = padded.data();
        size_t remaining = size;
        for (bool flushing = false;;) {
            uint8_t* out = nullptr;
            int outSize = 0;
            const int used = av_parser_parse2(
                parser.get(), context.get(), &out, &outSize, flushing ? nullptr : at,
                flushing ? 0 : static_cast<int>(remaining), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) break;
            at += used;
            remaining -= static_cast<size_t>(used);
            if (outSize > 0) {
                av_packet_unref(packet.get());
                if (av_new_packet(packet.get(), outSize) < 0) break;
                std::copy(out, out + outSize, packet->data);
                avcodec_send_packet(context.get(), packet.get());
                drain();
            }
            if (flushing) break;
            if (remaining == 0) flushing = true;
        }
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return true;
}

}  // namespace

int SourceRate(const swf::DefineSound& sound) {
    if (sound.format == swf::SoundFormat::Nellymoser16k) return 16000;
    if (sound.format == swf::SoundFormat::Nellymoser8k) return 8000;
    if (sound.format == swf::SoundFormat::Speex) return 16000;
    static constexpr int kRates[4] = {5512, 11025, 22050, 44100};
    return kRates[sound.rate & 3];
}

bool DecodeSound(const swf::DefineSound& sound, DecodedSound* out, std::string* error) {
    out->samples.clear();
    std::string ignored;
    if (!error) error = &ignored;
    Converter converter(out);
    const bool pcm = sound.format == swf::SoundFormat::PcmNativeEndian ||
                     sound.format == swf::SoundFormat::PcmLittleEndian;
    const bool decoded =
        pcm ? DecodePcm(sound, converter) : DecodeWithCodec(sound, converter, error);
    converter.Flush();
    if (!decoded && error->empty()) *error = "the sound holds no samples";
    if (decoded && out->samples.empty()) {
        *error = "the sound holds no samples";
        return false;
    }
    return decoded;
}

}  // namespace flash::sound
