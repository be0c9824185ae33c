// ContextMenu and ContextMenuItem: Flash Player defines them in ActionScript, so their fields
// are plain properties made in its order and copy() goes through the global constructors and
// the items' own copy methods. This player shows no menu; onSelect is never called.
#include <string_view>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

// The prototypes' methods: DontEnum, DontDelete and seen from SWF 7 on.
constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::OnlySwf7Up;

// The built-in items' switches, made from the last to the first as an object literal makes them.
Object* BuiltInItems(Machine& m, bool on) {
    Object* items = m.NewObject();
    for (const char* name :
         {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"}) {
        items->Set(name, Value(on));
    }
    return items;
}

Value Construct(Machine& m, std::string_view global, std::span<const Value> args = {}) {
    return m.Construct(m.Global()->Get(global), args);
}

void Set(const Value& object, std::string_view name, const Value& value) {
    if (Object* o = object.GetObject()) o->Set(name, value);
}

Value Get(const Value& object, std::string_view name) {
    Object* o = object.GetObject();
    return o ? o->Get(name) : Value();
}

}  // namespace

void InstallContextMenu(Machine& machine) {
    NativeFunctionObject* menu = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Set(self, "onSelect", Arg(args, 0));
            Set(self, "builtInItems", Value(BuiltInItems(m, true)));
            Set(self, "customItems", Construct(m, "Array"));
            return Value();
        });
    Object* menuProto = menu->Get("prototype").GetObject();
    menuProto->DefineNative(
        "copy",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            const Value copy = Construct(m, "ContextMenu");
            Set(copy, "onSelect", Get(self, "onSelect"));
            // The switches are shared, not copied.
            Set(copy, "builtInItems", Get(self, "builtInItems"));
            Set(copy, "customItems", Construct(m, "Array"));
            for (int i = 0; i < 100000; ++i) {
                const Value items = Get(self, "customItems");
                if (!(i < m.ToNumber(Get(items, "length")))) break;
                const Value item = m.CallMethod(Get(items, std::to_string(i)), "copy", {});
                const Value pushed[] = {item};
                m.CallMethod(Get(copy, "customItems"), "push", pushed);
            }
            return copy;
        },
        kMethod);
    menuProto->DefineNative(
        "hideBuiltInItems",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            Set(self, "builtInItems", Value(BuiltInItems(m, false)));
            return Value();
        },
        kMethod);

    NativeFunctionObject* item = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine&, const Value& self, std::span<const Value> args) -> Value {
            Set(self, "caption", Arg(args, 0));
            Set(self, "onSelect", Arg(args, 1));
            // undefined and null take the default.
            auto orDefault = [](const Value& v, bool fallback) {
                return v.IsNullish() ? Value(fallback) : v;
            };
            Set(self, "separatorBefore", orDefault(Arg(args, 2), false));
            Set(self, "enabled", orDefault(Arg(args, 3), true));
            Set(self, "visible", orDefault(Arg(args, 4), true));
            return Value();
        });
    item->Get("prototype").GetObject()->DefineNative(
        "copy",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            const Value copy = Construct(m, "ContextMenuItem");
            for (const char* name : {"caption", "onSelect", "separatorBefore", "enabled", "visible"}) {
                Set(copy, name, Get(self, name));
            }
            return copy;
        },
        kMethod);

    machine.Global()->Define("ContextMenu", Value(static_cast<Object*>(menu)), PropFlag::DontEnum);
    machine.Global()->Define("ContextMenuItem", Value(static_cast<Object*>(item)),
                             PropFlag::DontEnum);
}

}  // namespace flash::avm1
