// ASnative(category, index): Flash Player's built-in functions by number, as its own class
// definitions reach them. The table names the built-in each number stands for; it is read when
// the classes are installed, so a movie that replaces a class or method later still gets the
// original. Each call of ASnative makes a new function that forwards to the built-in with the
// caller's `this`.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

// One table entry: the pair ASnative is called with and the dotted path of the built-in that pair
// is read from when the table is installed.
struct Native {
    int category;
    int index;
    // Dotted path from the global object.
    const char* path;
};

// Only entries whose path resolves to an object at install time reach the table, so a pair whose
// built-in is not installed behaves as if it were not listed.
constexpr Native kNatives[] = {
    {100, 0, "escape"},
    {100, 1, "unescape"},
    {100, 2, "parseInt"},
    {100, 3, "parseFloat"},
    {101, 0, "Object.prototype.watch"},
    {101, 1, "Object.prototype.unwatch"},
    {101, 2, "Object.prototype.addProperty"},
    {101, 3, "Object.prototype.valueOf"},
    {101, 4, "Object.prototype.toString"},
    {101, 5, "Object.prototype.hasOwnProperty"},
    {101, 6, "Object.prototype.isPrototypeOf"},
    {101, 7, "Object.prototype.isPropertyEnumerable"},
    {103, 0, "Date.prototype.getFullYear"},
    {103, 1, "Date.prototype.getYear"},
    {103, 2, "Date.prototype.getMonth"},
    {103, 3, "Date.prototype.getDate"},
    {103, 4, "Date.prototype.getDay"},
    {103, 5, "Date.prototype.getHours"},
    {103, 6, "Date.prototype.getMinutes"},
    {103, 7, "Date.prototype.getSeconds"},
    {103, 8, "Date.prototype.getMilliseconds"},
    {103, 9, "Date.prototype.setFullYear"},
    {103, 10, "Date.prototype.setMonth"},
    {103, 11, "Date.prototype.setDate"},
    {103, 12, "Date.prototype.setHours"},
    {103, 13, "Date.prototype.setMinutes"},
    {103, 14, "Date.prototype.setSeconds"},
    {103, 15, "Date.prototype.setMilliseconds"},
    {103, 16, "Date.prototype.getTime"},
    {103, 17, "Date.prototype.setTime"},
    {103, 18, "Date.prototype.getTimezoneOffset"},
    {103, 19, "Date.prototype.toString"},
    {103, 20, "Date.prototype.setYear"},
    {103, 128, "Date.prototype.getUTCFullYear"},
    {103, 129, "Date.prototype.getUTCYear"},
    {103, 130, "Date.prototype.getUTCMonth"},
    {103, 131, "Date.prototype.getUTCDate"},
    {103, 132, "Date.prototype.getUTCDay"},
    {103, 133, "Date.prototype.getUTCHours"},
    {103, 134, "Date.prototype.getUTCMinutes"},
    {103, 135, "Date.prototype.getUTCSeconds"},
    {103, 136, "Date.prototype.getUTCMilliseconds"},
    {103, 137, "Date.prototype.setUTCFullYear"},
    {103, 138, "Date.prototype.setUTCMonth"},
    {103, 139, "Date.prototype.setUTCDate"},
    {103, 140, "Date.prototype.setUTCHours"},
    {103, 141, "Date.prototype.setUTCMinutes"},
    {103, 142, "Date.prototype.setUTCSeconds"},
    {103, 143, "Date.prototype.setUTCMilliseconds"},
    {103, 257, "Date.UTC"},
    {200, 0, "Math.abs"},
    {200, 1, "Math.min"},
    {200, 2, "Math.max"},
    {200, 3, "Math.sin"},
    {200, 4, "Math.cos"},
    {200, 5, "Math.atan2"},
    {200, 6, "Math.tan"},
    {200, 7, "Math.exp"},
    {200, 8, "Math.log"},
    {200, 9, "Math.sqrt"},
    {200, 10, "Math.round"},
    {200, 11, "Math.random"},
    {200, 12, "Math.floor"},
    {200, 13, "Math.ceil"},
    {200, 14, "Math.atan"},
    {200, 15, "Math.asin"},
    {200, 16, "Math.acos"},
    {200, 17, "Math.pow"},
    {200, 18, "isNaN"},
    {200, 19, "isFinite"},
    {251, 1, "String.prototype.valueOf"},
    {251, 2, "String.prototype.toString"},
    {251, 3, "String.prototype.toUpperCase"},
    {251, 4, "String.prototype.toLowerCase"},
    {251, 5, "String.prototype.charAt"},
    {251, 6, "String.prototype.charCodeAt"},
    {251, 7, "String.prototype.concat"},
    {251, 8, "String.prototype.indexOf"},
    {251, 9, "String.prototype.lastIndexOf"},
    {251, 10, "String.prototype.slice"},
    {251, 11, "String.prototype.substring"},
    {251, 12, "String.prototype.split"},
    {251, 13, "String.prototype.substr"},
    {251, 14, "String.fromCharCode"},
};

