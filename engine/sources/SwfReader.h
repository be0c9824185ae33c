// Reading a movie's header summary: stage size, frame rate, frame count, background colour.
#pragma once

#include <cstdint>
#include <span>

#include "mervane/Records.h"

namespace mervane {

// The summary of an uncompressed body (frame header onward); bytes past the end read as zero.
void ReadSwfBody(std::span<const uint8_t> body, swfinfo& info);

// Export: 0 on success, -1 on any failure after one error line in the log.
extern "C" int ReadSwfInfo(const char16_t* path, swfinfo* info);

}  // namespace mervane
