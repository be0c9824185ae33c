// Functions: native ones (the built-in classes) and script ones (DefineFunction and
// DefineFunction2, with the scope chain they were defined in). Both are objects with a
// `prototype` property; `new F(args)` makes an object whose __proto__ is F.prototype, calls F
// with it as `this`, and keeps F's result instead when that is an object.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "flash/avm1/Object.h"

namespace flash::avm1 {

class FunctionObject : public Object {
public:
    FunctionObject(Machine& machine, Object* proto);

    bool IsCallable() const override { return true; }
    std::string_view TypeOfName() const override { return "function"; }
    // new: builds the object and calls the function as a constructor.
    virtual Value Construct(std::span<const Value> args);
};

class NativeFunctionObject : public FunctionObject {
public:
    // `construct`, when given, serves `new` instead of `call` (Number("1") converts, new
    // Number(1) wraps): it receives the new object as `self` and returns what `new` gives.
    NativeFunctionObject(Machine& machine, NativeFunction call, NativeFunction construct = {});

    Value Call(const Value& self, std::span<const Value> args) override;
    Value Construct(std::span<const Value> args) override;

private:
    NativeFunction call_;
    NativeFunction construct_;
};

}  // namespace flash::avm1
