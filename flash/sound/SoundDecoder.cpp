#include "flash/sound/SoundDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

#include "flash/Codec.h"

namespace flash::sound {
namespace {

struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Rate index 0: 5512.5 Hz, given to decoders as 5512.
constexpr int kRate5k = 5512;

// Converts decoded frames of any format and rate to 44.1 kHz 16-bit, appending to out as stereo.
// Mono sound plays at full level on both sides (as Flash plays it), not mixed down by -3 dB.
class Converter {
public:
    bool Add(const AVFrame* frame, DecodedSound* out) {
        if (!resampler_) {
            channels_ = frame->ch_layout.nb_channels >= 2 ? 2 : 1;
            AVChannelLayout layout;
            av_channel_layout_default(&layout, channels_);
            // The lowest SWF rate is 5512.5 Hz, which no integer names: 11025 -> 88200 is the
            // same ratio, so a long sound ends exactly where its frames do.
            const bool half = frame->sample_rate == kRate5k;
            SwrContext* s = nullptr;
            if (swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_S16,
                                    half ? kOutputRate * 2 : kOutputRate,
                                    const_cast<AVChannelLayout*>(&frame->ch_layout),
                                    static_cast<AVSampleFormat>(frame->format),
                                    half ? kRate5k * 2 + 1 : frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(s) < 0) {
                swr_free(&s);
                return false;
            }
            resampler_.reset(s);
        }
        return Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, out);
    }
    void Flush(DecodedSound* out) {
        if (resampler_) Convert(nullptr, 0, out);
    }

private:
    bool Convert(const uint8_t** input, int count, DecodedSound* out) {
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room <= 0) return true;
        buffer_.resize(size_t(room) * channels_);
        uint8_t* target = reinterpret_cast<uint8_t*>(buffer_.data());
        const int made = swr_convert(resampler_.get(), &target, room, input, count);
        if (made < 0) return false;
        out->samples.reserve(out->samples.size() + size_t(made) * 2);
        for (int i = 0; i < made; ++i) {
            const int16_t left = buffer_[size_t(i) * channels_];
            const int16_t right = buffer_[size_t(i) * channels_ + channels_ - 1];
            out->samples.push_back(left);
            out->samples.push_back(right);
        }
        return true;
    }

    int channels_ = 2;
    std::vector<int16_t> buffer_;
    std::unique_ptr<SwrContext, ResamplerFree> resampler_;
};

bool IsPcm(uint8_t format) {
    return format == swf::SoundFormat::PcmNativeEndian ||
           format == swf::SoundFormat::PcmLittleEndian;
}

}  // namespace

struct SoundDecoder::State {
    SoundEncoding encoding;
    AVCodecID id = AV_CODEC_ID_NONE;
    bool open = false;
    CodecContextPtr context;
    ParserPtr parser;
    FramePtr frame;
    PacketPtr packet;
    std::vector<uint8_t> padded;
    Converter converter;
    // Source samples (per channel) still to keep.
    int64_t left = INT64_MAX;

