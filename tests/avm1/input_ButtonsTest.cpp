// The pointer and the keyboard reaching buttons, clips acting as buttons, clip events and the
// Mouse and Key listeners, through the player's input (Interaction.h), on movies made here.
#include <gtest/gtest.h>

#include "flash/display/Button.h"
#include "flash/display/Interaction.h"
#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

using display::ButtonState;
using swf::ButtonCondition::IdleToOverUp;
using swf::ButtonCondition::OutDownToIdle;
using swf::ButtonCondition::OverDownToOutDown;
using swf::ButtonCondition::OverDownToOverUp;
using swf::ButtonCondition::OverUpToIdle;
using swf::ButtonCondition::OverUpToOverDown;

render::Point At(double x, double y) { return {x * 20, y * 20}; }

swf::ButtonRecord Record(uint16_t id, bool up, bool over, bool down, bool hit) {
    swf::ButtonRecord record;
    record.characterId = id;
    record.depth = 1;
    record.stateUp = up;
    record.stateOver = over;
    record.stateDown = down;
    record.stateHitTest = hit;
    return record;
}

swf::ButtonAction Condition(uint16_t conditions, const std::string& text) {
    ActionBuilder code = TraceText(text);
    code.End();
    return swf::ButtonAction{conditions, code.Bytes()};
}

// A triangle with its right angle at the top left: (0,0), (w,0), (0,h).
swf::DefineShape Triangle(uint16_t id, int width, int height) {
    swf::DefineShape shape = Rect(id, width, height);
    shape.records.clear();
    swf::StyleChangeRecord start;
    start.moveTo = std::make_pair(0, 0);
    start.fillStyle1 = 1;
    shape.records.push_back(start);
    shape.records.push_back(swf::StraightEdgeRecord{width * 20, 0});
    shape.records.push_back(swf::StraightEdgeRecord{-width * 20, height * 20});
    shape.records.push_back(swf::StraightEdgeRecord{0, -height * 20});
    return shape;
}

class InputTest : public StageTest {
protected:
    display::Interaction& Input() { return player.Input(); }
    display::Button* ButtonNamed(const std::string& name) {
        return dynamic_cast<display::Button*>(player.Root()->ChildByName(name));
    }
    // Traces since the last call.
    std::vector<std::string> Take() { return std::exchange(traces, {}); }
};

// A button whose up, over and down states show shapes 1, 2 and 3 and whose hit area is the
// triangle 4, placed at (50, 50) with its condition actions tracing.
MovieBuilder ButtonMovie(int version = 8) {
    MovieBuilder movie(200, 200, 12, 1, version);
    movie.Add(Rect(1, 100, 100)).Add(Rect(2, 100, 100)).Add(Rect(3, 100, 100));
    movie.Add(Triangle(4, 100, 100));
    swf::DefineButton button;
    button.id = 5;
    button.version = 2;
    button.records = {Record(1, true, false, false, false), Record(2, false, true, false, false),
                      Record(3, false, false, true, false), Record(4, false, false, false, true)};
    button.records[3].depth = 2;
    button.actions = {Condition(IdleToOverUp, "rollOver"), Condition(OverUpToIdle, "rollOut"),
                      Condition(OverUpToOverDown, "press"), Condition(OverDownToOverUp, "release"),
                      Condition(OverDownToOutDown, "dragOut"),
                      Condition(OutDownToIdle, "releaseOutside"),
                      // on(keyPress "p") and on(keyPress "<Left>")
                      Condition(uint16_t('p' << 1), "key p"), Condition(uint16_t(1 << 1), "key left")};
    movie.Add(button);
    movie.Add(PlaceAt(1, 5, "b", 50, 50));
    movie.ShowFrame();
    return movie;
}

