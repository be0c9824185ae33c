/*
 * Compares and lowercases text without regard to case: byte by byte for ASCII names, and unit by
 * unit for UTF-16 through the C library's towlower.
 */
#include "common/text/CaseCompare.h"

#include <algorithm>
#include <cwctype>

namespace text {
namespace {

char LowerAscii(char c) {
    // Only A-Z change, so the bytes of multibyte UTF-8 sequences pass through unaltered.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Identical units skip the towlower calls; surrogates are compared as separate units, not
        // as code points.
        if (a[i] == b[i]) continue;
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

}  // namespace text