    void Take(AVFrame* decoded, DecodedSound* out) {
        if (left <= 0) return;
        if (decoded->nb_samples > left) decoded->nb_samples = static_cast<int>(left);
        left -= decoded->nb_samples;
        converter.Add(decoded, out);
    }
    void Drain(DecodedSound* out) {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) Take(frame.get(), out);
    }
    void Send(const uint8_t* data, size_t size, DecodedSound* out) {
        if (size == 0 || size > size_t(INT32_MAX)) return;
        av_packet_unref(packet.get());
        if (av_new_packet(packet.get(), static_cast<int>(size)) < 0) return;
        std::copy(data, data + size, packet->data);
        avcodec_send_packet(context.get(), packet.get());
        Drain(out);
    }
    void DecodePcm(std::span<const uint8_t> data, DecodedSound* out) {
        const int channels = encoding.stereo ? 2 : 1;
        const size_t bytesPerSample = encoding.is16Bit ? 2 : 1;
        const size_t count = data.size() / (bytesPerSample * channels);
        if (count == 0) return;
        FramePtr pcm(av_frame_alloc());
        if (!pcm) return;
        pcm->format = AV_SAMPLE_FMT_S16;
        pcm->sample_rate = SourceRate(encoding);
        av_channel_layout_default(&pcm->ch_layout, channels);
        pcm->nb_samples = static_cast<int>(std::min<size_t>(count, INT32_MAX / 4));
        if (av_frame_get_buffer(pcm.get(), 0) < 0) return;
        auto* target = reinterpret_cast<int16_t*>(pcm->data[0]);
        for (size_t i = 0; i < size_t(pcm->nb_samples) * channels; ++i) {
            if (encoding.is16Bit) {
                target[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            } else {
                target[i] = static_cast<int16_t>((int(data[i]) - 128) << 8);
            }
        }
        Take(pcm.get(), out);
    }
    void Parse(const uint8_t* data, size_t size, bool flushing, DecodedSound* out) {
        // Parsers read a little past the end of their input: give them a padded copy.
        padded.assign(data, data + size);
        padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const uint8_t* at = padded.data();
        size_t remaining = size;
        while (remaining > 0 || flushing) {
            uint8_t* frameData = nullptr;
            int frameSize = 0;
            const int used = av_parser_parse2(parser.get(), context.get(), &frameData, &frameSize,
                                              flushing ? nullptr : at,
                                              flushing ? 0 : static_cast<int>(remaining),
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) break;
            at += used;
            remaining -= static_cast<size_t>(used);
            if (frameSize > 0) Send(frameData, size_t(frameSize), out);
            if (flushing) break;
            if (used == 0 && frameSize == 0) break;
        }
    }
};

SoundDecoder::SoundDecoder() : state_(std::make_unique<State>()) {}
SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::Open(const SoundEncoding& encoding, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.encoding = encoding;
    if (IsPcm(encoding.format)) {
        s.open = true;
        return true;
    }
    switch (encoding.format) {
        case swf::SoundFormat::Adpcm:
            s.id = AV_CODEC_ID_ADPCM_SWF;
            break;
        case swf::SoundFormat::Mp3:
            s.id = AV_CODEC_ID_MP3;
            break;
        case swf::SoundFormat::Nellymoser16k:
        case swf::SoundFormat::Nellymoser8k:
        case swf::SoundFormat::Nellymoser:
            s.id = AV_CODEC_ID_NELLYMOSER;
            break;
        case swf::SoundFormat::Speex:
            s.id = AV_CODEC_ID_SPEEX;
            break;
        case swf::SoundFormat::G711ALaw:
            s.id = AV_CODEC_ID_PCM_ALAW;
            break;
        case swf::SoundFormat::G711MuLaw:
            s.id = AV_CODEC_ID_PCM_MULAW;
            break;
        default:
            *error = "sound format " + std::to_string(encoding.format) + " is not known";
            return false;
    }
    const AVCodec* codec = avcodec_find_decoder(s.id);
    if (!codec) {
        *error = std::string("no decoder for ") + avcodec_get_name(s.id);
        return false;
    }
    s.context.reset(avcodec_alloc_context3(codec));
    s.frame.reset(av_frame_alloc());
    s.packet.reset(av_packet_alloc());
    if (!s.context || !s.frame || !s.packet) {
        *error = "out of memory";
        return false;
    }
    const bool stereo =
        encoding.stereo && s.id != AV_CODEC_ID_NELLYMOSER && s.id != AV_CODEC_ID_SPEEX;
    av_channel_layout_default(&s.context->ch_layout, stereo ? 2 : 1);
    s.context->sample_rate = SourceRate(encoding);
    if (avcodec_open2(s.context.get(), codec, nullptr) < 0) {
        *error = std::string("the ") + avcodec_get_name(s.id) + " decoder does not open";
        return false;
    }
    if (s.id == AV_CODEC_ID_MP3) {
        s.parser.reset(av_parser_init(s.id));
        if (!s.parser) {
            *error = "no MP3 parser";
            return false;
        }
    }
    s.open = true;
    return true;
}

void SoundDecoder::LimitSamples(uint64_t count) {
    state_->left = static_cast<int64_t>(std::min<uint64_t>(count, INT64_MAX));
}

