// What scripts that build an interface rely on: text formats copied property by property, shapes
// measured by the bounds their definitions state, and getTimer moving while a frame's scripts run.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

using Lines = std::vector<std::string>;

class ScriptedInterfaceTest : public StageTest {
protected:
    // A one-frame movie whose frame runs `script`.
    void RunFrame(ActionBuilder script, std::vector<swf::TagBody> definitions = {}) {
        MovieBuilder movie(200, 200, 12, 1, 8);
        for (auto& definition : definitions) movie.Add(std::move(definition));
        movie.Add(Actions(std::move(script)));
        movie.ShowFrame();
        Load(movie);
    }
};

// b = new TextFormat(); for (k in a) b[k] = a[k]; with `a` made by new TextFormat(args...).
ActionBuilder CopyFormat(const std::vector<ActionBuilder::PushValue>& args) {
    ActionBuilder a;
    a.Push("a");
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push(int32_t(args.size())).Push("TextFormat").Op(kNewObject).Op(kSetVariable);
    a.Push("b").Push(int32_t(0)).Push("TextFormat").Op(kNewObject).Op(kSetVariable);
    a.Push("a").Op(kGetVariable).Op(kEnumerate2);
    a.Label("loop").StoreRegister(0).Push(ActionBuilder::Null{}).Op(kEquals2).If("end");
    a.Push("b").Op(kGetVariable).Push(ActionBuilder::Register{0});
    a.Push("a").Op(kGetVariable).Push(ActionBuilder::Register{0}).Op(kGetMember);
    a.Op(kSetMember).Jump("loop");
    a.Label("end");
    return a;
}

TEST_F(ScriptedInterfaceTest, ATextFormatCopiedByForInKeepsEveryAttribute) {
    // Component libraries clone a format this way before scaling its size for sub- and
    // superscripts; a format that lists nothing leaves the copy without a font or a size.
    ActionBuilder a = CopyFormat({std::string("Arial"), 20, 0xFF0000, true});
    for (const char* attribute : {"font", "size", "color", "bold", "italic"}) {
        a.Push("b").Op(kGetVariable).Push(attribute).Op(kGetMember).Op(kTrace);
    }
    RunFrame(a);
    EXPECT_EQ(traces, (Lines{"Arial", "20", "16711680", "true", "null"}));
}

TEST_F(ScriptedInterfaceTest, ForInOverATextFormatListsItsAttributesNotItsConstructor) {
    // for (k in new TextFormat()) if (k == "size" || k == "font" || k == "constructor")
    // trace(k);
    ActionBuilder a;
    a.Push(int32_t(0)).Push("TextFormat").Op(kNewObject).Op(kEnumerate2);
    a.Label("loop").StoreRegister(0).Push(ActionBuilder::Null{}).Op(kEquals2).If("end");
    for (const char* name : {"size", "font", "constructor"}) {
        const std::string skip = std::string("not_") + name;
        a.Push(ActionBuilder::Register{0}).Push(name).Op(kEquals2).Op(kNot).If(skip);
        a.Push(ActionBuilder::Register{0}).Op(kTrace);
        a.Label(skip);
    }
    a.Jump("loop");
    a.Label("end");
    RunFrame(a);
    std::sort(traces.begin(), traces.end());
    EXPECT_EQ(traces, (Lines{"font", "size"}));
}

// A stroke along a quadratic curve from (0, 0) to (200, 0) pixels through the control point
// (100, -200): the curve itself rises only to y = -100. The definition states the curve's own
// bounds, as Flash authoring writes them.
swf::DefineShape Arch(uint16_t id) {
    swf::DefineShape shape;
    shape.id = id;
    shape.version = 1;
    shape.bounds = {0, 4000, -2000, 0};
    swf::LineStyle line;
    line.width = 20;
    line.color = swf::Rgba::FromRgba(0x000000FF);
    shape.styles.lines.push_back(line);
    swf::StyleChangeRecord start;
    start.moveTo = std::make_pair(0, 0);
    start.lineStyle = 1;
    shape.records.push_back(start);
    shape.records.push_back(swf::CurvedEdgeRecord{2000, -4000, 2000, 4000});
    return shape;
}

