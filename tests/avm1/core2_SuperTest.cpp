// `super` follows the chain of `this` as it is when used: a method that gives its object a new
// __proto__ calls that prototype's __constructor__ with super(), built-in classes included.
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

class SuperTest : public CoreTest {};

// T = function () {}; T.prototype.become = function (cls, arg) {
//     this.__proto__ = {__proto__: cls.prototype, __constructor__: cls};
//     return super(arg); };
// o = new T(); trace(o.become(<cls>, <arg>)); trace(o); trace(o instanceof <cls>);
ActionBuilder Become(const std::string& cls, ActionBuilder::PushValue arg) {
    ActionBuilder method;
    method.Push("this").Op(kGetVariable).Push("__proto__");
    method.Push("__proto__").Push("cls").Op(kGetVariable).Push("prototype").Op(kGetMember);
    method.Push("__constructor__").Push("cls").Op(kGetVariable).Push(2).Op(kInitObject);
    method.Op(kSetMember);
    method.Push("arg").Op(kGetVariable).Push(1).Push("super").Op(kGetVariable);
    method.Push(ActionBuilder::Undefined{}).Op(kCallMethod).Op(kReturn);
    ActionBuilder a;
    a.Push("T").DefineFunction("", {}, ActionBuilder()).Op(kSetVariable);
    a.Push("T").Op(kGetVariable).Push("prototype").Op(kGetMember).Push("become");
    a.DefineFunction("", {"cls", "arg"}, method).Op(kSetMember);
    a.Push("o").Push(int32_t(0)).Push("T").Op(kNewObject).Op(kSetVariable);
    a.Push(arg).Push(cls).Op(kGetVariable).Push(2).Push("o").Op(kGetVariable);
    a.Push("become").Op(kCallMethod).Op(kTrace);
    a.Push("o").Op(kGetVariable).Op(kTrace);
    a.Push("o").Op(kGetVariable).Push(cls).Op(kGetVariable).Op(kInstanceOf).Op(kTrace);
    return a;
}

TEST_F(SuperTest, SuperCallsTheConstructorOfTheChainAsItIsNow) {
    EXPECT_EQ(Run(Become("Boolean", true)), (Lines{"true", "true", "true"}));
    EXPECT_EQ(Run(Become("Number", 12.5)), (Lines{"12.5", "12.5", "true"}));
    EXPECT_EQ(Run(Become("String", std::string("hi"))), (Lines{"hi", "hi", "true"}));
}

}  // namespace
}  // namespace avm1_core_test
