// flash.geom.Transform and the old Color class: script views of a display object's matrix and
// colour transform. Every read makes a new Matrix or ColorTransform from the object as it is
// now, and a write copies the values of a Matrix or ColorTransform given (anything else is
// ignored). A clip's `transform` property (MovieClip.prototype) makes a new Transform of the
// clip on every read and copies another Transform's matrix and colours on a write.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Geometry.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {
namespace {

// Display objects keep translation in twips, 20 to a pixel. Script Matrix tx and ty are in pixels,
// so reads divide by this and writes multiply.
constexpr double kTwips = 20;

// A Transform or Color: the script object of the display object it shows.
class ClipView : public Object {
public:
    ClipView(Machine& machine, Object* proto, Object* clip)
        : Object(machine, proto, ObjectKind::Other), clip(clip) {}
    void MarkChildren(Marker& marker) override {
        Object::MarkChildren(marker);
        marker.Mark(clip);
    }
    display::DisplayObject* Target() const { return clip ? clip->AsDisplayObject() : nullptr; }

    // The clip's script object. It is marked in MarkChildren and turned into its display object on
    // each use, so a Transform always shows the clip as it is now.
    Object* clip = nullptr;
};

// Null when `self` is not a ClipView, or when its clip gives no display object. In either case
// WithTarget answers undefined and touches nothing.
display::DisplayObject* TargetOf(const Value& self) {
    auto* view = dynamic_cast<ClipView*>(self.GetObject());
    return view ? view->Target() : nullptr;
}

// Reads flash.geom.<name> from the globals on every call, so a script that replaces those classes
// gets its own. When any link of the path is missing, the result is undefined.
Value GeomClass(Machine& m, std::string_view name) {
    Object* flash = m.Global()->Get("flash").GetObject();
    Object* geom = flash ? flash->Get("geom").GetObject() : nullptr;
    return geom ? geom->Get(name) : Value();
}

// Walks `value`'s prototype chain looking for the constructor's current `prototype`, as instanceof
// does. The walk stops after 256 links, so a cyclic chain cannot hang it.
bool IsInstance(const Value& value, const Value& constructor) {
    Object* o = value.GetObject();
    Object* c = constructor.GetObject();
    Object* proto = c ? c->Get("prototype").GetObject() : nullptr;
    if (!o || !proto) return false;
    int depth = 0;
    for (Object* p = o->Proto(); p && depth < 256; p = p->Proto(), ++depth) {
        if (p == proto) return true;
    }
    return false;
}

// The arguments follow Matrix's order (a, b, c, d, tx, ty). For example, a tx of 200 twips reads
// as 10 pixels.
Value MatrixValue(Machine& m, const render::Matrix& matrix) {
    const Value args[] = {Value(matrix.a),           Value(matrix.b),
                          Value(matrix.c),           Value(matrix.d),
                          Value(matrix.tx / kTwips), Value(matrix.ty / kTwips)};
    return m.Construct(GeomClass(m, "Matrix"), args);
}

Value ColorValue(Machine& m, const render::ColorTransform& ct) {
    const Value args[] = {Value(ct.mulR), Value(ct.mulG), Value(ct.mulB), Value(ct.mulA),
                          Value(ct.addR), Value(ct.addG), Value(ct.addB), Value(ct.addA)};
    return m.Construct(GeomClass(m, "ColorTransform"), args);
}

int Offset(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(value, -65536.0, 65536.0));
}

// An offset of two transforms combined: Flash Player keeps it in 16 bits, rounded down.
int CombinedOffset(double value) {
    if (!std::isfinite(value)) return 0;
    // The clamp to the int32 range keeps the int64 cast defined. For example, 40000 keeps its low
    // 16 bits and reads as a signed 16-bit number, -25536, and -1.5 floors to -2.
    const double whole = std::floor(std::clamp(value, -2147483648.0, 2147483647.0));
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(whole) & 0xFFFF));
}

void SetMatrixFrom(Machine& m, display::DisplayObject& object, const Value& matrix) {
    Object* o = matrix.GetObject();
    auto field = [&](const char* name) { return m.ToNumber(o->Get(name)); };
    render::Matrix mx{field("a"), field("b"), field("c"), field("d"), field("tx") * kTwips,
                      field("ty") * kTwips};
    // Any entry that is not finite drops the whole write and leaves the object's matrix as it was.
    // This includes tx or ty that become infinite after the twips scaling.
    if (!std::isfinite(mx.a) || !std::isfinite(mx.b) || !std::isfinite(mx.c) ||
        !std::isfinite(mx.d) || !std::isfinite(mx.tx) || !std::isfinite(mx.ty)) {
        return;
    }
    object.SetMatrix(mx);
    object.SetTransformedByScript(true);
}

