// The Object and Function classes, ASSetPropFlags and the global object.
#include <string>
#include <vector>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Interpreter.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/ScriptFunction.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {

namespace {

// An index past the end gives a default Value(), so natives can read optional arguments without
// checking args.size() first.
Value Arg(std::span<const Value> args, size_t i) { return i < args.size() ? args[i] : Value(); }

// The names ASSetPropFlags is given: an array of names, or anything else as its string of
// comma-separated names.
std::vector<std::string> NameList(Machine& m, const Value& names) {
    std::vector<std::string> out;
    // Only an ArrayObject is read as a list of names, each element converted to a string; any
    // other value, object or not, falls through to the comma split below.
    if (auto* list = dynamic_cast<ArrayObject*>(names.GetObject())) {
        // Reading stops at 100000 elements whatever Length() says, so a huge length on a mostly
        // empty array cannot make this loop run on.
        for (size_t i = 0; i < list->Length() && i < 100000; ++i) {
            out.push_back(m.ToString(list->GetElement(i)));
        }
        return out;
    }
    const std::string s = m.ToString(names);
    size_t start = 0;
    // The `<=` keeps an empty string or a trailing comma yielding an empty name: "a,b," gives "a",
    // "b" and "". Spaces are not trimmed, so "a, b" gives "a" and " b".
    while (start <= s.size()) {
        const size_t comma = s.find(',', start);
        const size_t end = comma == std::string::npos ? s.size() : comma;
        out.push_back(s.substr(start, end - start));
        // Without this break, start would become npos + 1, which wraps to 0 and scans the string
        // again forever.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The arguments of Function.prototype.apply: an array-like object's elements.
std::vector<Value> ArgumentList(Machine& m, const Value& list) {
    std::vector<Value> out;
    Object* object = list.GetObject();
    // A list that is not an object yields no arguments at all.
    if (!object) return out;
    // The length is read through Get, so a getter or a prototype's length applies. A NaN or
    // negative length fails `i < length` at once and gives an empty list.
    const double length = m.ToNumber(object->Get("length"));
    // At most 65536 arguments are read. A fractional length reads up to its ceiling: 2.5 reads
    // "0", "1" and "2", because 2 < 2.5 still holds.
    for (double i = 0; i < length && i < 65536; ++i) {
        out.push_back(object->Get(std::to_string(size_t(i))));
    }
    return out;
}

// f.call / f.apply: a script function runs with `self` as this and as the home of super;
// an undefined or null `self` (or none) gives _global.
Value Invoke(Machine& m, const Value& function, const Value& selfArg,
             std::span<const Value> args) {
    // Substitution happens before the function kind is checked, so script and native functions
    // both see _global for an undefined or null this.
    const Value self = selfArg.IsUndefined() || selfArg.IsNull() ? Value(m.Global()) : selfArg;
    // Leave's destructor pairs each EnterCall with LeaveCall even when Invoke leaves by an
    // exception.
    if (auto* script = dynamic_cast<ScriptFunction*>(function.GetObject())) {
        m.EnterCall();
        struct Leave {
            Machine& m;
            ~Leave() { m.LeaveCall(); }
        } leave{m};
        return script->Invoke(self, self.GetObject(), args);
    }
    // Every function that is not a ScriptFunction, natives included, runs through the machine's
    // general Call.
    return m.Call(function, self, args);
}

void InstallObjectPrototype(Object* proto) {
    proto->DefineNative("addProperty", [](Machine& m, const Value& self, std::span<const Value> args) {
        Object* object = self.GetObject();
        if (!object) return Value(false);
        const std::string name = m.ToString(Arg(args, 0));
        Object* getter = Arg(args, 1).GetObject();
        const Value setterValue = Arg(args, 2);
        Object* setter = setterValue.GetObject();
        // An empty name or a getter that is not callable defines nothing and returns false.
        if (name.empty() || !getter || !getter->IsCallable()) return Value(false);
        // The setter is a function, or null for a read-only property.
        if (setter ? !setter->IsCallable() : !setterValue.IsNull()) return Value(false);
        // The accessor is defined with no flags, so it is enumerable, deletable and writable
        // through its setter.
        object->DefineAccessor(name, getter, setter);
        return Value(true);
    });
    proto->DefineNative("hasOwnProperty", [](Machine& m, const Value& self, std::span<const Value> args) {
        Object* object = self.GetObject();
        if (!object || args.empty()) return Value(false);
        const std::string name = m.ToString(args[0]);
        // An empty name is always reported absent, whatever the object holds.
        return Value(!name.empty() && object->HasOwnProperty(name));
    });
    proto->DefineNative("isPropertyEnumerable", [](Machine& m, const Value& self, std::span<const Value> args) {
        Object* object = self.GetObject();
        if (!object || args.empty()) return Value(false);
        const std::string name = m.ToString(args[0]);
        if (Property* p = object->FindOwn(name)) return Value((p->flags & PropFlag::DontEnum) == 0);
        // Elements of arrays (and other properties outside the table) are enumerable.
        if (object->Kind() == ObjectKind::Array && object->HasOwnProperty(name)) {
            // The name must also be one that OwnKeys lists, so an array property counts only when
            // for..in on this object would visit it.
            std::vector<std::string> keys;
            object->OwnKeys(keys);
            for (const std::string& k : keys) {
                if (k == name) return Value(true);
            }
        }
        return Value(false);
    });
    proto->DefineNative("isPrototypeOf", [](Machine&, const Value& self, std::span<const Value> args) {
        Object* object = self.GetObject();
        Object* other = Arg(args, 0).GetObject();
        if (!object || !other) return Value(false);
        int depth = 0;
        // The walk starts at the other object's prototype, so an object is not a prototype of
        // itself. The 256-step limit ends a cyclic __proto__ chain.
        for (Object* p = other->Proto(); p && depth < 256; p = p->Proto(), ++depth) {
            if (p == object) return Value(true);
        }
        return Value(false);
    });
    proto->DefineNative("toString", [](Machine&, const Value& self, std::span<const Value>) {
        Object* object = self.GetObject();
        // Any other self, including a primitive or an array, gives "[object Object]" from this
        // method.
        if (dynamic_cast<FunctionObject*>(object)) return Value("[type Function]");
        return Value("[object Object]");
    });
    proto->DefineNative("toLocaleString", [](Machine& m, const Value& self, std::span<const Value>) {
        // Calling toString by name goes through the prototype chain, so an object's own toString
        // override is what runs.
        return m.CallMethod(self, "toString", {});
    });
    proto->DefineNative("valueOf", [](Machine&, const Value& self, std::span<const Value>) {
        return self;
    });
    proto->DefineNative("watch", [](Machine& m, const Value& self, std::span<const Value> args) {
        Object* object = self.GetObject();
        if (!object || args.size() < 2) return Value(false);
        Object* callback = args[1].GetObject();
        if (!callback || !callback->IsCallable()) return Value(false);
        // The name is converted with ToString, so watch(1, f) watches "1". A missing third
        // argument stores the default Value() as userData.
        return Value(object->Watch(m.ToString(args[0]), callback, Arg(args, 2)));
    });
    proto->DefineNative("unwatch", [](Machine& m, const Value& self, std::span<const Value> args) {
        Object* object = self.GetObject();
        if (!object || args.empty()) return Value(false);
        return Value(object->Unwatch(m.ToString(args[0])));
    });
}

}  // namespace

void InstallObjectAndFunction(Machine& machine) {
    Builtins& b = machine.MutableProtos();
    // Object.prototype has no __proto__; chains built on it end here. Function.prototype below
    // inherits from it.
    b.objectProto = machine.New<Object>(nullptr);
    b.functionProto = machine.New<Object>(b.objectProto);
    // The global object inherits nothing (trace(_global) prints "[type Object]").
    Object* global = machine.New<Object>(nullptr);
    machine.SetGlobal(global);

    // Object.
    auto objectCall = [](Machine& m, const Value&, std::span<const Value> args) -> Value {
        const Value v = Arg(args, 0);
        if (v.IsObject()) return v;
        if (v.IsNullish()) return Value(m.NewObject());
        return Value(m.ToObject(v));
    };
    auto objectConstruct = [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        const Value v = Arg(args, 0);
        if (v.IsObject()) return v;
        if (!v.IsNullish()) return Value(m.ToObject(v));
        // With no argument or a null one, `new Object()` returns the object the machine is
        // constructing.
        return self;
    };
    NativeFunctionObject* objectCtor = machine.NewClass(objectCall, objectConstruct, b.objectProto);
    b.objectCtor = objectCtor;
    InstallObjectPrototype(b.objectProto);
    objectCtor->DefineNative("registerClass", [](Machine& m, const Value&, std::span<const Value> args) {
        if (args.size() < 2) return Value(false);
        const std::string symbol = m.ToString(args[0]);
        Object* ctor = args[1].GetObject();
        if (symbol.empty()) return Value(false);
        // A second argument that is not an object passes a null constructor through to
        // RegisterClass; an object that cannot be called is refused.
        if (ctor && !ctor->IsCallable()) return Value(false);
        // The symbol is one of the calling code's own movie.
        const display::MovieClip* clip = m.GetInterpreter().CurrentClip();
        // With no current clip, the player's root clip supplies the library; with neither,
        // RegisterClass gets a null library.
        if (!clip && m.Player()) clip = m.Player()->Root();
        m.RegisterClass(clip ? &clip->GetLibrary() : nullptr, symbol, ctor);
        return Value(true);
    });
    // DontEnum keeps Object out of for..in over _global, as with Function below.
    global->Define("Object", Value(objectCtor), PropFlag::DontEnum);

    // Function: Function.prototype holds call and apply.
    auto functionCall = [](Machine&, const Value&, std::span<const Value> args) -> Value {
        const Value v = Arg(args, 0);
        return v.IsObject() ? v : Value();
    };
    NativeFunctionObject* functionCtor = machine.NewClass(functionCall, functionCall, b.functionProto);
    b.functionCtor = functionCtor;
    b.functionProto->DefineNative("call", [](Machine& m, const Value& self, std::span<const Value> args) {
        const Value thisArg = Arg(args, 0);
        // subspan(1) on an empty span would start past its end, so an empty argument list is
        // passed on as it is.
        const std::span<const Value> rest = args.empty() ? args : args.subspan(1);
        return Invoke(m, self, thisArg, rest);
    });
    b.functionProto->DefineNative("apply", [](Machine& m, const Value& self, std::span<const Value> args) {
        const Value thisArg = Arg(args, 0);
        const std::vector<Value> list = ArgumentList(m, Arg(args, 1));
        return Invoke(m, self, thisArg, list);
    });
    global->Define("Function", Value(functionCtor), PropFlag::DontEnum);

    // ASSetPropFlags(object, names, set, clear): names is a list or null for every property.
    global->DefineNative("ASSetPropFlags", [](Machine& m, const Value&, std::span<const Value> args) {
        Object* object = Arg(args, 0).GetObject();
        if (!object) return Value();
        // The flags convert before the names, as Flash Player converts them.
        const uint32_t set = uint32_t(m.ToInt32(Arg(args, 2)));
        // The fourth argument clears bits only when it is given. For example, set = 7 turns on
        // DontEnum, DontDelete and ReadOnly (1 | 2 | 4).
        const uint32_t clear = args.size() > 3 ? uint32_t(m.ToInt32(args[3])) : 0u;
        const Value names = Arg(args, 1);
        // Only null selects every own property; any other value, undefined included, is turned
        // into names by NameList.
        if (names.IsNull()) {
            object->SetAllFlags(set, clear);
            return Value();
        }
        // SetFlags' result is ignored, so names the object lacks are skipped without error.
        for (const std::string& name : NameList(m, names)) object->SetFlags(name, set, clear);
        return Value();
    });
}

}  // namespace flash::avm1
