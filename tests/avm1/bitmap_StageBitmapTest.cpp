// BitmapData on the stage: attached bitmaps and bitmap fills show the pixels as a script changes
// them, disposed ones show nothing, and the `filters` property reaches what the clip draws with.
#include "tests/avm1/StageFixture.h"

#include "tests/display/DisplayFixtures.h"

namespace avm1_stage_test {
namespace {

using display_fixtures::Near;
using display_fixtures::Picture;

// Colours are RGB without alpha, as Near compares them against rendered pixels.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

class StageBitmapTest : public StageTest {
protected:
    // Loads a 100x100 movie with a white background, runs one frame, and makes the empty clip c at
    // depth 1 for the test to draw into or attach to.
    Object* Canvas() {
        MovieBuilder movie(100, 100, 12, 1, 8);
        movie.Add(display_fixtures::Background(kWhite));
        movie.ShowFrame();
        Load(movie);
        Frames(1);
        const Value clip = Call(Root(), "createEmptyMovieClip", {Value("c"), Value(1)});
        EXPECT_TRUE(clip.IsObject());
        return clip.GetObject();
    }
    Value Class(const std::string& package, const std::string& name) {
        Object* flash = machine.Global()->Get("flash").GetObject();
        Object* pkg = flash ? flash->Get(package).GetObject() : nullptr;
        return pkg ? pkg->Get(name) : Value();
    }
    // Makes a transparent bitmap filled with argb; the colour is passed as a double because values
    // such as 0xFFFF0000 are larger than an int can hold.
    Value Bitmap(int w, int h, uint32_t argb) {
        return machine.Construct(Class("display", "BitmapData"),
                                 std::vector<Value>{Value(w), Value(h), Value(true), Value(double(argb))});
    }
    Value Rect(int x, int y, int w, int h) {
        return machine.Construct(Class("geom", "Rectangle"),
                                 std::vector<Value>{Value(x), Value(y), Value(w), Value(h)});
    }
    // Renders anew on each call, so every check sees the stage as it is at that moment.
    Picture Shot() { return display_fixtures::Render(player, 100, 100); }
};

TEST_F(StageBitmapTest, AnAttachedBitmapShowsThePixelsAsTheyChange) {
    Object* c = Canvas();
    const Value bitmap = Bitmap(40, 40, 0xFFFF0000u);
    Call(c, "attachBitmap", {bitmap, Value(1)});
    // Attached at the clip's origin, the 40x40 bitmap covers (20,20) but not (60,20), which shows
    // the background.
    EXPECT_TRUE(Near(Shot().At(20, 20), kRed));
    EXPECT_TRUE(Near(Shot().At(60, 20), kWhite));
    machine.CallMethod(bitmap, "fillRect", std::vector<Value>{Rect(0, 0, 40, 40), Value(double(0xFF00FF00u))});
    // Pixels changed after attaching show on the next render without attaching again.
    EXPECT_TRUE(Near(Shot().At(20, 20), kGreen));
    EXPECT_DOUBLE_EQ(c->Get("_width").Number(), 40);
    machine.CallMethod(bitmap, "dispose", std::vector<Value>{});
    // Once disposed, the bitmap draws nothing and the background shows through.
    EXPECT_TRUE(Near(Shot().At(20, 20), kWhite));
}

TEST_F(StageBitmapTest, ABitmapFillFollowsItsBitmapData) {
    Object* c = Canvas();
    const Value bitmap = Bitmap(10, 10, 0xFFFF0000u);
    Call(c, "beginBitmapFill", {bitmap});
    Call(c, "moveTo", {Value(0), Value(0)});
    Call(c, "lineTo", {Value(50), Value(0)});
    Call(c, "lineTo", {Value(50), Value(50)});
    Call(c, "lineTo", {Value(0), Value(50)});
    Call(c, "endFill");
    // The fill repeats the 10x10 bitmap.
    EXPECT_TRUE(Near(Shot().At(35, 35), kRed));
    machine.CallMethod(bitmap, "fillRect", std::vector<Value>{Rect(0, 0, 10, 10), Value(double(0xFF00FF00u))});
    // The fill reads the bitmap's current pixels, so the change shows without drawing again.
    EXPECT_TRUE(Near(Shot().At(35, 35), kGreen));
    machine.CallMethod(bitmap, "dispose", std::vector<Value>{});
    EXPECT_TRUE(Near(Shot().At(35, 35), kWhite));
}

TEST_F(StageBitmapTest, FiltersAssignedByScriptAreDrawnAndReadBack) {
    Object* c = Canvas();
    Call(c, "beginFill", {Value(int(kRed))});
    Call(c, "moveTo", {Value(40), Value(40)});
    Call(c, "lineTo", {Value(60), Value(40)});
    Call(c, "lineTo", {Value(60), Value(60)});
    Call(c, "lineTo", {Value(40), Value(60)});
    Call(c, "endFill");
    // Before filters are set, (35,50), five pixels left of the square, is background.
    EXPECT_TRUE(Near(Shot().At(35, 50), kWhite));
    const Value glow = machine.Construct(Class("filters", "GlowFilter"),
                                         std::vector<Value>{Value(int(kGreen)), Value(1), Value(12), Value(12), Value(4)});
    // The string is not a filter; the read-back length of 1 shows it is dropped.
    Object* list = machine.NewArray({glow, Value("not a filter")});
    c->Set("filters", Value(list));
    const uint32_t beside = Shot().At(35, 50);
    EXPECT_FALSE(Near(beside, kWhite));
    // Compares the green byte with the red byte beside the square, so the glow's colour, not the
    // red fill, shows there.
    EXPECT_GT((beside >> 8) & 0xFF, (beside >> 16) & 0xFF);  // greener than red
    const Value back = c->Get("filters");
    ASSERT_TRUE(back.IsObject());
    EXPECT_EQ(Text(back.GetObject()->Get("length")), "1");
    Object* first = back.GetObject()->Get("0").GetObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(first->Get("blurX")), "12");
    // The filter read back is a different object from the one assigned.
    EXPECT_NE(first, glow.GetObject());  // a copy
    // An empty list removes the glow, and the point beside the square is white again.
    c->Set("filters", Value(machine.NewArray({})));
    EXPECT_TRUE(Near(Shot().At(35, 50), kWhite));
}

}  // namespace
}  // namespace avm1_stage_test
