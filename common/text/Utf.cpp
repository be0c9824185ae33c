/*
 * Converts between UTF-8, UTF-16 and UTF-32 with strict UTF-8 decoding. NextSequence validates one
 * sequence at a time, and ForEachCodePoint walks a text with it. Each byte that does not start a
 * valid sequence is replaced as the InvalidUtf8 choice says, and the walk moves on by one byte.
 * FromUtf8 and DecodeUtf8 only collect what that walk emits. AppendUtf8 is the single encoder, and
 * ToUtf8 pairs surrogates before calling it.
 */
#include "common/text/Utf.h"

#include <cstddef>
#include <cstdint>

namespace text {
namespace {

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The valid sequence at the start of a non-empty text: its code point and length, or length 0
// when the first byte does not begin one.
struct Sequence {
    char32_t value = 0;
    size_t length = 0;
};

Sequence NextSequence(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    // ASCII is one byte. Otherwise the lead's high bits give the number of continuation bytes, and
    // its low bits the first bits of the value.
    if (lead < 0x80) return {lead, 1};
    size_t extra = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is invalid, as is any continuation byte not of the
    // form 10xxxxxx.
    if (text.size() <= extra) return {};
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<uint8_t>(text[k]);
        if ((next & 0xC0) != 0x80) return {};
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates: C0 80 decodes to 0, which is
    // below 0x80, and ED A0 80 decodes to 0xD800; both give length 0.
    static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kShortest[extra] || value > 0x10FFFF || IsSurrogate(value)) return {};
    return {value, extra + 1};
}

// Calls emit(code point) for each character of UTF-8 text under the rule in Utf.h.
template <class Emit>
void ForEachCodePoint(std::string_view text, InvalidUtf8 invalid, Emit emit) {
    size_t i = 0;
    while (i < text.size()) {
        const Sequence sequence = NextSequence(text.substr(i));
        if (sequence.length == 0) {
            // An invalid byte consumes only itself, so decoding resumes at the next byte. With
            // Latin1 the byte's value becomes the code point, so a lone 0xE9 gives U+00E9.
            emit(invalid == InvalidUtf8::Latin1 ? char32_t{static_cast<uint8_t>(text[i])}
                                                : kReplacementCharacter);
            ++i;
            continue;
        }
        emit(sequence.value);
        i += sequence.length;
    }
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    // Surrogates and values above U+10FFFF cannot be encoded, so kReplacementCharacter is written
    // in their place.
    if (IsSurrogate(c) || c > 0x10FFFF) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For U+00E9 these give 0xC0 | 0x03 and 0x80 | 0x29, the bytes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high unit immediately followed by a low one is combined; this is the reverse of
        // the split in FromUtf8.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);  // an unpaired surrogate becomes U+FFFD
    }
    return out;
}

std::u16string FromUtf8(std::string_view text, InvalidUtf8 invalid) {
    std::u16string out;
    out.reserve(text.size());
    ForEachCodePoint(text, invalid, [&](char32_t c) {
        if (c >= 0x10000) {
            c -= 0x10000;
            // Code points above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // which gives 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00.
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    });
    return out;
}

std::u32string DecodeUtf8(std::string_view text, InvalidUtf8 invalid) {
    std::u32string out;
    out.reserve(text.size());
    ForEachCodePoint(text, invalid, [&](char32_t c) { out += c; });
    return out;
}

}  // namespace text
