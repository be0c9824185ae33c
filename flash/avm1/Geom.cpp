// flash.geom.Point, Rectangle and Matrix. Flash Player defines these classes in ActionScript,
// so they keep its operators' rules: their fields are ordinary properties a movie may set to
// anything, `+` concatenates strings, the other operators convert to numbers, and they read and
// write their fields in Flash Player's order (which for..in and watchers can observe: a new
// point's fields are made x then y, an empty one's y then x).
#include <cmath>
#include <string_view>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/InterpreterCore.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

// The operators of the script language, on values.
class Script {
public:
    explicit Script(Machine& machine) : m(machine), ops_{machine.GetInterpreter(), machine} {}

    // Primitives are read through ToObject, so a number's or string's properties can be read. When
    // ToObject yields no object, the read is undefined.
    Value Get(const Value& object, std::string_view name) {
        Object* o = m.ToObject(object);
        return o ? o->Get(name) : Value();
    }
    // A write to a value that holds no object is dropped without notice.
    void Set(const Value& object, std::string_view name, const Value& value) {
        if (Object* o = object.GetObject()) o->Set(name, value);
    }
    // Only `+` goes through the interpreter's Add2, which concatenates when a string is involved.
    // The other operators always convert both sides to numbers.
    Value Add(const Value& a, const Value& b) { return ops_.Add2(a, b); }
    Value Sub(const Value& a, const Value& b) { return Value(m.ToNumber(a) - m.ToNumber(b)); }
    Value Mul(const Value& a, const Value& b) { return Value(m.ToNumber(a) * m.ToNumber(b)); }
    Value Div(const Value& a, const Value& b) { return Value(m.ToNumber(a) / m.ToNumber(b)); }
    Value Neg(const Value& a) { return Value(-m.ToNumber(a)); }
    // a < b, with undefined (a NaN involved) as false.
    bool Less(const Value& a, const Value& b) { return ops_.Less(a, b).IsBoolean() && ops_.Less(a, b).Boolean(); }
    // a <= b as the compiler writes it, !(a > b): true when a NaN is involved.
    bool LessEqual(const Value& a, const Value& b) {
        // a <= b is computed as !(b < a). For example, LessEqual(NaN, 0) is true, because Less
        // answers undefined, which is not a true boolean.
        const Value greater = ops_.Less(b, a);
        return !(greater.IsBoolean() && greater.Boolean());
    }
    bool Equals(const Value& a, const Value& b) { return ops_.AbstractEquals(a, b); }
    bool InstanceOf(const Value& object, const Value& constructor) {
        return ops_.InstanceOf(object, constructor);
    }
    // Methods are looked up on the value each time, so a method a movie replaced on an instance or
    // prototype is the one that runs.
    Value Call(const Value& object, std::string_view method, std::span<const Value> args = {}) {
        return m.CallMethod(object, method, args);
    }
    Value MathCall(std::string_view name, std::span<const Value> args) {
        // Math is fetched from the global object on each call, so a movie that replaces Math or
        // Math.sin changes these results too.
        return m.CallMethod(m.Global()->Get("Math"), name, args);
    }

    Machine& m;

private:
    Ops ops_;
};

// flash.geom.<name> as a movie sees it now: the classes make each other's objects through
// these names, as Flash Player's own code does.
Value GeomClass(Machine& m, std::string_view name) {
    Object* flash = m.Global()->Get("flash").GetObject();
    Object* geom = flash ? flash->Get("geom").GetObject() : nullptr;
    // A missing `flash` or `flash.geom` object makes the class undefined.
    return geom ? geom->Get(name) : Value();
}

Value NewPoint(Machine& m, const Value& x, const Value& y) {
    const Value args[] = {x, y};
    // Points are made through the current flash.geom.Point, so a class a movie put there builds
    // them.
    return m.Construct(GeomClass(m, "Point"), args);
}

// "(x=1, y=2)": names and values joined with `+`.
Value Describe(Script& s, const Value& self, std::initializer_list<std::pair<const char*, const char*>> fields) {
    Value out("(");
    bool first = true;
    for (const auto& [label, name] : fields) {
        // The first pass adds no separator: "(" + "x=" + 1 gives "(x=1", then ", y=" + 2 and ")"
        // follow.
        out = s.Add(out, Value(std::string(first ? "" : ", ") + label + "="));
        out = s.Add(out, s.Get(self, name));
        first = false;
    }
    return s.Add(out, Value(")"));
}

