// Frame actions that drive timelines: stop, play, gotos by number and label, next/previous
// frame, tell-target paths, and the order in which clips' frame actions run.
#include <gtest/gtest.h>

#include "tests/display/DisplayFixtures.h"
#include "flash/control/PlayerVersion.h"
#include "flash/display/FrameActions.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace {

using namespace display_fixtures;
using flash::display::MovieClip;
using flash::display::MoviePlayer;

// Character ids: the red square shape and the sprite that places it.
constexpr uint16_t kShape = 1;
constexpr uint16_t kClip = 10;

// The main timeline has four frames ("end" labels frame 4) and places a three-frame sprite named
// "clip" in frame 1; `rootActions` run in the main timeline's frame 1, `clipActions` in the
// sprite's frame 1.
std::vector<uint8_t> ActionMovie(const Actions& rootActions, const Actions& clipActions) {
    // 200 twips is a 10 px red square.
    std::vector<swf::TagBody> tags{RectShape(kShape, 0, 0, 200, 200, 0xFF0000FF)};
    // The sprite's actions run in its frame 1, and three ShowFrames give it three frames.
    std::vector<swf::TagBody> sprite{Place(1, kShape), clipActions.Build(), swf::ShowFrame{},
                                     swf::ShowFrame{}, swf::ShowFrame{}};
    tags.push_back(Sprite(kClip, sprite));
    swf::PlaceObject place = Place(1, kClip);
    // The name lets ChildByName and the target paths "clip", "/clip" and "_root.clip" find the
    // sprite.
    place.name = "clip";
    // The label follows three ShowFrames, so it names the fourth frame.
    tags.insert(tags.end(), {place, rootActions.Build(), swf::ShowFrame{}, swf::ShowFrame{},
                             swf::ShowFrame{}, Label("end"), swf::ShowFrame{}});
    return Movie(tags);
}

// Frame numbers here are one-based, as the player reports them: 1 is the first frame.
struct Outcome {
    uint32_t rootFrame;
    bool rootPlaying;
    uint32_t clipFrame;
    bool clipPlaying;
};

// A fresh player per call; frame 1's actions have already run once LoadBytes returns, which is why
// zero advances can already show a moved frame.
Outcome RunMovie(const Actions& rootActions, const Actions& clipActions, int advances) {
    MoviePlayer player(kPlayerVersion);
    std::string error;
    EXPECT_TRUE(player.LoadBytes(ActionMovie(rootActions, clipActions), &error)) << error;
    for (int i = 0; i < advances; ++i) player.AdvanceFrame();
    // The sprite is placed on frame 1 and never removed, so the lookup is expected to succeed; the
    // result is not checked for null.
    MovieClip* clip = player.Root()->ChildByName("clip")->AsMovieClip();
    return {player.Root()->CurrentFrame(), player.Root()->Playing(), clip->CurrentFrame(),
            clip->Playing()};
}

TEST(FrameActions, TimelineControlOfTheMainTimeline) {
    struct Case {
        const char* name;
        Actions actions;
        int advances;
        uint32_t frame;
        bool playing;
    };
    // Traces: "gotoAndPlay by number" jumps to frame 3 at load and one advance reaches 4;
    // "nextFrame" stops at 2, so advancing changes nothing; "END" finds "end", so labels match
    // regardless of case; PushInt(3) reaches the same frame 3 as the zero-based GotoFrame(2).
    const Case cases[] = {
        {"stop", Actions().Stop(), 2, 1, false},
        {"gotoAndStop by number", Actions().GotoFrame(2), 2, 3, false},
        {"gotoAndPlay by number", Actions().GotoFrame(2).Play(), 1, 4, true},
        {"gotoAndStop by label", Actions().GoToLabel("END"), 1, 4, false},
        {"unknown label", Actions().GoToLabel("nowhere"), 1, 2, true},
        {"nextFrame", Actions().NextFrame(), 2, 2, false},
        {"prevFrame at frame 1", Actions().PreviousFrame(), 1, 1, false},
        {"GotoFrame2 with a number", Actions().PushInt(3).GotoFrame2(false), 1, 3, false},
        // Looping back to frame 1 runs its actions again, which jump to "end" again.
        {"GotoFrame2 with a label, playing", Actions().PushString("end").GotoFrame2(true), 1, 4,
         true},
        {"GotoFrame2 with path:frame", Actions().PushString("/:2").GotoFrame2(false), 0, 2, false},
        {"stop then play", Actions().Stop().Play(), 1, 2, true},
    };
    for (const auto& c : cases) {
        // The sprite gets no actions here, so only the main timeline's state is compared.
        const Outcome outcome = RunMovie(c.actions, Actions(), c.advances);
        EXPECT_EQ(outcome.rootFrame, c.frame) << c.name;
        EXPECT_EQ(outcome.rootPlaying, c.playing) << c.name;
    }
}

