// Number and Boolean: called they convert, constructed they make wrapper objects holding the
// primitive. Their toString and valueOf answer only for their own kind of `this` (a wrapper or
// the primitive itself) and give undefined for anything else, as Flash Player's do.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Convert.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

// Prototype methods: hidden from for..in and not deletable, but writable.
constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

// The primitive of `self` when it is of `type`: the value itself or a wrapper's.
std::optional<Value> OwnPrimitive(const Value& self, Type type, ObjectKind kind) {
    // A primitive of the right type answers directly; a wrapper answers only when its kind and its
    // stored primitive's type both match. Number.prototype is of kind Number but holds no
    // primitive, so Number.prototype.toString() gives undefined.
    if (self.GetType() == type) return self;
    Object* object = self.GetObject();
    if (object && object->Kind() == kind && object->primitive &&
        object->primitive->GetType() == type) {
        return object->primitive;
    }
    return std::nullopt;
}

// ConstructTarget picks or makes the object; the primitive is then stored on it, replacing any it
// held.
Object* MakeWrapper(Machine& machine, const Value& self, Object* fallbackProto, ObjectKind kind,
                    Value primitive) {
    Object* wrapper = ConstructTarget(machine, self, fallbackProto, kind);
    wrapper->primitive = std::move(primitive);
    return wrapper;
}

// An integer in another radix, as Number.prototype.toString(radix) prints it: the number is
// first clamped to a 32-bit integer (fractions dropped), negative numbers get a minus sign.
// NaN becomes the lowest 32-bit integer, whose negation overflows back to itself, so its
// digits come out as Flash Player prints them: negative remainders below '0'.
std::string IntegerInRadix(double number, int radix) {
    if (std::isnan(number)) {
        int32_t n = INT32_MIN;
        std::string digits;
        while (n != 0) {
            const int32_t digit = n % radix;
            digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
            n /= radix;
        }
        return "-" + digits;
    }
    // Widening to 64 bits lets the sign be removed from any clamped value, INT32_MIN included.
    // Fractions are dropped first: 255.9 in radix 16 prints "ff", and -255 prints "-ff".
    const int64_t value = ClampToInt32(number);
    if (value == 0) return "0";
    uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
    std::string digits;
    while (magnitude != 0) {
        // Digits are produced from least to most significant and each is inserted at the front.
        const auto digit = static_cast<int>(magnitude % static_cast<uint64_t>(radix));
        digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
        magnitude /= static_cast<uint64_t>(radix);
    }
    if (value < 0) digits.insert(digits.begin(), '-');
    return digits;
}

Value NumberToStringMethod(Machine& machine, const Value& self, std::span<const Value> args) {
    const std::optional<Value> number = OwnPrimitive(self, Type::Number, ObjectKind::Number);
    if (!number) return Value();
    // A radix outside 2 to 36, or a missing one, falls back to 10. toString(1) and toString(NaN)
    // both print in decimal, keeping fractions through NumberToString.
    int radix = 10;
    if (!args.empty()) {
        const double asked = machine.ToNumber(args[0]);
        const int32_t r = ClampToInt32(asked);
        if (r >= 2 && r <= 36) radix = r;
    }
    if (radix == 10) return Value(NumberToString(number->Number()));
    return Value(IntegerInRadix(number->Number(), radix));
}

Value NumberValueOf(Machine&, const Value& self, std::span<const Value>) {
    const std::optional<Value> number = OwnPrimitive(self, Type::Number, ObjectKind::Number);
    // A copy of the primitive itself, not the wrapper, is returned.
    return number ? *number : Value();
}

Value BooleanToStringMethod(Machine&, const Value& self, std::span<const Value>) {
    const std::optional<Value> boolean = OwnPrimitive(self, Type::Boolean, ObjectKind::Boolean);
    if (!boolean) return Value();
    // Only the stored boolean is used, so new Boolean(false).toString() gives "false".
    return Value(boolean->Boolean() ? "true" : "false");
}

Value BooleanValueOf(Machine&, const Value& self, std::span<const Value>) {
    const std::optional<Value> boolean = OwnPrimitive(self, Type::Boolean, ObjectKind::Boolean);
    return boolean ? *boolean : Value();
}

void InstallNumber(Machine& machine) {
    // The first lambda handles a plain call and converts its argument, 0 when none is passed. The
    // second builds a wrapper from `self`; with no argument it holds 0.
    NativeFunctionObject* ctor = machine.NewNative(
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            return Value(args.empty() ? 0.0 : m.ToNumber(args[0]));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            const double number = args.empty() ? 0.0 : m.ToNumber(args[0]);
            return Value(MakeWrapper(m, self, m.Protos().numberProto, ObjectKind::Number,
                                     Value(number)));
        });
    Object* proto = machine.New<Object>(machine.Protos().objectProto, ObjectKind::Number);
    ctor->Define("prototype", Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    proto->Define("constructor", Value(ctor), PropFlag::DontEnum);
    proto->DefineNative("toString", NumberToStringMethod, kMethod);
    proto->DefineNative("valueOf", NumberValueOf, kMethod);

    constexpr uint32_t kConstant = PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly;
    // The constructor's own `constructor` is set only when Function is already installed.
    if (Object* functionCtor = machine.Protos().functionCtor) {
        ctor->Define("constructor", Value(functionCtor), PropFlag::DontEnum);
    }
    ctor->Define("MAX_VALUE", Value(std::numeric_limits<double>::max()), kConstant);
    // MIN_VALUE is the smallest positive subnormal double, not the smallest normal one.
    ctor->Define("MIN_VALUE", Value(std::numeric_limits<double>::denorm_min()), kConstant);
    ctor->Define("NaN", Value(NaNConstant()), kConstant);
    ctor->Define("NEGATIVE_INFINITY", Value(-std::numeric_limits<double>::infinity()), kConstant);
    ctor->Define("POSITIVE_INFINITY", Value(std::numeric_limits<double>::infinity()), kConstant);

    // Other built-ins reach the prototype and constructor through these slots, for example
    // MakeWrapper's fallback prototype.
    Builtins& protos = machine.MutableProtos();
    protos.numberProto = proto;
    protos.numberCtor = ctor;
    machine.Global()->Define("Number", Value(ctor), PropFlag::DontEnum);
}

void InstallBoolean(Machine& machine) {
    NativeFunctionObject* ctor = machine.NewNative(
        // Boolean() without an argument gives undefined.
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (args.empty()) return Value();
            return Value(m.ToBoolean(args[0]));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            // new Boolean() with no argument wraps false, while a plain call with none gives
            // undefined.
            const bool boolean = !args.empty() && m.ToBoolean(args[0]);
            return Value(MakeWrapper(m, self, m.Protos().booleanProto, ObjectKind::Boolean,
                                     Value(boolean)));
        });
    Object* proto = machine.New<Object>(machine.Protos().objectProto, ObjectKind::Boolean);
    ctor->Define("prototype", Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    proto->Define("constructor", Value(ctor), PropFlag::DontEnum);
    proto->DefineNative("toString", BooleanToStringMethod, kMethod);
    proto->DefineNative("valueOf", BooleanValueOf, kMethod);

    Builtins& protos = machine.MutableProtos();
    protos.booleanProto = proto;
    protos.booleanCtor = ctor;
    machine.Global()->Define("Boolean", Value(ctor), PropFlag::DontEnum);
}

}  // namespace

// Installs Number, then Boolean.
void InstallNumberAndBoolean(Machine& machine) {
    InstallNumber(machine);
    InstallBoolean(machine);
}

}  // namespace flash::avm1
