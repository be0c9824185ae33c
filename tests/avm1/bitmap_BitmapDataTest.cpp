// flash.display.BitmapData and flash.filters as movies use them: sizes, premultiplied pixels,
// the methods' answers for bad arguments, pixel operations, and filter objects.
#include <string>
#include <vector>

#include "flash/avm1/BitmapData.h"
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

class BitmapDataTest : public CoreTest {
protected:
    // Every test starts in SWF 8; the size test switches the version per case.
    BitmapDataTest() { machine.SetSwfVersion(8); }

    // Walks _global.flash.<package>.<name>. If any level is missing, it returns an undefined Value
    // instead of dereferencing a null object.
    Value Class(const std::string& package, const std::string& name) {
        Object* flash = machine.Global()->Get("flash").GetObject();
        Object* pkg = flash ? flash->Get(package).GetObject() : nullptr;
        return pkg ? pkg->Get(name) : Value();
    }
    Value NewBitmap(std::vector<Value> args) { return machine.Construct(Class("display", "BitmapData"), args); }
    Value NewObject(const std::string& package, const std::string& name, std::vector<Value> args) {
        return machine.Construct(Class(package, name), args);
    }
    Value Call(const Value& object, const std::string& method, std::vector<Value> args = {}) {
        return machine.CallMethod(object, method, args);
    }
    std::string Str(const Value& v) { return machine.ToString(v); }
    // Arguments are x, y, width, height; the Rectangle's string form, (x=…, y=…, w=…, h=…), is
    // what the bounds check compares against.
    Value Rect(int x, int y, int w, int h) { return NewObject("geom", "Rectangle", {x, y, w, h}); }
    Value Point(int x, int y) { return NewObject("geom", "Point", {x, y}); }
    // getPixel32 answers a Number; ToInt32 gives a signed value, and the cast back to uint32_t
    // keeps all 32 bits, so alpha bytes such as 0xAA compare directly.
    uint32_t Pixel32(const Value& bitmap, int x, int y) {
        return uint32_t(machine.ToInt32(Call(bitmap, "getPixel32", {x, y})));
    }
};

TEST_F(BitmapDataTest, SizesOutsideTheLimitsMakeNothing) {
    // In SWF 8 a side may be at most 2880, and a zero width makes nothing. In SWF 10 a side may
    // reach 8191 but not 8192, and 4096x4095 is made while 4096x4096 is refused.
    const struct {
        int version, width, height;
        bool made;
    } cases[] = {
        {8, 2880, 2880, true}, {8, 2881, 1, false}, {8, 1, 2881, false}, {8, 0, 5, false},
        {10, 8191, 1, true}, {10, 8192, 1, false}, {10, 4096, 4095, true}, {10, 4096, 4096, false},
    };
    for (const auto& c : cases) {
        machine.SetSwfVersion(c.version);
        const Value made = NewBitmap({c.width, c.height});
        EXPECT_EQ(made.IsObject(), c.made) << c.version << " " << c.width << "x" << c.height;
    }
}

TEST_F(BitmapDataTest, TranslucentColoursComeBackAsPremultipliedPixelsGiveThem) {
    const Value bitmap = NewBitmap({3, 3, true, 0xAABBCCDDu});
    // Storing premultiplied loses precision: blue 0xDD reads back as 0xDC, while alpha, red and
    // green survive.
    EXPECT_EQ(Pixel32(bitmap, 1, 1), 0xAABBCCDCu);
    EXPECT_EQ(Str(Call(bitmap, "getPixel", {1, 1})), std::to_string(0xBBCCDC));
    // A bitmap made without transparency forces alpha to 0xFF, so the 0x11 given is dropped.
    const Value opaque = NewBitmap({3, 3, false, 0x11223344u});
    EXPECT_EQ(Pixel32(opaque, 0, 0), 0xFF223344u);
    // Outside the bitmap: 0.
    EXPECT_EQ(Str(Call(bitmap, "getPixel32", {3, 0})), "0");
    // setPixel keeps the pixel's alpha.
    Call(bitmap, "setPixel", {0, 0, 0x123456});
    // setPixel takes only RGB, so the top byte still holds the fill's 0xAA.
    EXPECT_EQ(Pixel32(bitmap, 0, 0) >> 24, 0xAAu);
}

