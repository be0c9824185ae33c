/*
 * Checks number formatting and the version-dependent conversions from values to numbers, strings
 * and booleans. NumberToStringTest calls the free NumberToString directly. ConvertTest drives
 * CoreTest's machine and sets its SWF version before each conversion, because the same value
 * converts differently from one version to the next. The last test runs a script, so an object's
 * conversions go through its own valueOf and toString.
 */
#include <cmath>
#include <limits>

#include "flash/avm1/Convert.h"
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using flash::avm1::NumberToString;

// Output keeps 15 significant digits, so 1/3 prints fifteen 3s and 0.1 + 0.2 rounds to 0.3.
// Numbers from 1e15 up, and below 0.00001, switch to exponent form, as 1e+15 and 1e-6 show.
// Negative zero prints as 0.
TEST(NumberToStringTest, PrintsAsFlashPlayer) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double number;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-7, "-7"},
        {0.5, "0.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {2147483648.0, "2147483648"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1e+15"},
        {1234567890123456789.0, "1.23456789012346e+18"},
        {1e21, "1e+21"},
        {-2.5e30, "-2.5e+30"},
        {0.00001, "0.00001"},
        {0.000123, "0.000123"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1.7976931348623157e308, "1.79769313486231e+308"},
        {nan, "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    // The expected text is streamed so that a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(NumberToString(c.number), c.text) << c.text;
}

class ConvertTest : public CoreTest {};

// Undefined and null give 0 up to version 6 and NaN from 7. An empty string gives 0 only in
// version 4, which reads a leading numeric prefix and turns junk into 0. From version 6 hex is
// read as a 32-bit signed value, so 0xFFFFFFFF is -1. There a leading 0 means octal unless a digit
// rules it out, as in 019.
TEST_F(ConvertTest, ToNumberFollowsTheMoviesVersion) {
    const struct {
        int version;
        Value value;
        double number;  // NaN expected when NaN
    } cases[] = {
        {6, Value(), 0},
        {7, Value(), NAN},
        {6, Value::Null(), 0},
        {7, Value::Null(), NAN},
        {7, Value(true), 1},
        {4, Value(""), 0},
        {5, Value(""), NAN},
        {7, Value(" \t12"), 12},
        {7, Value("12 "), NAN},
        {4, Value("12abc"), 12},
        {4, Value("abc"), 0},
        {5, Value("0x1F"), NAN},
        {6, Value("0x1F"), 31},
        {6, Value("0xFFFFFFFF"), -1},
        {6, Value("-0x10"), NAN},
        {5, Value("010"), 10},
        {6, Value("010"), 8},
        {6, Value("019"), 19},
        {7, Value("-1.5e3"), -1500},
        {7, Value(".5"), 0.5},
        {7, Value("Infinity"), NAN},
    };
    for (const auto& c : cases) {
        machine.SetSwfVersion(c.version);
        const double n = machine.ToNumber(c.value);
        // NaN never equals itself, so those cases use isnan instead of EXPECT_EQ.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(n)) << "v" << c.version << " " << machine.ToString(c.value);
        } else {
            EXPECT_EQ(n, c.number) << "v" << c.version << " " << machine.ToString(c.value);
        }
    }
}

// In version 6 a string becomes a boolean through its number, so "abc" is false. From version 7
// any non-empty string is true. Booleans print as 1 in version 4 and as true from 5.
TEST_F(ConvertTest, ToStringAndToBooleanFollowTheMoviesVersion) {
    machine.SetSwfVersion(6);
    EXPECT_EQ(machine.ToString(Value()), "");
    EXPECT_FALSE(machine.ToBoolean(Value("0")));
    EXPECT_FALSE(machine.ToBoolean(Value("abc")));
    EXPECT_TRUE(machine.ToBoolean(Value("2")));
    machine.SetSwfVersion(7);
    EXPECT_EQ(machine.ToString(Value()), "undefined");
    EXPECT_TRUE(machine.ToBoolean(Value("0")));
    EXPECT_TRUE(machine.ToBoolean(Value("abc")));
    EXPECT_FALSE(machine.ToBoolean(Value("")));
    EXPECT_FALSE(machine.ToBoolean(Value(std::nan(""))));
    machine.SetSwfVersion(4);
    EXPECT_EQ(machine.ToString(Value(true)), "1");
    machine.SetSwfVersion(5);
    EXPECT_EQ(machine.ToString(Value(true)), "true");
    EXPECT_EQ(machine.ToString(Value::Null()), "null");
}

TEST_F(ConvertTest, ObjectsConvertThroughTheirMethods) {
    // o = {valueOf: function () { return 5; }, toString: function () { return "five"; }}
    ActionBuilder five, name;
    five.Push(5).Op(kReturn);
    name.Push("five").Op(kReturn);
    ActionBuilder a;
    // Each anonymous DefineFunction leaves its function on the stack as a value, so InitObject
    // with count 2 pops two value-name pairs.
    a.Push("o").Push("valueOf").DefineFunction("", {}, five).Push("toString");
    a.DefineFunction("", {}, name).Push(2).Op(kInitObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push(1).Op(kAdd2).Op(kTrace);          // valueOf: 6
    a.Push("x").Push("o").Op(kGetVariable).Op(kAdd2).Op(kTrace);        // valueOf: x5
    a.Push("o").Op(kGetVariable).Op(kToString).Op(kTrace);              // toString
    // A plain new Object() and a function are traced to show their default string forms.
    a.Push(int32_t(0)).Push("Object").Op(kNewObject).Op(kTrace);
    a.DefineFunction("", {}, five).Op(kTrace);
    EXPECT_EQ(Run(a), (std::vector<std::string>{"6", "x5", "five", "[object Object]",
                                                 "[type Function]"}));
}

}  // namespace
}  // namespace avm1_core_test
