// Encoder settings by quality level. The level comes from REELWRIGHT_QUALITY (low, normal,
// high; normal when unset), which the engine passes on in its environment.
#pragma once

#include <string>

extern "C" {
struct AVCodecContext;
struct AVDictionary;
}

namespace encoder_tools {

enum class Quality { kLow, kNormal, kHigh };

// The level named by `value` (null or empty: normal). False for an unknown name, with `quality`
// set to normal.
bool ParseQuality(const char* value, Quality* quality);
const char* QualityName(Quality quality);

// Encoder name in the FFmpeg library that serves a codec name of the format table.
std::string LibraryEncoderName(const std::string& codecName);

// Fills rate control, key frame distance, threads and the encoder's private options for the
// video encoder `encoderName`. The context's size and time base are set already.
void ApplyVideoSettings(const std::string& encoderName, Quality quality, AVCodecContext* context,
                        AVDictionary** options);
// Rate and private options of the audio encoder; `bitRate` is the job's.
void ApplyAudioSettings(const std::string& encoderName, int bitRate, AVCodecContext* context,
                        AVDictionary** options);

}  // namespace encoder_tools
