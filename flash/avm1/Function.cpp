/*
 * Implements the object side of functions: NewInstance builds the object `new` starts from, and
 * Construct and ConstructOn run the function body with Machine::Constructing() set through
 * ConstructingScope. Native functions dispatch to their `call` and `construct` closures. Script
 * functions go through the interpreter with a home object that `super` resolves against.
 * SuperObject turns `super.x`, `super.m()` and `super()` into lookups that start at the prototype
 * above that home. The home is found again on each use through its depth on `this`'s chain.
 * ConstructingScope saves the previous flag, so a constructor that itself runs `new` leaves the
 * outer state as it found it.
 */
#include "flash/avm1/Function.h"

#include "flash/avm1/Interpreter.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/ScriptFunction.h"

namespace flash::avm1 {

namespace {

// Keeps Machine::Constructing() as it was around a call.
class ConstructingScope {
public:
    // The old flag is restored in the destructor, so it comes back on every way out of the call,
    // including unwinding.
    ConstructingScope(Machine& machine, bool constructing)
        : machine_(machine), was_(machine.Constructing()) {
        machine_.SetConstructing(constructing);
    }
    ~ConstructingScope() { machine_.SetConstructing(was_); }
    ConstructingScope(const ConstructingScope&) = delete;
    ConstructingScope& operator=(const ConstructingScope&) = delete;

private:
    Machine& machine_;
    bool was_;
};

}  // namespace

FunctionObject::FunctionObject(Machine& machine, Object* proto)
    : Object(machine, proto, ObjectKind::Function) {}

Object* FunctionObject::NewInstance() {
    Machine& machine = GetMachine();
    Object* proto = Get("prototype").GetObject();
    Object* object = machine.New<Object>(proto);
    // SuperObject::Call reads `__constructor__` from a home prototype. So when Sub.prototype = new
    // Base(), a `super()` in Sub's constructor finds Base through this property.
    object->Define("__constructor__", Value(this), PropFlag::DontEnum);
    // Before SWF 7 the new object holds its own `constructor`; later ones inherit it.
    if (machine.SwfVersion() < 7) object->Define("constructor", Value(this), PropFlag::DontEnum);
    return object;
}

Value FunctionObject::Construct(std::span<const Value> args) {
    Object* object = NewInstance();
    // The scope opens after NewInstance, so only the function body runs with Constructing() true.
    // The body's result is dropped and `new` gives the object.
    ConstructingScope constructing(GetMachine(), true);
    Call(Value(object), args);
    return Value(object);
}

Value FunctionObject::ConstructOn(Object* self, std::span<const Value> args) {
    ConstructingScope constructing(GetMachine(), true);
    // Unlike Construct, this answers whatever the body returns.
    return Call(Value(self), args);
}

NativeFunctionObject::NativeFunctionObject(Machine& machine, NativeFunction call,
                                           NativeFunction construct)
    : FunctionObject(machine, machine.Protos().functionProto),
      call_(std::move(call)),
      construct_(std::move(construct)) {}

Value NativeFunctionObject::Call(const Value& self, std::span<const Value> args) {
    // A native function made without a `call` closure answers undefined when called.
    if (!call_) return Value();
    return call_(GetMachine(), self, args);
}

Value NativeFunctionObject::Construct(std::span<const Value> args) {
    Object* object = NewInstance();
    ConstructingScope constructing(GetMachine(), true);
    // Without a `construct` closure, `new` runs the plain `call` closure on the new object.
    const NativeFunction& f = construct_ ? construct_ : call_;
    // With neither closure, `new` still gives the bare instance.
    if (!f) return Value(object);
    const Value result = f(GetMachine(), Value(object), args);
    // A native constructor may build an object of its own kind (an array, a wrapper).
    if (result.IsObject()) return result;
    return Value(object);
}

Value NativeFunctionObject::ConstructOn(Object* self, std::span<const Value> args) {
    ConstructingScope constructing(GetMachine(), true);
    const NativeFunction& f = construct_ ? construct_ : call_;
    // Here, with neither closure, the result is undefined rather than `self`.
    if (!f) return Value();
    return f(GetMachine(), Value(self), args);
}

// ---- script functions ----

ScriptFunction::ScriptFunction(Machine& machine, std::shared_ptr<const FunctionCode> code,
                               ScopePtr scope, Object* target)
    : FunctionObject(machine, machine.Protos().functionProto),
      code_(std::move(code)),
      scope_(std::move(scope)),
      target_(target) {
    // Each script function gets a fresh prototype whose `constructor` points back to it. The
    // prototype is DontEnum and DontDelete on the function.
    Object* prototype = machine.NewObject();
    prototype->Define("constructor", Value(this), PropFlag::DontEnum);
    Define("prototype", Value(prototype), PropFlag::DontEnum | PropFlag::DontDelete);
    // A function made by a script has its own `constructor`: Function.
    if (Object* functionCtor = machine.Protos().functionCtor) {
        Define("constructor", Value(functionCtor), PropFlag::DontEnum);
    }
}

Value ScriptFunction::Invoke(const Value& self, Object* home, std::span<const Value> args) {
    return GetMachine().GetInterpreter().RunFunction(*this, self, home, args);
}

Value ScriptFunction::Call(const Value& self, std::span<const Value> args) {
    // A plain call uses `this` itself as the home for `super` lookups inside the body.
    return Invoke(self, self.GetObject(), args);
}

Value ScriptFunction::Construct(std::span<const Value> args) {
    Object* object = NewInstance();
    ConstructingScope constructing(GetMachine(), true);
    // The constructor's result is ignored: `new` gives the new object.
    Invoke(Value(object), object->Proto(), args);
    return Value(object);
}

Value ScriptFunction::ConstructOn(Object* self, std::span<const Value> args) {
    ConstructingScope constructing(GetMachine(), true);
    Object* home = self ? self->Proto() : nullptr;
    // Called as super(): `self` was made by a subclass, so its home is the prototype that
    // holds this constructor.
    if (Object* proto = Get("prototype").GetObject()) home = proto;
    return Invoke(Value(self), home, args);
}

void ScriptFunction::MarkChildren(Marker& marker) {
    FunctionObject::MarkChildren(marker);
    MarkScope(marker, scope_.get());
    marker.Mark(target_);
}

void MarkScope(Marker& marker, const Scope* scope) {
    // Chains share their outer links; stop at a marked object to keep this linear.
    for (; scope; scope = scope->parent.get()) marker.Mark(scope->object);
}

// ---- super ----

SuperObject::SuperObject(Machine& machine, Object* self, Object* home, int homeDepth)
    : Object(machine, home ? home->Proto() : nullptr, ObjectKind::Other),
      self_(self),
      home_(home),
      depth_(homeDepth) {
    // A non-negative depth passed in is used as is; only a negative one triggers the search.
    if (depth_ >= 0) return;
    // The home is remembered as its place on `this`'s chain, when it is there.
    Object* object = self;
    // The walk stops after 256 links. If the home is not met by then (or at all), depth_ stays
    // negative and Home() falls back to the stored home_.
    for (int depth = 0; object && depth < 256; ++depth, object = object->Proto()) {
        if (object == home) {
            depth_ = depth;
            break;
        }
    }
}

Object* SuperObject::Home() const {
    if (depth_ < 0) return home_;
    Object* object = self_;
    // With depth 1 the home is self_->Proto(). It follows `this`'s chain as it is now, not as it
    // was when this object was made.
    for (int i = 0; object && i < depth_; ++i) object = object->Proto();
    return object;
}

Value SuperObject::Get(std::string_view name) {
    Object* home = Home();
    Object* proto = home ? home->Proto() : nullptr;
    if (!proto) return Value();
    Object* holder = nullptr;
    Property* p = proto->Find(name, &holder);
    if (!p) return proto->Get(name);
    // A getter runs with `this` as self_ and its holder as home, so a `super` inside it continues
    // from there. A property that has only a setter reads as undefined.
    if (p->getter || p->setter) {
        return p->getter ? GetMachine().CallFrom(Value(p->getter), Value(self_), holder, {})
                         : Value();
    }
    return p->value;
}

void SuperObject::Set(std::string_view name, const Value& value) {
    Object* home = Home();
    Object* proto = home ? home->Proto() : nullptr;
    if (!proto) return;
    Object* holder = nullptr;
    Property* p = proto->Find(name, &holder);
    // Writes go only through an inherited setter. A plain or missing property is left alone, so
    // `super.x = v` never creates a property.
    if (!p || !p->setter) return;
    const Value args[] = {value};
    GetMachine().CallFrom(Value(p->setter), Value(self_), holder, args);
}

Value SuperObject::Call(const Value&, std::span<const Value> args) {
    Object* home = Home();
    if (!home) return Value();
    const Value constructor = home->Get("__constructor__");
    auto* function = dynamic_cast<FunctionObject*>(constructor.GetObject());
    if (!function) return Value();
    Machine& machine = GetMachine();
    // EnterCall and LeaveCall bracket the constructor call. The Leave guard's destructor calls
    // LeaveCall on every exit from the call.
    machine.EnterCall();
    struct Leave {
        Machine& m;
        ~Leave() { m.LeaveCall(); }
    } leave{machine};
    return function->ConstructOn(self_, args);
}

Value SuperObject::CallMethod(std::string_view name, std::span<const Value> args) {
    Object* home = Home();
    Object* proto = home ? home->Proto() : nullptr;
    if (!proto) return Value();
    Object* holder = nullptr;
    Property* p = proto->Find(name, &holder);
    Value method;
    if (!p) {
        method = proto->Get(name);
        // For a value found by Get alone, the prototype itself serves as the method's home.
        holder = proto;
    } else if (p->getter || p->setter) {
        method = p->getter ? GetMachine().CallFrom(Value(p->getter), Value(self_), holder, {})
                           : Value();
    } else {
        method = p->value;
    }
    // Script methods are invoked directly so the holder becomes their home, and a nested `super`
    // goes on from the holder's __proto__. Other callables go through Machine::Call, which passes
    // no home.
    if (auto* script = dynamic_cast<ScriptFunction*>(method.GetObject())) {
        Machine& machine = GetMachine();
        machine.EnterCall();
        struct Leave {
            Machine& m;
            ~Leave() { m.LeaveCall(); }
        } leave{machine};
        return script->Invoke(Value(self_), holder, args);
    }
    return GetMachine().Call(method, Value(self_), args);
}

void SuperObject::MarkChildren(Marker& marker) {
    Object::MarkChildren(marker);
    marker.Mark(self_);
    marker.Mark(home_);
}

}  // namespace flash::avm1