TEST_F(InputTest, ButtonStatesFollowThePointerOverItsHitShape) {
    Load(ButtonMovie());
    display::Button* button = ButtonNamed("b");
    ASSERT_NE(button, nullptr);
    auto shown = [&] { return button->Children().begin()->second->CharacterId(); };
    EXPECT_EQ(shown(), 1);

    // Inside the hit triangle's bounds but outside the triangle: nothing.
    Input().MouseMove(At(140, 140));
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(Input().WantsHandCursor());

    struct Step {
        const char* what;
        int kind;  // 0 move, 1 down, 2 up
        double x, y;
        std::vector<std::string> traces;
        uint16_t shown;
    };
    const Step steps[] = {
        {"over", 0, 60, 60, {"rollOver"}, 2},
        {"press", 1, 60, 60, {"press"}, 3},
        {"release", 2, 60, 60, {"release"}, 2},
        {"out", 0, 10, 10, {"rollOut"}, 1},
        {"back over", 0, 55, 55, {"rollOver"}, 2},
        {"press again", 1, 55, 55, {"press"}, 3},
        {"drag out", 0, 10, 10, {"dragOut"}, 2},
        {"release outside", 2, 10, 10, {"releaseOutside"}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.kind == 0) Input().MouseMove(At(step.x, step.y));
        if (step.kind == 1) Input().MouseDown(At(step.x, step.y));
        if (step.kind == 2) Input().MouseUp(At(step.x, step.y));
        EXPECT_EQ(Take(), step.traces);
        EXPECT_EQ(shown(), step.shown);
    }
}

TEST_F(InputTest, KeyPressConditionsRunForTheirKeyOnly) {
    Load(ButtonMovie());
    Input().KeyDown('Q', 'q');
    Input().TextInput('q');
    Input().KeyUp('Q');
    EXPECT_TRUE(Take().empty());
    // A character key's condition runs for the character it types, not for the key.
    Input().KeyDown('P', 'p');
    EXPECT_TRUE(Take().empty());
    Input().TextInput('p');
    EXPECT_TRUE(Input().KeyIsDown('P'));
    Input().KeyUp('P');
    EXPECT_FALSE(Input().KeyIsDown('P'));
    Input().KeyDown(display::KeyCode::Left, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"key p", "key left"}));
}

TEST_F(InputTest, DisabledButtonsAndHandCursor) {
    MovieBuilder movie = ButtonMovie();
    ActionBuilder script;
    // b.enabled = false after the first frame's placement.
    script.Push("b").Op(kGetVariable).Push("enabled").Push(false).Op(kSetMember);
    movie.Add(Actions(script)).ShowFrame();
    Load(movie);
    Input().MouseMove(At(60, 60));
    EXPECT_EQ(Take(), (std::vector<std::string>{"rollOver"}));
    EXPECT_TRUE(Input().WantsHandCursor());
    Frames(1);
    Input().MouseMove(At(10, 10));
    Input().MouseMove(At(60, 60));
    Input().MouseDown(At(60, 60));
    // The rollOut happened; the disabled button takes nothing more.
    EXPECT_EQ(Take(), (std::vector<std::string>{"rollOut"}));
    EXPECT_FALSE(Input().WantsHandCursor());
}

// A clip with on(press)/on(release) handlers over the button: it takes the pointer, and the
// broadcast events reach every clip and then the Mouse listeners.
TEST_F(InputTest, ClipsActingAsButtonsAndBroadcastOrder) {
    MovieBuilder clipMovie(200, 200, 12, 1, 8);
    clipMovie.Add(Rect(1, 100, 100)).Add(Sprite(6, {TagOf(PlaceAt(1, 1)), Show()}));
    swf::PlaceObject place = PlaceAt(2, 6, "c", 0, 0);
    place.clipActions = Events({{swf::ClipEvent::Press, TraceText("clip press")},
                                {swf::ClipEvent::Release, TraceText("clip release")},
                                {swf::ClipEvent::MouseDown, TraceText("clip mouseDown")}});
    clipMovie.Add(place);
    // Mouse.addListener({onMouseDown: function () { trace("listener"); }})
    ActionBuilder body = TraceText("listener");
    ActionBuilder script;
    script.Push("onMouseDown").DefineFunction("", {}, body).Push(1.0).Op(kInitObject);
    script.Push(1.0).Push("Mouse").Op(kGetVariable).Push("addListener").Op(kCallMethod).Op(kPop);
    clipMovie.Add(Actions(script)).ShowFrame();
    Load(clipMovie);
    Input().MouseMove(At(50, 50));
    EXPECT_TRUE(Input().WantsHandCursor());
    Input().MouseDown(At(50, 50));
    Input().MouseUp(At(50, 50));
    EXPECT_EQ(Take(), (std::vector<std::string>{"clip mouseDown", "listener", "clip press",
                                                "clip release"}));
    // Outside the clip's shapes the broadcast still arrives; no press.
    Input().MouseDown(At(150, 150));
    EXPECT_EQ(Take(), (std::vector<std::string>{"clip mouseDown", "listener"}));
}

