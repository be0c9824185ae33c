// The display properties of clips as scripts set and read them, with Flash Player's value
// rules, and what the timeline does to a clip a script has moved.
#include "tests/avm1/StageFixture.h"

#include <cmath>

#include "flash/display/MovieClip.h"

namespace avm1_stage_test {
namespace {

// Root: a 100x50 rectangle in sprite 2, placed as "mc" at (10, 20); frame 2 moves it to (30, 40)
// and scales it to 200%.
MovieBuilder PropertiesMovie() {
    MovieBuilder movie(200, 200, 12, 3, 8);
    movie.Add(Rect(1, 100, 50));
    movie.Add(Sprite(2, {TagOf(PlaceAt(1, 1)), Show()}));
    movie.Add(PlaceAt(1, 2, "mc", 10, 20));
    movie.ShowFrame();
    swf::PlaceObject move;
    move.version = 2;
    move.depth = 1;
    move.move = true;
    swf::Matrix matrix;
    matrix.a = 2;
    matrix.d = 2;
    matrix.tx = 30 * 20;
    matrix.ty = 40 * 20;
    move.matrix = matrix;
    movie.Add(move);
    movie.ShowFrame();
    movie.ShowFrame();
    return movie;
}

class ClipPropertiesTest : public StageTest {};

TEST_F(ClipPropertiesTest, SetAndGetFollowFlashRules) {
    struct Case {
        const char* name;
        Value set;
        Value expected;
    };
    const Case cases[] = {
        // Positions are whole twips: the fraction of a twip is dropped.
        {"_x", Value(10.57), Value(10.55)},
        {"_y", Value(-3.333), Value(-3.3)},
        // Rotation comes back in -180..180.
        {"_rotation", Value(270), Value(-90)},
        {"_rotation", Value(-450), Value(-90)},
        // Alpha keeps 8.8 fixed point.
        {"_alpha", Value(33), Value(32.8125)},
        {"_xscale", Value(50), Value(50)},
        {"_yscale", Value(-25), Value(-25)},
        {"_width", Value(50), Value(50)},
        {"_height", Value(100), Value(100)},
        {"_visible", Value(0), Value(false)},
        {"_name", Value("renamed"), Value("renamed")},
        // Values that are not finite numbers leave a number property alone.
        {"_x", Value("none"), Value(10)},
        {"_alpha", Value(), Value(100)},
    };
    for (const Case& c : cases) {
        Load(PropertiesMovie());
        Object* mc = Clip("mc");
        ASSERT_NE(mc, nullptr);
        mc->Set(c.name, c.set);
        const Value got = mc->Get(c.name);
        if (c.expected.IsNumber()) {
            ASSERT_TRUE(got.IsNumber()) << c.name;
            EXPECT_NEAR(got.Number(), c.expected.Number(), 1e-9) << c.name;
        } else {
            EXPECT_EQ(Text(got), Text(c.expected)) << c.name;
        }
    }
}

TEST_F(ClipPropertiesTest, ScaleAndRotationStayAsSet) {
    Load(PropertiesMovie());
    Object* mc = Clip("mc");
    mc->Set("_xscale", Value(50));
    mc->Set("_rotation", Value(45));
    // The matrix alone could not tell a rotated, scaled clip's scale back exactly; the values
    // as set are kept.
    EXPECT_DOUBLE_EQ(mc->Get("_xscale").Number(), 50);
    EXPECT_DOUBLE_EQ(mc->Get("_yscale").Number(), 100);
    EXPECT_DOUBLE_EQ(mc->Get("_rotation").Number(), 45);
    // The bounds in the parent follow the rotated, scaled rectangle.
    const double w = 50 * std::cos(M_PI / 4) + 50 * std::sin(M_PI / 4);
    EXPECT_NEAR(mc->Get("_width").Number(), w, 0.05);
}

TEST_F(ClipPropertiesTest, ReadOnlyAndPathProperties) {
    Load(PropertiesMovie());
    Object* mc = Clip("mc");
    EXPECT_EQ(Text(mc->Get("_target")), "/mc");
    EXPECT_EQ(Text(Value(mc)), "_level0.mc");
    EXPECT_EQ(mc->TypeOfName(), "movieclip");
    EXPECT_EQ(mc->Get("_parent").GetObject(), Root());
    EXPECT_EQ(mc->Get("_root").GetObject(), Root());
    EXPECT_EQ(Text(Root()->Get("_target")), "/");
    EXPECT_EQ(Text(Root()->Get("_name")), "");
    EXPECT_DOUBLE_EQ(mc->Get("_currentframe").Number(), 1);
    mc->Set("_currentframe", Value(5));
    EXPECT_DOUBLE_EQ(mc->Get("_currentframe").Number(), 1);
    // Display property names ignore case even where variables do not.
    EXPECT_DOUBLE_EQ(mc->Get("_X").Number(), 10);
    // A child is reached by name through its parent.
    EXPECT_EQ(Root()->Get("mc").GetObject(), mc);
}

TEST_F(ClipPropertiesTest, TimelineNoLongerMovesAClipAScriptMoved) {
    Load(PropertiesMovie());
    Frames(1);
    Object* mc = Clip("mc");
    EXPECT_DOUBLE_EQ(mc->Get("_x").Number(), 30);
    EXPECT_DOUBLE_EQ(mc->Get("_xscale").Number(), 200);

    Load(PropertiesMovie());
    Clip("mc")->Set("_y", Value(5));
    Frames(1);
    mc = Clip("mc");
    EXPECT_DOUBLE_EQ(mc->Get("_x").Number(), 10);
    EXPECT_DOUBLE_EQ(mc->Get("_y").Number(), 5);
    EXPECT_DOUBLE_EQ(mc->Get("_xscale").Number(), 100);
}

TEST_F(ClipPropertiesTest, FrameScriptsReachClipsByPath) {
    MovieBuilder movie(200, 200, 12, 1, 6);
    movie.Add(Rect(1, 10, 10));
    movie.Add(Sprite(2, {TagOf(PlaceAt(1, 1)), Show()}));
    movie.Add(PlaceAt(1, 2, "Outer"));
    ActionBuilder a;
    // outer._x = 7; trace(OUTER._x); trace(_root.outer._target); trace(typeof outer);
    a.Push("outer").Op(kGetVariable).Push("_x").Push(7).Op(kSetMember);
    a.Push("OUTER").Op(kGetVariable).Push("_x").Op(kGetMember).Op(kTrace);
    a.Push("_root").Op(kGetVariable).Push("outer").Op(kGetMember).Push("_target").Op(kGetMember);
    a.Op(kTrace);
    a.Push("outer").Op(kGetVariable).Op(kTypeOf).Op(kTrace);
    movie.Add(Actions(a));
    movie.ShowFrame();
    Load(movie);
    EXPECT_EQ(traces, (std::vector<std::string>{"7", "/Outer", "movieclip"}));
}

}  // namespace
}  // namespace avm1_stage_test