void Method(Object* proto, std::string_view name, NativeFunction f) {
    // Methods are DontEnum and DontDelete, so for..in over an instance does not list them.
    proto->DefineNative(name, std::move(f), PropFlag::DontEnum | PropFlag::DontDelete);
}

void Accessor(Machine& machine, Object* proto, std::string_view name, NativeFunction get,
              NativeFunction set) {
    proto->DefineAccessor(name, machine.NewNative(std::move(get)), machine.NewNative(std::move(set)),
                          PropFlag::DontEnum | PropFlag::DontDelete);
}

// ---- Point ----

void InstallPoint(Machine& machine, Object* geom) {
    // The first closure serves a plain call and does nothing. The second runs on `new` with the
    // new object as self.
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Script s(m);
            // An empty argument list sets y before x. Any argument at all takes the other branch,
            // so new Point(5) sets y from a missing second argument.
            if (args.empty()) {
                s.Set(self, "y", Value(0));
                s.Set(self, "x", Value(0));
            } else {
                s.Set(self, "x", Arg(args, 0));
                s.Set(self, "y", Arg(args, 1));
            }
            return Value();
        });
    Object* proto = ctor->Get("prototype").GetObject();

    ctor->DefineNative("distance", [](Machine& m, const Value&, std::span<const Value> args) {
        Script s(m);
        const Value other[] = {Arg(args, 1)};
        // This is p1.subtract(p2).length, dispatched through the first argument's own subtract
        // method and length property.
        return s.Get(s.Call(Arg(args, 0), "subtract", other), "length");
    });
    ctor->DefineNative("polar", [](Machine& m, const Value&, std::span<const Value> args) {
        Script s(m);
        const Value angle[] = {Arg(args, 1)};
        // sin is called before cos, and y is built before x. For example, polar(2, 0) gives y =
        // 2·0 = 0 and x = 2·1 = 2.
        const Value y = s.Mul(Arg(args, 0), s.MathCall("sin", angle));
        const Value x = s.Mul(Arg(args, 0), s.MathCall("cos", angle));
        return NewPoint(m, x, y);
    });
    ctor->DefineNative("interpolate", [](Machine& m, const Value&, std::span<const Value> args) {
        Script s(m);
        const Value& p1 = Arg(args, 0);
        const Value& p2 = Arg(args, 1);
        const Value& f = Arg(args, 2);
        // The result is p2 + (p1 − p2)·f, with y first. With p1 = (10, 0), p2 = (0, 0) and f =
        // 0.25, x = 0 + 10·0.25 = 2.5; f = 0 gives p2 and f = 1 gives p1.
        const Value y = s.Add(s.Get(p2, "y"), s.Mul(s.Sub(s.Get(p1, "y"), s.Get(p2, "y")), f));
        const Value x = s.Add(s.Get(p2, "x"), s.Mul(s.Sub(s.Get(p1, "x"), s.Get(p2, "x")), f));
        return NewPoint(m, x, y);
    });

    // The length getter gives sqrt(x·x + y·y), so (3, 4) gives 5. The setter ignores its argument,
    // so assigning length changes nothing.
    Accessor(
        machine, proto, "length",
        [](Machine& m, const Value& self, std::span<const Value>) {
            Script s(m);
            const Value x = s.Get(self, "x");
            const Value x2 = s.Mul(x, x);
            const Value y = s.Get(self, "y");
            const Value y2 = s.Mul(y, y);
            const Value sum[] = {s.Add(x2, y2)};
            return s.MathCall("sqrt", sum);
        },
        [](Machine&, const Value&, std::span<const Value>) { return Value(); });
    Method(proto, "clone", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        // y is read before x.
        const Value y = s.Get(self, "y");
        const Value x = s.Get(self, "x");
        return NewPoint(m, x, y);
    });
    Method(proto, "offset", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        // The arithmetic uses `+`, so a string field concatenates: x = "1" offset by 2 becomes
        // "12".
        s.Set(self, "x", s.Add(s.Get(self, "x"), Arg(args, 0)));
        s.Set(self, "y", s.Add(s.Get(self, "y"), Arg(args, 1)));
        return Value();
    });
    Method(proto, "equals", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        const Value& other = Arg(args, 0);
        // The other value must be an instance of the current Point class. Fields compare with
        // abstract equality, so "1" equals 1.
        return Value(s.InstanceOf(other, GeomClass(m, "Point")) &&
                     s.Equals(s.Get(other, "x"), s.Get(self, "x")) &&
                     s.Equals(s.Get(other, "y"), s.Get(self, "y")));
    });
    Method(proto, "subtract", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        // The result is self minus the argument, computed y first.
        const Value y = s.Sub(s.Get(self, "y"), s.Get(Arg(args, 0), "y"));
        const Value x = s.Sub(s.Get(self, "x"), s.Get(Arg(args, 0), "x"));
        return NewPoint(m, x, y);
    });
    Method(proto, "add", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        const Value y = s.Add(s.Get(self, "y"), s.Get(Arg(args, 0), "y"));
        const Value x = s.Add(s.Get(self, "x"), s.Get(Arg(args, 0), "x"));
        return NewPoint(m, x, y);
    });
    Method(proto, "normalize", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        // Length is read through the accessor. A zero, negative or NaN length leaves the point
        // unchanged. For example, (3, 4).normalize(10) has scale 10/5 = 2 and becomes (6, 8).
        const Value length = s.Get(self, "length");
        if (s.LessEqual(length, Value(0))) return Value();
        const Value scale = s.Div(Arg(args, 0), length);
        s.Set(self, "x", s.Mul(s.Get(self, "x"), scale));
        s.Set(self, "y", s.Mul(s.Get(self, "y"), scale));
        return Value();
    });
    Method(proto, "toString", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        return Describe(s, self, {{"x", "x"}, {"y", "y"}});
    });
    geom->Define("Point", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
}

