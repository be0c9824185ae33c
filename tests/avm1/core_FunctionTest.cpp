/*
 * Exercises function definition and calls in the machine. It covers DefineFunction2 registers and
 * flags, the arguments object, construction with new by version, extends and super, call and
 * apply, implements and cast, per-function constant pools, accessors inherited through super, and
 * registers shared with the calling block. Each test assembles a block with ActionBuilder, runs it
 * through CoreTest's Run and compares the traced lines. Arguments are pushed last-first, then the
 * count and the name, because calls pop them in that order.
 */
#include "flash/avm1/ScriptFunction.h"
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;
using flash::avm1::FunctionFlag::PreloadArguments;
using flash::avm1::FunctionFlag::PreloadThis;
using flash::avm1::FunctionFlag::SuppressSuper;
using flash::avm1::FunctionFlag::SuppressThis;

class FunctionTest : public CoreTest {};

// With four registers, PreloadThis fills r1 with o and PreloadArguments fills r2. Parameter a
// lives only in r3, while b, given register 0, stays a named local. Calling with three arguments
// makes a "x", b "y" and arguments.length 3. Looking a up by name finds nothing, hence undefined.
TEST_F(FunctionTest, DefineFunction2KeepsParametersAndPreloadsInRegisters) {
    // function f(a /* r3 */, b /* local */) with this in r1 and arguments in r2.
    ActionBuilder body;
    body.Push(ActionBuilder::Register{1}).Push("tag").Op(kGetMember).Op(kTrace);
    body.Push(ActionBuilder::Register{2}).Push("length").Op(kGetMember).Op(kTrace);
    body.Push(ActionBuilder::Register{3}).Op(kTrace);
    body.Push("b").Op(kGetVariable).Op(kTrace);
    body.Push("a").Op(kGetVariable).Op(kTrace);  // not a local: the register holds it
    ActionBuilder a;
    a.Push("o").Push("tag").Push("me").Push(1).Op(kInitObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push("f");
    a.DefineFunction2("", 4, PreloadThis | PreloadArguments | SuppressSuper,
                      {{3, "a"}, {0, "b"}}, body);
    a.Op(kSetMember);
    // Pushed as z, y, x, then 3, so CallMethod passes x, y, z in that order with o as this.
    a.Push("z").Push("y").Push("x").Push(3).Push("o").Op(kGetVariable).Push("f").Op(kCallMethod);
    EXPECT_EQ(Run(a), (Lines{"me", "3", "x", "y", "undefined"}));
}

// inner is called from outer with ("first", "second"). So arguments.caller is outer,
// arguments.callee is inner and arguments[1] is "second".
TEST_F(FunctionTest, ArgumentsKnowCalleeAndCaller) {
    ActionBuilder inner;
    inner.Push("arguments").Op(kGetVariable).Push("caller").Op(kGetMember);
    inner.Push("outer").Op(kGetVariable).Op(kStrictEquals).Op(kTrace);
    inner.Push("arguments").Op(kGetVariable).Push("callee").Op(kGetMember);
    inner.Push("inner").Op(kGetVariable).Op(kStrictEquals).Op(kTrace);
    inner.Push("arguments").Op(kGetVariable).Push(1).Op(kGetMember).Op(kTrace);
    ActionBuilder outer;
    // The call's result is discarded with Pop to keep the stack balanced.
    outer.Push("second").Push("first").Push(2).Push("inner").Op(kCallFunction).Op(kPop);
    ActionBuilder a;
    a.DefineFunction("inner", {}, inner).DefineFunction("outer", {}, outer);
    a.Push(int32_t(0)).Push("outer").Op(kCallFunction).Op(kPop);
    EXPECT_EQ(Run(a), (Lines{"true", "true", "second"}));
}

// The same block runs twice. In both versions o.v is 1, o.__proto__ is F.prototype and instanceof
// holds. Only version 6 gives the new object its own constructor property, so that trace is true
// there and false in 7.
TEST_F(FunctionTest, NewSetsPrototypeAndConstructorByVersion) {
    // function F() { this.v = 1; return {}; }  new F() keeps the new object.
    ActionBuilder ctor;
    ctor.Push("this").Op(kGetVariable).Push("v").Push(1).Op(kSetMember);
    // new ignores this returned object, which the first trace of 1 checks.
    ctor.Push(int32_t(0)).Op(kInitObject).Op(kReturn);
    ActionBuilder a;
    a.DefineFunction("F", {}, ctor);
    a.Push("o").Push(int32_t(0)).Push("F").Op(kNewObject).Op(kSetVariable);
    a.Push("o").Op(kGetVariable).Push("v").Op(kGetMember).Op(kTrace);
    a.Push("o").Op(kGetVariable).Push("__proto__").Op(kGetMember);
    a.Push("F").Op(kGetVariable).Push("prototype").Op(kGetMember).Op(kStrictEquals).Op(kTrace);
    a.Push("constructor").Push(1).Push("o").Op(kGetVariable).Push("hasOwnProperty");
    a.Op(kCallMethod).Op(kTrace);
    a.Push("o").Op(kGetVariable).Push("F").Op(kGetVariable).Op(kInstanceOf).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (Lines{"1", "true", "true", "true"}));
    EXPECT_EQ(Run(a, 7), (Lines{"1", "true", "false", "true"}));
}

