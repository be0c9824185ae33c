// Deleting variables and properties as Flash Player does, a finally block that runs a nested
// try while an exception is pending, and the Error class called without `new`.
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

class DeleteTryTest : public CoreTest {};

// r = r + text
ActionBuilder Append(const std::string& text) {
    ActionBuilder a;
    a.Push("r").Push("r").Op(kGetVariable).Push(text).Op(kAdd2).Op(kSetVariable);
    return a;
}

TEST_F(DeleteTryTest, AnExceptionPendingThroughAFinallyBlockSurvivesATryInsideIt) {
    // try { try { r += "t"; throw "x"; } finally { r += "f"; try { r += "i"; } catch (h) {
    // r += "c"; } } } catch (e) { r += e; }  -- the inner try leaves with a jump past its catch
    // block, which is the end of the finally block.
    const ActionBuilder innerCatch = Append("c");
    ActionBuilder innerTry = Append("i");
    const size_t catchSize = innerCatch.Bytes().size();
    innerTry.Record(kJump, {uint8_t(catchSize), uint8_t(catchSize >> 8)});
    ActionBuilder finallyBlock = Append("f");
    finallyBlock.Try(innerTry, &innerCatch, "h", nullptr);
    ActionBuilder middleTry = Append("t");
    middleTry.Push("x").Op(kThrow);
    ActionBuilder outerTry;
    outerTry.Try(middleTry, nullptr, "", &finallyBlock);
    ActionBuilder outerCatch;
    outerCatch.Push("r").Push("r").Op(kGetVariable).Push("e").Op(kGetVariable).Op(kAdd2);
    outerCatch.Op(kSetVariable);
    ActionBuilder a;
    a.Push("r").Push("").Op(kSetVariable);
    a.Try(outerTry, &outerCatch, "e", nullptr);
    a.Push("r").Op(kGetVariable).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"tfix"}));
}

TEST_F(DeleteTryTest, AFunctionsVarsAndPrototypeCannotBeDeleted) {
    // function f() { var v = 1; trace(delete v); trace(v); w = 2; }
    ActionBuilder body;
    body.Push("v").Push(1).Op(kDefineLocal);
    body.Push("v").Op(kDelete2).Op(kTrace);
    body.Push("v").Op(kGetVariable).Op(kTrace);
    ActionBuilder a;
    a.DefineFunction("f", {}, body);
    a.Push(int32_t(0)).Push("f").Op(kCallFunction).Op(kPop);
    // trace(delete f.prototype); trace(typeof f.prototype); a timeline variable goes.
    a.Push("f").Op(kGetVariable).Push("prototype").Op(kDelete).Op(kTrace);
    a.Push("f").Op(kGetVariable).Push("prototype").Op(kGetMember).Op(kTypeOf).Op(kTrace);
    a.Push("t").Push(1).Op(kSetVariable).Push("t").Op(kDelete2).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (Lines{"false", "1", "false", "object", "true"}));
}

TEST_F(DeleteTryTest, DeleteWithoutAnObjectDeletesTheVariableBeforeSwf7) {
    // o = 5; (push "o"; Delete with nothing under it); trace(result); trace(o)
    ActionBuilder a;
    a.Push("o").Push(5).Op(kSetVariable);
    a.Push("o").Op(kDelete).Op(kTrace);
    a.Push("o").Op(kGetVariable).Op(kTrace);
    const struct {
        int version;
        Lines expected;
    } cases[] = {{5, {"true", "undefined"}}, {6, {"true", "undefined"}}, {7, {"false", "5"}}, {8, {"false", "5"}}};
    for (const auto& c : cases) {
        EXPECT_EQ(Run(a, c.version), c.expected) << "SWF " << c.version;
    }
}

TEST_F(DeleteTryTest, DeletingThroughAPrimitiveIsRefusedWithFlashPlayersWarning) {
    const std::string warning =
        "Parameters of primitive types are no longer coerced into the required type - Object.";
    // o = {t: <value>}; trace(delete2 "o.t.y")
    auto attempt = [](ActionBuilder::PushValue value) {
        ActionBuilder a;
        a.Push("o").Push("t").Push(value).Push(1).Op(kInitObject).Op(kSetVariable);
        a.Push("o.t.y").Op(kDelete2).Op(kTrace);
        return a;
    };
    EXPECT_EQ(Run(attempt(std::string("text"))), (Lines{warning, "false"}));
    EXPECT_EQ(Run(attempt(2)), (Lines{warning, "false"}));
    EXPECT_EQ(Run(attempt(true)), (Lines{warning, "false"}));
    EXPECT_EQ(Run(attempt(ActionBuilder::Null{})), (Lines{"false"}));
    EXPECT_EQ(Run(attempt(ActionBuilder::Undefined{})), (Lines{"false"}));
}

TEST_F(DeleteTryTest, ErrorCalledAsAFunctionMakesNothingAndToStringKeepsTheMessage) {
    ActionBuilder a;
    // trace(typeof Error("m"))
    a.Push("m").Push(1).Push("Error").Op(kCallFunction).Op(kTypeOf).Op(kTrace);
    // e = new Error({}); trace(typeof e.toString()); trace(new Error(5).toString() === 5)
    a.Push("e").Push(int32_t(0)).Op(kInitObject).Push(1).Push("Error").Op(kNewObject).Op(kSetVariable);
    a.Push(int32_t(0)).Push("e").Op(kGetVariable).Push("toString").Op(kCallMethod).Op(kTypeOf).Op(kTrace);
    a.Push(5).Push(int32_t(0)).Push(5).Push(1).Push("Error").Op(kNewObject).Push("toString");
    a.Op(kCallMethod).Op(kStrictEquals).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (Lines{"undefined", "object", "true"}));
}

TEST_F(DeleteTryTest, Swf5SeesNoGlobalObject) {
    ActionBuilder a;
    a.Push("_global").Op(kGetVariable).Op(kTypeOf).Op(kTrace);
    EXPECT_EQ(Run(a, 5), (Lines{"undefined"}));
    EXPECT_EQ(Run(a, 6), (Lines{"object"}));
}

}  // namespace
}  // namespace avm1_core_test
