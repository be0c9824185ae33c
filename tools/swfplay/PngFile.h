// Writing 32-bit BGRX pictures as 8-bit RGB PNG files (common/codecs).
#pragma once

#include <cstdint>
#include <string>

namespace swfplay {

// False (with a reason) when the file cannot be written.
bool WritePng(const std::string& path, const uint8_t* bgrx, int width, int height, int stride,
              std::string* error);

}  // namespace swfplay