void SetColorFrom(Machine& m, display::DisplayObject& object, const Value& color) {
    Object* o = color.GetObject();
    auto field = [&](const char* name) { return m.ToNumber(o->Get(name)); };
    render::ColorTransform ct;
    ct.mulR = field("redMultiplier");
    ct.mulG = field("greenMultiplier");
    ct.mulB = field("blueMultiplier");
    ct.mulA = field("alphaMultiplier");
    ct.addR = Offset(field("redOffset"));
    ct.addG = Offset(field("greenOffset"));
    ct.addB = Offset(field("blueOffset"));
    ct.addA = Offset(field("alphaOffset"));
    // Unlike the matrix, a bad multiplier does not drop the write; only that multiplier becomes 0.
    // The offsets were already made finite by Offset.
    for (double* mul : {&ct.mulR, &ct.mulG, &ct.mulB, &ct.mulA}) {
        if (!std::isfinite(*mul)) *mul = 0;
    }
    object.SetColorTransform(ct);
    object.SetTransformedByScript(true);
}

// The object's colour transform after its ancestors': the parent's applies to what the
// child's made.
render::ColorTransform ConcatenatedColor(const display::DisplayObject& object) {
    render::ColorTransform out = object.ColorTransform();
    int depth = 0;
    for (const display::DisplayObject* p = object.Parent(); p && depth < 4096;
         p = p->Parent(), ++depth) {
        const render::ColorTransform& pc = p->ColorTransform();
        // Each parent step maps the child's offset through the parent's multiplier before the
        // multipliers are combined. Example: child addR 10, parent mulR 0.5 and addR 20 give
        // 10*0.5+20 = 25, and mulR becomes the child's times 0.5. The walk stops after 4096
        // ancestors.
        out.addR = CombinedOffset(out.addR * pc.mulR + pc.addR);
        out.addG = CombinedOffset(out.addG * pc.mulG + pc.addG);
        out.addB = CombinedOffset(out.addB * pc.mulB + pc.addB);
        out.addA = CombinedOffset(out.addA * pc.mulA + pc.addA);
        out.mulR *= pc.mulR;
        out.mulG *= pc.mulG;
        out.mulB *= pc.mulB;
        out.mulA *= pc.mulA;
    }
    return out;
}

// Wraps an accessor body so it runs only when `this` is a Transform whose clip has a display
// object. Otherwise the getter or setter gives undefined.
template <typename Body>
NativeFunction WithTarget(Body body) {
    return [body](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        display::DisplayObject* object = TargetOf(self);
        if (!object) return Value();
        return body(m, *object, args);
    };
}

// Every accessor here is defined non-enumerable and non-deletable. When `set` is empty, no setter
// function is made.
void Accessor(Machine& machine, Object* proto, std::string_view name, NativeFunction get,
              NativeFunction set) {
    proto->DefineAccessor(name, machine.NewNative(std::move(get)),
                          set ? machine.NewNative(std::move(set)) : nullptr,
                          PropFlag::DontEnum | PropFlag::DontDelete);
}

// The setter for read-only properties: the assignment is accepted and has no effect.
Value NoValue(Machine&, display::DisplayObject&, std::span<const Value>) { return Value(); }

// ---- the old Color class ----

Value ColorNumber(double value) { return Value(value); }

// The clip a Color acts on, found again on every call from its `target` property: a clip's
// object, or anything else converted to a string (its toString runs each time) and taken as a
// path from the root.
display::DisplayObject* ColorTarget(Machine& m, const Value& self) {
    Object* color = self.GetObject();
    if (!color) return nullptr;
    const Value target = color->Get("target");
    if (Object* clip = target.GetObject()) {
        if (display::DisplayObject* object = clip->AsDisplayObject()) return object;
    }
    // A null or undefined target means no clip. Every Color method then does nothing and gives
    // undefined.
    if (target.IsNullish()) return nullptr;
    const std::string path = m.ToString(target);
    display::MoviePlayer* player = m.Player();
    if (!player || !player->Root()) return nullptr;
    // The path is resolved from the root on every call, so the same Color can reach a different
    // clip once the stage has changed.
    return m.GetStage().Resolve(player->Root(), path);
}

template <typename Body>
NativeFunction WithColorTarget(Body body) {
    return [body](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        display::DisplayObject* object = ColorTarget(m, self);
        if (!object) return Value();
        return body(m, *object, args);
    };
}

