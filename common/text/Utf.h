// Conversions between UTF-8, UTF-16 and UTF-32, with one rule for input that is not valid:
//
// - UTF-8: a byte that does not begin a complete, valid sequence is one invalid byte, and decoding
//   goes on with the next byte. Not valid are: a continuation byte (80-BF) where a sequence should
//   begin; the bytes C0, C1 and F5-FF; a sequence cut short (by a byte that is not a continuation
//   byte, or by the end of the text); an overlong form (a value that a shorter sequence encodes);
//   a sequence for a UTF-16 surrogate (D800-DFFF) or for a value past 10FFFF. Each invalid byte
//   becomes U+FFFD, or, where the caller asks for it, the character of the byte's own value
//   (Latin-1: the text of movies written before SWF 6, which is not UTF-8).
// - UTF-16: a surrogate that is not the first or second half of a pair becomes U+FFFD.
// - Code points written as UTF-8: surrogates and values past 10FFFF become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// What an invalid UTF-8 byte becomes.
enum class InvalidUtf8 {
    Replace,  // U+FFFD
    Latin1,   // the character of the byte's value (U+0080 to U+00FF)
};

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text, InvalidUtf8 invalid = InvalidUtf8::Replace);

// UTF-8 as code points.
std::u32string DecodeUtf8(std::string_view text, InvalidUtf8 invalid = InvalidUtf8::Replace);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace text
