/*
 * Table-driven checks of operator actions, each run under the SWF version that decides its result,
 * followed by equality and ordering between objects. A case pushes its operands, applies one
 * action, traces the outcome and compares it with the expected text.
 */
#include <cmath>
#include <limits>

#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;
using PushValue = ActionBuilder::PushValue;

class OperatorTest : public CoreTest {};

// Operand a is pushed first and b sits on top, so kDivide computes 1 / 0 and kLess 1 < 2. -3 >>> 0
// stays -3 up to version 8 but is 4294967293 in 9, while -3 >>> 1 is 2147483646 in both. -1 >>> 28
// is 15. 4294967295 wraps to -1 as a 32-bit integer, so & 1 gives 1. "a" < "B" is false because
// lowercase codes come after uppercase. "10" < 9 compares as numbers.
TEST_F(OperatorTest, BinaryOperatorsFollowTheMoviesVersion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int version;
        PushValue a;
        PushValue b;
        uint8_t op;
        const char* result;
    } cases[] = {
        // SWF 4 actions: numbers, booleans as 1 and 0, #ERROR# for a division by zero.
        {4, std::string("3"), std::string("4"), kAdd, "7"},
        {4, 1, 0, kDivide, "#ERROR#"},
        {5, 1, 0, kDivide, "Infinity"},
        {4, 1, 2, kLess, "1"},
        {5, 1, 2, kLess, "true"},
        {4, std::string("abc"), 0, kEquals, "1"},
        {4, true, std::string("1"), kAnd, "1"},
        {4, std::string("ab"), std::string("ab"), kStringEquals, "1"},
        {5, std::string("ab"), std::string("b"), kStringLess, "true"},
        {5, std::string("ab"), std::string("cd"), kStringAdd, "abcd"},
        {5, 7.5, 2, kModulo, "1.5"},
        // >>> by zero keeps the sign up to SWF 8.
        {8, -3, 0, kBitURShift, "-3"},
        {9, -3, 0, kBitURShift, "4294967293"},
        {8, -3, 1, kBitURShift, "2147483646"},
        // Add2: strings win, everything else adds as numbers.
        {7, std::string("1"), 2, kAdd2, "12"},
        {7, 1, true, kAdd2, "2"},
        {6, ActionBuilder::Undefined{}, 1, kAdd2, "1"},
        {7, ActionBuilder::Undefined{}, 1, kAdd2, "NaN"},
        {7, ActionBuilder::Null{}, std::string("x"), kAdd2, "nullx"},
        // Less2 and Greater: undefined when a side is NaN, strings compare by code.
        {7, 1, nan, kLess2, "undefined"},
        {7, std::string("a"), std::string("B"), kLess2, "false"},
        {7, std::string("10"), 9, kLess2, "false"},
        {7, 2, 1, kGreater, "true"},
        {7, nan, 1, kGreater, "undefined"},
        // Equals2: abstract equality.
        {7, ActionBuilder::Null{}, ActionBuilder::Undefined{}, kEquals2, "true"},
        {7, ActionBuilder::Null{}, 0, kEquals2, "false"},
        {7, std::string("1"), 1, kEquals2, "true"},
        {7, true, std::string("1"), kEquals2, "true"},
        {6, std::string("0x10"), 16, kEquals2, "true"},
        {7, nan, nan, kEquals2, "true"},
        // StrictEquals: same type and value.
        {7, std::string("1"), 1, kStrictEquals, "false"},
        {7, 1, 1.0, kStrictEquals, "true"},
        // Bit operations on 32-bit integers.
        {7, 4294967295.0, 1, kBitAnd, "1"},
        {7, -1, 28, kBitURShift, "15"},
        {7, -16, 2, kBitRShift, "-4"},
        {7, 1, 33, kBitLShift, "2"},
        {7, 5, 3, kBitXor, "6"},
        {7, 5, 3, kBitOr, "7"},
    };
    for (const auto& c : cases) {
        ActionBuilder a;
        a.Push(c.a).Push(c.b).Op(c.op).Op(kTrace);
        // The op code in hex and the version name a failing case.
        EXPECT_EQ(Run(a, c.version), Lines{c.result})
            << "op 0x" << std::hex << int(c.op) << " v" << std::dec << c.version;
    }
}