TEST_F(FunctionTest, ExtendsAndSuperCallTheSuperclass) {
    // function A(n) { this.n = n; }  A.prototype.who = function () { return "A" + this.n; };
    // function B(n) { super(n * 2); }  B extends A;
    // B.prototype.who = function () { return "B" + super.who(); };
    ActionBuilder aCtor;
    aCtor.Push("this").Op(kGetVariable).Push("n").Push("n").Op(kGetVariable).Op(kSetMember);
    ActionBuilder aWho;
    aWho.Push("A").Push("this").Op(kGetVariable).Push("n").Op(kGetMember).Op(kAdd2).Op(kReturn);
    ActionBuilder bCtor;
    // Here super is called as a function: CallMethod with an undefined name calls the super object
    // itself with one argument, n * 2.
    bCtor.Push("n").Op(kGetVariable).Push(2).Op(kMultiply).Push(1).Push("super").Op(kGetVariable);
    bCtor.Push(ActionBuilder::Undefined{}).Op(kCallMethod).Op(kPop);
    ActionBuilder bWho;
    // super.who() runs A's who with this still b. So new B(21) stores 42 through A, and who gives
    // "B" + "A42".
    bWho.Push("B").Push(int32_t(0)).Push("super").Op(kGetVariable).Push("who").Op(kCallMethod);
    bWho.Op(kAdd2).Op(kReturn);

    ActionBuilder a;
    a.DefineFunction("A", {"n"}, aCtor).DefineFunction("B", {"n"}, bCtor);
    a.Push("A").Op(kGetVariable).Push("prototype").Op(kGetMember).Push("who");
    a.DefineFunction("", {}, aWho).Op(kSetMember);
    // Extends pops the superclass A and then B. Afterwards B.prototype.__constructor__ is A, as
    // the last trace checks.
    a.Push("B").Op(kGetVariable).Push("A").Op(kGetVariable).Op(kExtends);
    a.Push("B").Op(kGetVariable).Push("prototype").Op(kGetMember).Push("who");
    a.DefineFunction("", {}, bWho).Op(kSetMember);
    a.Push("b").Push(21).Push(1).Push("B").Op(kNewObject).Op(kSetVariable);
    a.Push("b").Op(kGetVariable).Push("n").Op(kGetMember).Op(kTrace);
    a.Push(int32_t(0)).Push("b").Op(kGetVariable).Push("who").Op(kCallMethod).Op(kTrace);
    a.Push("b").Op(kGetVariable).Push("A").Op(kGetVariable).Op(kInstanceOf).Op(kTrace);
    a.Push("B").Op(kGetVariable).Push("prototype").Op(kGetMember).Push("__constructor__");
    a.Op(kGetMember).Push("A").Op(kGetVariable).Op(kStrictEquals).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"42", "BA42", "true", "true"}));
}

