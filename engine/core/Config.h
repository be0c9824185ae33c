// Addresses and other configuration values of the maker.
#pragma once

namespace mervane {

// Where users get a current player when ours reports a version that is too old.
inline constexpr const char* kPlayerDownloadPage = "https://reelwright.example/player";

}  // namespace mervane