TEST_F(BitmapDataTest, MethodsAnswerMinusOneWithoutABitmapAndCodesForBadArguments) {
    const Value bitmap = NewBitmap({3, 3});
    const Value disposed = NewBitmap({3, 3});
    Call(disposed, "dispose");
    const Value ct = NewObject("geom", "ColorTransform", {});
    Object* plain = machine.NewObject();
    // A disposed bitmap or too few arguments answers -1. compare answers -2 for a disposed
    // argument, -3 for a width mismatch and -4 for a height mismatch, and 0 for equal bitmaps. For
    // colorTransform and hitTest, -2 marks a bad first object argument and -3 a bad later one.
    const struct {
        Value target;
        std::string method;
        std::vector<Value> args;
        std::string expected;
    } cases[] = {
        {disposed, "getPixel", {0, 0}, "-1"},
        {bitmap, "getPixel", {0}, "-1"},
        {disposed, "width", {}, ""},
        {bitmap, "colorTransform", {Value(plain), ct}, "-2"},
        {bitmap, "colorTransform", {Rect(0, 0, 1, 1), Value(plain)}, "-3"},
        {bitmap, "compare", {disposed}, "-2"},
        {bitmap, "compare", {NewBitmap({4, 3})}, "-3"},
        {bitmap, "compare", {NewBitmap({3, 4})}, "-4"},
        {bitmap, "compare", {NewBitmap({3, 3})}, "0"},
        {bitmap, "hitTest", {Value(plain), 0, Point(0, 0)}, "-2"},
        {bitmap, "hitTest", {Point(0, 0), 0, Value(plain)}, "-3"},
        {bitmap, "hitTest", {Point(0, 0), 0, Point(1, 1)}, "true"},
        {bitmap, "hitTest", {Point(0, 0), 0, Point(5, 1)}, "false"},
    };
    for (const auto& c : cases) {
        // width is a property, not a method, so this row reads it instead of calling it; a
        // disposed bitmap reports -1.
        if (c.method == "width") {
            EXPECT_EQ(Str(c.target.GetObject()->Get("width")), "-1");
            continue;
        }
        EXPECT_EQ(Str(Call(c.target, c.method, c.args)), c.expected) << c.method;
    }
}

