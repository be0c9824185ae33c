// flash.geom classes and the other library objects with fixed answers: operator rules of
// Point and Matrix, ColorTransform's fields, the context menu's copies, the radix digits of NaN.
#include <cmath>

#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

// Constructs a flash.geom class by name through the global flash.geom object.
class GeomLib : public LibTest {
protected:
    Value Geom(const char* name, std::vector<Value> args = {}) {
        Object* geom = Global("flash").GetObject()->Get("geom").GetObject();
        return machine.Construct(geom->Get(name), args);
    }
};

TEST_F(GeomLib, PointAndMatrixFollowTheScriptOperators) {
    EXPECT_EQ(Str(Geom("Point")), "(x=0, y=0)");
    // With no arguments both coordinates are 0, but one argument leaves y undefined.
    EXPECT_EQ(Str(Geom("Point", {Value(1)})), "(x=1, y=undefined)");
    // + concatenates strings; the other operators convert.
    const Value p = Geom("Point", {Value("1"), Value(2)});
    EXPECT_EQ(Str(Call(p, "add", {Geom("Point", {Value(3), Value(4)})})), "(x=13, y=6)");
    EXPECT_EQ(Str(Call(p, "subtract", {Geom("Point", {Value(3), Value(4)})})), "(x=-2, y=-2)");
    // length is the distance from the origin: 3, 4, 5.
    EXPECT_EQ(Num(Geom("Point", {Value(3), Value(4)}).GetObject()->Get("length")), 5);
    // A plain object is never equal to a point.
    EXPECT_FALSE(Call(Geom("Point"), "equals", {Obj({{"x", Value(0)}, {"y", Value(0)}})}).Boolean());

    const Value m = Geom("Matrix");
    // Scaling by 2 and 3 and then translating by 10 and 20 sends (1,1) to (2 + 10, 3 + 20) =
    // (12,23).
    Call(m, "scale", {Value(2), Value(3)});
    Call(m, "translate", {Value(10), Value(20)});
    EXPECT_EQ(Str(Call(m, "transformPoint", {Geom("Point", {Value(1), Value(1)})})),
              "(x=12, y=23)");
    Call(m, "invert");
    // The inverse has a = 1/2, d = 1/3, tx = -10/2 = -5 and ty = -20/3, printed to 15 significant
    // digits.
    EXPECT_EQ(Str(m), "(a=0.5, b=0, c=0, d=0.333333333333333, tx=-5, ty=-6.66666666666667)");
    const Value r = Geom("Rectangle", {Value(0), Value(0), Value(10), Value(10)});
    // The rectangles overlap from (5,5) to (10,10).
    EXPECT_EQ(Str(Call(r, "intersection", {Geom("Rectangle", {Value(5), Value(5), Value(10),
                                                              Value(10)})})),
              "(x=5, y=5, w=5, h=5)");
}

TEST_F(GeomLib, ColorTransformKeepsNumbersAndRgbSetsOffsets) {
    // All eight numbers are taken (converted); fewer leave the identity.
    const Value ct = Geom("ColorTransform", {Value(0.5), Value("2"), Value(1), Value(1), Value(0),
                                             Value(0), Value(0), Value(0)});
    EXPECT_EQ(Str(ct),
              "(redMultiplier=0.5, greenMultiplier=2, blueMultiplier=1, alphaMultiplier=1, "
              "redOffset=0, greenOffset=0, blueOffset=0, alphaOffset=0)");
    // With only two arguments the transform stays the identity.
    EXPECT_EQ(Str(Geom("ColorTransform", {Value(0.5), Value(2)})),
              "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, "
              "redOffset=0, greenOffset=0, blueOffset=0, alphaOffset=0)");
    // Setting rgb to 0x102030 zeroes the multipliers and splits the colour into the red, green and
    // blue offsets 0x10, 0x20 and 0x30; reading rgb joins them again.
    ct.GetObject()->Set("rgb", Value(0x102030));
    EXPECT_EQ(Num(ct.GetObject()->Get("redMultiplier")), 0);
    EXPECT_EQ(Num(ct.GetObject()->Get("greenOffset")), 0x20);
    EXPECT_EQ(Num(ct.GetObject()->Get("rgb")), 0x102030);
}

TEST_F(GeomLib, ContextMenuCopiesShareTheBuiltInSwitches) {
    const Value menu = New("ContextMenu");
    const Value copy = Call(menu, "copy");
    // copy shares the very same builtInItems object, compared by pointer.
    EXPECT_EQ(menu.GetObject()->Get("builtInItems").GetObject(),
              copy.GetObject()->Get("builtInItems").GetObject());
    // A null separatorBefore reads as false, and enabled defaults to true.
    const Value item = New("ContextMenuItem", {Value("a"), Value(), Value::Null()});
    EXPECT_FALSE(item.GetObject()->Get("separatorBefore").Boolean());
    EXPECT_TRUE(item.GetObject()->Get("enabled").Boolean());
}

TEST_F(GeomLib, NaNInARadixPrintsTheDigitsOfTheLowestInteger) {
    const Value nan = New("Number", {Value(NAN)});
    EXPECT_EQ(Str(Call(nan, "toString", {Value(2)})), "-/0000000000000000000000000000000");
    EXPECT_EQ(Str(Call(nan, "toString", {Value(8)})), "-.0000000000");
}

}  // namespace
}  // namespace avm1_lib_test
