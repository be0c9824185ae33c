// Number, Boolean and Math: conversions and wrappers, toString with a radix, and Math's rules
// for missing arguments, min/max and rounding.
#include <cmath>

#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

class NumberMathLib : public LibTest {
protected:
    // Looks up the global Math object on every call and calls its method by name, so each case
    // goes through the same property lookup a script would use.
    Value MathCall(const char* name, std::vector<Value> args) {
        return Call(Global("Math"), name, std::move(args));
    }
};

// Number called as a function converts its argument ("12" gives 12, no argument gives 0), while
// new Number gives an object that valueOf and toString unwrap. The constants are checked against
// the largest finite double, the smallest positive subnormal double, NaN and negative infinity.
TEST_F(NumberMathLib, NumberCalledConvertsConstructedWraps) {
    EXPECT_EQ(Num(CallGlobal("Number", {Value("12")})), 12);
    EXPECT_EQ(Num(CallGlobal("Number")), 0);
    const Value wrapped = New("Number", {Value("7")});
    ASSERT_TRUE(wrapped.IsObject());
    EXPECT_EQ(Call(wrapped, "valueOf").Number(), 7);
    EXPECT_EQ(Str(Call(wrapped, "toString")), "7");
    const Value number = Global("Number");
    EXPECT_EQ(Num(number.GetObject()->Get("MAX_VALUE")), 1.7976931348623157e308);
    EXPECT_EQ(Num(number.GetObject()->Get("MIN_VALUE")), 4.9406564584124654e-324);
    EXPECT_TRUE(std::isnan(Num(number.GetObject()->Get("NaN"))));
    EXPECT_EQ(Num(number.GetObject()->Get("NEGATIVE_INFINITY")), -INFINITY);
}

TEST_F(NumberMathLib, ToStringWithRadix) {
    struct Case {
        double number;
        std::vector<Value> radix;
        const char* expected;
    };
    // The cases show the radix rules. The fraction is dropped before conversion, so 3.75 in base 2
    // is "11" and -3.75 in base 8 is "-3". 1e12 comes out as "7fffffff", so the value is limited
    // to the signed 32-bit range. A radix outside 2 to 36 (1 or 37) falls back to decimal. With no
    // radix the fraction is kept, and the string "16" is converted to a number radix.
    const Case cases[] = {
        {255, {Value(16)}, "ff"},
        {255, {Value(2)}, "11111111"},
        {-255, {Value(16)}, "-ff"},
        {35, {Value(36)}, "z"},
        {3.75, {Value(2)}, "11"},
        {-3.75, {Value(8)}, "-3"},
        {0, {Value(16)}, "0"},
        {1e12, {Value(16)}, "7fffffff"},
        {255, {Value(1)}, "255"},
        {255, {Value(37)}, "255"},
        {0.5, {}, "0.5"},
        {255, {Value("16")}, "ff"},
    };
    for (const Case& c : cases) {
        // Each number is wrapped with new Number first because toString is called as a method of
        // the wrapper. The streamed number names the failing case.
        EXPECT_EQ(Str(Call(New("Number", {Value(c.number)}), "toString", c.radix)), c.expected)
            << c.number;
    }
    // Number's methods answer only for numbers.
    const Value toString = Global("Number").GetObject()->Get("prototype").GetObject()->Get("toString");
    // Calling the prototype's toString directly with the string "12" as this gives undefined
    // rather than "12", so the method does not convert its receiver.
    EXPECT_TRUE(machine.Call(toString, Value("12"), std::vector<Value>{}).IsUndefined());
}

TEST_F(NumberMathLib, Boolean) {
    // Boolean called with no argument gives undefined rather than false. Number and String in the
    // same position give 0 and "".
    EXPECT_TRUE(CallGlobal("Boolean").IsUndefined());
    EXPECT_EQ(CallGlobal("Boolean", {Value(2)}).Boolean(), true);
    // The empty string converts to false, so the wrapper's toString prints "false".
    const Value wrapped = New("Boolean", {Value("")});
    ASSERT_TRUE(wrapped.IsObject());
    EXPECT_EQ(Str(Call(wrapped, "toString")), "false");
    EXPECT_EQ(Call(New("Boolean", {Value(1)}), "valueOf").Boolean(), true);
}

TEST_F(NumberMathLib, MinMaxRules) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        double expected;  // NaN compares by isnan
    };
    // With one argument the result is NaN, and with none it is infinity for min and negative
    // infinity for max. Strings are converted, so "10" and "2" compare as numbers. A NaN or
    // non-numeric argument gives NaN. Only the first two arguments count, so min(3, 2, 1) is 2.
    const Case cases[] = {
        {"min", {Value(1), Value(2)}, 1},
        {"min", {Value(2), Value(1)}, 1},
        {"min", {Value(1)}, NAN},
        {"min", {}, INFINITY},
        {"min", {Value("10"), Value("2")}, 2},
        {"min", {Value(1), Value("a")}, NAN},
        {"min", {Value(NAN), Value(1)}, NAN},
        {"min", {Value(3), Value(2), Value(1)}, 2},
        {"max", {Value(1), Value(2)}, 2},
        {"max", {Value(1)}, NAN},
        {"max", {}, -INFINITY},
        {"max", {Value("10"), Value("2")}, 10},
        {"max", {Value(1), Value(NAN)}, NAN},
    };
    for (const Case& c : cases) {
        const double result = Num(MathCall(c.name, c.args));
        // NaN never equals itself, so EXPECT_EQ could not match an expected NaN; those cases check
        // with isnan instead.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(result)) << c.name;
        } else {
            EXPECT_EQ(result, c.expected) << c.name;
        }
    }
}