// ---- Rectangle ----

void SetEmpty(Script& s, const Value& self) {
    // The fields are written in the order height, width, y, x.
    s.Set(self, "height", Value(0));
    s.Set(self, "width", Value(0));
    s.Set(self, "y", Value(0));
    s.Set(self, "x", Value(0));
}

void InstallRectangle(Machine& machine, Object* geom) {
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Script s(m);
            if (args.empty()) {
                // setEmpty is called as a method of the object, so an overriding setEmpty runs
                // during construction.
                s.Call(self, "setEmpty");
            } else {
                s.Set(self, "x", Arg(args, 0));
                s.Set(self, "y", Arg(args, 1));
                s.Set(self, "width", Arg(args, 2));
                s.Set(self, "height", Arg(args, 3));
            }
            return Value();
        });
    Object* proto = ctor->Get("prototype").GetObject();
    // With no arguments, construction goes through setEmpty, so the new rectangle starts as 0, 0,
    // 0, 0.
    auto newRect = [](Machine& m) { return m.Construct(GeomClass(m, "Rectangle"), {}); };

    Method(proto, "clone", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        const Value args[] = {s.Get(self, "x"), s.Get(self, "y"), s.Get(self, "width"),
                              s.Get(self, "height")};
        return m.Construct(GeomClass(m, "Rectangle"), args);
    });
    Method(proto, "setEmpty", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        SetEmpty(s, self);
        return Value();
    });
    Method(proto, "isEmpty", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        // A NaN width or height counts as empty, because LessEqual is true with NaN.
        return Value(s.LessEqual(s.Get(self, "width"), Value(0)) ||
                     s.LessEqual(s.Get(self, "height"), Value(0)));
    });
    // left/top move the edge and keep the opposite one; right/bottom change the size.
    Accessor(
        machine, proto, "left",
        [](Machine& m, const Value& self, std::span<const Value>) { return Script(m).Get(self, "x"); },
        [](Machine& m, const Value& self, std::span<const Value> args) {
            Script s(m);
            // width grows by oldX − newLeft before x changes, since the sum uses the old x. For
            // example, x = 10, width = 20, left = 5 gives width 25, x 5, and right stays 30.
            s.Set(self, "width", s.Add(s.Get(self, "width"), s.Sub(s.Get(self, "x"), Arg(args, 0))));
            s.Set(self, "x", Arg(args, 0));
            return Value();
        });
    Accessor(
        machine, proto, "right",
        [](Machine& m, const Value& self, std::span<const Value>) {
            Script s(m);
            return s.Add(s.Get(self, "x"), s.Get(self, "width"));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) {
            Script s(m);
            // The new width is value − x, and x stays as it is.
            s.Set(self, "width", s.Sub(Arg(args, 0), s.Get(self, "x")));
            return Value();
        });
    Accessor(
        machine, proto, "top",
        [](Machine& m, const Value& self, std::span<const Value>) { return Script(m).Get(self, "y"); },
        [](Machine& m, const Value& self, std::span<const Value> args) {
            Script s(m);
            // This mirrors `left`: height first, using the old y, then y.
            s.Set(self, "height", s.Add(s.Get(self, "height"), s.Sub(s.Get(self, "y"), Arg(args, 0))));
            s.Set(self, "y", Arg(args, 0));
            return Value();
        });
    Accessor(
        machine, proto, "bottom",
        [](Machine& m, const Value& self, std::span<const Value>) {
            Script s(m);
            return s.Add(s.Get(self, "y"), s.Get(self, "height"));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) {
            Script s(m);
            // The new height is value − y, and y stays as it is.
            s.Set(self, "height", s.Sub(Arg(args, 0), s.Get(self, "y")));
            return Value();
        });
    Accessor(
        machine, proto, "topLeft",
        [](Machine& m, const Value& self, std::span<const Value>) {
            Script s(m);
            // Each read builds a new Point, so changing that Point does not move the rectangle.
            return NewPoint(m, s.Get(self, "x"), s.Get(self, "y"));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) {
            Script s(m);
            const Value& p = Arg(args, 0);
            // width and height are adjusted from the old x and y before these are replaced. The
            // argument's x and y are each read twice, so any getters on them run twice.
            s.Set(self, "width", s.Add(s.Get(self, "width"), s.Sub(s.Get(self, "x"), s.Get(p, "x"))));
            s.Set(self, "height", s.Add(s.Get(self, "height"), s.Sub(s.Get(self, "y"), s.Get(p, "y"))));
            s.Set(self, "x", s.Get(p, "x"));
            s.Set(self, "y", s.Get(p, "y"));
            return Value();
        });
    Accessor(
        machine, proto, "bottomRight",
        [](Machine& m, const Value& self, std::span<const Value>) {
            Script s(m);
            // The result is Point(x + width, y + height).
            return NewPoint(m, s.Add(s.Get(self, "x"), s.Get(self, "width")),
                            s.Add(s.Get(self, "y"), s.Get(self, "height")));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) {
            Script s(m);
            const Value& p = Arg(args, 0);
            // Only the size changes, so the top-left corner stays where it is.
            s.Set(self, "width", s.Sub(s.Get(p, "x"), s.Get(self, "x")));
            s.Set(self, "height", s.Sub(s.Get(p, "y"), s.Get(self, "y")));
            return Value();
        });
    Accessor(
        machine, proto, "size",
        [](Machine& m, const Value& self, std::span<const Value>) {
            Script s(m);
            // width and height come back as the x and y of a new Point.
            return NewPoint(m, s.Get(self, "width"), s.Get(self, "height"));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) {
            Script s(m);
            // width and height are set from the argument's x and y.
            s.Set(self, "width", s.Get(Arg(args, 0), "x"));
            s.Set(self, "height", s.Get(Arg(args, 0), "y"));
            return Value();
        });
    // The rectangle grows by dx on each side. For example, x = 10, width = 20, inflate(5, 0) gives
    // x = 5, width = 30.
    auto inflate = [](Script& s, const Value& self, const Value& dx, const Value& dy) {
        s.Set(self, "x", s.Sub(s.Get(self, "x"), dx));
        s.Set(self, "width", s.Add(s.Get(self, "width"), s.Mul(dx, Value(2))));
        s.Set(self, "y", s.Sub(s.Get(self, "y"), dy));
        s.Set(self, "height", s.Add(s.Get(self, "height"), s.Mul(dy, Value(2))));
    };
    Method(proto, "inflate", [inflate](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        inflate(s, self, Arg(args, 0), Arg(args, 1));
        return Value();
    });
    Method(proto, "inflatePoint",
           [inflate](Machine& m, const Value& self, std::span<const Value> args) {
               Script s(m);
               // The offsets are the argument's x and y.
               inflate(s, self, s.Get(Arg(args, 0), "x"), s.Get(Arg(args, 0), "y"));
               return Value();
           });
    Method(proto, "offset", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        s.Set(self, "x", s.Add(s.Get(self, "x"), Arg(args, 0)));
        s.Set(self, "y", s.Add(s.Get(self, "y"), Arg(args, 1)));
        return Value();
    });
    Method(proto, "offsetPoint", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        // The offsets come from the argument's x and y, added with `+`.
        s.Set(self, "x", s.Add(s.Get(self, "x"), s.Get(Arg(args, 0), "x")));
        s.Set(self, "y", s.Add(s.Get(self, "y"), s.Get(Arg(args, 0), "y")));
        return Value();
    });
    // x >= left && x < right, both ways, as the class compares.
    auto contains = [](Script& s, const Value& self, const Value& x, const Value& y) {
        // The test is half-open. With x = 0 and width = 10, a point at 0 is inside and a point at
        // 10 is not. A NaN coordinate fails the `x < right` test.
        const Value left = s.Get(self, "x");
        const Value top = s.Get(self, "y");
        return !s.Less(x, left) && s.Less(x, s.Add(left, s.Get(self, "width"))) &&
               !s.Less(y, top) && s.Less(y, s.Add(top, s.Get(self, "height")));
    };
    Method(proto, "contains", [contains](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        return Value(contains(s, self, Arg(args, 0), Arg(args, 1)));
    });
    Method(proto, "containsPoint",
           [contains](Machine& m, const Value& self, std::span<const Value> args) {
               Script s(m);
               return Value(contains(s, self, s.Get(Arg(args, 0), "x"), s.Get(Arg(args, 0), "y")));
           });
    Method(proto, "containsRectangle",
           [](Machine& m, const Value& self, std::span<const Value> args) {
               Script s(m);
               const Value& r = Arg(args, 0);
               const Value rx = s.Get(r, "x");
               const Value ry = s.Get(r, "y");
               const Value rRight = s.Add(rx, s.Get(r, "width"));
               const Value rBottom = s.Add(ry, s.Get(r, "height"));
               const Value x = s.Get(self, "x");
               const Value y = s.Get(self, "y");
               const Value right = s.Add(x, s.Get(self, "width"));
               const Value bottom = s.Add(y, s.Get(self, "height"));
               // The other rectangle's top-left must be inside the half-open area, and its right
               // and bottom may reach this one's edges. For example, (0,0,10,10) contains an equal
               // rectangle, because rRight = 10 <= 10.
               return Value(!s.Less(rx, x) && s.Less(rx, right) && !s.Less(ry, y) &&
                            s.Less(ry, bottom) && s.Less(x, rRight) && s.LessEqual(rRight, right) &&
                            s.Less(y, rBottom) && s.LessEqual(rBottom, bottom));
           });
    auto minMax = [](Script& s, const char* name, const Value& a, const Value& b) {
        const Value args[] = {a, b};
        // Math.min and Math.max are looked up on the global object on each call.
        return s.MathCall(name, args);
    };
    Method(proto, "intersection",
           [newRect, minMax](Machine& m, const Value& self, std::span<const Value> args) {
               Script s(m);
               const Value& other = Arg(args, 0);
               const Value result = newRect(m);
               // isEmpty is called as a method on both rectangles. If either is empty, the result
               // is a rectangle of zeros.
               if (m.ToBoolean(s.Call(self, "isEmpty")) || m.ToBoolean(s.Call(other, "isEmpty"))) {
                   SetEmpty(s, result);
                   return result;
               }
               // The overlap starts at the larger left and top and ends at the smaller right and
               // bottom. For example, (0,0,10,10) with (5,5,10,10) gives x = 5, y = 5, width =
               // min(10, 15) − 5 = 5, height = 5.
               s.Set(result, "x", minMax(s, "max", s.Get(self, "x"), s.Get(other, "x")));
               s.Set(result, "y", minMax(s, "max", s.Get(self, "y"), s.Get(other, "y")));
               const Value otherRight = s.Add(s.Get(other, "x"), s.Get(other, "width"));
               const Value right = s.Add(s.Get(self, "x"), s.Get(self, "width"));
               s.Set(result, "width",
                     s.Sub(minMax(s, "min", right, otherRight), s.Get(result, "x")));
               const Value otherBottom = s.Add(s.Get(other, "y"), s.Get(other, "height"));
               const Value bottom = s.Add(s.Get(self, "y"), s.Get(self, "height"));
               s.Set(result, "height",
                     s.Sub(minMax(s, "min", bottom, otherBottom), s.Get(result, "y")));
               // No overlap makes the width or height zero or negative, and every field is then
               // reset to 0. For example, (0,0,10,10) with (20,0,5,5) gives width 10 − 20 = −10.
               if (s.LessEqual(s.Get(result, "width"), Value(0)) ||
                   s.LessEqual(s.Get(result, "height"), Value(0))) {
                   SetEmpty(s, result);
               }
               return result;
           });
    Method(proto, "intersects", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        const Value other[] = {Arg(args, 0)};
        // Rectangles that only touch along an edge give a width of 0, so they do not intersect.
        return Value(!m.ToBoolean(s.Call(s.Call(self, "intersection", other), "isEmpty")));
    });
    Method(proto, "union",
           [newRect, minMax](Machine& m, const Value& self, std::span<const Value> args) {
               Script s(m);
               const Value& other = Arg(args, 0);
               // An empty side yields a clone of the other rectangle, made by that rectangle's own
               // clone method.
               if (m.ToBoolean(s.Call(self, "isEmpty"))) return s.Call(other, "clone");
               if (m.ToBoolean(s.Call(other, "isEmpty"))) return s.Call(self, "clone");
               const Value result = newRect(m);
               // The union spans from the smaller left and top to the larger right and bottom. For
               // example, (0,0,10,10) with (5,5,10,10) gives (0,0,15,15).
               s.Set(result, "x", minMax(s, "min", s.Get(self, "x"), s.Get(other, "x")));
               s.Set(result, "y", minMax(s, "min", s.Get(self, "y"), s.Get(other, "y")));
               const Value otherRight = s.Add(s.Get(other, "x"), s.Get(other, "width"));
               const Value right = s.Add(s.Get(self, "x"), s.Get(self, "width"));
               s.Set(result, "width",
                     s.Sub(minMax(s, "max", right, otherRight), s.Get(result, "x")));
               const Value otherBottom = s.Add(s.Get(other, "y"), s.Get(other, "height"));
               const Value bottom = s.Add(s.Get(self, "y"), s.Get(self, "height"));
               s.Set(result, "height",
                     s.Sub(minMax(s, "max", bottom, otherBottom), s.Get(result, "y")));
               return result;
           });
    Method(proto, "equals", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        const Value& other = Arg(args, 0);
        // The fields are compared in the order x, y, width, height, and the first mismatch answers
        // false.
        if (!s.InstanceOf(other, GeomClass(m, "Rectangle"))) return Value(false);
        for (const char* name : {"x", "y", "width", "height"}) {
            if (!s.Equals(s.Get(other, name), s.Get(self, name))) return Value(false);
        }
        return Value(true);
    });
    Method(proto, "toString", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        return Describe(s, self, {{"x", "x"}, {"y", "y"}, {"w", "width"}, {"h", "height"}});
    });
    geom->Define("Rectangle", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
}

