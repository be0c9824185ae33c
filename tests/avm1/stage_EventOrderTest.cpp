// The order in which frame scripts, clip events and event methods run across nested clips, what
// a goto does to the frames it passes, and the timeline subset without a machine.
#include "tests/avm1/StageFixture.h"

#include "flash/display/MovieClip.h"

namespace avm1_stage_test {
namespace {

// onClipEvent(load), (enterFrame) and (unload) blocks tracing "<who> load" and so on.
swf::ClipActions Traced(const std::string& who) {
    return Events({{swf::ClipEvent::Load, TraceText(who + " load")},
                   {swf::ClipEvent::EnterFrame, TraceText(who + " enter")},
                   {swf::ClipEvent::Unload, TraceText(who + " unload")}});
}

// Root: frame 1 traces "root 1", gives outer an onEnterFrame method and places sprite 2
// ("outer", two frames) which places sprite 3 ("inner", one frame); frame 2 traces; frame 3
// removes outer.
MovieBuilder NestedMovie() {
    MovieBuilder movie(100, 100, 12, 3, 6);
    movie.Add(Sprite(3, {TagOf(Actions(TraceText("inner 1"))), Show()}));
    swf::PlaceObject inner = PlaceAt(1, 3, "inner");
    inner.clipActions = Traced("inner");
    movie.Add(Sprite(2, {TagOf(inner), TagOf(Actions(TraceText("outer 1"))), Show(),
                         TagOf(Actions(TraceText("outer 2"))), Show()}));
    ActionBuilder root1 = TraceText("root 1");
    ActionBuilder method = TraceText("outer method");
    root1.Push("outer").Op(kGetVariable).Push("onEnterFrame").DefineFunction("", {}, method);
    root1.Op(kSetMember);
    movie.Add(Actions(root1));
    swf::PlaceObject outer = PlaceAt(1, 2, "outer");
    outer.clipActions = Traced("outer");
    movie.Add(outer);
    movie.ShowFrame();
    movie.Add(Actions(TraceText("root 2")));
    movie.ShowFrame();
    swf::RemoveObject remove;
    remove.version = 2;
    remove.depth = 1;
    movie.Add(remove);
    movie.Add(Actions(TraceText("root 3")));
    movie.ShowFrame();
    return movie;
}

class EventOrderTest : public StageTest {};

TEST_F(EventOrderTest, NestedClipsFollowFlashOrder) {
    Load(NestedMovie());
    Frames(2);
    const std::vector<std::string> expected = {
        // Frame 1: the root's actions were met first; each new clip's load event comes before
        // its first frame's actions, a child's before its parent's frame actions.
        "root 1", "outer load", "inner load", "inner 1", "outer 1",
        // Frame 2: the newest clip first; clip events before event methods, both before the
        // clip's new frame.
        "inner enter", "outer enter", "outer method", "outer 2", "root 2",
        // Frame 3: the root removes outer before the queue runs: what outer and inner queued
        // this frame is dropped, their unload events run, children first.
        "inner unload", "outer unload", "root 3"};
    EXPECT_EQ(traces, expected);
}

// Root frames 1..4 trace "f1".."f4"; frame 1 goes to frame 3 and stops; frame 2 places a clip
// (kept in frame 3) whose load event traces.
MovieBuilder GotoMovie() {
    MovieBuilder movie(100, 100, 12, 4, 6);
    movie.Add(Sprite(2, {TagOf(Actions(TraceText("clip 1"))), Show()}));
    ActionBuilder f1 = TraceText("f1");
    f1.GotoFrame(2).Op(kStop);
    movie.Add(Actions(f1));
    movie.ShowFrame();
    swf::PlaceObject place = PlaceAt(1, 2, "clip");
    place.clipActions = Events({{swf::ClipEvent::Load, TraceText("clip load")}});
    movie.Add(place);
    movie.Add(Actions(TraceText("f2")));
    movie.ShowFrame();
    movie.Add(Actions(TraceText("f3")));
    movie.ShowFrame();
    movie.Add(Actions(TraceText("f4")));
    movie.ShowFrame();
    return movie;
}

TEST_F(EventOrderTest, GotoRunsOnlyTheTargetFramesActions) {
    Load(GotoMovie());
    Frames(2);
    // The clip of the frame passed over is made (its load event and first frame run); only the
    // target frame's own actions run, after it.
    EXPECT_EQ(traces, (std::vector<std::string>{"f1", "clip load", "clip 1", "f3"}));
    EXPECT_EQ(player.Root()->CurrentFrame(), 3u);
    EXPECT_NE(Clip("clip"), nullptr);
}

TEST_F(EventOrderTest, TimelineSubsetRunsWithoutAMachine) {
    display::MoviePlayer plain(10 << 16);
    std::string error;
    ASSERT_TRUE(plain.LoadBytes(GotoMovie().Write(), &error)) << error;
    plain.AdvanceFrame();
    EXPECT_EQ(plain.Root()->CurrentFrame(), 3u);
    EXPECT_FALSE(plain.Root()->Playing());
    ASSERT_NE(plain.Root()->ChildByName("clip"), nullptr);
    // Nothing ran through the script machine.
    EXPECT_TRUE(traces.empty());
}

}  // namespace
}  // namespace avm1_stage_test