TEST_F(FunctionTest, CallApplyAndInterfaces) {
    ActionBuilder show;
    show.Push("this").Op(kGetVariable).Push("k").Op(kGetMember);
    show.Push("a").Op(kGetVariable).Op(kAdd2).Op(kTrace);
    ActionBuilder a;
    a.DefineFunction("show", {"a"}, show);
    a.Push("o").Push("k").Push("K").Push(1).Op(kInitObject).Op(kSetVariable);
    // The stack 1, o, count 2 makes this show.call(o, 1), so this.k + a is "K1".
    a.Push(1).Push("o").Op(kGetVariable).Push(2).Push("show").Op(kGetVariable);
    a.Push("call").Op(kCallMethod).Op(kPop);
    // The 1 here is InitArray's count, so it takes only the 2 beneath it and builds [2]. apply(o,
    // [2]) then traces "K2".
    a.Push(2).Push(1).Op(kInitArray).Push("o").Op(kGetVariable).Push(2);
    a.Push("show").Op(kGetVariable).Push("apply").Op(kCallMethod).Op(kPop);
    // class C implements I: an object of C is an instance of I, and CastOp keeps it.
    ActionBuilder empty;
    a.DefineFunction("I", {}, empty).DefineFunction("C", {}, empty);
    // ImplementsOp pops C, the count 1 and then I, recording that C implements I.
    a.Push("I").Op(kGetVariable).Push(1).Push("C").Op(kGetVariable).Op(kImplementsOp);
    a.Push("c").Push(int32_t(0)).Push("C").Op(kNewObject).Op(kSetVariable);
    a.Push("c").Op(kGetVariable).Push("I").Op(kGetVariable).Op(kInstanceOf).Op(kTrace);
    // CastOp pops o and then I. o was not built by a class implementing I, so the cast gives null.
    a.Push("I").Op(kGetVariable).Push("o").Op(kGetVariable).Op(kCastOp).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"K1", "K2", "true", "null"}));
}

// Constant 0 inside f reads the pool in force when f was defined. So f still sees "outer pool"
// after the outer block loads a new pool, which the block's own Constant 0 then reads.
TEST_F(FunctionTest, ConstantPoolsBelongToTheirFunctions) {
    ActionBuilder body;
    body.Push(ActionBuilder::Constant{0}).Op(kTrace);
    ActionBuilder a;
    a.ConstantPool({"outer pool"});
    a.DefineFunction("f", {}, body);
    a.ConstantPool({"replaced"});
    a.Push(int32_t(0)).Push("f").Op(kCallFunction).Op(kPop);
    a.Push(ActionBuilder::Constant{0}).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"outer pool", "replaced"}));
}

TEST_F(FunctionTest, HiddenThisByNameIsTheTimelineAndSuppressingBeatsPreloading) {
    // o.f() traces (this === o) and (register 1 === o) for each combination of flags; a
    // function that keeps `this` in a register or suppresses it finds the timeline by name.
    struct Case {
        uint16_t flags;
        Lines expected;
    };
    // Without flags, this is o and register 1 is empty. PreloadThis moves o into r1 and leaves
    // this by name pointing elsewhere. SuppressThis empties both, and with both flags set
    // suppression wins.
    const Case cases[] = {
        {0, {"true", "false"}},
        {PreloadThis, {"false", "true"}},
        {SuppressThis, {"false", "false"}},
        {uint16_t(PreloadThis | SuppressThis), {"false", "false"}},
    };
    for (const Case& c : cases) {
        ActionBuilder body;
        body.Push("this").Op(kGetVariable).Push("o").Op(kGetVariable).Op(kStrictEquals).Op(kTrace);
        body.Push(ActionBuilder::Register{1}).Push("o").Op(kGetVariable).Op(kStrictEquals);
        body.Op(kTrace);
        ActionBuilder a;
        a.Push("o").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
        // Two registers make register 1 exist for the PreloadThis cases.
        a.Push("o").Op(kGetVariable).Push("f").DefineFunction2("", 2, c.flags, {}, body);
        a.Op(kSetMember);
        a.Push(int32_t(0)).Push("o").Op(kGetVariable).Push("f").Op(kCallMethod).Op(kPop);
        EXPECT_EQ(Run(a), c.expected) << "flags " << c.flags;
    }
}