TEST_F(BitmapDataTest, PixelOperationsChangeTheRightPixels) {
    const Value bitmap = NewBitmap({4, 4, false, 0xFF000000u});
    // Fills x 1 to 2 and y 1 to 2, leaving a one-pixel black border; (0,0) and (2,2) check both
    // sides of the edge.
    Call(bitmap, "fillRect", {Rect(1, 1, 2, 2), 0xFF0000FFu});
    EXPECT_EQ(Pixel32(bitmap, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel32(bitmap, 2, 2), 0xFF0000FFu);
    // The blue square's channel copied into red.
    Call(bitmap, "copyChannel", {bitmap, Rect(0, 0, 4, 4), Point(0, 0), 4, 1});
    EXPECT_EQ(Pixel32(bitmap, 1, 1), 0xFFFF00FFu);
    // Threshold counts and recolours the matching pixels.
    EXPECT_EQ(Str(Call(bitmap, "threshold", {bitmap, Rect(0, 0, 4, 4), Point(0, 0), "==",
                                             0xFFFF00FFu, 0xFF00FF00u, 0xFFFFFFFFu})),
              "4");
    EXPECT_EQ(Pixel32(bitmap, 2, 1), 0xFF00FF00u);
    // The flood stops at the green square.
    Call(bitmap, "floodFill", {0, 0, 0xFFFFFFFFu});
    EXPECT_EQ(Pixel32(bitmap, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(bitmap, 1, 1), 0xFF00FF00u);
    // Scrolling moves the pixels; what is uncovered stays.
    Call(bitmap, "scroll", {1, 0});
    // With dx 1 the square moves to x 2 to 3, so (3,1) is green, and (1,1) now holds the white
    // that was at (0,1).
    EXPECT_EQ(Pixel32(bitmap, 3, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel32(bitmap, 1, 1), 0xFFFFFFFFu);
    // With a full mask and findColor true, the result bounds the green pixels: the moved square at
    // x 2 to 3, y 1 to 2.
    const Value bounds = Call(bitmap, "getColorBoundsRect", {0xFFFFFFFFu, 0xFF00FF00u, true});
    EXPECT_EQ(Str(bounds), "(x=2, y=1, w=2, h=2)");
}

TEST_F(BitmapDataTest, CompareGivesTheDifferencesAsABitmap) {
    const Value a = NewBitmap({2, 1, true, 0xFF102030u});
    const Value b = NewBitmap({2, 1, true, 0xFF102030u});
    Call(b, "setPixel32", {0, 0, 0xFF0A2030u});
    Call(b, "setPixel32", {1, 0, 0xFE102030u});
    const Value diff = Call(a, "compare", {b});
    ASSERT_TRUE(diff.IsObject());
    // Where the colours differ, the result is opaque and holds a minus b per channel: red 0x10 -
    // 0x0A = 0x06.
    EXPECT_EQ(Pixel32(diff, 0, 0), 0xFF060000u);
    // Where only alpha differs, the pixel is white with alpha a minus b: 0xFF - 0xFE = 0x01.
    EXPECT_EQ(Pixel32(diff, 1, 0), 0x01FFFFFFu);
}

TEST_F(BitmapDataTest, FiltersKeepTheirSettingsAndClone) {
    const Value glow = NewObject("filters", "GlowFilter", {0x123456, 0.5, 3, 4, 2, 2, true, false});
    Object* g = glow.GetObject();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Str(g->Get("color")), std::to_string(0x123456));
    EXPECT_EQ(Str(g->Get("blurY")), "4");
    EXPECT_EQ(Str(g->Get("inner")), "true");
    g->Set("quality", Value(99));
    // Quality is clamped, so 99 reads back as 15.
    EXPECT_EQ(Str(g->Get("quality")), "15");
    // The clone is taken before blurX is set to 7, so it keeps 3; the original's 7 is what the
    // conversion below carries.
    const Value copy = Call(glow, "clone");
    g->Set("blurX", Value(7));
    EXPECT_EQ(Str(copy.GetObject()->Get("blurX")), "3");
    // A bevel's type names: anything else is inner.
    const Value bevel = NewObject("filters", "BevelFilter", {});
    bevel.GetObject()->Set("type", Value("full"));
    EXPECT_EQ(Str(bevel.GetObject()->Get("type")), "full");
    bevel.GetObject()->Set("type", Value("sideways"));
    EXPECT_EQ(Str(bevel.GetObject()->Get("type")), "inner");

    flash::render::Filter converted;
    // Converting to the renderer's filter and back keeps the settings, blurX 7 and the colour
    // among them.
    ASSERT_TRUE(flash::avm1::FilterFromObject(machine, glow, converted));
    const Value back = flash::avm1::FilterToObject(machine, converted);
    EXPECT_EQ(Str(back.GetObject()->Get("blurX")), "7");
    EXPECT_EQ(Str(back.GetObject()->Get("color")), std::to_string(0x123456));
}

TEST_F(BitmapDataTest, ApplyFilterBlursIntoTheDestination) {
    const Value source = NewBitmap({9, 9, true, 0});
    // A single white pixel at the centre (4,4) of an otherwise transparent 9x9 source.
    Call(source, "fillRect", {Rect(4, 4, 1, 1), 0xFFFFFFFFu});
    const Value dest = NewBitmap({9, 9, true, 0});
    const Value blur = NewObject("filters", "BlurFilter", {4, 4, 1});
    Call(dest, "applyFilter", {source, Rect(0, 0, 9, 9), Point(0, 0), blur});
    // The single pixel spreads to its neighbours and loses strength.
    EXPECT_GT(Pixel32(dest, 5, 4) >> 24, 0u);
    EXPECT_LT(Pixel32(dest, 4, 4) >> 24, 255u);
    // The corner is left fully transparent, so the spread stays near the centre.
    EXPECT_EQ(Pixel32(dest, 0, 0), 0u);
}

}  // namespace
}  // namespace avm1_core_test
