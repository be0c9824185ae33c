// String: conversions, the index rules of substring/substr/slice, split, searches, case and
// character codes, with indices counted in UTF-16 units.
#include <cmath>

#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

// Adds nothing to LibTest; the name only groups the String tests.
class StringLib : public LibTest {};

TEST_F(StringLib, CalledConvertsConstructedWraps) {
    // String called as a function converts its argument (1.5 gives "1.5", no argument gives ""),
    // while new String wraps it.
    EXPECT_EQ(CallGlobal("String", {Value(1.5)}).String(), "1.5");
    EXPECT_EQ(CallGlobal("String").String(), "");
    const Value wrapped = New("String", {Value("héllo")});
    ASSERT_TRUE(wrapped.IsObject());
    // length counts UTF-16 units, so "héllo" has five even though é takes two bytes in UTF-8.
    EXPECT_EQ(Num(wrapped.GetObject()->Get("length")), 5);
    EXPECT_EQ(Call(wrapped, "toString").String(), "héllo");
    EXPECT_EQ(Call(wrapped, "valueOf").String(), "héllo");
    // toString of something that is not a string object gives undefined.
    const Value toString = Global("String").GetObject()->Get("prototype").GetObject()->Get("toString");
    // Obj({}) is a plain object, not a String wrapper, so the prototype's toString refuses it.
    EXPECT_TRUE(machine.Call(toString, Obj({}), std::vector<Value>{}).IsUndefined());
}

TEST_F(StringLib, SubstringSubstrSlice) {
    struct Case {
        const char* method;
        std::vector<Value> args;
        const char* expected;  // "undefined" for an undefined result
    };
    // All cases run on "hello". substring swaps its ends when start exceeds end, clamps negatives
    // and NaN to 0, clamps ends past the length to the length, and treats an explicit undefined
    // end as missing. substr counts a negative start from the end (-3 gives index 2), clamps -9 to
    // 0, and gives "" for a negative length. slice counts negative ends from the end and gives ""
    // when start passes end. With no argument each method gives undefined.
    const Case cases[] = {
        {"substring", {}, "undefined"},
        {"substring", {Value(2)}, "llo"},
        {"substring", {Value(1), Value(3)}, "el"},
        {"substring", {Value(3), Value(1)}, "el"},
        {"substring", {Value(-2), Value(2)}, "he"},
        {"substring", {Value(2), Value(99)}, "llo"},
        {"substring", {Value(2), Value()}, "llo"},
        {"substring", {Value(NAN), Value(2)}, "he"},
        {"substr", {}, "undefined"},
        {"substr", {Value(1), Value(3)}, "ell"},
        {"substr", {Value(-3), Value(2)}, "ll"},
        {"substr", {Value(-9)}, "hello"},
        {"substr", {Value(1), Value(-1)}, ""},
        {"substr", {Value(3)}, "lo"},
        {"slice", {}, "undefined"},
        {"slice", {Value(1), Value(-1)}, "ell"},
        {"slice", {Value(-2)}, "lo"},
        {"slice", {Value(3), Value(1)}, ""},
        {"slice", {Value(0), Value(99)}, "hello"},
    };
    for (const Case& c : cases) {
        // Methods are called on a primitive string, not on a new String wrapper.
        const Value result = Call(Value("hello"), c.method, c.args);
        EXPECT_EQ(result.IsUndefined() ? std::string("undefined") : Str(result), c.expected)
            << c.method;
    }
}

TEST_F(StringLib, IndicesCountUtf16Units) {
    // In "a€𝄞b", a is unit 0 and € is unit 1. The clef is the pair at units 2 and 3, so b sits at
    // index 4. charCodeAt(2) gives the high surrogate alone, and substr(2, 2) takes both halves
    // back together.
    const Value text("a€𝄞b");  // the clef takes two units
    EXPECT_EQ(Num(Call(text, "indexOf", {Value("b")})), 4);
    EXPECT_EQ(Str(Call(text, "charAt", {Value(1)})), "€");
    EXPECT_EQ(Num(Call(text, "charCodeAt", {Value(1)})), 0x20AC);
    EXPECT_EQ(Num(Call(text, "charCodeAt", {Value(2)})), 0xD834);
    EXPECT_EQ(Str(Call(text, "substr", {Value(2), Value(2)})), "𝄞");
    EXPECT_EQ(Str(Call(Value("hëllo"), "toUpperCase")), "HËLLO");
    EXPECT_EQ(Str(Call(Value("ÀÉÎ Ωmega Жук"), "toLowerCase")), "àéî ωmega жук");
}