// A colour multiplier as Flash Player keeps it: percent to 8.8 fixed point, truncated and
// wrapped to 16 bits.
double ColorMultiplier(Machine& m, const Value& percent) {
    // Example: 50 percent scales to 128, which reads back as 0.5. At 12800 percent the scaled
    // 32768 wraps to -32768, a multiplier of -128.
    const double scaled = m.ToNumber(percent) * 256 / 100;
    return static_cast<int16_t>(DoubleToInt32(scaled)) / 256.0;
}

void InstallColor(Machine& machine) {
    Object* proto = machine.NewObject();
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine&, const Value& self, std::span<const Value> args) -> Value {
            // The target is kept as given and looked up on every call.
            Object* made = self.GetObject();
            // When `self` is not an object, nothing is stored. `target` is defined read-only, so
            // assigning to it does not change the target.
            if (made) {
                made->Define("target", Arg(args, 0),
                             PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
            }
            return Value();
        },
        proto);
    constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;
    // setRGB: the colour replaces the clip's colours; alpha stays.
    proto->DefineNative(
        "setRGB", WithColorTarget([](Machine& m, display::DisplayObject& o, std::span<const Value> args) {
            // ToInt32 and then unsigned, so only the low 24 bits count. For example, 0xFF8000
            // gives offsets 255, 128 and 0, and -1 gives 255 in each channel.
            const auto rgb = static_cast<uint32_t>(m.ToInt32(Arg(args, 0)));
            render::ColorTransform ct = o.ColorTransform();
            // With zero multipliers the offsets make up the whole colour. The alpha multiplier and
            // offset are copied unchanged from the current transform.
            ct.mulR = ct.mulG = ct.mulB = 0;
            ct.addR = int((rgb >> 16) & 0xFF);
            ct.addG = int((rgb >> 8) & 0xFF);
            ct.addB = int(rgb & 0xFF);
            o.SetColorTransform(ct);
            o.SetTransformedByScript(true);
            return Value();
        }),
        kMethod);
    proto->DefineNative(
        "getRGB", WithColorTarget([](Machine&, display::DisplayObject& o, std::span<const Value>) {
            const render::ColorTransform& ct = o.ColorTransform();
            // Each offset is masked to 8 bits, so a negative offset such as -1 reads back as 255
            // in its channel.
            return Value(static_cast<double>(((ct.addR & 0xFF) << 16) | ((ct.addG & 0xFF) << 8) |
                                             (ct.addB & 0xFF)));
        }),
        kMethod);
    // setTransform({ra, rb, ga, gb, ba, bb, aa, ab}): multipliers in percent, offsets; the fields
    // the object lacks stay as they are.
    proto->DefineNative(
        "setTransform",
        WithColorTarget([](Machine& m, display::DisplayObject& o, std::span<const Value> args) {
            Object* from = Arg(args, 0).GetObject();
            if (!from) return Value();
            render::ColorTransform ct = o.ColorTransform();
            // Fields are tested with HasProperty, so inherited fields count. A field that is
            // present but undefined is still converted and applied.
            auto mul = [&](const char* name, double& field) {
                if (from->HasProperty(name)) field = ColorMultiplier(m, from->Get(name));
            };
            auto add = [&](const char* name, int& field) {
                if (from->HasProperty(name)) field = Offset(m.ToNumber(from->Get(name)));
            };
            mul("ra", ct.mulR);
            add("rb", ct.addR);
            mul("ga", ct.mulG);
            add("gb", ct.addG);
            mul("ba", ct.mulB);
            add("bb", ct.addB);
            mul("aa", ct.mulA);
            add("ab", ct.addA);
            o.SetColorTransform(ct);
            o.SetTransformedByScript(true);
            return Value();
        }),
        kMethod);
    proto->DefineNative(
        "getTransform",
        WithColorTarget([](Machine& m, display::DisplayObject& o, std::span<const Value>) {
            const render::ColorTransform& ct = o.ColorTransform();
            Object* out = m.NewObject();
            // Multipliers go back to percent. A value set through setTransform reads back after
            // its 8.8 truncation: 33 percent stores 84/256 and reads back as 32.8125.
            out->Set("ra", ColorNumber(ct.mulR * 100));
            out->Set("rb", ColorNumber(ct.addR));
            out->Set("ga", ColorNumber(ct.mulG * 100));
            out->Set("gb", ColorNumber(ct.addG));
            out->Set("ba", ColorNumber(ct.mulB * 100));
            out->Set("bb", ColorNumber(ct.addB));
            out->Set("aa", ColorNumber(ct.mulA * 100));
            out->Set("ab", ColorNumber(ct.addA));
            return Value(out);
        }),
        kMethod);
    machine.Global()->Define("Color", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
}

}  // namespace