// ToInteger truncates toward zero, so 2.7 gives 2 and -2.7 gives -2. The five-character test
// string takes six bytes in UTF-8, so MBStringLength gives 5 and StringLength in version 5 gives
// 6. In version 6, Not turns "0" into its number first, so !"0" is true there.
TEST_F(OperatorTest, UnaryOperatorsAndStrings) {
    const struct {
        int version;
        PushValue a;
        uint8_t op;
        const char* result;
    } cases[] = {
        {7, 2.7, kToInteger, "2"},
        {7, -2.7, kToInteger, "-2"},
        {7, std::string("x"), kToInteger, "0"},
        {7, std::string("0x1A"), kToNumber, "26"},
        {7, 0.1, kToString, "0.1"},
        {7, std::string("1"), kIncrement, "2"},
        {7, ActionBuilder::Undefined{}, kDecrement, "NaN"},
        {6, std::string("0"), kNot, "true"},
        {7, std::string("0"), kNot, "false"},
        {4, 0, kNot, "1"},
        {7, std::string("h\xC3\xA9llo"), kMBStringLength, "5"},
        {5, std::string("h\xC3\xA9llo"), kStringLength, "6"},
        {7, std::string("A"), kCharToAscii, "65"},
        {7, 233, kAsciiToChar, "\xC3\xA9"},
        {7, ActionBuilder::Undefined{}, kTypeOf, "undefined"},
        {7, ActionBuilder::Null{}, kTypeOf, "null"},
        {7, 1, kTypeOf, "number"},
        {7, true, kTypeOf, "boolean"},
        {7, std::string(""), kTypeOf, "string"},
    };
    for (const auto& c : cases) {
        ActionBuilder a;
        a.Push(c.a).Op(c.op).Op(kTrace);
        EXPECT_EQ(Run(a, c.version), Lines{c.result})
            << "op 0x" << std::hex << int(c.op) << " v" << std::dec << c.version;
    }
    // StringExtract: 1-based index and a count.
    ActionBuilder extract;
    // Pushed as string, index 2, count 3, so StringExtract takes "bcd". The multibyte form counts
    // characters: it takes two from the second, the first of them two bytes long.
    extract.Push("abcdef").Push(2).Push(3).Op(kStringExtract).Op(kTrace);
    extract.Push("h\xC3\xA9llo").Push(2).Push(2).Op(kMBStringExtract).Op(kTrace);
    EXPECT_EQ(Run(extract), (Lines{"bcd", "\xC3\xA9l"}));
}

TEST_F(OperatorTest, ObjectsCompareByIdentityAndValueOf) {
    ActionBuilder a;
    a.Push("o").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push("o").Op(kGetVariable).Op(kEquals2).Op(kTrace);
    // A freshly built object is a different object, so Equals2 compares identity and gives false.
    a.Push("o").Op(kGetVariable).Push(int32_t(0)).Op(kInitObject).Op(kEquals2).Op(kTrace);
    // {} < {}: valueOf gives objects, so the comparison is false rather than undefined.
    a.Push("o").Op(kGetVariable).Push("o").Op(kGetVariable).Op(kLess2).Op(kTrace);
    // new Number(5) == 5 through valueOf; typeof of a function.
    a.Push(5).Push(1).Push("Number").Op(kNewObject).Push(5).Op(kEquals2).Op(kTrace);
    a.Push("Object").Op(kGetVariable).Op(kTypeOf).Op(kTrace);
    // An object without valueOf equals undefined and null; an ordinary one does not.
    a.Push("bare").Push("__proto__").Push(ActionBuilder::Null{}).Push(1).Op(kInitObject);
    a.Op(kSetVariable);
    a.Push("bare").Op(kGetVariable).Push(ActionBuilder::Undefined{}).Op(kEquals2).Op(kTrace);
    a.Push(ActionBuilder::Null{}).Push("bare").Op(kGetVariable).Op(kEquals2).Op(kTrace);
    // o inherits valueOf, so it is not equal to null.
    a.Push("o").Op(kGetVariable).Push(ActionBuilder::Null{}).Op(kEquals2).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"true", "false", "false", "true", "function", "true", "true",
                             "false"}));
}

}  // namespace
}  // namespace avm1_core_test