TEST_F(StringLib, CaseMappingFollowsFlashPlayersTables) {
    struct Case {
        const char* method;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"toUpperCase", "straße", "STRAßE"},       // no one-to-many mappings
        {"toLowerCase", "İSTANBUL", "istanbul"},    // dotted capital I lowers to i
        {"toUpperCase", "ς", "\u03a2"},          // final sigma
        {"toUpperCase", "ᾳ", "ᾼ"},                 // ypogegrammeni: the title-case form
        {"toLowerCase", "ႠႡ", "აბ"},               // Georgian capitals lower
        {"toUpperCase", "აბ", "აბ"},               // but Georgian letters do not rise
        {"toLowerCase", "ⰀẞȺ", "ⰀẞȺ"},             // letters Flash Player's tables lack
        {"toUpperCase", "ǆ", "Ǆ"},
        {"toUpperCase", "ｆｕｌｌ", "ＦＵＬＬ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(Call(Value(c.input), c.method)), c.expected) << c.input;
    }
}

TEST_F(StringLib, Searches) {
    struct Case {
        const char* method;
        std::vector<Value> args;
        double expected;
    };
    // All cases run on "hello". indexOf clamps a negative start to 0. It finds "" at the start
    // index while that index is at most the length: 5 finds it, 6 gives -1. lastIndexOf searches
    // back from its start, so start 1 misses both l's and a negative start gives -1. "he" at start
    // 0 still matches because the match begins at 0.
    const Case cases[] = {
        {"indexOf", {Value("l")}, 2},
        {"indexOf", {Value("l"), Value(3)}, 3},
        {"indexOf", {Value("l"), Value(-5)}, 2},
        {"indexOf", {Value("z")}, -1},
        {"indexOf", {Value("")}, 0},
        {"indexOf", {Value(""), Value(5)}, 5},
        {"indexOf", {Value(""), Value(6)}, -1},
        {"lastIndexOf", {Value("l")}, 3},
        {"lastIndexOf", {Value("l"), Value(2)}, 2},
        {"lastIndexOf", {Value("l"), Value(1)}, -1},
        {"lastIndexOf", {Value("l"), Value(-1)}, -1},
        {"lastIndexOf", {Value("he"), Value(0)}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Num(Call(Value("hello"), c.method, c.args)), c.expected) << c.method;
    }
    // indexOf with no argument at all gives undefined, not -1.
    EXPECT_TRUE(Call(Value("hello"), "indexOf").IsUndefined());
}

TEST_F(StringLib, Split) {
    struct Case {
        std::vector<Value> args;
        const char* joinedWithBar;
        double length;
    };
    // All cases split "a,b,,c". The empty field between two commas is kept, and a limit caps the
    // count (0 gives an empty array). An empty separator splits into single characters. No
    // separator gives one element, the whole string. The separator "b,," matches once and leaves
    // "a," and "c".
    const Case cases[] = {
        {{Value(",")}, "a|b||c", 4},
        {{Value(","), Value(2)}, "a|b", 2},
        {{Value(","), Value(0)}, "", 0},
        {{Value("")}, "a|,|b|,|,|c", 6},
        {{Value(""), Value(3)}, "a|,|b", 3},
        {{}, "a,b,,c", 1},
        {{Value("b,,")}, "a,|c", 2},
    };
    for (const Case& c : cases) {
        const Value parts = Call(Value("a,b,,c"), "split", c.args);
        // length is checked separately because an empty array and an array holding one empty
        // string both join to "".
        EXPECT_EQ(Num(parts.GetObject()->Get("length")), c.length);
        EXPECT_EQ(Str(Call(parts, "join", {Value("|")})), c.joinedWithBar);
    }
}

TEST_F(StringLib, CharacterCodes) {
    const Value fromCharCode = Global("String").GetObject()->Get("fromCharCode");
    // fromCharCode is called with an undefined this, as a plain function rather than as a method
    // of String.
    auto from = [&](std::vector<Value> codes) {
        return Str(machine.Call(fromCharCode, Value(), codes));
    };
    EXPECT_EQ(from({Value(104), Value(105)}), "hi");
    // 65536 + 65 comes out as "A", so each code is reduced modulo 65536 to one UTF-16 unit.
    EXPECT_EQ(from({Value(0x20AC), Value(65536 + 65)}), "€A");
    // Nothing after a code of 0 reaches the result: the 66 that follows it is lost.
    EXPECT_EQ(from({Value(65), Value(0), Value(66)}), "A");
    EXPECT_EQ(Str(Call(Value("ab"), "charAt", {Value(5)})), "");
    // An index past the end or below 0 gives "" from charAt but NaN from charCodeAt.
    EXPECT_TRUE(std::isnan(Num(Call(Value("ab"), "charCodeAt", {Value(5)}))));
    EXPECT_TRUE(std::isnan(Num(Call(Value("ab"), "charCodeAt", {Value(-1)}))));
    // concat converts each argument to a string, so 1 and true become "1" and "true".
    EXPECT_EQ(Str(Call(Value("ab"), "concat", {Value(1), Value(true)})), "ab1true");
}

}  // namespace
}  // namespace avm1_lib_test