TEST_F(NumberMathLib, FunctionsAndConstants) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        double expected;
    };
    // round goes half up toward positive infinity: 23.5 gives 24, -23.5 gives -23 and -23.7 gives
    // -24. atan2 with only y = 10 treats the missing x as 0, which gives pi/2.
    const Case cases[] = {
        {"round", {Value(23.5)}, 24},   {"round", {Value(-23.5)}, -23}, {"round", {Value(-23.7)}, -24},
        {"round", {Value(12.49)}, 12},  {"abs", {Value(-50)}, 50},      {"ceil", {Value(12.5)}, 13},
        {"floor", {Value(-12.5)}, -13}, {"pow", {Value(3), Value(2)}, 9}, {"sqrt", {Value(16)}, 4},
        {"atan2", {Value(10)}, M_PI / 2}, {"log", {Value(1)}, 0},       {"exp", {Value(0)}, 1},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so library results need not match bit
    // for bit.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Num(MathCall(c.name, c.args)), c.expected) << c.name;
    // With no arguments each of these gives NaN. pow with one argument is NaN too, unlike atan2
    // with one.
    for (const char* name : {"abs", "sin", "round", "sqrt", "pow", "atan2"}) {
        EXPECT_TRUE(std::isnan(Num(MathCall(name, {})))) << name;
    }
    EXPECT_TRUE(std::isnan(Num(MathCall("pow", {Value(1)}))));
    EXPECT_DOUBLE_EQ(Num(Global("Math").GetObject()->Get("PI")), M_PI);
    EXPECT_DOUBLE_EQ(Num(Global("Math").GetObject()->Get("SQRT1_2")), std::sqrt(0.5));
    // LOG2E is compared with 1 / ln 2, which equals log2(e).
    EXPECT_DOUBLE_EQ(Num(Global("Math").GetObject()->Get("LOG2E")), 1 / std::log(2.0));
}

// A second, freshly built Machine must produce the same sequence as the fixture's machine, so the
// sequence is the same in every new machine. Every value lies in [0, 1).
TEST_F(NumberMathLib, RandomIsRepeatableAndInRange) {
    Machine other;
    for (int i = 0; i < 1000; ++i) {
        const double a = Num(MathCall("random", {}));
        const double b = other.ToNumber(other.CallMethod(other.Global()->Get("Math"), "random", {}));
        EXPECT_EQ(a, b);
        EXPECT_GE(a, 0);
        EXPECT_LT(a, 1);
        // Multiplying by 2^31 must give a whole number, so every value is a multiple of 1/2^31.
        EXPECT_EQ(a * 2147483648.0, std::floor(a * 2147483648.0));
    }
}

}  // namespace
}  // namespace avm1_lib_test

namespace avm1_lib_test {
namespace {

// super(args) in a subclass of a built-in class runs the built-in constructor on the subclass's
// object, which then answers the built-in methods.
TEST_F(NumberMathLib, BuiltInConstructorsRunBySuperMakeTheSubclassObjectTheirKind) {
    // Builds an object whose prototype chain reaches the built-in prototype through one plain
    // object, as an instance of a subclass would. It then runs the built-in constructor on that
    // existing object through ConstructOn instead of creating a new one.
    auto superOn = [&](const char* constructor, std::vector<Value> args) {
        // The subclass's prototype inherits the built-in one.
        Object* builtIn = Global(constructor).GetObject()->Get("prototype").GetObject();
        // The inner object stands for the subclass's prototype; the outer one is the instance that
        // super is called on.
        Value object(machine.New<Object>(machine.New<Object>(builtIn)));
        auto* function = dynamic_cast<flash::avm1::FunctionObject*>(Global(constructor).GetObject());
        // ASSERT_* cannot be used in a lambda that returns a Value, so a failed cast is only
        // reported here.
        EXPECT_NE(function, nullptr);
        function->ConstructOn(object.GetObject(), args);
        return object;
    };
    EXPECT_EQ(Str(Call(superOn("Boolean", {Value(true)}), "toString")), "true");
    EXPECT_EQ(Num(Call(superOn("Number", {Value(123.4)}), "valueOf")), 123.4);
    const Value text = superOn("String", {Value("hello")});
    EXPECT_EQ(Str(Call(text, "toUpperCase")), "HELLO");
    EXPECT_EQ(Num(text.GetObject()->Get("length")), 5);
    EXPECT_EQ(Num(Call(superOn("Date", {Value(123456)}), "getTime")), 123456);
    // The Array constructor given two non-numeric arguments fills two elements. shift then returns
    // "foo" and length drops from 2 to 1, so array behaviour works on the subclass object.
    const Value array = superOn("Array", {Value("foo"), Value("bar")});
    EXPECT_EQ(Num(array.GetObject()->Get("length")), 2);
    EXPECT_EQ(Str(Call(array, "shift")), "foo");
    EXPECT_EQ(Num(array.GetObject()->Get("length")), 1);
}

}  // namespace
}  // namespace avm1_lib_test
