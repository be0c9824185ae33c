#include "tools/enc/CodecSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace encoder_tools {
namespace {

int Pick(Quality quality, int low, int normal, int high) {
    switch (quality) {
        case Quality::kLow:
            return low;
        case Quality::kHigh:
            return high;
        case Quality::kNormal:
            break;
    }
    return normal;
}

double FramesPerSecond(const AVCodecContext* context) {
    return double(context->time_base.den) / double(context->time_base.num);
}

}  // namespace

bool ParseQuality(const char* value, Quality* quality) {
    *quality = Quality::kNormal;
    if (!value || !*value || std::strcmp(value, "normal") == 0) return true;
    if (std::strcmp(value, "low") == 0) {
        *quality = Quality::kLow;
        return true;
    }
    if (std::strcmp(value, "high") == 0) {
        *quality = Quality::kHigh;
        return true;
    }
    return false;
}

const char* QualityName(Quality quality) {
    switch (quality) {
        case Quality::kLow:
            return "low";
        case Quality::kHigh:
            return "high";
        case Quality::kNormal:
            break;
    }
    return "normal";
}

std::string LibraryEncoderName(const std::string& codecName) {
    // FAAC is not packaged; FFmpeg's own AAC encoder writes the same stream.
    if (codecName == "libfaac") return "aac";
    return codecName;
}

void ApplyVideoSettings(const std::string& encoderName, Quality quality, AVCodecContext* context,
                        AVDictionary** options) {
    const double fps = FramesPerSecond(context);
    // A key frame at least every five seconds keeps seeking in a browser quick.
    context->gop_size = std::max(1, int(std::lround(5 * fps)));
    // One thread per encoder: the live encoder shares the machine with the player, the transcode
    // encoders with each other and the decoder. A second thread gains nothing on two busy cores,
    // and one thread gives the same file from run to run.
    context->thread_count = 1;
    if (encoderName == "libx264") {
        av_dict_set(options, "preset", "veryfast", 0);
        av_dict_set_int(options, "crf", Pick(quality, 28, 23, 19), 0);
        av_dict_set(options, "profile", "high", 0);
    } else if (encoderName == "libvpx") {
        // Realtime deadline: fast, and with one thread several times faster than two threads
        // when another process holds a core.
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set_int(options, "cpu-used", 8, 0);
        av_dict_set_int(options, "lag-in-frames", 0, 0);
        av_dict_set_int(options, "auto-alt-ref", 0, 0);
        // Constant quality with a ceiling in bits per pixel per frame.
        av_dict_set_int(options, "crf", Pick(quality, 16, 10, 6), 0);
        const double bitsPerPixel = Pick(quality, 8, 16, 26) / 100.0;
        context->bit_rate = std::llround(bitsPerPixel * context->width * context->height * fps);
        context->qmin = 4;
        context->qmax = Pick(quality, 56, 50, 40);
    } else if (encoderName == "libtheora") {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * Pick(quality, 4, 6, 8);
    }
}

void ApplyAudioSettings(const std::string& encoderName, int bitRate, AVCodecContext* context,
                        AVDictionary** options) {
    if (encoderName == "flac") {
        av_dict_set_int(options, "compression_level", 5, 0);
        return;
    }
    context->bit_rate = bitRate > 0 ? bitRate : 96000;
}

}  // namespace encoder_tools
