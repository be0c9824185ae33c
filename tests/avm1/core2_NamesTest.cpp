// Property names before SWF 7 compare by Flash Player's case mapping: every letter the mapping
// knows in SWF 6, nothing from SWF 7 on.
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

class NamesTest : public CoreTest {};

// o = {}; o[written] = "hit"; trace(o[read]);
ActionBuilder WriteThenRead(const std::string& written, const std::string& read) {
    ActionBuilder a;
    a.Push("o").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push(written).Push("hit").Op(kSetMember);
    a.Push("o").Op(kGetVariable).Push(read).Op(kGetMember).Op(kTrace);
    return a;
}

TEST_F(NamesTest, NamesFoldByTheMovieVersionsRules) {
    struct Case {
        const char* written;
        const char* read;
        int version;
        const char* expected;
    };
    const Case cases[] = {
        {"Foo", "fOO", 6, "hit"},
        {"Foo", "fOO", 7, "undefined"},
        // Latin-1 and Cyrillic capitals find their small letters in SWF 6.
        {"\xC3\x84", "\xC3\xA4", 6, "hit"},
        {"\xD3\xA4", "\xD3\xA5", 6, "hit"},
        // The three forms of dz are one letter.
        {"\xC7\xB3\xC7\xB2\xC7\xB1", "\xC7\xB1\xC7\xB1\xC7\xB3", 6, "hit"},
        // A letter that got its small partner only in later Unicode stays apart.
        {"\xC8\xBA", "\xE2\xB1\xA5", 6, "undefined"},
        {"\xC3\x84", "\xC3\xA4", 7, "undefined"},
        {"ABC", "abc", 5, "hit"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(WriteThenRead(c.written, c.read), c.version), (Lines{c.expected}))
            << c.written << " / " << c.read << " in SWF " << c.version;
    }
}

TEST_F(NamesTest, ForInListsNamesThatFoldTogetherOnce) {
    // o = {}; o["\xC3\x84"] = 1; p = {__proto__: o}; p["\xC3\xA4"] = 2; for (k in p) trace(k);
    ActionBuilder a;
    a.Push("o").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push("\xC3\x84").Push(1).Op(kSetMember);
    a.Push("p").Push("__proto__").Push("o").Op(kGetVariable).Push(1).Op(kInitObject);
    a.Op(kSetVariable);
    a.Push("p").Op(kGetVariable).Push("\xC3\xA4").Push(2).Op(kSetMember);
    a.Push("p").Op(kGetVariable).Op(kEnumerate2);
    a.Label("loop").StoreRegister(0).Push(ActionBuilder::Null{}).Op(kEquals2).If("end");
    a.Push(ActionBuilder::Register{0}).Op(kTrace).Jump("loop");
    a.Label("end");
    EXPECT_EQ(Run(a, 6), (Lines{"\xC3\xA4"}));
}

}  // namespace
}  // namespace avm1_core_test