// Each getter joins its letter with super.p. super resolves above the prototype holding the
// running accessor, not above c's class, so the chain ends at A and new C().p is "CBA". The
// setters pass the value upward before storing it, so c.q = 7 sets c.A, c.B and c.C.
TEST_F(FunctionTest, InheritedAccessorsSeeSuperAboveTheirOwnPrototype) {
    // A, B extends A, C extends B each add a getter "p" to their prototype returning its
    // letter followed by super.p; and a setter "q" that passes the value on to super.q and
    // then stores it under its letter. new C().p is "CBA" and one assignment reaches all three.
    const char* classes[] = {"A", "B", "C"};
    ActionBuilder a;
    ActionBuilder empty;
    for (int i = 0; i < 3; ++i) {
        const std::string name = classes[i];
        ActionBuilder get;
        get.Push(name);
        // A has no superclass, so its getter returns only its letter and its setter only stores.
        if (i > 0) get.Push("super").Op(kGetVariable).Push("p").Op(kGetMember).Op(kAdd2);
        get.Op(kReturn);
        ActionBuilder set;
        if (i > 0) {
            set.Push("super").Op(kGetVariable).Push("q").Push("v").Op(kGetVariable);
            set.Op(kSetMember);
        }
        set.Push("this").Op(kGetVariable).Push(name).Push("v").Op(kGetVariable).Op(kSetMember);
        a.DefineFunction(name, {}, empty);
        if (i > 0) {
            // Extends runs before addProperty, so the accessors go on whatever object prototype
            // holds after extending.
            a.Push(name).Op(kGetVariable).Push(classes[i - 1]).Op(kGetVariable).Op(kExtends);
        }
        // Pushed as set, get, "q" and the count 3, so addProperty receives ("q", get, set).
        a.DefineFunction("", {"v"}, set).DefineFunction("", {}, get).Push("q").Push(3);
        a.Push(name).Op(kGetVariable);
        a.Push("prototype").Op(kGetMember).Push("addProperty").Op(kCallMethod).Op(kPop);
        // Property p gets the getter and a null setter.
        a.Push(ActionBuilder::Null{}).DefineFunction("", {}, get).Push("p").Push(3);
        a.Push(name).Op(kGetVariable);
        a.Push("prototype").Op(kGetMember).Push("addProperty").Op(kCallMethod).Op(kPop);
    }
    a.Push("c").Push(int32_t(0)).Push("C").Op(kNewObject).Op(kSetVariable);
    a.Push("c").Op(kGetVariable).Push("p").Op(kGetMember).Op(kTrace);
    a.Push("c").Op(kGetVariable).Push("q").Push(7).Op(kSetMember);
    for (const char* name : classes) {
        a.Push("c").Op(kGetVariable).Push(name).Op(kGetMember).Op(kTrace);
    }
    EXPECT_EQ(Run(a), (Lines{"CBA", "7", "7", "7"}));
}

// f declares two registers, so r3 is not its own. It reads the 3 stored by the block, and its
// store of 9 is seen there after the call. A new Run starts without those values, so r3 is
// undefined.
TEST_F(FunctionTest, RegistersPastAFunctionsOwnAreTheCallingBlocks) {
    // f has registers 0 and 1; r2 and r3 are the block's, which the next block starts without.
    ActionBuilder body;
    body.Push(ActionBuilder::Register{3}).Op(kTrace);
    body.Push("in f").StoreRegister(1).Op(kPop);
    body.Push(9).StoreRegister(3).Op(kPop);
    ActionBuilder a;
    // With zero flags nothing is preloaded, and registers 0 and 1 belong to f.
    a.DefineFunction2("f", 2, 0, {}, body);
    a.Push(3).StoreRegister(3).Op(kPop);
    a.Push(int32_t(0)).Push("f").Op(kCallFunction).Op(kPop);
    a.Push(ActionBuilder::Register{3}).Op(kTrace);
    EXPECT_EQ(Run(a), (Lines{"3", "9"}));
    ActionBuilder b;
    b.Push(ActionBuilder::Register{3}).Op(kTrace);
    EXPECT_EQ(Run(b), (Lines{"undefined"}));
}

}  // namespace
}  // namespace avm1_core_test
