// FFmpeg's error codes as the failure texts of the encoder processes: "what: FFmpeg's text".
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace encoder_tools {

inline std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Sets *error to "what: <FFmpeg's text for code>" and returns false.
inline bool Fail(std::string* error, std::string what, int code) {
    *error = std::move(what) + ": " + AvError(code);
    return false;
}

}  // namespace encoder_tools
