// ASnative: Flash Player's built-ins by number, run with the caller's `this` and kept when a
// movie replaces the class they came from.
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

// Adds no members; it only gives these tests their own suite name on top of CoreTest's machine and
// Run.
class NativesTest : public CoreTest {};

// f = ASnative(category, index)
ActionBuilder Native(int32_t category, int32_t index) {
    ActionBuilder a;
    // Pushed right to left, so CallFunction pops the name, the count 2, then category and index.
    // The returned function is left under "f", and SetVariable stores it so callers can invoke it
    // by that name.
    a.Push("f").Push(index).Push(category).Push(2).Push("ASnative").Op(kCallFunction);
    a.Op(kSetVariable);
    return a;
}

TEST_F(NativesTest, NumbersReachTheBuiltInsTheyStandFor) {
    const struct {
        int32_t category, index;
        std::vector<ActionBuilder::PushValue> args;
        std::string expected;
    } cases[] = {
        {100, 0, {std::string("a b")}, "a%20b"},  // escape
        {100, 2, {std::string("  42px")}, "42"},  // parseInt
        {200, 1, {3, 7}, "3"},                    // Math.min(3, 7)
        {200, 17, {2, 10}, "1024"},               // Math.pow(2, 10)
        {200, 18, {std::string("x")}, "true"},    // isNaN
    };
    for (const auto& c : cases) {
        ActionBuilder a = Native(c.category, c.index);
        // Arguments go on in reverse so the first is popped first. For Math.pow(2, 10) the stack
        // reads 10, 2, then the count 2 and "f".
        for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) a.Push(*it);
        a.Push(int32_t(c.args.size())).Push("f").Op(kCallFunction).Op(kTrace);
        // Each case builds a fresh block and runs it as a version 6 movie, expecting exactly one
        // traced line.
        const Lines result = Run(a, 6);
        // ASSERT stops at the first case without a single line, so result[0] is never read out of
        // range. The streamed pair names the failing entry.
        ASSERT_EQ(result.size(), 1u) << c.category << "," << c.index;
        EXPECT_EQ(result[0], c.expected) << c.category << "," << c.index;
    }
}

TEST_F(NativesTest, AMethodRunsOnTheObjectItIsCalledOn) {
    // o = {k: 1}; o.has = ASnative(101, 5); trace(o.has("k")); trace(o.has("z"))
    ActionBuilder a = Native(101, 5);
    // InitObject pops the count 1 and then one value-name pair, so o becomes {k: 1}.
    a.Push("o").Push("k").Push(1).Push(1).Op(kInitObject).Op(kSetVariable);
    // SetMember pops value, name and object, storing the function from f as o.has; f itself holds
    // no link to o.
    a.Push("o").Op(kGetVariable).Push("has").Push("f").Op(kGetVariable).Op(kSetMember);
    // CallMethod pops the name, the object o and the count before the argument, so o is the this
    // the native works on. "k" gives true and "z" false.
    a.Push("k").Push(1).Push("o").Op(kGetVariable).Push("has").Op(kCallMethod).Op(kTrace);
    a.Push("z").Push(1).Push("o").Op(kGetVariable).Push("has").Op(kCallMethod).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (Lines{"true", "false"}));
}

TEST_F(NativesTest, ReplacingTheClassLeavesTheNumberedBuiltIn) {
    // Math.pow = null; f = ASnative(200, 17); trace(f(3, 2)); trace(typeof ASnative(999, 0))
    ActionBuilder a;
    // Math.pow is overwritten first, so a pow result below can only come from the numbered
    // built-in.
    a.Push("Math").Op(kGetVariable).Push("pow").Push(ActionBuilder::Null{}).Op(kSetMember);
    a.Push("f").Push(17).Push(200).Push(2).Push("ASnative").Op(kCallFunction).Op(kSetVariable);
    // Pushed as 2, 3, so f(3, 2) runs and traces 9.
    a.Push(2).Push(3).Push(2).Push("f").Op(kCallFunction).Op(kTrace);
    // A number with nothing behind it yields a value whose typeof is "undefined".
    a.Push(int32_t(0)).Push(999).Push(2).Push("ASnative").Op(kCallFunction).Op(kTypeOf).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (Lines{"9", "undefined"}));
}

TEST_F(NativesTest, FunctionsHaveTheirOwnConstructor) {
    // function g() {}; trace(g.hasOwnProperty("constructor")); trace(g.constructor == Function)
    ActionBuilder a;
    a.DefineFunction("g", {}, ActionBuilder());
    // Number is checked alongside the user function g, so both kinds of function must hold
    // constructor as an own property.
    for (const char* name : {"g", "Number"}) {
        a.Push("constructor").Push(1).Push(name).Op(kGetVariable).Push("hasOwnProperty");
        a.Op(kCallMethod).Op(kTrace);
    }
    // g.constructor == Function must also hold, giving the third "true".
    a.Push("g").Op(kGetVariable).Push("constructor").Op(kGetMember);
    a.Push("Function").Op(kGetVariable).Op(kEquals2).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (Lines{"true", "true", "true"}));
}

}  // namespace
}  // namespace avm1_core_test
