/*
 * Tests variable scope in the script machine: with blocks, try/catch/finally, closures, dotted and
 * colon paths, name case by SWF version, for..in order and calls by path. Each test writes raw
 * actions with ActionBuilder and compares the lines Run traces. With and Try records give the
 * sizes of the bodies that follow them. So a body is built on its own, turned into bytes, and
 * copied byte by byte after its record, which is what TryBlock and Concat do.
 */
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

class ScopeTest : public CoreTest {};

TEST_F(ScopeTest, WithBlocksResolveAndAssignOnTheirObject) {
    // o = {a: 1}; with (o) { trace(a); a = 2; b = 3; } trace(o.a); trace(o.b); trace(b);
    ActionBuilder body;
    body.Push("a").Op(kGetVariable).Op(kTrace);
    body.Push("a").Push(2).Op(kSetVariable);
    body.Push("b").Push(3).Op(kSetVariable);
    // The body's bytes are needed first so the With record can state their count; the body must
    // follow the record directly.
    const std::vector<uint8_t> bodyBytes = body.Bytes();
    ActionBuilder a;
    a.Push("o").Push("a").Push(1).Push(1).Op(kInitObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable);
    // The size is stored low byte first, so a 300-byte body is written as 44 then 1.
    a.Record(kWith, {uint8_t(bodyBytes.size()), uint8_t(bodyBytes.size() >> 8)});
    for (uint8_t byte : bodyBytes) a.Op(byte);
    a.Push("o").Op(kGetVariable).Push("a").Op(kGetMember).Op(kTrace);
    a.Push("o").Op(kGetVariable).Push("b").Op(kGetMember).Op(kTrace);
    a.Push("b").Op(kGetVariable).Op(kTrace);
    // Reading a finds o's member, and assigning a writes to o. b is not on o, so it lands outside:
    // o.b is undefined and the plain b is 3.
    EXPECT_EQ(Run(a), (Lines{"1", "2", "undefined", "3"}));
}

// Try with catch into a variable and a finally block; `throwIt` throws from a called function.
ActionBuilder TryBlock(const ActionBuilder& tryPart, const ActionBuilder& catchPart,
                       const ActionBuilder& finallyPart, uint8_t flags) {
    const auto t = tryPart.Bytes(), c = catchPart.Bytes(), fin = finallyPart.Bytes();
    // The payload is the flags byte, then the try, catch and finally sizes (each low byte first),
    // then the catch variable name "e" ending in a zero byte. In the SWF Try record, flag bit 0
    // marks a catch block and bit 1 marks a finally block.
    std::vector<uint8_t> payload{flags,
                                 uint8_t(t.size()), uint8_t(t.size() >> 8),
                                 uint8_t(c.size()), uint8_t(c.size() >> 8),
                                 uint8_t(fin.size()), uint8_t(fin.size() >> 8),
                                 'e', 0};
    ActionBuilder out;
    out.Record(kTry, payload);
    // The blocks go in the same order as their sizes in the payload; an empty builder adds no
    // bytes and gives a size of 0.
    for (const auto* part : {&t, &c, &fin}) {
        for (uint8_t byte : *part) out.Op(byte);
    }
    return out;
}

// a is taken by value, so the caller's builder is only changed when the result is assigned back,
// as in the tests.
ActionBuilder Concat(ActionBuilder a, const ActionBuilder& b) {
    for (uint8_t byte : b.Bytes()) a.Op(byte);
    return a;
}

TEST_F(ScopeTest, TryCatchFinallyRunsFinallyOnEveryWayOut) {
    ActionBuilder thrower;
    thrower.Push("boom").Op(kThrow);
    ActionBuilder tryPart;
    // Push 0 is the argument count and "thrower" is the function name. The throw happens inside
    // the called function and unwinds to this try.
    tryPart.Push("try").Op(kTrace).Push(int32_t(0)).Push("thrower").Op(kCallFunction);
    tryPart.Push("not reached").Op(kTrace);
    ActionBuilder catchPart;
    catchPart.Push("e").Op(kGetVariable).Op(kTrace);
    ActionBuilder finallyPart;
    finallyPart.Push("finally").Op(kTrace);

    ActionBuilder a;
    a.DefineFunction("thrower", {}, thrower);
    // Flags 3 give both a catch block and a finally block.
    a = Concat(a, TryBlock(tryPart, catchPart, finallyPart, 3));
    a.Push("after").Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"try", "boom", "finally", "after"}));

    // Without a catch block the throw goes on after the finally block; Flash Player reports it.
    ActionBuilder b;
    b.DefineFunction("thrower", {}, thrower);
    // Flags 2 give a finally block with an empty catch part. The throw passes on, so "not reached"
    // never traces.
    b = Concat(b, TryBlock(tryPart, ActionBuilder(), finallyPart, 2));
    b.Push("not reached").Op(kTrace);
    EXPECT_EQ(Run(b), (Lines{"try", "finally", "Warning: Uncaught exception, boom"}));

    // A return inside try runs finally first, and the function still returns its value.
    ActionBuilder returning;
    returning.Push(5).Op(kReturn);
    // The try part returns 5 from f's body; finally traces before the caller traces 5.
    ActionBuilder body = TryBlock(returning, ActionBuilder(), finallyPart, 2);
    body.Push("not reached").Op(kTrace);
    ActionBuilder c;
    c.DefineFunction("f", {}, body);
    c.Push(int32_t(0)).Push("f").Op(kCallFunction).Op(kTrace);
    EXPECT_EQ(Run(c), (Lines{"finally", "5"}));
}

