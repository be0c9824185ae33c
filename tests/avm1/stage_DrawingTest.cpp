// The drawing methods of movie clips, seen in the pictures the player draws: fills that close
// themselves, outlines above their fills, gradient boxes, alpha, clear, and the clip's size.
#include "tests/avm1/StageFixture.h"

#include "tests/display/DisplayFixtures.h"

namespace avm1_stage_test {
namespace {

using display_fixtures::Near;
using display_fixtures::Picture;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

class DrawingTest : public StageTest {
protected:
    // A 100x100 white movie with one empty clip "c" made by script.
    Object* Canvas(int version = 8) {
        MovieBuilder movie(100, 100, 12, 1, version);
        movie.Add(display_fixtures::Background(kWhite));
        movie.ShowFrame();
        Load(movie);
        Frames(1);
        const Value clip = Call(Root(), "createEmptyMovieClip", {Value("c"), Value(1)});
        EXPECT_TRUE(clip.IsObject());
        return clip.GetObject();
    }
    Value Draw(Object* clip, const std::string& method, std::vector<Value> args = {}) {
        return Call(clip, method, std::move(args));
    }
    void Path(Object* clip, std::vector<std::pair<int, int>> points) {
        Draw(clip, "moveTo", {Value(points[0].first), Value(points[0].second)});
        for (size_t i = 1; i < points.size(); ++i) {
            Draw(clip, "lineTo", {Value(points[i].first), Value(points[i].second)});
        }
    }
    Picture Shot() { return display_fixtures::Render(player, 100, 100); }
    Value Array(std::vector<Value> values) { return Value(machine.NewArray(std::move(values))); }
};

TEST_F(DrawingTest, AnOpenFigureClosesAndItsOutlineDrawsOnTop) {
    Object* c = Canvas();
    Draw(c, "lineStyle", {Value(4), Value(int(kBlue)), Value(100)});
    Draw(c, "beginFill", {Value(int(kRed))});
    // Three sides only: endFill adds the fourth, stroked like the others.
    Path(c, {{10, 10}, {90, 10}, {90, 90}, {10, 90}});
    Draw(c, "endFill");
    const Picture picture = Shot();
    EXPECT_TRUE(Near(picture.At(50, 50), kRed));
    EXPECT_TRUE(Near(picture.At(50, 10), kBlue));  // top edge
    EXPECT_TRUE(Near(picture.At(10, 50), kBlue));  // the closing edge
    EXPECT_TRUE(Near(picture.At(4, 50), kWhite));
    // The size counts half the line on each side.
    EXPECT_DOUBLE_EQ(c->Get("_width").Number(), 84);
    EXPECT_DOUBLE_EQ(c->Get("_height").Number(), 84);
}

TEST_F(DrawingTest, MoveToStartsAnotherFigureOfTheSameFill) {
    Object* c = Canvas();
    Draw(c, "beginFill", {Value(int(kRed)), Value(50)});
    Path(c, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    Path(c, {{60, 60}, {100, 60}, {100, 100}, {60, 100}});
    // No endFill: the open fill shows as if closed.
    const Picture picture = Shot();
    EXPECT_TRUE(Near(picture.At(20, 20), 0xFF8080, 3));
    EXPECT_TRUE(Near(picture.At(80, 80), 0xFF8080, 3));
    EXPECT_TRUE(Near(picture.At(50, 50), kWhite));
    // Lines drawn without a line style move the pen but show nothing.
    EXPECT_TRUE(Near(picture.At(50, 0), kWhite));
}

TEST_F(DrawingTest, GradientBoxSpansItsRectangle) {
    Object* c = Canvas();
    Object* box = machine.NewObject();
    for (auto [name, value] : std::vector<std::pair<const char*, int>>{
             {"x", 0}, {"y", 0}, {"w", 100}, {"h", 100}, {"r", 0}}) {
        box->Set(name, Value(value));
    }
    box->Set("matrixType", Value("box"));
    Draw(c, "beginGradientFill",
         {Value("linear"), Array({Value(int(kRed)), Value(int(kBlue))}),
          Array({Value(100), Value(100)}), Array({Value(0), Value(255)}), Value(box)});
    Path(c, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    Draw(c, "endFill");
    const Picture picture = Shot();
    EXPECT_TRUE(Near(picture.At(1, 50), kRed, 8));
    EXPECT_TRUE(Near(picture.At(98, 50), kBlue, 8));
    EXPECT_TRUE(Near(picture.At(50, 50), 0x800080, 8));
    // The same colour down a column: the gradient runs along x only.
    EXPECT_EQ(picture.At(30, 5), picture.At(30, 95));
}

TEST_F(DrawingTest, ClearTakesTheDrawingAndTheStylesAway) {
    Object* c = Canvas();
    Draw(c, "lineStyle", {Value(10), Value(int(kBlue))});
    Draw(c, "beginFill", {Value(int(kRed))});
    Path(c, {{10, 10}, {90, 10}, {90, 90}});
    Draw(c, "clear");
    EXPECT_DOUBLE_EQ(c->Get("_width").Number(), 0);
    // After clear there is no line style and no fill: these edges are not drawn.
    Path(c, {{0, 50}, {100, 50}});
    const Picture picture = Shot();
    for (auto [x, y] : std::vector<std::pair<int, int>>{{50, 50}, {80, 20}, {50, 12}}) {
        EXPECT_TRUE(Near(picture.At(x, y), kWhite)) << x << "," << y;
    }
}

TEST_F(DrawingTest, CurvesAndArgumentsScriptsGetWrong) {
    Object* c = Canvas();
    Draw(c, "lineStyle", {Value(2), Value(int(kBlue))});
    // Too few arguments: nothing happens.
    Draw(c, "lineTo", {Value(50)});
    Draw(c, "curveTo", {Value(50), Value(50), Value(100)});
    EXPECT_DOUBLE_EQ(c->Get("_width").Number(), 0);
    Draw(c, "moveTo", {Value(0), Value(50)});
    Draw(c, "curveTo", {Value(50), Value(0), Value(100), Value(50)});
    // The curve's top is halfway to its control point (y = 25), not at the control point.
    const Picture picture = Shot();
    EXPECT_TRUE(Near(picture.At(50, 25), kBlue, 60));
    EXPECT_TRUE(Near(picture.At(50, 5), kWhite));
}

TEST_F(DrawingTest, SetMaskShowsAClipOnlyThroughAnother) {
    Object* c = Canvas();
    Draw(c, "beginFill", {Value(int(kRed))});
    Path(c, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Value made = Call(Root(), "createEmptyMovieClip", {Value("m"), Value(2)});
    ASSERT_TRUE(made.IsObject());
    Object* m = made.GetObject();
    Draw(m, "beginFill", {Value(int(kBlue))});
    Path(m, {{0, 0}, {50, 0}, {50, 50}, {0, 50}});
    m->Set("_x", Value(10));  // the mask counts where it stands on the stage
    Draw(c, "setMask", {Value(m)});
    Picture picture = Shot();
    EXPECT_TRUE(Near(picture.At(30, 25), kRed));     // inside the mask
    EXPECT_TRUE(Near(picture.At(5, 25), kWhite));    // left of the moved mask
    EXPECT_TRUE(Near(picture.At(80, 80), kWhite));   // outside it
    // Taking the mask away shows the whole clip, and the former mask draws again.
    Draw(c, "setMask", {Value()});
    picture = Shot();
    EXPECT_TRUE(Near(picture.At(80, 80), kRed));
    EXPECT_TRUE(Near(picture.At(30, 25), kBlue));
    // A mask named by its path works the same; a removed mask leaves the clip unmasked.
    Draw(c, "setMask", {Value("_root.m")});
    EXPECT_TRUE(Near(Shot().At(80, 80), kWhite));
    Draw(m, "removeMovieClip");
    EXPECT_TRUE(Near(Shot().At(80, 80), kRed));
}

TEST_F(DrawingTest, DrawingMethodsArriveWithSwf6) {
    Object* c = Canvas(5);
    EXPECT_TRUE(c->Get("lineTo").IsUndefined());
}

}  // namespace
}  // namespace avm1_stage_test
