// flash.geom.ColorTransform: eight numbers (the red, green, blue and alpha multipliers and
// offsets) kept inside the object and read and written through enumerable accessors on the
// prototype, with rgb (the offsets as one colour; setting it zeroes the colour multipliers),
// concat and toString.
#include <array>
#include <cmath>
#include <string>

#include "flash/avm1/BitmapData.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

// Multipliers take indices 0 to 3 and offsets 4 to 7, so a channel's offset sits four places after
// its multiplier, which concat relies on.
enum Field { RedMul, GreenMul, BlueMul, AlphaMul, RedAdd, GreenAdd, BlueAdd, AlphaAdd };

// Names in Field order, so kNames[field] names that field's accessor; toString prints in this
// order, not in the prototype's definition order.
constexpr const char* kNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier",
                                  "alphaMultiplier", "redOffset",       "greenOffset",
                                  "blueOffset",      "alphaOffset"};

class ColorTransformObject : public Object {
public:
    ColorTransformObject(Machine& machine, Object* proto)
        : Object(machine, proto, ObjectKind::Other) {}
    // Starts as the identity transform: every multiplier 1, every offset 0.
    std::array<double, 8> fields{1, 1, 1, 1, 0, 0, 0, 0};
};

// Null for a non-object or any other kind of object; the accessors and methods then do nothing and
// give undefined.
ColorTransformObject* AsTransform(const Value& v) {
    return dynamic_cast<ColorTransformObject*>(v.GetObject());
}

// A colour channel of rgb: the offset as an integer (NaN and infinities as 0).
uint32_t Channel(double offset) {
    return static_cast<uint32_t>(DoubleToInt32(offset));
}

}  // namespace

void InstallColorTransform(Machine& machine) {
    Object* proto = machine.NewObject();
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [proto](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            // Under `new`, self is the object already made; the native object takes its prototype
            // and copies its own properties with their flags, so a subclass's prototype survives.
            // Without one, the class prototype is used.
            Object* made = self.GetObject();
            auto* ct = m.New<ColorTransformObject>(made ? made->Proto() : proto);
            if (made) {
                std::vector<std::string> names;
                made->AllOwnNames(names);
                for (const std::string& name : names) {
                    if (const Property* p = made->FindOwn(name)) ct->Define(name, p->value, p->flags);
                }
            }
            // Fewer than eight arguments leave the identity transform.
            if (args.size() >= 8) {
                for (size_t i = 0; i < 8; ++i) ct->fields[i] = m.ToNumber(args[i]);
            }
            return Value(ct);
        },
        proto);

    // Definition order decides for..in's order over the prototype.
    const Field order[] = {AlphaMul, RedMul, GreenMul, BlueMul, AlphaAdd, RedAdd, GreenAdd, BlueAdd};
    for (Field field : order) {
        // Each getter and setter captures its field by value, so all eight share one body but
        // touch different slots.
        Object* getter = machine.NewNative([field](Machine&, const Value& self, std::span<const Value>) {
            ColorTransformObject* ct = AsTransform(self);
            return ct ? Value(ct->fields[field]) : Value();
        });
        Object* setter = machine.NewNative(
            [field](Machine& m, const Value& self, std::span<const Value> args) {
                if (ColorTransformObject* ct = AsTransform(self)) ct->fields[field] = m.ToNumber(Arg(args, 0));
                return Value();
            });
        proto->DefineAccessor(kNames[field], getter, setter, 0);
    }
    proto->DefineAccessor(
        "rgb",
        machine.NewNative([](Machine&, const Value& self, std::span<const Value>) -> Value {
            ColorTransformObject* ct = AsTransform(self);
            if (!ct) return Value();
            // Offsets 255, 128 and 0 give (255 << 16) | (128 << 8) | 0 = 16744448.
            const uint32_t rgb = (Channel(ct->fields[RedAdd]) << 16) |
                                 (Channel(ct->fields[GreenAdd]) << 8) | Channel(ct->fields[BlueAdd]);
            return Value(static_cast<double>(rgb));
        }),
        machine.NewNative([](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            ColorTransformObject* ct = AsTransform(self);
            if (!ct) return Value();
            // Each colour offset takes eight bits of the integer; 16744448 sets red 255, green
            // 128, blue 0. The colour multipliers are zeroed so the result is exactly that colour,
            // and alpha is left as it was.
            const auto rgb = static_cast<uint32_t>(m.ToInt32(Arg(args, 0)));
            ct->fields[RedAdd] = (rgb >> 16) & 0xFF;
            ct->fields[GreenAdd] = (rgb >> 8) & 0xFF;
            ct->fields[BlueAdd] = rgb & 0xFF;
            ct->fields[RedMul] = ct->fields[GreenMul] = ct->fields[BlueMul] = 0;
            return Value();
        }),
        0);
    // concat(second): this transform applied after `second`.
    proto->DefineNative(
        "concat",
        [](Machine&, const Value& self, std::span<const Value> args) -> Value {
            ColorTransformObject* ct = AsTransform(self);
            ColorTransformObject* other = AsTransform(Arg(args, 0));
            if (!ct || !other) return Value();
            auto& f = ct->fields;
            const auto& o = other->fields;
            // Each offset is computed before its multiplier is overwritten, since it needs the old
            // one. With this red ×2 +10 and second red ×0.5 +4, the offset becomes 4·2+10 = 18 and
            // the multiplier 0.5·2 = 1, matching x → 2(0.5x+4)+10.
            for (int i = 0; i < 4; ++i) {
                f[4 + i] = o[4 + i] * f[i] + f[4 + i];
                f[i] = o[i] * f[i];
            }
            return Value();
        },
        0);
    proto->DefineNative(
        "toString",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            // Fields are read through Get, so any object prints, with overriding properties and
            // missing ones converted by ToString.
            Object* o = self.GetObject();
            if (!o) return Value();
            std::string out = "(";
            for (int i = 0; i < 8; ++i) {
                if (i) out += ", ";
                out += kNames[i];
                out += '=';
                out += m.ToString(o->Get(kNames[i]));
            }
            return Value(out + ")");
        },
        0);
    // ColorTransform is reached through the flash.geom package object and is hidden from for..in
    // there.
    PackageObject(machine, "flash.geom")
        ->Define("ColorTransform", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
}

}  // namespace flash::avm1

namespace flash::avm1 {

// Copies the eight fields in Field order; returns false, leaving `out` unchanged, when the value
// is not a ColorTransform.
bool ColorTransformFields(const Value& value, std::array<double, 8>& out) {
    const ColorTransformObject* ct = AsTransform(value);
    if (!ct) return false;
    out = ct->fields;
    return true;
}

}  // namespace flash::avm1