// Makes the table's property name for a pair; for example Key(200, 11) gives "200,11". Callers
// truncate and check that both values are finite before calling it.
std::string Key(double category, double index) {
    return std::to_string(static_cast<long long>(category)) + "," +
           std::to_string(static_cast<long long>(index));
}

// Walks a dotted path one segment at a time from the global object; for example
// "Date.prototype.getTime" reads Date, then prototype, then getTime. It gives undefined as soon as
// a segment before the last is not an object, and it gives the last segment's value, of whatever
// type.
Value Lookup(Machine& machine, std::string_view path) {
    Value at(machine.Global());
    size_t start = 0;
    while (at.IsObject()) {
        const size_t dot = path.find('.', start);
        at = at.GetObject()->Get(path.substr(start, dot == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : dot - start));
        if (dot == std::string_view::npos) return at;
        start = dot + 1;
    }
    return Value();
}

// The function ASnative(category, index) gives: the built-in's own wrapper when the table has
// one, else a function that does nothing.
Value NativeAt(Machine& m, double category, double index) {
    // A pair missing from the table still gives a callable function, so ASSetNative can always
    // define something under every name.
    const std::string key = Key(category, index);
    Object* natives = m.Protos().nativeTable;
    if (!natives || !natives->FindOwn(key)) {
        return Value(m.NewNative([](Machine&, const Value&, std::span<const Value>) { return Value(); }));
    }
    // The forwarder stores only the key and reads the table when it is called, and it passes the
    // caller's `this` and arguments through unchanged.
    return Value(m.NewNative([key](Machine& at, const Value& self, std::span<const Value> callArgs) -> Value {
        Object* now = at.Protos().nativeTable;
        if (!now) return Value();
        return at.Call(now->Get(key), self, callArgs);
    }));
}

// The names of ASSetNative and ASSetNativeAccessor: a comma-separated list, each name with an
// optional leading digit that hides it from movies older than that SWF version.
struct NativeName {
    // The name without its version digit.
    std::string name;
    // The OnlySwf flag chosen by the leading digit, or 0 when there is none.
    uint32_t flags = 0;
};

// Splits on commas. Empty pieces, such as those from an empty list, a trailing comma or ",,", are
// dropped. For example "6foo,bar" gives foo flagged OnlySwf6Up and bar with no flags. At most 4096
// names are kept.
std::vector<NativeName> NativeNames(const std::string& list) {
    std::vector<NativeName> names;
    size_t start = 0;
    while (start <= list.size() && names.size() < 4096) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        NativeName n;
        n.name = list.substr(start, comma - start);
        // Only the digits 6 to 9 are taken as versions; kVersionFlags maps them in order, so '8'
        // picks OnlySwf8Up. Any other leading character stays part of the name.
        if (!n.name.empty() && n.name[0] >= '6' && n.name[0] <= '9') {
            constexpr uint32_t kVersionFlags[] = {PropFlag::OnlySwf6Up, PropFlag::OnlySwf7Up,
                                                  PropFlag::OnlySwf8Up, PropFlag::OnlySwf9Up};
            n.flags = kVersionFlags[n.name[0] - '6'];
            n.name.erase(0, 1);
        }
        if (!n.name.empty()) names.push_back(std::move(n));
        // After the last piece `comma` equals the list's size, so start passes it and the loop
        // ends.
        start = comma + 1;
    }
    return names;
}