TEST(FrameActions, TellTargetPaths) {
    struct Case {
        const char* name;
        Actions root;
        Actions clip;
        Outcome expected;
    };
    // Traces after two advances: "dot path" sends the sprite to its index 1 (frame 2) and stops it
    // while the root plays on to 3; a missing target drops the Stop instead of applying it to the
    // root; ".." with GotoFrame(1) stops the root at frame 2.
    const Case cases[] = {
        {"slash path from the root",
         Actions().SetTarget("/clip").Stop().SetTarget(""),
         Actions(),
         {3, true, 1, false}},
        {"dot path", Actions().SetTarget("clip").GotoFrame(1), Actions(), {3, true, 2, false}},
        {"_root.clip", Actions().SetTarget("_root.clip").Stop(), Actions(), {3, true, 1, false}},
        {"empty target returns to the owner",
         Actions().SetTarget("clip").SetTarget("").Stop(),
         Actions(),
         {1, false, 3, true}},
        {"missing target does nothing",
         Actions().SetTarget("nobody").Stop(),
         Actions(),
         {3, true, 3, true}},
        {"_parent from the sprite",
         Actions(),
         Actions().SetTarget("_parent").Stop(),
         {1, false, 3, true}},
        {"../ from the sprite",
         Actions(),
         Actions().SetTarget("..").GotoFrame(1),
         {2, false, 3, true}},
        {"_root from the sprite",
         Actions(),
         Actions().SetTarget("_root").NextFrame(),
         {2, false, 3, true}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunMovie(c.root, c.clip, 2);
        EXPECT_EQ(outcome.rootFrame, c.expected.rootFrame) << c.name;
        EXPECT_EQ(outcome.rootPlaying, c.expected.rootPlaying) << c.name;
        EXPECT_EQ(outcome.clipFrame, c.expected.clipFrame) << c.name;
        EXPECT_EQ(outcome.clipPlaying, c.expected.clipPlaying) << c.name;
    }
}

TEST(FrameActions, ChildFrameActionsRunBeforeTheParentsOfTheSameFrame) {
    // The sprite stops itself in its frame 1; the main timeline's frame 1 then tells it to play.
    // Had the parent's actions run first, the sprite would stay stopped.
    const Outcome outcome = RunMovie(Actions().SetTarget("clip").Play(), Actions().Stop(), 1);
    EXPECT_TRUE(outcome.clipPlaying);
    EXPECT_EQ(outcome.clipFrame, 2u);
}

TEST(FrameActions, ResolvesPathsAgainstTheDisplayList) {
    MoviePlayer player(kPlayerVersion);
    std::string error;
    ASSERT_TRUE(player.LoadBytes(ActionMovie(Actions(), Actions()), &error)) << error;
    MovieClip& root = *player.Root();
    MovieClip* clip = root.ChildByName("clip")->AsMovieClip();
    struct Case {
        const char* path;
        MovieClip* base;
        MovieClip* expected;
    };
    // "/" resolves to the root from any clip, and "../clip" climbs to the root and comes back down
    // to the clip; asking for the root's _parent or a child the clip lacks returns null.
    const Case cases[] = {
        {"/clip", clip, clip},        {"/", clip, &root},
        {"_root", clip, &root},       {"_parent", clip, &root},
        {"../clip", clip, clip},      {"this", clip, clip},
        {"_level0.clip", clip, clip}, {"clip.nothing", &root, nullptr},
        {"_parent", &root, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flash::display::ResolveTarget(player, *c.base, c.path), c.expected) << c.path;
    }
}

TEST(FrameActions, MalformedActionBytesEndTheBlockQuietly) {
    // A record claiming more bytes than there are, a truncated push, a jump out of range.
    const std::vector<std::vector<uint8_t>> blocks = {
        {0x07, 0x81, 0xFF, 0xFF, 0x01},
        {0x96, 0x05, 0x00, 0x07, 0x01},
        {0x99, 0x02, 0x00, 0x00, 0x80, 0x06},
        {0x8B, 0x03, 0x00, 'a', 'b', 'c'},
        {0x9B, 0x06, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x07},
    };
    // A fresh player per block keeps one block's effects out of the next; the only check is that
    // the player still advances with a valid frame, not what any block did.
    for (const auto& block : blocks) {
        MoviePlayer player(kPlayerVersion);
        std::string error;
        ASSERT_TRUE(player.LoadBytes(ActionMovie(Actions(), Actions()), &error));
        // Raw bytes go straight to RunFrameActions on the root, with no closing 0 byte appended as
        // Build would add.
        flash::display::RunFrameActions(player, *player.Root(), block);
        player.AdvanceFrame();
        EXPECT_GE(player.Root()->CurrentFrame(), 1u);
    }
}

TEST(FrameActions, FunctionBodiesAndConditionsAreNotRunBlindly) {
    // DefineFunction whose body stops the clip: the body is skipped, not run.
    Actions withFunction;
    // Skipping the one-byte body resumes at NextFrame and Play, so with zero advances the root is
    // at frame 2 and still playing.
    withFunction.Record(0x9B, {'f', 0, 0, 0, 1, 0}).Op(0x07).NextFrame().Play();
    // An If ends the block: the stop after it does not run.
    Actions withCondition;
    // The pushed 1 makes the condition true; had the Stop after the If run, rootPlaying would be
    // false.
    withCondition.PushInt(1).Record(0x9D, {0, 0}).Stop();
    const Outcome function = RunMovie(withFunction, Actions(), 0);
    EXPECT_TRUE(function.rootPlaying);
    EXPECT_EQ(function.rootFrame, 2u) << "the nextFrame after the function body ran";
    EXPECT_TRUE(RunMovie(withCondition, Actions(), 0).rootPlaying);
}

}  // namespace