void SoundDecoder::Decode(std::span<const uint8_t> data, DecodedSound* out) {
    State& s = *state_;
    if (!s.open || data.empty()) return;
    if (s.id == AV_CODEC_ID_NONE) {
        s.DecodePcm(data, out);
    } else if (s.id == AV_CODEC_ID_MP3) {
        s.Parse(data.data(), data.size(), false, out);
    } else if (s.id == AV_CODEC_ID_PCM_ALAW || s.id == AV_CODEC_ID_PCM_MULAW) {
        // One byte a sample and no framing: whole samples of all channels, in packets of any size.
        const size_t channels = s.encoding.stereo ? 2 : 1;
        const size_t whole = data.size() - data.size() % channels;
        constexpr size_t kChunk = 8192;
        for (size_t at = 0; at < whole; at += kChunk) {
            s.Send(data.data() + at, std::min(kChunk, whole - at), out);
        }
    } else if (s.id == AV_CODEC_ID_NELLYMOSER) {
        constexpr size_t kBlock = 64;
        for (size_t at = 0; at + kBlock <= data.size(); at += kBlock) {
            s.Send(data.data() + at, kBlock, out);
        }
    } else {
        // ADPCM: the packet's code size leads, blocks follow. Speex: one packet.
        s.Send(data.data(), data.size(), out);
    }
}

void SoundDecoder::Flush(DecodedSound* out) {
    State& s = *state_;
    if (!s.open) return;
    if (s.context) {
        if (s.parser) s.Parse(nullptr, 0, true, out);
        avcodec_send_packet(s.context.get(), nullptr);
        s.Drain(out);
    }
    s.converter.Flush(out);
}

int SourceRate(const SoundEncoding& encoding) {
    if (encoding.format == swf::SoundFormat::Nellymoser16k) return 16000;
    if (encoding.format == swf::SoundFormat::Nellymoser8k) return 8000;
    if (encoding.format == swf::SoundFormat::Speex) return 16000;
    static constexpr int kRates[4] = {kRate5k, 11025, 22050, 44100};
    return kRates[encoding.rate & 3];
}

int SourceRate(const swf::DefineSound& sound) {
    return SourceRate(SoundEncoding{sound.format, sound.rate, sound.is16Bit, sound.stereo});
}

bool DecodeSound(const swf::DefineSound& sound, DecodedSound* out, std::string* error) {
    out->samples.clear();
    std::string ignored;
    if (!error) error = &ignored;
    SoundDecoder decoder;
    if (!decoder.Open(SoundEncoding{sound.format, sound.rate, sound.is16Bit, sound.stereo},
                      error)) {
        return false;
    }
    // Samples beyond the declared count are not kept, nor those past ten minutes: a sound is
    // held whole once decoded, and a small compressed movie could otherwise ask for gigabytes.
    const uint64_t rate = uint64_t(SourceRate(sound));
    const uint64_t longest = (uint64_t(kLongestSoundSeconds) * 2 * rate +
                              (rate == kRate5k ? kLongestSoundSeconds : 0)) / 2;
    decoder.LimitSamples(std::min<uint64_t>(sound.sampleCount ? sound.sampleCount : UINT64_MAX,
                                            longest));
    std::span<const uint8_t> data(sound.data);
    if (sound.format == swf::SoundFormat::Mp3) {
        if (data.size() < 2) {
            *error = "the sound holds no samples";
            return false;
        }
        data = data.subspan(2);  // SeekSamples
    }
    decoder.Decode(data, out);
    decoder.Flush(out);
    if (out->samples.empty()) {
        *error = "the sound holds no samples";
        return false;
    }
    return true;
}

bool DecodeMp3File(std::span<const uint8_t> bytes, DecodedSound* out, std::string* error) {
    out->samples.clear();
    std::string ignored;
    if (!error) error = &ignored;
    // ID3v2: "ID3", version, flags, a 28-bit size in four 7-bit bytes (a footer adds 10).
    while (bytes.size() >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        const size_t size = (size_t(bytes[6] & 0x7F) << 21) | (size_t(bytes[7] & 0x7F) << 14) |
                            (size_t(bytes[8] & 0x7F) << 7) | size_t(bytes[9] & 0x7F);
        const size_t whole = 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
        bytes = bytes.subspan(std::min(whole, bytes.size()));
    }
    SoundDecoder decoder;
    if (!decoder.Open(SoundEncoding{swf::SoundFormat::Mp3, 3, true, true}, error)) return false;
    decoder.LimitSamples(uint64_t(kLongestSoundSeconds) * 48000);
    decoder.Decode(bytes, out);
    decoder.Flush(out);
    if (out->samples.empty()) {
        *error = "the file holds no MP3 sound";
        return false;
    }
    return true;
}

}  // namespace flash::sound
