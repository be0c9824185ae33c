// Timeline semantics: placing, moving, replacing and removing across frames, gotos in both
// directions, sprite looping and the main timeline's Loop setting.
#include <gtest/gtest.h>

#include "tests/display/DisplayFixtures.h"
#include "flash/control/PlayerVersion.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace {

using namespace display_fixtures;
using flash::display::DisplayObject;
using flash::display::MovieClip;
using flash::display::MoviePlayer;

constexpr uint16_t kRed = 1;
constexpr uint16_t kBlue = 2;

std::vector<swf::TagBody> Shapes() {
    return {RectShape(kRed, 0, 0, 400, 400, 0xFF0000FF),
            RectShape(kBlue, 0, 0, 400, 400, 0x0000FFFF)};
}

void Load(MoviePlayer& player, const std::vector<uint8_t>& bytes) {
    std::string error;
    ASSERT_TRUE(player.LoadBytes(bytes, &error)) << error;
}

DisplayObject* At(const MoviePlayer& player, int depth) {
    return player.Root()->ChildAtDepth(depth);
}

TEST(Timeline, PlaceMoveReplaceRemoveAcrossFrames) {
    auto tags = Shapes();
    tags.insert(tags.end(), {Place(1, kRed), swf::ShowFrame{}, Move(1, Translate(100, 0)),
                             swf::ShowFrame{}, Replace(1, kBlue), swf::ShowFrame{}, Remove(1),
                             swf::ShowFrame{}, Place(1, kRed), swf::ShowFrame{}});
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie(tags));

    DisplayObject* first = At(player, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CharacterId(), kRed);

    player.AdvanceFrame();  // frame 2: moved, same instance
    ASSERT_EQ(At(player, 1), first);
    EXPECT_EQ(first->Matrix().tx, 100);

    player.AdvanceFrame();  // frame 3: replaced character, same instance and matrix
    ASSERT_EQ(At(player, 1), first);
    EXPECT_EQ(first->CharacterId(), kBlue);
    EXPECT_EQ(first->Matrix().tx, 100);

    player.AdvanceFrame();  // frame 4: removed
    EXPECT_EQ(At(player, 1), nullptr);

    player.AdvanceFrame();  // frame 5: a new instance
    ASSERT_NE(At(player, 1), nullptr);
    EXPECT_EQ(At(player, 1)->CharacterId(), kRed);
    EXPECT_EQ(At(player, 1)->Matrix().tx, 0);
    EXPECT_EQ(At(player, 1)->PlaceFrame(), 5u);

    player.AdvanceFrame();  // loops: the frame-5 instance goes, frame 1's comes back
    EXPECT_EQ(player.Root()->CurrentFrame(), 1u);
    ASSERT_NE(At(player, 1), nullptr);
    EXPECT_EQ(At(player, 1)->PlaceFrame(), 1u);
    EXPECT_EQ(player.Root()->Children().size(), 1u);
}

TEST(Timeline, GotoBackwardKeepsObjectsThatExistInTheTargetFrame) {
    auto tags = Shapes();
    tags.insert(tags.end(),
                {Place(1, kRed), Place(2, kBlue), swf::ShowFrame{}, Move(1, Translate(200, 0)),
                 Place(3, kRed), swf::ShowFrame{}, Remove(2), swf::ShowFrame{}});
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie(tags));
    MovieClip& root = *player.Root();

    root.GotoFrame(3, true);
    DisplayObject* kept = At(player, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Matrix().tx, 200);
    EXPECT_EQ(At(player, 2), nullptr);
    ASSERT_NE(At(player, 3), nullptr);

    root.GotoFrame(1, true);
    EXPECT_EQ(At(player, 1), kept) << "an object placed in frame 1 keeps its identity";
    EXPECT_EQ(kept->Matrix().tx, 0) << "its placement is frame 1's again";
    ASSERT_NE(At(player, 2), nullptr) << "removed later, so it exists again in frame 1";
    EXPECT_EQ(At(player, 3), nullptr) << "placed after frame 1";
    DisplayObject* second = At(player, 2);

    root.GotoFrame(2, true);
    EXPECT_EQ(At(player, 1), kept);
    EXPECT_EQ(kept->Matrix().tx, 200);
    EXPECT_EQ(At(player, 2), second);
    ASSERT_NE(At(player, 3), nullptr);
}

TEST(Timeline, GotoForwardOnlyCreatesWhatTheTargetFrameHolds) {
    auto tags = Shapes();
    tags.push_back(RectShape(3, 0, 0, 20, 20, 0x00FF00FF));
    tags.push_back(Sprite(10, {Place(1, 3), swf::ShowFrame{}}));
    tags.insert(tags.end(),
                {swf::ShowFrame{}, Place(1, 10), Place(2, kRed), swf::ShowFrame{}, Remove(1),
                 Move(2, Translate(60, 0)), swf::ShowFrame{}, swf::ShowFrame{}});
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie(tags));
    const size_t before = player.LiveObjects();

    player.Root()->GotoFrame(4, true);
    EXPECT_EQ(At(player, 1), nullptr);
    ASSERT_NE(At(player, 2), nullptr);
    EXPECT_EQ(At(player, 2)->Matrix().tx, 60);
    EXPECT_EQ(player.LiveObjects(), before + 1) << "the sprite of frame 2 was never created";
}

