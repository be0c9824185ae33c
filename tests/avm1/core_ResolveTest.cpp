/*
 * Tests how the script machine uses a __resolve function when a member is missing.
 * ObjectsWithResolve builds a prototype p whose __resolve traces "p " plus the name and returns
 * "P", and an object o whose __proto__ is p. Each test appends its own reads and writes, then
 * compares the lines Run traces.
 */
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

class ResolveTest : public CoreTest {};

// p = {__resolve: function (n) { trace("p " + n); return "P"; }}; o = {__proto__: p};
ActionBuilder ObjectsWithResolve() {
    ActionBuilder resolver;
    resolver.Push("p ").Push("n").Op(kGetVariable).Op(kAdd2).Op(kTrace).Push("P").Op(kReturn);
    ActionBuilder a;
    // InitObject takes the count 1 and one name/value pair off the stack, leaving the new object
    // above "p" for the SetVariable that follows.
    a.Push("p").Push("__resolve").DefineFunction("", {"n"}, resolver).Push(1).Op(kInitObject);
    a.Op(kSetVariable);
    a.Push("o").Push("__proto__").Push("p").Op(kGetVariable).Push(1).Op(kInitObject);
    a.Op(kSetVariable);
    return a;
}

TEST_F(ResolveTest, APrimitiveResolveIsPassedOverAndAPlainObjectAnswersUndefined) {
    ActionBuilder a = ObjectsWithResolve();
    a.Push("o").Op(kGetVariable).Push("x").Op(kGetMember).Op(kTrace);
    // The number 42 becomes o's own __resolve, yet the expected "p y" and "P" show the lookup
    // passes over it to p's function.
    a.Push("o").Op(kGetVariable).Push("__resolve").Push(42).Op(kSetMember);
    a.Push("o").Op(kGetVariable).Push("y").Op(kGetMember).Op(kTrace);
    // With a count of 0, InitObject builds an empty object; once that object is o's __resolve, z
    // reads undefined and p's resolver is never called.
    a.Push("o").Op(kGetVariable).Push("__resolve").Push(int32_t(0)).Op(kInitObject);
    a.Op(kSetMember);
    a.Push("o").Op(kGetVariable).Push("z").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"p x", "P", "p y", "P", "undefined"}));
}

TEST_F(ResolveTest, ConversionsDoNotAskResolveForTheirMethods) {
    // q = {__resolve: ...} without a prototype: "" + q and trace(q) find no methods.
    ActionBuilder resolver;
    resolver.Push("asked ").Push("n").Op(kGetVariable).Op(kAdd2).Op(kTrace).Op(kReturn);
    ActionBuilder a;
    a.Push("q").Push("__proto__").Push(ActionBuilder::Null{}).Push("__resolve");
    a.DefineFunction("", {"n"}, resolver).Push(2).Op(kInitObject).Op(kSetVariable);
    // "NaN" with no "asked" line shows that converting q to a number never calls __resolve for a
    // method; with __proto__ null, q inherits none.
    a.Push("q").Op(kGetVariable).Push(1).Op(kMultiply).Op(kTrace);
    a.Push("q").Op(kGetVariable).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"NaN", "[type Object]"}));
}

}  // namespace
}  // namespace avm1_core_test
