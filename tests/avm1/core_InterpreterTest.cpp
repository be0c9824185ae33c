/*
 * Smoke tests of the core interpreter on CoreTest: variables with Add2, a loop built from If and
 * Jump, a DefineFunction call, and members on a new Object.
 */
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

TEST_F(CoreTest, VariablesArithmeticAndTrace) {
    ActionBuilder a;
    a.Push("x").Push(1.5).Op(kSetVariable);
    // 1.5 + 2 adds as numbers, giving 3.5; "a" + 1.5 joins as a string.
    a.Push("x").Op(kGetVariable).Push(2).Op(kAdd2).Op(kTrace);
    a.Push("a").Push("x").Op(kGetVariable).Op(kAdd2).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"3.5", "a1.5"}));
}

TEST_F(CoreTest, JumpsAndConditions) {
    // i = 0; while (i < 3) { trace(i); i++; }
    ActionBuilder a;
    a.Push("i").Push(int32_t(0)).Op(kSetVariable);
    // If jumps when its value is true, so Not turns i < 3 into the exit test.
    a.Label("top").Push("i").Op(kGetVariable).Push(3).Op(kLess2).Op(kNot).If("done");
    a.Push("i").Op(kGetVariable).Op(kTrace);
    a.Push("i").Push("i").Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    a.Jump("top").Label("done");
    EXPECT_EQ(Run(a), (Lines{"0", "1", "2"}));
}

TEST_F(CoreTest, FunctionsWithArgumentsAndReturn) {
    ActionBuilder body;
    body.Push("a").Op(kGetVariable).Push("b").Op(kGetVariable).Op(kMultiply).Op(kReturn);
    ActionBuilder a;
    a.DefineFunction("mul", {"a", "b"}, body);
    // Pushed as 7, 6, then the count 2, so mul(6, 7) runs.
    a.Push(7).Push(6).Push(2).Push("mul").Op(kCallFunction).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"42"}));
}

TEST_F(CoreTest, ObjectsAndMembers) {
    ActionBuilder a;
    a.Push("o").Push(int32_t(0)).Push("Object").Op(kNewObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push("p").Push("v").Op(kSetMember);
    a.Push("o").Op(kGetVariable).Push("p").Op(kGetMember).Op(kTrace);
    // Tracing the object itself prints its default string form.
    a.Push("o").Op(kGetVariable).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"v", "[object Object]"}));
}

}  // namespace
}  // namespace avm1_core_test
