// The SWF 4 string actions in SWF 6 and later count UTF-16 units: a character past the basic
// plane is two units long, ord of one gives U+FFFD, and substring's index and count wrap to
// 32-bit integers.
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

class StringOpsTest : public CoreTest {};

// U+1F60B, then four CJK characters, then "testing!".
const std::string kText = "\xF0\x9F\x98\x8B\xE8\x88\xAA\xE7\xA9\xBA\xE6\xAF\x8D\xE8\x89\xA6testing!";

TEST_F(StringOpsTest, LengthOrdAndSubstringCountUtf16Units) {
    ActionBuilder a;
    a.Push(kText).Op(kStringLength).Op(kTrace);
    a.Push(kText).Op(kMBStringLength).Op(kTrace);
    a.Push(kText).Op(kCharToAscii).Op(kTrace);
    a.Push(kText).Op(kMBCharToAscii).Op(kTrace);
    // substring(s, 1, 2), substring(s, 3, 1), substring(s, 4294967303, -4294967294)
    a.Push(kText).Push(1).Push(2).Op(kStringExtract).Op(kTrace);
    a.Push(kText).Push(3).Push(1).Op(kMBStringExtract).Op(kTrace);
    a.Push(kText).Push(4294967303.0).Push(-4294967294.0).Op(kStringExtract).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (Lines{"14", "14", "65533", "65533", "\xF0\x9F\x98\x8B",
                                "\xE8\x88\xAA", "te"}));
}

}  // namespace
}  // namespace avm1_core_test
