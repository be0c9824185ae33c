// The timeline as scripts meet it: placements on occupied depths, what a rewinding goto keeps,
// the frame values of GotoFrame2 and WaitForFrame2, code whose clip leaves the stage, and the
// Stage object.
#include "tests/avm1/StageFixture.h"

#include "flash/display/MovieClip.h"

namespace avm1_stage_test {
namespace {

// A sprite whose first frame traces `text`.
swf::DefineSprite TracingSprite(uint16_t id, const std::string& text) {
    return Sprite(id, {TagOf(Actions(TraceText(text))), Show()});
}

swf::RemoveObject RemoveAt(uint16_t depth) {
    swf::RemoveObject remove;
    remove.depth = depth;
    return remove;
}

class TimelineScriptsTest : public StageTest {
protected:
    // The player's own warnings go where scripts' traces go, as in Flash Player's log.
    TimelineScriptsTest() {
        player.SetTraceOutput([this](std::string_view line) { traces.emplace_back(line); });
    }

    display::MovieClip& RootClip() { return *player.Root(); }
    void Run(ActionBuilder code) {
        code.End();
        machine.RunCode(RootClip(), code.Bytes());
    }
};

TEST_F(TimelineScriptsTest, PlacementOnAnOccupiedDepthIsRefused) {
    // The refusal is silent for older movies; from SWF 10 on it leaves a warning in the trace.
    for (const auto& [version, warned] : {std::pair{8, false}, std::pair{10, true}}) {
        SCOPED_TRACE(version);
        traces.clear();
        MovieBuilder movie(100, 100, 12, 1, version);
        movie.Add(TracingSprite(1, "first"));
        movie.Add(TracingSprite(2, "second"));
        movie.Add(PlaceAt(1, 1, "a"));
        movie.Add(PlaceAt(1, 2, "b"));
        movie.ShowFrame();
        Load(movie);
        Frames(1);
        std::vector<std::string> expected{"first"};
        if (warned) expected.insert(expected.begin(), "Warning: Failed to place object at depth 1.");
        EXPECT_EQ(traces, expected);
        ASSERT_NE(RootClip().ChildAtDepth(1), nullptr);
        EXPECT_EQ(RootClip().ChildAtDepth(1)->Name(), "a");
    }
}

TEST_F(TimelineScriptsTest, RewindKeepsClipsWhosePlacementMatchesTheTargetFrame) {
    // Frame 1 places "a" and "b"; frame 2 removes them; frame 3 places "c" (ratio 7) and "d"
    // (ratio 0) at their depths, and goes back to frame 1.
    MovieBuilder movie(100, 100, 12, 3, 8);
    movie.Add(Sprite(1, {Show()}));
    movie.Add(PlaceAt(1, 1, "a"));
    movie.Add(PlaceAt(2, 1, "b"));
    movie.ShowFrame();
    movie.Add(RemoveAt(1));
    movie.Add(RemoveAt(2));
    movie.ShowFrame();
    swf::PlaceObject c = PlaceAt(1, 1, "c");
    c.ratio = 7;
    swf::PlaceObject d = PlaceAt(2, 1, "d");
    d.ratio = 0;
    movie.Add(c);
    movie.Add(d);
    ActionBuilder back;
    back.GotoFrame(0).Op(kStop);
    movie.Add(Actions(back));
    movie.ShowFrame();
    Load(movie);
    Frames(3);
    ASSERT_EQ(RootClip().CurrentFrame(), 1u);
    // "c" is another instance than frame 1's (its ratio differs) and is made anew; "d" is taken
    // for frame 1's and stays, its name unchanged (later placements never rename).
    ASSERT_NE(RootClip().ChildAtDepth(1), nullptr);
    ASSERT_NE(RootClip().ChildAtDepth(2), nullptr);
    EXPECT_EQ(RootClip().ChildAtDepth(1)->Name(), "a");
    EXPECT_EQ(RootClip().ChildAtDepth(2)->Name(), "d");
}

TEST_F(TimelineScriptsTest, RewindLeavesClipsSwappedToScriptDepths) {
    MovieBuilder movie(100, 100, 12, 2, 8);
    movie.Add(Sprite(1, {Show()}));
    movie.Add(PlaceAt(1, 1, "a"));
    movie.ShowFrame();
    movie.ShowFrame();
    Load(movie);
    Frames(1);
    ASSERT_EQ(RootClip().CurrentFrame(), 2u);
    Object* a = Clip("a");
    ASSERT_NE(a, nullptr);
    Call(a, "swapDepths", {Value(10)});
    Frames(1);  // loops back to frame 1, which places another "a" at depth 1
    ASSERT_EQ(RootClip().CurrentFrame(), 1u);
    EXPECT_NE(RootClip().ChildAtDepth(10 + display::kScriptDepthBias), nullptr);
    EXPECT_NE(RootClip().ChildAtDepth(1), nullptr);
}

// Frame values of gotoAndStop (GotoFrame2) from frame 2 of a six-frame timeline whose frame 4
// is labelled "undefined" and frame 5 "4.5".
TEST_F(TimelineScriptsTest, GotoFrame2FrameValues) {
    MovieBuilder movie(100, 100, 12, 6, 8);
    ActionBuilder stop;
    stop.Op(kStop);
    movie.Add(Actions(stop));
    for (int frame = 1; frame <= 6; ++frame) {
        if (frame == 4) movie.Add(swf::FrameLabel{"undefined"});
        if (frame == 5) movie.Add(swf::FrameLabel{"4.5"});
        movie.ShowFrame();
    }
    Load(movie);
    Frames(1);
    struct Case {
        const char* what;
        ActionBuilder::PushValue value;
        uint16_t bias;
        uint32_t frame;
    };
    const Case cases[] = {
        {"zero names no frame", int32_t(0), 0, 2},
        {"negative numbers name no frame", int32_t(-100), 0, 2},
        {"a whole number", int32_t(3), 0, 3},
        {"whole numbers wrap to 32 bits", 4294967299.0, 0, 3},
        {"a fraction is a label", 4.5, 0, 5},
        {"undefined is a label", ActionBuilder::Undefined{}, 0, 4},
        {"a string of digits", std::string("6"), 0, 6},
        {"an unknown label", std::string("nowhere"), 0, 2},
        {"the scene bias adds to numbers", int32_t(3), 2, 5},
        {"the scene bias adds to labels", 4.5, 1, 6},
    };
    for (const Case& c : cases) {
        RootClip().GotoFrame(2, true);
        ActionBuilder code;
        code.Push(c.value);
        if (c.bias) {
            code.Record(kGotoFrame2, {2, uint8_t(c.bias), uint8_t(c.bias >> 8)});
        } else {
            code.GotoFrame2(false);
        }
        Run(code);
        EXPECT_EQ(RootClip().CurrentFrame(), c.frame) << c.what;
    }
}

TEST_F(TimelineScriptsTest, WaitForFrame2CountsEveryFrameATimelineCanHoldAsLoaded) {
    MovieBuilder movie(100, 100, 12, 1, 8);
    movie.ShowFrame();
    Load(movie);
    Frames(1);
    struct Case {
        ActionBuilder::PushValue frame;
        bool loaded;
    };
    const Case cases[] = {
        {int32_t(0), true},           {int32_t(16001), true},  {int32_t(16002), false},
        {std::string("abc"), true},   {16002.5, true},         {2147483648.0, false},
        {2147483649.0, true},         {std::string("16002"), false},
    };
    for (const Case& c : cases) {
        traces.clear();
        ActionBuilder code;
        code.Push(c.frame).Record(kWaitForFrame2, {2}).Push("loaded").Op(kTrace);
        Run(code);
        EXPECT_EQ(traces.size(), c.loaded ? 1u : 0u) << Text(Value(double(&c - cases)));
    }
}

TEST_F(TimelineScriptsTest, CodeEndsAfterACallThatTookItsClipOffTheStage) {
    // Sprite 1 makes its parent go to frame 2, which removes it, by a method call; sprite 2 does
    // the same by a GotoFrame action, after which its code goes on.
    ActionBuilder byCall;
    byCall.Push("call start").Op(kTrace);
    byCall.Push(2).Push(1).Push("_parent").Op(kGetVariable).Push("gotoAndStop").Op(kCallMethod);
    byCall.Op(kPop).Push("call after").Op(kTrace);
    ActionBuilder byAction;
    byAction.Push("action start").Op(kTrace);
    byAction.SetTarget("_root").GotoFrame(1).SetTarget("");
    byAction.Push("action after").Op(kTrace);
    for (auto [code, name] : {std::pair{byCall, "call"}, std::pair{byAction, "action"}}) {
        traces.clear();
        MovieBuilder movie(100, 100, 12, 2, 8);
        movie.Add(Sprite(1, {TagOf(Actions(code)), Show()}));
        ActionBuilder stop;
        stop.Op(kStop);
        movie.Add(Actions(stop));
        movie.Add(PlaceAt(1, 1, "clip"));
        movie.ShowFrame();
        movie.Add(RemoveAt(1));
        movie.ShowFrame();
        Load(movie);
        Frames(1);
        const std::string start = std::string(name) + " start";
        if (std::string(name) == "call") {
            EXPECT_EQ(traces, (std::vector<std::string>{start}));
        } else {
            EXPECT_EQ(traces, (std::vector<std::string>{start, "action after"}));
        }
    }
}

TEST_F(TimelineScriptsTest, StageObjectSettings) {
    MovieBuilder movie(550, 400, 12, 1, 8);
    movie.ShowFrame();
    Load(movie);
    Frames(1);
    Object* stage = machine.Global()->Get("Stage").GetObject();
    ASSERT_NE(stage, nullptr);
    EXPECT_DOUBLE_EQ(stage->Get("width").Number(), 550);
    EXPECT_DOUBLE_EQ(stage->Get("height").Number(), 400);
    stage->Set("width", Value(10));
    EXPECT_DOUBLE_EQ(stage->Get("width").Number(), 550);

    const std::pair<Value, std::string> aligns[] = {
        {Value("TL"), "LT"},   {Value("br"), "RB"}, {Value("xyz"), ""},
        {Value(true), "TR"},   {Value("TllLBbbtRrrlBr"), "LTRB"},
    };
    for (const auto& [set, got] : aligns) {
        stage->Set("align", set);
        EXPECT_EQ(Text(stage->Get("align")), got) << Text(set);
    }
    const std::pair<Value, std::string> modes[] = {
        {Value("EXACTFIT"), "exactFit"}, {Value("noborder"), "noBorder"},
        {Value("unknown"), "showAll"},   {Value(true), "showAll"},
    };
    for (const auto& [set, got] : modes) {
        stage->Set("scaleMode", set);
        EXPECT_EQ(Text(stage->Get("scaleMode")), got) << Text(set);
    }

    // Entering noScale changes the size scripts see: listeners hear onResize.
    Object* listener = machine.NewObject();
    int resized = 0;
    listener->Set("onResize", Value(static_cast<Object*>(machine.NewNative(
                                  [&resized](Machine&, const Value&, std::span<const Value>) {
                                      ++resized;
                                      return Value();
                                  }))));
    Call(stage, "addListener", {Value(listener)});
    stage->Set("scaleMode", Value("noScale"));
    stage->Set("scaleMode", Value("noScale"));
    EXPECT_EQ(resized, 1);
    EXPECT_TRUE(stage->Get("showMenu").Boolean());
}

TEST_F(TimelineScriptsTest, MouseShowAndHideAnswerWhetherThePointerWasVisible) {
    MovieBuilder movie(100, 100, 12, 1, 8);
    movie.ShowFrame();
    Load(movie);
    Object* mouse = machine.Global()->Get("Mouse").GetObject();
    ASSERT_NE(mouse, nullptr);
    EXPECT_DOUBLE_EQ(Call(mouse, "hide").Number(), 1);
    EXPECT_DOUBLE_EQ(Call(mouse, "hide").Number(), 0);
    EXPECT_DOUBLE_EQ(Call(mouse, "show").Number(), 0);
    EXPECT_DOUBLE_EQ(Call(mouse, "show").Number(), 1);
}

}  // namespace
}  // namespace avm1_stage_test
