// The version our SWF player reports, major version in the upper 16 bits (as hosts expect of a
// Flash control). Hosts refuse players below major version 11.
#pragma once

#include <cstdint>

namespace flash {

inline constexpr uint32_t kPlayerMajorVersion = 32;
inline constexpr uint32_t kPlayerMinorVersion = 0;
inline constexpr uint32_t kPlayerVersion = (kPlayerMajorVersion << 16) | kPlayerMinorVersion;

}  // namespace flash
