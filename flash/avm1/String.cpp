// String: the conversion function, the wrapper objects of new String, and the methods, which
// work on any `this` converted to a string. Indices count UTF-16 units from SWF 6 on and bytes
// before (NativeSupport.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "common/text/Utf.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {

// Saturates instead of wrapping: NaN gives 0, anything at or past the int32 bounds gives that
// bound, and values in range truncate toward zero, so 3.9 gives 3 and -3.9 gives -3.
int32_t ClampToInt32(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (number <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

// From SWF 6 the text is decoded from UTF-8. Before that, each byte becomes one unit of the same
// value, so a character stored as two UTF-8 bytes counts as two units in SWF 5 and one in SWF 6.
std::u16string ToUnits(const Machine& machine, std::string_view text) {
    if (machine.SwfVersion() >= 6) return text::FromUtf8(text);
    std::u16string units;
    units.reserve(text.size());
    for (char c : text) units += static_cast<char16_t>(static_cast<uint8_t>(c));
    return units;
}

// The reverse of ToUnits. Before SWF 6 a unit below 0x100 goes back to the single byte it came
// from, so bytes survive a round trip. A larger unit, which fromCharCode or a case change can
// produce, is written as UTF-8.
std::string FromUnits(const Machine& machine, std::u16string_view units) {
    if (machine.SwfVersion() >= 6) return text::ToUtf8(units);
    std::string out;
    out.reserve(units.size());
    for (char16_t unit : units) {
        if (unit < 0x100) {
            out += static_cast<char>(unit);
        } else {
            text::AppendUtf8(out, unit);
        }
    }
    return out;
}

// `self` is the object `new` made. A plain object, or one already of `kind`, is reused and
// retagged. Otherwise a fresh object is made.
Object* ConstructTarget(Machine& machine, const Value& self, Object* fallbackProto,
                        ObjectKind kind) {
    Object* target = self.GetObject();
    // Only a plain object changes kind; anything else (an array, a clip) stays what it is and
    // the constructor makes a new object.
    if (!target || (target->Kind() != ObjectKind::Plain && target->Kind() != kind)) {
        // The fresh object keeps the prototype of the object `new` made, so a subclass still finds
        // its methods. Without any object it takes `fallbackProto`.
        return machine.New<Object>(target ? target->Proto() : fallbackProto, kind);
    }
    target->SetKind(kind);
    return target;
}

// A string primitive is returned as it is, and a String wrapper gives back its stored primitive
// without calling its toString. Anything else goes through the machine's ToString. The result is a
// Value rather than a std::string, so UnitsOf can match it by the address of its string.
Value ThisStringValue(Machine& machine, const Value& self) {
    if (self.IsString()) return self;
    Object* object = self.GetObject();
    if (object && object->Kind() == ObjectKind::String && object->primitive &&
        object->primitive->IsString()) {
        return *object->primitive;
    }
    return Value(machine.ToString(self));
}

// Used where no unit indices are needed (concat, split), so the units cache is skipped.
std::string ThisString(Machine& machine, const Value& self) {
    return ThisStringValue(machine, self).String();
}

// The returned reference points into a slot of a four-slot cache. It stays valid only until a
// later miss reuses that slot, which is why callers fetch it after all conversions that could call
// back into scripts.
const std::u16string& UnitsOf(const Machine& machine, const Value& text) {
    // A few strings at a time: a loop over charAt asks for the same one again and again, often
    // through wrappers that share it. An entry keeps its string alive, so the same address is
    // the same string.
    struct Entry {
        Value text;
        int version = 0;
        std::u16string units;
    };
    thread_local std::array<Entry, 4> cache;
    thread_local size_t next = 0;
    // Only two conversions exist (UTF-8 from 6, bytes before), so every version below 6 shares a
    // key.
    const int version = machine.SwfVersion() >= 6 ? 6 : 5;
    for (Entry& entry : cache) {
        // The IsString test keeps empty slots from matching. The version test keeps units made
        // under one conversion from being served under the other.
        if (entry.text.IsString() && &entry.text.String() == &text.String() &&
            entry.version == version) {
            return entry.units;
        }
    }
    // On a miss, slots are overwritten in turn: 0, 1, 2, 3, 0, and so on.
    Entry& entry = cache[next];
    next = (next + 1) % cache.size();
    entry.text = text;
    entry.version = version;
    entry.units = ToUnits(machine, text.String());
    return entry.units;
}

namespace {

// An index that counts from the end when negative, clamped to [0, length] (slice, substr).
size_t WrappingIndex(int32_t index, size_t length) {
    // With length 5: index -2 gives 5 - 2 = 3, -7 gives 0, and 9 gives 5. The negation is done in
    // 64 bits so that INT32_MIN does not overflow.
    if (index < 0) {
        const auto back = static_cast<size_t>(-static_cast<int64_t>(index));
        return back >= length ? 0 : length - back;
    }
    return std::min(static_cast<size_t>(index), length);
}

// An index clamped to [0, length] (substring).
size_t ClampedIndex(int32_t index, size_t length) {
    // With length 5: -3 gives 0 and 9 gives 5.
    if (index < 0) return 0;
    return std::min(static_cast<size_t>(index), length);
}

// Index arguments wrap to 32 bits (4294967297 is 1).
int32_t IntArg(Machine& machine, std::span<const Value> args, size_t index) {
    return machine.ToInt32(Arg(args, index));
}

Value MakeString(Machine& machine, std::u16string_view units) {
    return Value(FromUnits(machine, units));
}

// The methods convert `this` and then their arguments (which may run scripts) before they look
// at the units, so the cached units cannot change under them.

// An optional index argument: nullopt when missing or undefined.
std::optional<int32_t> OptionalIntArg(Machine& machine, std::span<const Value> args, size_t index) {
    // Telling a missing argument from 0 lets slice, substr and substring default to the length and
    // lets lastIndexOf search the whole string.
    if (index >= args.size() || args[index].IsUndefined()) return std::nullopt;
    return machine.ToInt32(args[index]);
}

Value CharAt(Machine& machine, const Value& self, std::span<const Value> args) {
    // `this` is converted, then the index, and only then are the units fetched. "abc".charAt(3)
    // and charAt(-1) both give "".
    const Value text = ThisStringValue(machine, self);
    const int32_t i = IntArg(machine, args, 0);
    const std::u16string& units = UnitsOf(machine, text);
    if (i < 0 || static_cast<size_t>(i) >= units.size()) return Value("");
    return MakeString(machine, std::u16string_view(units).substr(static_cast<size_t>(i), 1));
}

Value CharCodeAt(Machine& machine, const Value& self, std::span<const Value> args) {
    const Value text = ThisStringValue(machine, self);
    const int32_t i = IntArg(machine, args, 0);
    const std::u16string& units = UnitsOf(machine, text);
    // A negative index gives NaN. Past the end, SWF 5 gives 0 and later versions give NaN, so
    // "ab".charCodeAt(2) is 0 in SWF 5.
    if (i < 0) return Value(std::nan(""));
    if (static_cast<size_t>(i) >= units.size()) {
        return machine.SwfVersion() <= 5 ? Value(0) : Value(std::nan(""));
    }
    // A unit's value. Before SWF 6 this is a byte, 0 to 255.
    return Value(static_cast<int>(units[static_cast<size_t>(i)]));
}

Value Concat(Machine& machine, const Value& self, std::span<const Value> args) {
    // Each argument is converted and appended in order. No indices are involved, so the plain
    // string is enough.
    std::string out = ThisString(machine, self);
    for (const Value& arg : args) out += machine.ToString(arg);
    return Value(std::move(out));
}

Value IndexOf(Machine& machine, const Value& self, std::span<const Value> args) {
    const Value text = ThisStringValue(machine, self);
    // With no argument the result is undefined, not -1. This is checked after `this` is converted.
    if (args.empty()) return Value();
    const std::u16string pattern = ToUnits(machine, machine.ToString(args[0]));
    // A missing, undefined or negative start becomes 0. "abc".indexOf("", 3) is 3, because an
    // empty pattern matches at the end, while indexOf("", 5) is -1.
    const size_t start = static_cast<size_t>(std::max(0, OptionalIntArg(machine, args, 1).value_or(0)));
    const std::u16string& units = UnitsOf(machine, text);
    if (start > units.size()) return Value(-1);
    const size_t found = units.find(pattern, start);
    return found == std::u16string::npos ? Value(-1) : Value(static_cast<double>(found));
}

Value LastIndexOf(Machine& machine, const Value& self, std::span<const Value> args) {
    const Value text = ThisStringValue(machine, self);
    if (args.empty()) return Value();
    const std::u16string pattern = ToUnits(machine, machine.ToString(args[0]));
    const std::optional<int32_t> from = OptionalIntArg(machine, args, 1);
    // "abc".lastIndexOf("a", -1) is -1 even though "a" occurs.
    if (from && *from < 0) return Value(-1);
    const std::u16string& units = UnitsOf(machine, text);
    size_t end = units.size();
    // The cut is placed `pattern.size()` past `from`, so a match that starts exactly at `from`
    // still fits. For "abcabc".lastIndexOf("bc", 1) the end is min(6, 1 + 2) = 3, and
    // "abc".rfind("bc") gives 1.
    if (from) end = std::min(units.size(), static_cast<size_t>(*from) + pattern.size());
    const size_t found = std::u16string_view(units).substr(0, end).rfind(pattern);
    return found == std::u16string::npos ? Value(-1) : Value(static_cast<double>(found));
}

Value Slice(Machine& machine, const Value& self, std::span<const Value> args) {
    // Unlike indexOf, the missing-argument case returns before `this` is converted.
    if (args.empty()) return Value();
    const Value text = ThisStringValue(machine, self);
    const int32_t first = IntArg(machine, args, 0);
    const std::optional<int32_t> last = OptionalIntArg(machine, args, 1);
    const std::u16string& units = UnitsOf(machine, text);
    // "hello".slice(-3) gives start 2 and end 5, so "llo". slice(3, 1) gives start ≥ end, so "".
    const size_t start = WrappingIndex(first, units.size());
    const size_t end = last ? WrappingIndex(*last, units.size()) : units.size();
    if (start >= end) return Value("");
    return MakeString(machine, std::u16string_view(units).substr(start, end - start));
}

Value Substr(Machine& machine, const Value& self, std::span<const Value> args) {
    if (args.empty()) return Value();
    const Value text = ThisStringValue(machine, self);
    const int32_t first = IntArg(machine, args, 0);
    const std::optional<int32_t> length = OptionalIntArg(machine, args, 1);
    const std::u16string& units = UnitsOf(machine, text);
    const size_t start = WrappingIndex(first, units.size());
    // The length defaults to the whole string. start + count is summed in 64 bits, clamped to
    // int32 and then wrapped like an index. "hello".substr(3, 10) gives 3 + 10 = 13, clamped to 5,
    // so "lo". substr(1, -1) gives 1 - 1 = 0, so "".
    const int64_t count = length ? *length : static_cast<int64_t>(units.size());
    const size_t end =
        WrappingIndex(ClampToInt32(static_cast<double>(static_cast<int64_t>(start) + count)),
                      units.size());
    if (start >= end) return Value("");
    return MakeString(machine, std::u16string_view(units).substr(start, end - start));
}

Value Substring(Machine& machine, const Value& self, std::span<const Value> args) {
    if (args.empty()) return Value();
    const Value text = ThisStringValue(machine, self);
    const int32_t first = IntArg(machine, args, 0);
    const std::optional<int32_t> last = OptionalIntArg(machine, args, 1);
    const std::u16string& units = UnitsOf(machine, text);
    size_t start = ClampedIndex(first, units.size());
    size_t end = last ? ClampedIndex(*last, units.size()) : units.size();
    // Reversed bounds are swapped and negative ones become 0: "hello".substring(4, 1) is "ell",
    // and substring(-2, 2) is "he".
    if (end < start) std::swap(start, end);
    return MakeString(machine, std::u16string_view(units).substr(start, end - start));
}

Value Split(Machine& machine, const Value& self, std::span<const Value> args) {
    const std::string whole = ThisString(machine, self);
    // A negative limit becomes 0. This gives an empty array when a separator is used, but the
    // whole string when there is none.
    size_t limit = std::numeric_limits<size_t>::max();
    if (args.size() > 1 && !args[1].IsUndefined()) {
        limit = static_cast<size_t>(std::max(0, IntArg(machine, args, 1)));
    }
    // SWF 5 splits at commas when no separator is given, and keeps the string whole for an empty
    // one; later movies keep it whole without a separator and split into units for an empty one.
    const bool swf5 = machine.SwfVersion() <= 5;
    std::optional<std::string> separator;
    if (Arg(args, 0).IsUndefined()) {
        if (swf5) separator.emplace(1, ',');
    } else {
        separator = machine.ToString(args[0]);
        if (swf5 && separator->empty()) separator.reset();
    }
    std::vector<Value> parts;
    if (!separator) {
        // The whole string, whatever the limit.
        parts.emplace_back(whole);
        return Value(machine.NewArray(std::move(parts)));
    }
    const std::u16string units = ToUnits(machine, whole);
    // Even without a limit, the parts never exceed the machine's array length limit.
    const size_t maxParts = std::min(limit, machine.GetLimits().maxArrayLength);
    if (separator->empty()) {
        // Splitting at "" gives one string per unit: "abc" gives "a", "b", "c".
        for (size_t i = 0; i < units.size() && parts.size() < maxParts; ++i) {
            parts.push_back(MakeString(machine, std::u16string_view(units).substr(i, 1)));
        }
        return Value(machine.NewArray(std::move(parts)));
    }
    const std::u16string sep = ToUnits(machine, *separator);
    size_t from = 0;
    // Empty parts are kept, so "a,,b" gives "a", "", "b" and "a," gives "a", "". A limit of 2 on
    // "a,b,c" stops after "a", "b".
    while (parts.size() < maxParts) {
        const size_t found = units.find(sep, from);
        const size_t end = found == std::u16string::npos ? units.size() : found;
        parts.push_back(MakeString(machine, std::u16string_view(units).substr(from, end - from)));
        if (found == std::u16string::npos) break;
        from = found + sep.size();
    }
    return Value(machine.NewArray(std::move(parts)));
}

Value ChangeCase(Machine& machine, const Value& self, bool upper) {
    // The cached units are copied, because they are changed in place. Each unit maps to exactly
    // one unit, so the length never changes.
    std::u16string units = UnitsOf(machine, ThisStringValue(machine, self));
    for (char16_t& unit : units) unit = upper ? ToUpperUnit(unit) : ToLowerUnit(unit);
    return MakeString(machine, units);
}

// toString and valueOf: the primitive of a String object (or `this` itself when it is a
// string); undefined for anything else.
Value PrimitiveString(Machine&, const Value& self, std::span<const Value>) {
    // Unlike valueOf, there is no conversion: a plain object as `this` gives undefined.
    if (self.IsString()) return self;
    Object* object = self.GetObject();
    if (object && object->Kind() == ObjectKind::String && object->primitive &&
        object->primitive->IsString()) {
        return *object->primitive;
    }
    return Value();
}

Value ThisStringMethod(Machine& machine, const Value& self, std::span<const Value>) {
    return ThisStringValue(machine, self);
}

// fmod keeps the sign, and the casts then wrap the result: -1 becomes 0xFFFF and 65601 becomes 65.
// Non-finite numbers become 0.
Value FromCharCode(Machine& machine, const Value&, std::span<const Value> args) {
    std::u16string units;
    for (const Value& arg : args) {
        const double n = machine.ToNumber(arg);
        const auto unit = static_cast<char16_t>(
            std::isfinite(n) ? static_cast<uint32_t>(static_cast<int64_t>(std::fmod(n, 65536.0)))
                             : 0u);
        // A zero unit ends the string and drops the remaining arguments: fromCharCode(72, 0, 73)
        // is "H".
        if (unit == 0) break;
        units += unit;
    }
    return MakeString(machine, units);
}

}  // namespace

// Called as a function, String gives a primitive ("" without an argument). With new, it fills the
// object made by ConstructTarget.
void InstallString(Machine& machine) {
    const Builtins& protos = machine.Protos();
    NativeFunctionObject* ctor = machine.NewNative(
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (args.empty()) return Value("");
            return Value(m.ToString(args[0]));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            // length is an own property fixed at construction and counted in units, so it counts
            // bytes in SWF 5. The wrapper stores the primitive, which ThisStringValue and toString
            // read back.
            Object* wrapper = ConstructTarget(m, self, m.Protos().stringProto, ObjectKind::String);
            const Value text = args.empty()        ? Value("")
                               : args[0].IsString() ? args[0]
                                                    : Value(m.ToString(args[0]));
            wrapper->Define("length", Value(static_cast<double>(UnitsOf(m, text).size())),
                            PropFlag::DontEnum | PropFlag::DontDelete);
            wrapper->primitive = text;
            return Value(wrapper);
        });
    // The prototype is String-kind but has no primitive, so String.prototype.toString() gives
    // undefined.
    Object* proto = machine.New<Object>(protos.objectProto, ObjectKind::String);
    ctor->Define("prototype", Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    proto->Define("constructor", Value(ctor), PropFlag::DontEnum);

    constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;
    // toString of a non-String `this` is undefined.
    proto->DefineNative("toString", PrimitiveString, kMethod);
    // valueOf of another object is that object as a string.
    proto->DefineNative("valueOf", ThisStringMethod, kMethod);
    proto->DefineNative("charAt", CharAt, kMethod);
    proto->DefineNative("charCodeAt", CharCodeAt, kMethod);
    proto->DefineNative("concat", Concat, kMethod);
    proto->DefineNative("indexOf", IndexOf, kMethod);
    proto->DefineNative("lastIndexOf", LastIndexOf, kMethod);
    proto->DefineNative("slice", Slice, kMethod);
    proto->DefineNative("split", Split, kMethod);
    proto->DefineNative("substr", Substr, kMethod);
    proto->DefineNative("substring", Substring, kMethod);
    proto->DefineNative(
        "toLowerCase",
        [](Machine& m, const Value& self, std::span<const Value>) { return ChangeCase(m, self, false); },
        kMethod);
    proto->DefineNative(
        "toUpperCase",
        [](Machine& m, const Value& self, std::span<const Value>) { return ChangeCase(m, self, true); },
        kMethod);
    // A method of the constructor, not of the prototype.
    ctor->DefineNative("fromCharCode", FromCharCode, kMethod);

    // Recorded so that other code can reach them; stringProto is the fallback prototype that the
    // constructor hands to ConstructTarget.
    Builtins& mutableProtos = machine.MutableProtos();
    mutableProtos.stringProto = proto;
    mutableProtos.stringCtor = ctor;
    machine.Global()->Define("String", Value(ctor), PropFlag::DontEnum);
}

}  // namespace flash::avm1
