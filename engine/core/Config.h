// Addresses and other configuration values of the maker.
#pragma once

namespace mervane {

// Where users get a current player when ours reports a version that is too old.
inline constexpr const char* kPlayerDownloadPage = "https://reelwright.example/player";

// The update service: answers a GET with the newest version as plain text "a.b.c.d". The
// environment variable below, when set and not empty, replaces the address.
inline constexpr const char* kUpdateVersionUrl = "https://reelwright.example/update/version";
inline constexpr const char* kUpdateUrlVariable = "REELWRIGHT_UPDATE_URL";

}  // namespace mervane