TEST_F(InputTest, KeyObjectAnswersFromTheKeyboard) {
    MovieBuilder movie(100, 100, 12, 1, 8);
    // Key.addListener({onKeyDown: function () { trace(Key.getCode() + " " + Key.getAscii()); }})
    ActionBuilder body;
    body.Push(0.0).Push("Key").Op(kGetVariable).Push("getCode").Op(kCallMethod);
    body.Push(" ").Op(kAdd2);
    body.Push(0.0).Push("Key").Op(kGetVariable).Push("getAscii").Op(kCallMethod).Op(kAdd2);
    body.Op(kTrace);
    ActionBuilder script;
    script.Push("onKeyDown").DefineFunction("", {}, body).Push(1.0).Op(kInitObject);
    script.Push(1.0).Push("Key").Op(kGetVariable).Push("addListener").Op(kCallMethod).Op(kPop);
    movie.Add(Actions(script)).ShowFrame();
    Load(movie);
    Input().KeyDown('A', 'a');
    Input().KeyDown(display::KeyCode::Enter, 13);
    EXPECT_EQ(Take(), (std::vector<std::string>{"65 97", "13 13"}));
}

TEST_F(InputTest, DraggedClipFollowsThePointerWithinItsBounds) {
    MovieBuilder movie(200, 200, 12, 1, 8);
    movie.Add(Rect(1, 10, 10)).Add(Sprite(2, {TagOf(PlaceAt(1, 1)), Show()}));
    movie.Add(PlaceAt(1, 2, "target", 150, 150));
    movie.Add(PlaceAt(2, 2, "d", 20, 20));
    ActionBuilder script;
    // d.startDrag(true, 0, 0, 100, 200)
    script.Push(200.0).Push(100.0).Push(0.0).Push(0.0).Push(true).Push(5.0);
    script.Push("d").Op(kGetVariable).Push("startDrag").Op(kCallMethod).Op(kPop);
    movie.Add(Actions(script)).ShowFrame();
    Load(movie);
    display::DisplayObject* dragged = player.Root()->ChildByName("d");
    ASSERT_NE(dragged, nullptr);
    // From the start of the drag the timeline no longer moves it.
    EXPECT_TRUE(dragged->TransformedByScript());
    Input().MouseMove(At(40, 60));
    EXPECT_EQ(dragged->Matrix().tx, 40 * 20);
    EXPECT_EQ(dragged->Matrix().ty, 60 * 20);
    // Past the right edge of the bounds: held at x = 100; over the other clip: its path.
    Input().MouseMove(At(155, 155));
    EXPECT_EQ(dragged->Matrix().tx, 100 * 20);
    EXPECT_EQ(Text(Clip("d")->Get("_droptarget")), "/target");
    Input().MouseMove(At(100, 100));
    EXPECT_EQ(Text(Clip("d")->Get("_droptarget")), "");
    Input().StopDrag();
    Input().MouseMove(At(10, 10));
    EXPECT_EQ(dragged->Matrix().tx, 100 * 20);
}

}  // namespace
}  // namespace avm1_stage_test