// ASSetNative(object, category, names[, first]) and ASSetNativeAccessor: the named built-ins
// of a category, numbered from `first`, as methods (or getter and setter pairs) of `object`.
Value SetNatives(Machine& m, std::span<const Value> args, bool accessors) {
    // Without an object to define on, or without a name list, nothing is defined.
    Object* target = Arg(args, 0).GetObject();
    if (!target || args.size() < 3) return Value();
    const double category = std::trunc(m.ToNumber(args[1]));
    const std::vector<NativeName> names = NativeNames(m.ToString(args[2]));
    // The numbering starts at 0 when `first` is left out.
    double index = args.size() > 3 ? std::trunc(m.ToNumber(args[3])) : 0;
    // A NaN or infinite category or start would give a meaningless key, so the call does nothing.
    if (!std::isfinite(category) || !std::isfinite(index)) return Value();
    for (const NativeName& n : names) {
        // Each accessor uses two numbers, the getter first; names "a,b" from 5 give a 5/6 and b
        // 7/8.
        if (accessors) {
            Object* getter = NativeAt(m, category, index).GetObject();
            Object* setter = NativeAt(m, category, index + 1).GetObject();
            target->DefineAccessor(n.name, getter, setter, n.flags);
            index += 2;
        } else {
            target->Define(n.name, NativeAt(m, category, index), n.flags);
            index += 1;
        }
    }
    return Value();
}

}  // namespace

// Runs after the classes are installed, because each path is looked up now and the functions found
// are what the table keeps.
void InstallNativeTable(Machine& machine) {
    // The table has no prototype, so a key lookup cannot reach an inherited property.
    Object* table = machine.New<Object>(nullptr);
    for (const Native& native : kNatives) {
        const Value function = Lookup(machine, native.path);
        if (function.IsObject()) table->Define(Key(native.category, native.index), function);
    }
    // The table is stored where NativeAt and the forwarders read it at call time.
    machine.MutableProtos().nativeTable = table;
    machine.Global()->DefineNative(
        "ASnative",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            Object* natives = m.Protos().nativeTable;
            // Unlike NativeAt, ASnative gives undefined, not a do-nothing function, when fewer
            // than two arguments are passed or the pair is unknown.
            if (!natives || args.size() < 2) return Value();
            const double category = m.ToNumber(args[0]);
            const double index = m.ToNumber(args[1]);
            if (!std::isfinite(category) || !std::isfinite(index)) return Value();
            // Fractions are dropped, so ASnative(200.9, 11.2) reaches the same entry as (200, 11).
            const std::string key = Key(std::trunc(category), std::trunc(index));
            if (!natives->FindOwn(key)) return Value();
            return Value(m.NewNative([key](Machine& at, const Value& self,
                                           std::span<const Value> callArgs) -> Value {
                Object* now = at.Protos().nativeTable;
                if (!now) return Value();
                return at.Call(now->Get(key), self, callArgs);
            }));
        },
        PropFlag::DontEnum);
    machine.Global()->DefineNative(
        "ASSetNative",
        [](Machine& m, const Value&, std::span<const Value> args) { return SetNatives(m, args, false); },
        PropFlag::DontEnum);
    machine.Global()->DefineNative(
        "ASSetNativeAccessor",
        [](Machine& m, const Value&, std::span<const Value> args) { return SetNatives(m, args, true); },
        PropFlag::DontEnum);
    // ASconstructor(category, index): the built-in as a constructor with its own prototype.
    machine.Global()->DefineNative(
        "ASconstructor",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            // The constructor wraps whatever NativeAt gives, so an unknown pair still yields a
            // class whose calls do nothing.
            if (args.size() < 2) return Value();
            const double category = std::trunc(m.ToNumber(args[0]));
            const double index = std::trunc(m.ToNumber(args[1]));
            if (!std::isfinite(category) || !std::isfinite(index)) return Value();
            const Value native = NativeAt(m, category, index);
            return Value(m.NewClass([native](Machine& at, const Value& self,
                                             std::span<const Value> callArgs) {
                // The class calls the built-in with the object under construction as its `this`.
                return at.Call(native, self, callArgs);
            }));
        },
        PropFlag::DontEnum);
    // updateAfterEvent: the player draws every frame anyway.
    machine.Global()->DefineNative(
        "updateAfterEvent", [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        PropFlag::DontEnum);
}

}  // namespace flash::avm1
