/*
 * Tests case-insensitive comparison. EqualsIgnoreAsciiCase and ToLowerAscii fold only ASCII
 * letters in byte strings, and leave non-ASCII bytes and punctuation as they are. EqualsIgnoreCase
 * compares UTF-16 engine strings.
 */
#include "common/text/CaseCompare.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(CaseCompare, AsciiLettersOnly) {
    struct {
        std::string_view a, b;
        bool equal;
    } cases[] = {
        {"image/JPEG", "image/jpeg", true},
        {"KERNEL32.dll", "kernel32.DLL", true},
        {"_Root", "_root", true},
        {"", "", true},
        {"frame", "frames", false},
        {"[", "{", false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},  // É and é: not ASCII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        // Each pair is compared in one order only, and the scoped trace names the pair whose
        // result differed.
        EXPECT_EQ(EqualsIgnoreAsciiCase(c.a, c.b), c.equal);
    }
    // ToLowerAscii lowers only the ASCII letters and copies the trailing non-ASCII bytes
    // unchanged.
    EXPECT_EQ(ToLowerAscii("Arial Black \xC3\x89"), "arial black \xC3\x89");
}

TEST(CaseCompare, EngineStringsUseTheCaseMapping) {
    EXPECT_TRUE(EqualsIgnoreCase(u"/Movies/A.SWF", u"/movies/a.swf"));
    EXPECT_FALSE(EqualsIgnoreCase(u"/movies/a.swf", u"/movies/a.sw"));
    EXPECT_FALSE(EqualsIgnoreCase(u"/movies/a.swf", u"/movies/b.swf"));
}

}  // namespace
}  // namespace text
