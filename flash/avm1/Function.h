// Functions: native ones (the built-in classes) and script ones (DefineFunction and
// DefineFunction2, with the scope chain they were defined in). Both are objects with a
// `prototype` property; `new F(args)` makes an object whose __proto__ is F.prototype and calls F
// with it as `this`. A script constructor's result is ignored, as Flash Player ignores it; a
// native constructor may answer an object of its own kind (an array) instead.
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
    // super(args): runs the constructor on an object a subclass already made.
    virtual Value ConstructOn(Object* self, std::span<const Value> args);
    // The object `new` starts from: __proto__ is this function's `prototype`, with
    // `__constructor__` (and, before SWF 7, `constructor`) naming this function.
    Object* NewInstance();
};

class NativeFunctionObject : public FunctionObject {
public:
    // `construct`, when given, serves `new` instead of `call` (Number("1") converts, new
    // Number(1) wraps): it receives the new object as `self` and returns what `new` gives.
    NativeFunctionObject(Machine& machine, NativeFunction call, NativeFunction construct = {});

    Value Call(const Value& self, std::span<const Value> args) override;
    Value Construct(std::span<const Value> args) override;
    Value ConstructOn(Object* self, std::span<const Value> args) override;

private:
    NativeFunction call_;
    NativeFunction construct_;
};

}  // namespace flash::avm1
