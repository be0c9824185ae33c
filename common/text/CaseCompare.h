// The case-insensitive comparisons, one for each kind of text that needs one.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Bytes equal once the ASCII letters A-Z are taken as a-z; every other byte must match exactly.
// For names in files and protocols: MIME types, library module names, frame labels and the
// instance names and path keywords of movies before SWF 7.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// The text with A-Z as a-z.
std::string ToLowerAscii(std::string_view text);

// UTF-16 units equal under the C library's case mapping of the current locale (towlower): the
// system's comparison of file names and paths (the history's movies, picture extensions).
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace text