TEST(Timeline, SpritesLoopTheirOwnTimelines) {
    auto tags = Shapes();
    tags.push_back(Sprite(10, {Place(1, kRed), swf::ShowFrame{}, Move(1, Translate(20, 0)),
                               swf::ShowFrame{}, swf::ShowFrame{}}));
    tags.insert(tags.end(), {Place(1, 10), swf::ShowFrame{}});
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie(tags));
    MovieClip* clip = At(player, 1)->AsMovieClip();
    ASSERT_NE(clip, nullptr);

    std::vector<uint32_t> frames{clip->CurrentFrame()};
    for (int i = 0; i < 4; ++i) {
        player.AdvanceFrame();
        frames.push_back(clip->CurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(player.Root()->CurrentFrame(), 1u);
    EXPECT_EQ(clip->ChildAtDepth(1)->Matrix().tx, 20);
}

TEST(Timeline, MainTimelineLoopSetting) {
    const auto bytes = Movie({swf::ShowFrame{}, swf::ShowFrame{}, swf::ShowFrame{}});
    for (bool loop : {true, false}) {
        MoviePlayer player(kPlayerVersion);
        player.SetLoop(loop);
        Load(player, bytes);
        std::vector<uint32_t> frames;
        for (int i = 0; i < 4; ++i) {
            player.AdvanceFrame();
            frames.push_back(player.Root()->CurrentFrame());
        }
        if (loop) {
            EXPECT_EQ(frames, (std::vector<uint32_t>{2, 3, 1, 2}));
            EXPECT_TRUE(player.Root()->Playing());
        } else {
            EXPECT_EQ(frames, (std::vector<uint32_t>{2, 3, 3, 3}));
            EXPECT_FALSE(player.Root()->Playing());
        }
    }
}

TEST(Timeline, FrameCountFollowsTheTagStreamNotTheHeader) {
    swf::MovieHeader header;
    header.frameCount = 50;
    swf::MovieWriter writer(header);
    writer.ShowFrame();
    writer.ShowFrame();
    MoviePlayer player(kPlayerVersion);
    Load(player, writer.Finish());
    EXPECT_EQ(player.Root()->TotalFrames(), 2u);
    player.AdvanceFrame();
    player.AdvanceFrame();
    EXPECT_EQ(player.Root()->CurrentFrame(), 1u);
}

TEST(Timeline, RatioAndClipDepthAndNameArePlaced) {
    auto tags = Shapes();
    swf::PlaceObject mask = Place(1, kRed);
    mask.clipDepth = 5;
    mask.name = "holder";
    swf::PlaceObject morphLike = Place(2, kBlue);
    morphLike.ratio = 1234;
    tags.insert(tags.end(), {mask, morphLike, swf::ShowFrame{}});
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie(tags));
    EXPECT_EQ(At(player, 1)->ClipDepth(), 5);
    EXPECT_EQ(At(player, 1)->Name(), "holder");
    EXPECT_EQ(player.Root()->ChildByName("HOLDER"), nullptr) << "SWF 7+ names are case-sensitive";
    EXPECT_EQ(player.Root()->ChildByName("holder"), At(player, 1));
    EXPECT_EQ(At(player, 2)->Ratio(), 1234);
}

TEST(Timeline, LabelsAndScenes) {
    swf::DefineSceneAndFrameLabelData scenes;
    scenes.scenes = {{0, "Intro"}, {2, "Main"}};
    scenes.labels = {{1, "middle"}, {0, "start"}};
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie({scenes, Label("start"), swf::ShowFrame{}, swf::ShowFrame{}, Label("finish"),
                        swf::ShowFrame{}}));
    const auto& timeline = player.Root()->GetTimeline();
    EXPECT_EQ(timeline.FrameOfLabel("Start"), 1u);
    EXPECT_EQ(timeline.FrameOfLabel("middle"), 2u);
    EXPECT_EQ(timeline.FrameOfLabel("finish"), 3u);
    EXPECT_FALSE(timeline.FrameOfLabel("nowhere"));
    ASSERT_EQ(timeline.scenes.size(), 2u);
    EXPECT_EQ(timeline.scenes[1], (std::pair<std::string, uint32_t>{"Main", 3}));
    EXPECT_TRUE(player.Root()->GotoLabel("middle", true));
    EXPECT_EQ(player.Root()->CurrentFrame(), 2u);
}

TEST(Timeline, SelfNestingSpritesStayFinite) {
    // Sprite 10 places itself twice: the tree would grow without end.
    auto tags = Shapes();
    tags.push_back(Sprite(10, {Place(1, 10), Place(2, 10), Place(3, kRed), swf::ShowFrame{}}));
    tags.insert(tags.end(), {Place(1, 10), swf::ShowFrame{}});
    MoviePlayer player(kPlayerVersion);
    Load(player, Movie(tags));
    EXPECT_LE(player.LiveObjects(), MoviePlayer::kMaxObjects);
    player.AdvanceFrame();
    EXPECT_LE(player.LiveObjects(), MoviePlayer::kMaxObjects);
}

}  // namespace
