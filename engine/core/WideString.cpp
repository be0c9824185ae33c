#include "engine/core/WideString.h"

#include <algorithm>

namespace mervane {

size_t Length(const char16_t* text) {
    size_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

std::u16string_view View(const char16_t* text) {
    return {text ? text : u"", Length(text)};
}

void CopyBounded(char16_t* dst, size_t capacity, std::u16string_view src) {
    if (capacity == 0) return;
    size_t n = std::min(src.size(), capacity - 1);
    std::copy_n(src.data(), n, dst);
    dst[n] = 0;
}

void AppendBounded(char16_t* dst, size_t capacity, std::u16string_view src) {
    if (capacity == 0) return;
    size_t used = 0;
    while (used < capacity - 1 && dst[used]) ++used;
    CopyBounded(dst + used, capacity - used, src);
}

}  // namespace mervane
