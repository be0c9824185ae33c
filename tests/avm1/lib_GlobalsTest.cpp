// The global functions (parseInt, parseFloat, isNaN, isFinite, escape, unescape), Error and
// AsBroadcaster.
#include <cmath>

#include "flash/avm1/Builtins.h"
#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

class GlobalsLib : public LibTest {
protected:
    // NaN prints as "NaN"; undefined as "undefined".
    std::string Printed(const Value& value) { return value.IsUndefined() ? "undefined" : Str(value); }
};

TEST_F(GlobalsLib, ParseInt) {
    struct Case {
        std::vector<Value> args;
        const char* expected;
    };
    // No argument gives undefined. The radix must be 2 to 36 (0, 37 and undefined give NaN), and a
    // fraction is truncated, so "11" in radix 3.8 is 1*3 + 1 = 4. A leading 0 means octal only
    // when the rest is all octal digits: "077" is 63, but "077 ", "  077" and "-0100z" fall back
    // to decimal. 0x is hex only with no sign before it, so "-0x100" is NaN while "0x-100" is
    // -256. With radix 36, " 0x100" reads every character, giving 33*36^3 + 36^2 = 1540944.
    const Case cases[] = {
        {{}, "undefined"},
        {{Value("undefined")}, "NaN"},
        {{Value("undefined"), Value(32)}, "33790067563981"},
        {{Value("")}, "NaN"},
        {{Value("100"), Value(0)}, "NaN"},
        {{Value("100"), Value(2)}, "4"},
        {{Value("100"), Value(36)}, "1296"},
        {{Value("100"), Value(37)}, "NaN"},
        {{Value("100"), Value()}, "NaN"},
        {{Value("0x123")}, "291"},
        {{Value("010"), Value(2)}, "2"},
        {{Value("-0100")}, "-64"},
        {{Value("-0100z")}, "-100"},
        {{Value("0x+0X100")}, "0"},
        {{Value("0x100"), Value(36)}, "1296"},
        {{Value(" 0x100"), Value(36)}, "1540944"},
        {{Value("-0x100"), Value(36)}, "1540944"},
        {{Value(" -0x100"), Value(36)}, "-1540944"},
        {{Value("-0x100")}, "NaN"},
        {{Value("0x-100")}, "-256"},
        {{Value(" 0x-100")}, "0"},
        {{Value("0x -100")}, "-256"},
        {{Value("+0x123"), Value(33)}, "NaN"},
        {{Value("+0x123"), Value(34)}, "1298259"},
        {{Value("077")}, "63"},
        {{Value("  077")}, "77"},
        {{Value("077 ")}, "77"},
        {{Value("11"), Value(3.8)}, "4"},
        {{Value("0x12"), Value(16.1)}, "18"},
        {{Value("0x")}, "NaN"},
        {{Value("12aaa")}, "12"},
        {{Value(std::string("1") + std::string(400, '0'))}, "Infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printed(CallGlobal("parseInt", c.args)), c.expected)
            << (c.args.empty() ? std::string() : Str(c.args[0]));
    }
}

TEST_F(GlobalsLib, ParseFloat) {
    struct Case {
        Value arg;
        const char* expected;
    };
    // Leading zeros and spaces are skipped, and parsing stops at the first character that does not
    // fit. An exponent without digits is ignored, so "10e" gives 10, and an exponent of 2^32 + 1
    // acts as 1, so "1e4294967297" gives 10. A second dot is skipped and its digits are kept, but
    // an exponent after it is not read. "Infinity" and hex are not recognised, and true gives NaN.
    const Case cases[] = {
        {Value("012345.67890"), "12345.6789"},
        {Value("    99999.99999          "), "99999.99999"},
        {Value(".0000000000000000000000005"), "5e-25"},
        {Value("0000.12345GIBBERISH"), "0.12345"},
        {Value("1        2"), "1"},
        {Value("9e99999"), "Infinity"},
        {Value("+100e-100"), "1e-98"},
        {Value("-123.234E+66"), "-1.23234e+68"},
        {Value(".2E20E1"), "2e+19"},
        {Value("-034.1+e20"), "-34.1"},
        {Value("10101010e-20.0"), "1.010101e-13"},
        {Value("10e"), "10"},
        {Value("e10"), "NaN"},
        {Value("10e-"), "10"},
        {Value("1e4294967297"), "10"},
        {Value("1.2345.678"), "1.2345678"},
        {Value("1.2345.6e50"), "1.23456"},
        {Value("Infinity"), "NaN"},
        {Value("-"), "NaN"},
        {Value("0xff"), "0"},
        {Value(true), "NaN"},
        {Value(1.2), "1.2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printed(CallGlobal("parseFloat", {c.arg})), c.expected) << Str(c.arg);
    }
    EXPECT_TRUE(CallGlobal("parseFloat").IsUndefined());
}

TEST_F(GlobalsLib, IsNaNAndIsFinite) {
    // No argument counts as NaN, and "0x10" converts to 16, so it is not NaN.
    EXPECT_TRUE(CallGlobal("isNaN").Boolean());
    EXPECT_TRUE(CallGlobal("isNaN", {Value("abc")}).Boolean());
    EXPECT_FALSE(CallGlobal("isNaN", {Value("0x10")}).Boolean());
    // For isFinite, a missing argument gives false and true converts to 1.
    EXPECT_FALSE(CallGlobal("isFinite").Boolean());
    EXPECT_TRUE(CallGlobal("isFinite", {Value(true)}).Boolean());
    EXPECT_TRUE(CallGlobal("isFinite", {Value("123e-1")}).Boolean());
    EXPECT_FALSE(CallGlobal("isFinite", {Value("100a")}).Boolean());
    EXPECT_FALSE(CallGlobal("isFinite", {Value(-INFINITY)}).Boolean());
}

TEST_F(GlobalsLib, EscapeAndUnescape) {
    struct Case {
        const char* function;
        const char* input;
        const char* expected;
    };
    // escape keeps only letters and digits and writes other characters as uppercase %XX, non-ASCII
    // ones as their UTF-8 bytes. unescape accepts either case of hex and turns + into a space. A
    // broken escape is dropped together with the characters it consumed: "%z" and "%4z" vanish and
    // the next character stays, and "%u" is not special. Bytes that do not form UTF-8 become one
    // character each, so %E9 gives é.
    const Case cases[] = {
        {"escape", "AZaz09", "AZaz09"},
        {"escape", "@*_+-./", "%40%2A%5F%2B%2D%2E%2F"},
        {"escape", " \n", "%20%0A"},
        {"escape", "Āあ", "%C4%80%E3%81%82"},
        {"unescape", "%40%2a%5F", "@*_"},
        {"unescape", "Hello+World", "Hello World"},
        {"unescape", "%C4%80%E3%81%82", "Āあ"},
        {"unescape", "%u0100", "0100"},
        {"unescape", "aaa%", "aaa"},
        {"unescape", "aaa%zz", "aaaz"},
        {"unescape", "aaa%4zz", "aaaz"},
        {"unescape", "%_a%@b%.c", "abc"},
        {"unescape", "%%", ""},
        {"unescape", "%E9t%E9", "été"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(CallGlobal(c.function, {Value(c.input)})), c.expected) << c.input;
    }
    EXPECT_TRUE(CallGlobal("escape").IsUndefined());
    EXPECT_TRUE(CallGlobal("unescape").IsUndefined());
}

TEST_F(GlobalsLib, Error) {
    const Value plain = New("Error");
    // Without a message toString prints the name; with one it prints only the message.
    EXPECT_EQ(Str(Call(plain, "toString")), "Error");
    EXPECT_EQ(Str(plain.GetObject()->Get("name")), "Error");
    const Value withMessage = New("Error", {Value("broken")});
    EXPECT_EQ(Str(Call(withMessage, "toString")), "broken");
    EXPECT_EQ(withMessage.GetObject()->Kind(), flash::avm1::ObjectKind::Error);
}

TEST_F(GlobalsLib, AsBroadcaster) {
    const Value broadcaster = Obj({});
    // initialize is called with the plain object as its argument.
    Call(Global("AsBroadcaster"), "initialize", {broadcaster});
    std::vector<std::string> heard;
    const Value listener = Obj({});
    // The native onPing records its first argument, or "-" when there is none.
    listener.GetObject()->Set(
        "onPing", Value(machine.NewNative([&heard](Machine& m, const Value&, std::span<const Value> args) {
            heard.push_back(args.empty() ? "-" : m.ToString(args[0]));
            return Value();
        })));
    EXPECT_TRUE(Call(broadcaster, "addListener", {listener}).Boolean());
    Call(broadcaster, "addListener", {listener});  // no duplicates
    Call(broadcaster, "addListener", {Obj({})});   // a listener without the method is skipped
    const Value listeners = broadcaster.GetObject()->Get("_listeners");
    // There are two entries: the listener once and the object without onPing.
    EXPECT_EQ(Num(listeners.GetObject()->Get("length")), 2);
    Call(broadcaster, "broadcastMessage", {Value("onPing"), Value("a")});
    // The C++ BroadcastMessage reaches the same listener list and returns true here.
    EXPECT_TRUE(flash::avm1::BroadcastMessage(machine, broadcaster.GetObject(), "onPing",
                                              std::vector<Value>{Value("b")}));
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Call(broadcaster, "removeListener", {listener}).Boolean());
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(Call(broadcaster, "removeListener", {listener}).Boolean());
    Call(broadcaster, "broadcastMessage", {Value("onPing"), Value("c")});
    // After removal, message "c" reaches no one.
    EXPECT_EQ(heard.size(), 2u);
    // The methods are DontEnum: for..in sees none of them.
    std::vector<std::string> keys;
    broadcaster.GetObject()->OwnKeys(keys);
    EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace avm1_lib_test
