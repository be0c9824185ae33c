// Script functions (DefineFunction, DefineFunction2): their code, parameters, registers and
// flags, and the scope chain they were defined in. The interpreter runs them; this file only
// holds what a function keeps between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "flash/avm1/Function.h"

namespace flash::avm1 {

// One link of a scope chain, innermost first: a with-block's object, a function call's
// activation, the clip the code runs on (its target), and _global at the end.
struct Scope {
    enum class Kind : uint8_t { Global, Target, Local, With };
    Kind kind = Kind::Global;
    Object* object = nullptr;
    std::shared_ptr<const Scope> parent;
};
using ScopePtr = std::shared_ptr<const Scope>;

// The preload and suppress flags of DefineFunction2, as stored.
namespace FunctionFlag {
constexpr uint16_t PreloadThis = 0x0001;
constexpr uint16_t SuppressThis = 0x0002;
constexpr uint16_t PreloadArguments = 0x0004;
constexpr uint16_t SuppressArguments = 0x0008;
constexpr uint16_t PreloadSuper = 0x0010;
constexpr uint16_t SuppressSuper = 0x0020;
constexpr uint16_t PreloadRoot = 0x0040;
constexpr uint16_t PreloadParent = 0x0080;
constexpr uint16_t PreloadGlobal = 0x0100;
}  // namespace FunctionFlag

struct FunctionCode {
    std::string name;
    // Parameters with their registers (0: a local variable; always 0 for DefineFunction).
    std::vector<std::pair<uint8_t, std::string>> params;
    bool defineFunction2 = false;
    uint8_t registerCount = 0;
    uint16_t flags = 0;
    // The body, copied out of the movie so that the function outlives it.
    std::vector<uint8_t> body;
    // The constant pool in effect where the function was defined (strings, shared by every
    // push of one).
    std::shared_ptr<const std::vector<Value>> constants;
    // The SWF version of the defining movie.
    int swfVersion = 0;
};

class ScriptFunction final : public FunctionObject {
public:
    ScriptFunction(Machine& machine, std::shared_ptr<const FunctionCode> code, ScopePtr scope,
                   Object* target);

    // A call with `home` as the object the function was found on (super refers to its
    // prototype). The caller has entered the call (Machine::EnterCall).
    Value Invoke(const Value& self, Object* home, std::span<const Value> args);
    Value Call(const Value& self, std::span<const Value> args) override;
    Value Construct(std::span<const Value> args) override;
    Value ConstructOn(Object* self, std::span<const Value> args) override;
    void MarkChildren(Marker& marker) override;

    const FunctionCode& Code() const { return *code_; }
    const ScopePtr& DefinedScope() const { return scope_; }
    // The clip (its script object) whose code defined the function.
    Object* DefinedTarget() const { return target_; }

private:
    std::shared_ptr<const FunctionCode> code_;
    ScopePtr scope_;
    Object* target_;
};

// `super` inside a method: a call goes to the constructor, members to the prototype above the
// one the running method was found on; `this` stays the caller's.
class SuperObject final : public Object {
public:
    // `homeDepth`: where `home` was on the chain of `self` when the method was called; by
    // default found on the chain as it is now.
    SuperObject(Machine& machine, Object* self, Object* home, int homeDepth = -1);

    Value Get(std::string_view name) override;
    // Only a setter found above the home runs (on `this`); super keeps no properties.
    void Set(std::string_view name, const Value& value) override;
    bool IsCallable() const override { return true; }
    Value Call(const Value& self, std::span<const Value> args) override;
    // super.name(args).
    Value CallMethod(std::string_view name, std::span<const Value> args);
    void MarkChildren(Marker& marker) override;

    Object* Self() const { return self_; }

private:
    // The object the running method was found on: the one `depth_` links up `this`'s chain
    // as the chain is at the time of use (a method that changes this.__proto__ moves its
    // super along), or `home_` itself when it was not on the chain.
    Object* Home() const;

    Object* self_;
    Object* home_;
    int depth_ = -1;
};

// Marks every object a scope chain holds.
void MarkScope(Marker& marker, const Scope* scope);

}  // namespace flash::avm1