void InstallTransform(Machine& machine) {
    Object* proto = machine.NewObject();
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [proto](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            // Only an object with a display object is accepted; otherwise this body gives
            // undefined. The ClipView takes the prototype of the object `new` made, so subclasses
            // keep theirs, and falls back to Transform's prototype when `self` is not an object.
            Object* clip = Arg(args, 0).GetObject();
            if (!clip || !clip->AsDisplayObject()) return Value();
            Object* made = self.GetObject();
            return Value(m.New<ClipView>(made ? made->Proto() : proto, clip));
        },
        proto);
    Accessor(
        machine, proto, "matrix",
        WithTarget([](Machine& m, display::DisplayObject& o, std::span<const Value>) {
            return MatrixValue(m, o.Matrix());
        }),
        WithTarget([](Machine& m, display::DisplayObject& o, std::span<const Value> args) {
            // args[0] is only read after IsInstance succeeds, and that needs an object, so the
            // span is not empty at that point.
            if (IsInstance(Arg(args, 0), GeomClass(m, "Matrix"))) SetMatrixFrom(m, o, args[0]);
            return Value();
        }));
    Accessor(
        machine, proto, "colorTransform",
        WithTarget([](Machine& m, display::DisplayObject& o, std::span<const Value>) {
            return ColorValue(m, o.ColorTransform());
        }),
        WithTarget([](Machine& m, display::DisplayObject& o, std::span<const Value> args) {
            if (IsInstance(Arg(args, 0), GeomClass(m, "ColorTransform"))) {
                SetColorFrom(m, o, args[0]);
            }
            return Value();
        }));
    Accessor(machine, proto, "concatenatedMatrix",
             WithTarget([](Machine& m, display::DisplayObject& o, std::span<const Value>) {
                 // LocalToGlobalMatrix combines the object's matrix with its ancestors'. Its tx
                 // and ty are converted to pixels just as for `matrix`.
                 return MatrixValue(m, LocalToGlobalMatrix(o));
             }),
             WithTarget(NoValue));
    Accessor(machine, proto, "concatenatedColorTransform",
             WithTarget([](Machine& m, display::DisplayObject& o, std::span<const Value>) {
                 return ColorValue(m, ConcatenatedColor(o));
             }),
             WithTarget(NoValue));
    Accessor(machine, proto, "pixelBounds",
             WithTarget([](Machine& m, display::DisplayObject& o, std::span<const Value>) {
                 // The local bounds are mapped through the concatenated matrix and given as x, y,
                 // width and height in pixels. For example, xMin 40 and xMax 240 twips give x 2
                 // and width 10.
                 const render::Rect bounds = LocalToGlobalMatrix(o).Apply(o.LocalBounds());
                 const Value args[] = {Value(bounds.xMin / kTwips), Value(bounds.yMin / kTwips),
                                       Value((bounds.xMax - bounds.xMin) / kTwips),
                                       Value((bounds.yMax - bounds.yMin) / kTwips)};
                 return m.Construct(GeomClass(m, "Rectangle"), args);
             }),
             WithTarget(NoValue));
    PackageObject(machine, "flash.geom")
        ->Define("Transform", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    InstallColor(machine);
}

void InstallClipTransform(Machine& machine) {
    // With no MovieClip prototype there is nothing to attach to, so `transform` is not defined at
    // all.
    Object* clipProto = machine.Protos().movieClipProto;
    if (!clipProto) return;
    clipProto->DefineAccessor(
        "transform",
        machine.NewNative([](Machine& m, const Value& self, std::span<const Value>) -> Value {
            Object* clip = self.GetObject();
            if (!clip || !clip->AsDisplayObject()) return Value();
            // Constructs through flash.geom.Transform as it is found now, with the clip itself as
            // the argument.
            const Value args[] = {self};
            return m.Construct(GeomClass(m, "Transform"), args);
        }),
        machine.NewNative([](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Object* clip = self.GetObject();
            display::DisplayObject* object = clip ? clip->AsDisplayObject() : nullptr;
            // The source must be a ClipView whose clip has a display object; anything else is
            // ignored. Its current matrix and colours are copied once, so later changes to the
            // source clip do not carry over.
            display::DisplayObject* from = TargetOf(Arg(args, 0));
            if (!object || !from) return Value();
            object->SetMatrix(from->Matrix());
            object->SetColorTransform(from->ColorTransform());
            object->SetTransformedByScript(true);
            (void)m;
            return Value();
        }),
        PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::OnlySwf8Up);
}

}  // namespace flash::avm1