TEST_F(ScriptedInterfaceTest, AShapeMeasuresByTheBoundsItsDefinitionStates) {
    // clip = the arch in a sprite; trace(clip._height); clip._height = 50; trace(clip._yscale);
    ActionBuilder a;
    a.Push("arch").Op(kGetVariable).Push("_height").Op(kGetMember).Op(kTrace);
    a.Push("arch").Op(kGetVariable).Push("_width").Op(kGetMember).Op(kTrace);
    a.Push("arch").Op(kGetVariable).Push("_height").Push(50).Op(kSetMember);
    a.Push("arch").Op(kGetVariable).Push("_yscale").Op(kGetMember).Op(kTrace);
    MovieBuilder movie(400, 400, 12, 1, 8);
    movie.Add(Arch(1));
    movie.Add(Sprite(2, {TagOf(PlaceAt(1, 1)), Show()}));
    movie.Add(PlaceAt(1, 2, "arch", 10, 250));
    movie.Add(Actions(a));
    movie.ShowFrame();
    Load(movie);
    EXPECT_EQ(traces, (Lines{"100", "200", "50"}));
}

TEST_F(ScriptedInterfaceTest, AShapeWithoutStatedBoundsMeasuresByItsEdges) {
    // Writers that leave the bounds empty still get a measurable shape.
    swf::DefineShape shape = Rect(1, 30, 40);
    shape.bounds = {0, 0, 0, 0};
    ActionBuilder a;
    a.Push("box").Op(kGetVariable).Push("_width").Op(kGetMember).Op(kTrace);
    a.Push("box").Op(kGetVariable).Push("_height").Op(kGetMember).Op(kTrace);
    MovieBuilder movie(400, 400, 12, 1, 8);
    movie.Add(shape);
    movie.Add(Sprite(2, {TagOf(PlaceAt(1, 1)), Show()}));
    movie.Add(PlaceAt(1, 2, "box"));
    movie.Add(Actions(a));
    movie.ShowFrame();
    Load(movie);
    EXPECT_EQ(traces, (Lines{"30", "40"}));
}

TEST_F(ScriptedInterfaceTest, ALoopWaitingForGetTimerEndsWithinTheFrame) {
    // stop = getTimer() + 10; n = 0; while (getTimer() < stop) n++; trace("done"); trace(n);
    ActionBuilder a;
    a.Push("stop").Op(kGetTime).Push(10).Op(kAdd2).Op(kSetVariable);
    a.Push("n").Push(int32_t(0)).Op(kSetVariable);
    a.Label("loop").Op(kGetTime).Push("stop").Op(kGetVariable).Op(kLess2).Op(kNot).If("end");
    a.Push("n").Push("n").Op(kGetVariable).Op(kIncrement).Op(kSetVariable).Jump("loop");
    a.Label("end");
    a.Push("done").Op(kTrace);
    a.Push("n").Op(kGetVariable).Op(kTrace);
    RunFrame(a);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], "done");
    EXPECT_TRUE(logs.empty()) << logs.front();
    // The same script waits the same number of rounds every run.
    const std::string rounds = traces[1];
    EXPECT_GT(std::stoi(rounds), 0);
    traces.clear();
    RunFrame(a);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[1], rounds);
}

TEST_F(ScriptedInterfaceTest, GetTimerNeverGoesBackAcrossFrames) {
    // Frame 1 spends script time; frame 2 must not read an earlier time than frame 1 ended at.
    ActionBuilder spend;
    spend.Push("stop").Op(kGetTime).Push(10).Op(kAdd2).Op(kSetVariable);
    spend.Label("loop").Op(kGetTime).Push("stop").Op(kGetVariable).Op(kLess2).If("loop");
    spend.Push("last").Op(kGetTime).Op(kSetVariable);
    ActionBuilder check;
    check.Op(kGetTime).Push("last").Op(kGetVariable).Op(kLess2).Op(kNot).Op(kTrace);
    MovieBuilder movie(200, 200, 12, 2, 8);
    movie.Add(Actions(spend));
    movie.ShowFrame();
    movie.Add(Actions(check));
    movie.ShowFrame();
    Load(movie);
    Frames(1);
    EXPECT_EQ(traces, (Lines{"true"}));
}

}  // namespace
}  // namespace avm1_stage_test