// ---- Matrix ----

void Identity(Script& s, const Value& self) {
    // The fields are written in the order d, a, c, b, ty, tx.
    s.Set(self, "d", Value(1));
    s.Set(self, "a", Value(1));
    s.Set(self, "c", Value(0));
    s.Set(self, "b", Value(0));
    s.Set(self, "ty", Value(0));
    s.Set(self, "tx", Value(0));
}

Value NewMatrix(Machine& m, std::span<const Value> fields) {
    return m.Construct(GeomClass(m, "Matrix"), fields);
}

void InstallMatrix(Machine& machine, Object* geom) {
    NativeFunctionObject* ctor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Script s(m);
            // No arguments means identity, called as a method. Otherwise the arguments fill a, b,
            // c, d, tx, ty in order, and missing ones come from Arg.
            if (args.empty()) {
                s.Call(self, "identity");
                return Value();
            }
            const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
            for (size_t i = 0; i < 6; ++i) s.Set(self, names[i], Arg(args, i));
            return Value();
        });
    Object* proto = ctor->Get("prototype").GetObject();

    Method(proto, "identity", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        Identity(s, self);
        return Value();
    });
    Method(proto, "concat", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        const Value& o = Arg(args, 0);
        auto g = [&](const Value& v, const char* n) { return s.Get(v, n); };
        // The result is self followed by o. For example, self = scale 2 (a = d = 2, tx = 0) and o
        // = translate tx 5 give a = 2, tx = 0·2 + 5 = 5.
        Value a = s.Mul(g(self, "a"), g(o, "a"));
        Value d = s.Mul(g(self, "d"), g(o, "d"));
        Value b(0);
        Value cc(0);
        Value tx = s.Add(s.Mul(g(self, "tx"), g(o, "a")), g(o, "tx"));
        Value ty = s.Add(s.Mul(g(self, "ty"), g(o, "d")), g(o, "ty"));
        const Value zero(0);
        // When either matrix has a b or c not equal (abstractly) to 0, the cross terms are added
        // to the diagonal-only results.
        if (!s.Equals(g(self, "b"), zero) || !s.Equals(g(self, "c"), zero) ||
            !s.Equals(g(o, "b"), zero) || !s.Equals(g(o, "c"), zero)) {
            a = s.Add(a, s.Mul(g(self, "b"), g(o, "c")));
            d = s.Add(d, s.Mul(g(self, "c"), g(o, "b")));
            b = s.Add(b, s.Add(s.Mul(g(self, "a"), g(o, "b")), s.Mul(g(self, "b"), g(o, "d"))));
            cc = s.Add(cc, s.Add(s.Mul(g(self, "c"), g(o, "a")), s.Mul(g(self, "d"), g(o, "c"))));
            tx = s.Add(tx, s.Mul(g(self, "ty"), g(o, "c")));
            ty = s.Add(ty, s.Mul(g(self, "tx"), g(o, "b")));
        }
        // All fields are written only after every read, so the reads above see the original
        // values.
        s.Set(self, "a", a);
        s.Set(self, "b", b);
        s.Set(self, "c", cc);
        s.Set(self, "d", d);
        s.Set(self, "tx", tx);
        s.Set(self, "ty", ty);
        return Value();
    });
    Method(proto, "invert", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        const Value zero(0);
        if (s.Equals(s.Get(self, "b"), zero) && s.Equals(s.Get(self, "c"), zero)) {
            // a and d are replaced by their reciprocals first. tx then uses the new a: a = 2, tx =
            // 4 gives a = 0.5, tx = −0.5·4 = −2.
            s.Set(self, "a", s.Div(Value(1), s.Get(self, "a")));
            s.Set(self, "d", s.Div(Value(1), s.Get(self, "d")));
            s.Set(self, "c", Value(0));
            s.Set(self, "b", Value(0));
            s.Set(self, "tx", s.Mul(s.Neg(s.Get(self, "a")), s.Get(self, "tx")));
            s.Set(self, "ty", s.Mul(s.Neg(s.Get(self, "d")), s.Get(self, "ty")));
            return Value();
        }
        const Value a = s.Get(self, "a");
        const Value b = s.Get(self, "b");
        const Value cc = s.Get(self, "c");
        const Value d = s.Get(self, "d");
        const double det = m.ToNumber(s.Sub(s.Mul(a, d), s.Mul(b, cc)));
        // When ad − bc is 0, the matrix cannot be inverted and is reset to identity.
        if (det == 0) {
            Identity(s, self);
            return Value();
        }
        const Value inv(1 / det);
        s.Set(self, "a", s.Mul(d, inv));
        s.Set(self, "b", s.Mul(s.Neg(b), inv));
        s.Set(self, "c", s.Mul(s.Neg(cc), inv));
        s.Set(self, "d", s.Mul(a, inv));
        const Value ty = s.Get(self, "ty");
        const Value tx = s.Get(self, "tx");
        const Value pt[] = {NewPoint(m, tx, ty)};
        // The old tx and ty are read before this call. deltaTransformPoint then uses the new a..d,
        // so the new translation is minus the inverse applied to the old one.
        const Value moved = s.Call(self, "deltaTransformPoint", pt);
        s.Set(self, "tx", s.Neg(s.Get(moved, "x")));
        s.Set(self, "ty", s.Neg(s.Get(moved, "y")));
        return Value();
    });
    Method(proto, "createBox", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        // The defaults depend on the argument count, so an undefined passed explicitly is kept
        // rather than replaced by 0.
        const Value tx = args.size() < 4 ? Value(0) : args[3];
        const Value ty = args.size() < 5 ? Value(0) : args[4];
        // The matrix is identity, then the rotation, then the scale concatenated after it. tx and
        // ty are set last and are not scaled.
        s.Call(self, "identity");
        const Value rotation[] = {Arg(args, 2)};
        s.Call(self, "rotate", rotation);
        const Value scale[] = {Arg(args, 0), Arg(args, 1)};
        s.Call(self, "scale", scale);
        s.Set(self, "tx", tx);
        s.Set(self, "ty", ty);
        return Value();
    });
    Method(proto, "createGradientBox",
           [](Machine& m, const Value& self, std::span<const Value> args) {
               Script s(m);
               const Value& width = Arg(args, 0);
               const Value& height = Arg(args, 1);
               const Value rotation = args.size() < 3 ? Value(0) : args[2];
               const Value tx = args.size() < 4 ? Value(0) : args[3];
               const Value ty = args.size() < 5 ? Value(0) : args[4];
               // The box is scaled by size / 1638.4 and centred on the box. For example, width 100
               // and tx 0 give scaleX = 100 / 1638.4 and boxX = 0 + 50 = 50.
               const Value boxY = s.Add(ty, s.Div(height, Value(2)));
               const Value boxX = s.Add(tx, s.Div(width, Value(2)));
               const Value scaleY = s.Div(height, Value(1638.4));
               const Value scaleX = s.Div(width, Value(1638.4));
               const Value box[] = {scaleX, scaleY, rotation, boxX, boxY};
               s.Call(self, "createBox", box);
               return Value();
           });
    Method(proto, "clone", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        Value fields[6];
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        // The fields are read from ty back to a.
        for (size_t i = 6; i-- > 0;) fields[i] = s.Get(self, names[i]);
        return NewMatrix(m, fields);
    });
    Method(proto, "rotate", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        const Value angle[] = {Arg(args, 0)};
        const Value cos = s.MathCall("cos", angle);
        const Value sin = s.MathCall("sin", angle);
        // The rotation matrix is (cos, sin, −sin, cos, 0, 0). It is concatenated after the current
        // matrix, so the translation rotates too.
        const Value fields[] = {cos, sin, s.Neg(sin), cos, Value(0), Value(0)};
        const Value by[] = {NewMatrix(m, fields)};
        s.Call(self, "concat", by);
        return Value();
    });
    Method(proto, "translate", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        // The offsets are added straight to tx and ty with `+`, so a string field concatenates.
        s.Set(self, "tx", s.Add(s.Get(self, "tx"), Arg(args, 0)));
        s.Set(self, "ty", s.Add(s.Get(self, "ty"), Arg(args, 1)));
        return Value();
    });
    Method(proto, "scale", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        // Concatenating a diagonal matrix scales the translation too: tx = 4 with scale(2, 2)
        // becomes 8.
        const Value fields[] = {Arg(args, 0), Value(0), Value(0), Arg(args, 1), Value(0), Value(0)};
        const Value by[] = {NewMatrix(m, fields)};
        s.Call(self, "concat", by);
        return Value();
    });
    Method(proto, "deltaTransformPoint",
           [](Machine& m, const Value& self, std::span<const Value> args) {
               Script s(m);
               const Value& p = Arg(args, 0);
               // No translation is applied: x = a·px + c·py and y = b·px + d·py, with y computed
               // first.
               const Value y = s.Add(s.Mul(s.Get(self, "d"), s.Get(p, "y")),
                                     s.Mul(s.Get(self, "b"), s.Get(p, "x")));
               const Value x = s.Add(s.Mul(s.Get(self, "a"), s.Get(p, "x")),
                                     s.Mul(s.Get(self, "c"), s.Get(p, "y")));
               return NewPoint(m, x, y);
           });
    Method(proto, "transformPoint", [](Machine& m, const Value& self, std::span<const Value> args) {
        Script s(m);
        const Value& p = Arg(args, 0);
        // This is deltaTransformPoint plus tx and ty. For example, identity with tx = 5 maps (1,
        // 1) to (6, 1).
        const Value y = s.Add(s.Add(s.Mul(s.Get(self, "d"), s.Get(p, "y")),
                                    s.Mul(s.Get(self, "b"), s.Get(p, "x"))),
                              s.Get(self, "ty"));
        const Value x = s.Add(s.Add(s.Mul(s.Get(self, "a"), s.Get(p, "x")),
                                    s.Mul(s.Get(self, "c"), s.Get(p, "y"))),
                              s.Get(self, "tx"));
        return NewPoint(m, x, y);
    });
    Method(proto, "toString", [](Machine& m, const Value& self, std::span<const Value>) {
        Script s(m);
        return Describe(s, self,
                        {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"tx", "tx"}, {"ty", "ty"}});
    });
    geom->Define("Matrix", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
}

}  // namespace

// The dotted path is walked from the global object, and each missing or non-object step gets a new
// DontEnum object. For example, "flash.geom" yields global.flash, then flash.geom.
Object* PackageObject(Machine& machine, std::string_view path) {
    Object* at = machine.Global();
    size_t start = 0;
    while (start <= path.size()) {
        const size_t dot = path.find('.', start);
        const std::string_view name =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        Object* next = at->Get(name).GetObject();
        if (!next) {
            next = machine.NewObject();
            at->Define(name, Value(next), PropFlag::DontEnum);
        }
        at = next;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return at;
}

void InstallGeom(Machine& machine) {
    // Each class finds the others through GeomClass when it is called, so the install order does
    // not affect those lookups.
    Object* geom = PackageObject(machine, "flash.geom");
    InstallPoint(machine, geom);
    InstallRectangle(machine, geom);
    InstallMatrix(machine, geom);
}

}  // namespace flash::avm1
