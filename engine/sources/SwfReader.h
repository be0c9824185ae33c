// Reading a movie's header summary: stage size, frame rate, frame count, background colour, and
// which ActionScript its scripts are written in.
#pragma once

#include <cstdint>
#include <span>

#include "mervane/Records.h"

namespace mervane {

// What the log (and the command line, on standard error) says of a movie whose scripts are
// ActionScript 3: the player runs ActionScript 1 and 2 only.
inline constexpr char kActionScript3Warning[] =
    "warning: this movie's scripts are ActionScript 3, which the player does not run yet; the "
    "frames may be wrong";

// The summary of an uncompressed body (frame header onward); bytes past the end read as zero.
// With `actionScript`, also the scripts' language: 3 when FileAttributes sets the ActionScript 3
// flag or a DoABC tag is present, else 1 (ActionScript 1 or 2, or no scripts).
void ReadSwfBody(std::span<const uint8_t> body, swfinfo& info, int32_t* actionScript = nullptr);

// Export: 0 on success, -1 on any failure after one error line in the log. A movie whose scripts
// are ActionScript 3 adds a warning line (kActionScript3Warning) to the log.
extern "C" int ReadSwfInfo(const char16_t* path, swfinfo* info);

// Export: 3 when the movie's scripts are ActionScript 3, 1 for ActionScript 1 or 2 (or none),
// -1 when the movie cannot be read (after one error line in the log).
extern "C" int32_t ReadSwfActionScript(const char16_t* path);

}  // namespace mervane
