// Engine strings are fixed arrays of UTF-16 units, always terminated. Every copy, append and
// format into such an array truncates to its size. File-system paths are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text/CaseCompare.h"
#include "common/text/Utf.h"

namespace mervane {

size_t Length(const char16_t* text);

// Copies at most capacity - 1 units of src and terminates. capacity counts units.
void CopyBounded(char16_t* dst, size_t capacity, std::u16string_view src);
template <size_t N>
void CopyBounded(char16_t (&dst)[N], std::u16string_view src) {
    CopyBounded(dst, N, src);
}
// Appends src to the terminated text in dst, truncating to capacity.
void AppendBounded(char16_t* dst, size_t capacity, std::u16string_view src);

std::u16string_view View(const char16_t* text);
template <size_t N>
std::u16string_view View(const char16_t (&text)[N]) {
    size_t n = 0;
    while (n < N && text[n]) ++n;
    return {text, n};
}

// UTF-16 to UTF-8 and back, invalid input as common/text/Utf.h says (U+FFFD).
using text::FromUtf8;
using text::ToUtf8;

// Case-insensitive equality of engine strings: the system's comparison (common/text).
using text::EqualsIgnoreCase;

}  // namespace mervane
