// Web addresses of found movies: joining a reference with its document's base, the canonical
// form, and the key two addresses are compared by. Everything goes through libcurl's URL API;
// only the escaping inside one component is normalised here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mervane {

// True for the schemes the engine lists, follows and downloads: http and https (any case).
bool IsWebScheme(std::string_view url);

// The reference as a browser reads an address written in a page: leading and trailing spaces and
// control characters dropped, tabs and line breaks inside removed, backslashes read as slashes.
std::string CleanReference(std::string_view reference);

// The canonical absolute http or https address of `reference` read against `base` (itself an
// absolute address; may be empty when the reference must be absolute). None when the reference
// is empty, malformed, or names any other scheme (javascript:, data:, file:, ftp: ...).
// Canonical: scheme and host in lower case, the default port dropped, "." and ".." segments
// resolved, and in path, query and fragment every escape in lower-case hexadecimal (as libcurl
// writes them), escapes of letters, digits and "-._~" decoded, and spaces, controls, non-ASCII
// bytes and the characters " < > \ ^ ` { | } escaped.
std::optional<std::string> ResolveWebAddress(std::string_view base, std::string_view reference);

// The canonical form of any absolute address of the listed schemes, or none.
std::optional<std::string> CanonicalWebAddress(std::string_view url);

// What two canonical addresses are compared by: the address without one trailing slash.
std::string_view AddressKey(std::string_view canonical);

}  // namespace mervane
