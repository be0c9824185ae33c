// The one rule for invalid text (common/text/Utf.h), case by case.
#include "common/text/Utf.h"

#include <gtest/gtest.h>

namespace text {
namespace {

// Shorthand for the replacement character in the expected decodings.
constexpr char32_t R = kReplacementCharacter;

// One input byte string with its expected decoding under each InvalidUtf8 rule.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string replaced;  // InvalidUtf8::Replace
    std::u32string latin1;    // InvalidUtf8::Latin1
};

// Under Replace, every byte that cannot start or continue a valid sequence becomes its own R, so a
// three-byte sequence cut after two bytes yields two R's, not one. Under Latin1, each such byte
// becomes the code point of the same value.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", U"", U""},
    {"ascii", "Az~\x7F", U"Az~\x7F", U"Az~\x7F"},
    {"two bytes", "\xC3\xA9", U"\u00E9", U"\u00E9"},
    {"three bytes", "\xE2\x82\xAC", U"\u20AC", U"\u20AC"},
    {"four bytes", "\xF0\x9F\x8E\xAC", U"\U0001F3AC", U"\U0001F3AC"},
    {"largest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", U"\U0010FFFF"},
    {"continuation without lead",
     "a\x80"
     "b",
     {U'a', R, U'b'},
     U"a\u0080b"},
    {"C0 and C1 never begin a sequence",
     "\xC0\xAF\xC1\xBF",
     {R, R, R, R},
     U"\u00C0\u00AF\u00C1\u00BF"},
    {"F5 to FF never begin a sequence",
     "\xF5\x80\x80\x80\xFF",
     {R, R, R, R, R},
     U"\u00F5\u0080\u0080\u0080\u00FF"},
    {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}, U"\u00E0\u0080\u00AF"},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}, U"\u00F0\u008F\u00BF\u00BF"},
    {"encoded surrogate", "\xED\xA0\x80", {R, R, R}, U"\u00ED\u00A0\u0080"},
    {"past 10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, U"\u00F4\u0090\u0080\u0080"},
    {"cut short by another byte",
     "\xE2\x82"
     "A",
     {R, R, U'A'},
     U"\u00E2\u0082A"},
    {"cut short by the end", "x\xF0\x9F\x8E", {U'x', R, R, R}, U"x\u00F0\u009F\u008E"},
    {"valid after invalid", "\xFF\xC3\xA9", {R, U'\u00E9'}, U"\u00FF\u00E9"},
};

TEST(Utf8, InvalidBytesAreReplacedOneByOne) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(c.name);
        // DecodeUtf8 with no rule argument gives the Replace decoding.
        EXPECT_EQ(DecodeUtf8(c.bytes), c.replaced);
        EXPECT_EQ(DecodeUtf8(c.bytes, InvalidUtf8::Latin1), c.latin1);
    }
}

TEST(Utf8, ToUtf16AppliesTheSameRuleWithPairsPastFFFF) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(c.name);
        std::u16string expected;
        // Builds the expected UTF-16 from the Replace decoding. Code points from 0x10000 up are
        // split into a pair. For example, 0x1F3AC - 0x10000 = 0xF3AC: its top ten bits 0x3C give
        // 0xD83C, and its low ten bits 0x3AC give 0xDFAC.
        for (char32_t code : c.replaced) {
            if (code >= 0x10000) {
                expected += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                expected += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                expected += static_cast<char16_t>(code);
            }
        }
        EXPECT_EQ(FromUtf8(c.bytes), expected);
    }
    // FromUtf8 also takes the Latin1 rule, where bytes that start no valid sequence map to code
    // points of the same value.
    EXPECT_EQ(FromUtf8("\xE9t\xE9", InvalidUtf8::Latin1), u"\u00E9t\u00E9");
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct {
        const char* name;
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {"plain", u"movie \u00E9\u20AC", "movie \xC3\xA9\xE2\x82\xAC"},
        {"pair", u"\xD83C\xDFAC", "\xF0\x9F\x8E\xAC"},
        {"high alone",
         {u'a', char16_t(0xD83C), u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {"high at the end", {u'a', char16_t(0xD83C)}, "a\xEF\xBF\xBD"},
        {"low alone",
         {char16_t(0xDFAC), u'b'},
         "\xEF\xBF\xBD"
         "b"},
        {"low before high", {char16_t(0xDFAC), char16_t(0xD83C)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ToUtf8 writes each lone surrogate, high or low, as the same three replacement bytes. A
        // low unit followed by a high unit is two lone surrogates, not a pair.
        EXPECT_EQ(ToUtf8(c.units), c.utf8);
    }
}

TEST(Utf32, CodePointsThatUtf8CannotCarryBecomeReplacementCharacters) {
    struct {
        char32_t code;
        std::string utf8;
    } cases[] = {
        {U'A', "A"},
        {0x7FF, "\xDF\xBF"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.code));
        std::string out;
        // 0x7FF, 0xFFFF and 0x10FFFF are the tops of the two-, three- and four-byte ranges.
        // Surrogate values and anything past 0x10FFFF get the same replacement bytes as the lone
        // surrogates above.
        AppendUtf8(out, c.code);
        EXPECT_EQ(out, c.utf8);
    }
}

}  // namespace
}  // namespace text