TEST_F(ScopeTest, FunctionsCloseOverTheirScopeAndSetUnknownNamesOnTheTimeline) {
    // function outer() { var n = 1; return function () { n++; m = n; return n; }; }
    ActionBuilder inner;
    // n is not local to inner, so it resolves to outer's local captured when inner was defined.
    // Each call of g raises the same n: 2, then 3.
    inner.Push("n").Push("n").Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    // m is declared nowhere, so the assignment lands on the timeline, where the later read finds
    // 3.
    inner.Push("m").Push("n").Op(kGetVariable).Op(kSetVariable);
    inner.Push("n").Op(kGetVariable).Op(kReturn);
    ActionBuilder outer;
    outer.Push("n").Push(1).Op(kDefineLocal);
    outer.DefineFunction("", {}, inner).Op(kReturn);
    ActionBuilder a;
    a.DefineFunction("outer", {}, outer);
    a.Push("g").Push(int32_t(0)).Push("outer").Op(kCallFunction).Op(kSetVariable);
    a.Push(int32_t(0)).Push("g").Op(kCallFunction).Op(kTrace);
    a.Push(int32_t(0)).Push("g").Op(kCallFunction).Op(kTrace);
    a.Push("m").Op(kGetVariable).Op(kTrace);
    a.Push("n").Op(kGetVariable).Op(kTrace);
    // The last "undefined" shows n never leaves outer's scope.
    EXPECT_EQ(Run(a), (Lines{"2", "3", "3", "undefined"}));
}

TEST_F(ScopeTest, PathsReachObjectMembers) {
    // o = {p: {q: 1}}; trace(o.p.q) as a path; set through a path; delete through a path.
    ActionBuilder a;
    // The inner {q: 1} is built first and becomes the value paired with "p" for the outer
    // InitObject, which gives o.
    a.Push("o").Push("p").Push("q").Push(1).Push(1).Op(kInitObject).Push(1).Op(kInitObject);
    a.Op(kSetVariable);
    a.Push("o.p.q").Op(kGetVariable).Op(kTrace);
    // In "o.p:r" the dotted part reaches the object o.p, and r after the colon is set as its
    // member.
    a.Push("o.p:r").Push("set").Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push("p").Op(kGetMember).Push("r").Op(kGetMember).Op(kTrace);
    // Delete2 on a path removes q from o.p and pushes true, so the next read of o.p.q gives
    // undefined.
    a.Push("o.p.q").Op(kDelete2).Op(kTrace);
    a.Push("o.p.q").Op(kGetVariable).Op(kTrace);
    // The expected "set" shows that o read through _global reaches the same object the path wrote
    // into.
    a.Push("_global").Op(kGetVariable).Push("o").Op(kGetMember).Push("p").Op(kGetMember);
    a.Push("r").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"1", "set", "true", "undefined", "set"}));
}

TEST_F(ScopeTest, NamesIgnoreCaseBeforeSwf7) {
    ActionBuilder a;
    a.Push("Name").Push("v").Op(kSetVariable);
    a.Push("NAME").Op(kGetVariable).Op(kTrace);
    // Run's second argument is the SWF version: at 6, "NAME" finds the variable set as "Name"; at
    // 7 it does not.
    EXPECT_EQ(Run(a, 6), (Lines{"v"}));
    ActionBuilder b;
    b.Push("Other").Push("v").Op(kSetVariable);
    b.Push("OTHER").Op(kGetVariable).Op(kTrace);
    EXPECT_EQ(Run(b, 7), (Lines{"undefined"}));
}

TEST_F(ScopeTest, ForInListsNewestFirstThenThePrototypes) {
    // b = {__proto__: a} with a = {x, y} and b's own z: for (k in b) gives z, then y, x.
    ActionBuilder a;
    a.Push("a").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
    a.Push("a").Op(kGetVariable).Push("x").Push(1).Op(kSetMember);
    a.Push("a").Op(kGetVariable).Push("y").Push(2).Op(kSetMember);
    a.Push("b").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
    a.Push("b").Op(kGetVariable).Push("__proto__").Push("a").Op(kGetVariable).Op(kSetMember);
    a.Push("b").Op(kGetVariable).Push("z").Push(3).Op(kSetMember);
    a.Push("b").Op(kGetVariable).Push("x").Push(4).Op(kSetMember);
    // Enumerate2 pushes a null marker and then the names. The loop stores each name in register 0
    // and stops when it meets the null.
    a.Push("b").Op(kGetVariable).Op(kEnumerate2);
    a.Label("loop").StoreRegister(0).Push(ActionBuilder::Null{}).Op(kEquals2).If("done");
    a.Push(ActionBuilder::Register{0}).Op(kTrace).Jump("loop");
    a.Label("done");
    // x is listed once, although both b and its prototype a define it.
    EXPECT_EQ(Run(a), (Lines{"y", "x", "z"}));
}

TEST_F(ScopeTest, CallFunctionByPathRunsOnTheObjectReadFrom) {
    // o = {k: "K"}; o.f = function () { trace(this.k); }; "o.f"(); "o:f"();
    ActionBuilder body;
    body.Push("this").Op(kGetVariable).Push("k").Op(kGetMember).Op(kTrace);
    ActionBuilder a;
    a.Push("o").Push("k").Push("K").Push(1).Op(kInitObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push("f").DefineFunction("", {}, body).Op(kSetMember);
    // Calling by the path "o.f" runs f with this bound to o, so this.k traces "K"; Pop drops the
    // undefined return value.
    a.Push(int32_t(0)).Push("o.f").Op(kCallFunction).Op(kPop);
    // A colon before the last name works the same as a dot.
    a.Push(int32_t(0)).Push("o:f").Op(kCallFunction).Op(kPop);
    EXPECT_EQ(Run(a), (Lines{"K", "K"}));
}

}  // namespace
}  // namespace avm1_core_test
