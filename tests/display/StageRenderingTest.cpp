// Drawing the display list: masks and nested clip depths, colour transforms concatenated down
// the tree, morph shapes between their ends, 9-slice scaling and the stage's fit and background.
#include <gtest/gtest.h>

#include "tests/display/DisplayFixtures.h"
#include "flash/control/PlayerVersion.h"
#include "flash/display/MorphShape.h"
#include "flash/display/MoviePlayer.h"

namespace {

using namespace display_fixtures;
using flash::display::MoviePlayer;

// Colours are 0xRRGGBB to match Picture::At; white is what these tests read where nothing is
// drawn.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// Renders only frame 1, straight after loading; a failed load is reported but still rendered.
Picture Play(const std::vector<uint8_t>& movie, int width = 100, int height = 100) {
    MoviePlayer player(kPlayerVersion);
    std::string error;
    EXPECT_TRUE(player.LoadBytes(movie, &error)) << error;
    return Render(player, width, height);
}

// With a clip depth the placed shape masks the depths above it up to clipDepth, and is not drawn
// itself: the black mask shapes never show.
swf::PlaceObject Mask(uint16_t depth, uint16_t id, uint16_t clipDepth) {
    swf::PlaceObject p = Place(depth, id);
    p.clipDepth = clipDepth;
    return p;
}

TEST(StageRendering, MaskClipsTheDepthsUpToItsClipDepth) {
    // At 20 twips a pixel, 1000 twips is 50 px, so the mask covers x below 50; red at depth 2 is
    // clipped and green at depth 3 is not.
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 1000, 2000, 0x000000FF),        // mask: left half
        RectShape(2, 0, 0, 2000, 2000, 0xFF0000FF),        // red everywhere
        RectShape(3, 1000, 1000, 2000, 2000, 0x00FF00FF),  // green bottom-right
        Mask(1, 1, 2),
        Place(2, 2),
        Place(3, 3),
        swf::ShowFrame{},
    }));
    EXPECT_TRUE(Near(picture.At(25, 25), kRed));
    EXPECT_TRUE(Near(picture.At(75, 25), kWhite)) << "masked out";
    EXPECT_TRUE(Near(picture.At(75, 75), kGreen)) << "above the clip depth: not masked";
    EXPECT_TRUE(Near(picture.At(25, 75), kRed));
}

TEST(StageRendering, NestedMasksIntersectAndEndAtTheirOwnDepths) {
    // Mask A (depth 1) clips 2..5 and mask B (depth 2) clips 3..4, so red at depth 3 shows only
    // top-left, and blue at depth 5 shows only in A's left half.
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 1000, 2000, 0x000000FF),     // mask A: left half, depths 2..5
        RectShape(2, 0, 0, 2000, 1000, 0x000000FF),     // mask B: top half, depths 3..4
        RectShape(3, 0, 0, 2000, 2000, 0xFF0000FF),     // red everywhere at depth 3
        RectShape(4, 0, 1000, 2000, 2000, 0x0000FFFF),  // blue bottom half at depth 5
        Mask(1, 1, 5),
        Mask(2, 2, 4),
        Place(3, 3),
        Place(5, 4),
        swf::ShowFrame{},
    }));
    EXPECT_TRUE(Near(picture.At(25, 25), kRed)) << "inside both masks";
    EXPECT_TRUE(Near(picture.At(75, 25), kWhite)) << "outside mask A";
    EXPECT_TRUE(Near(picture.At(25, 75), kBlue)) << "depth 5: only mask A applies";
    EXPECT_TRUE(Near(picture.At(75, 75), kWhite));
}

TEST(StageRendering, MaskInsideASpriteFollowsTheSpritesTransform) {
    // The sprite moves 1000 twips (50 px) and its mask is 400 twips (20 px), so red shows only
    // from 50 to 70 px.
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 400, 400, 0x000000FF),
        RectShape(2, 0, 0, 2000, 2000, 0xFF0000FF),
        Sprite(10, {Mask(1, 1, 2), Place(2, 2), swf::ShowFrame{}}),
        Place(1, 10, Translate(1000, 1000)),
        swf::ShowFrame{},
    }));
    EXPECT_TRUE(Near(picture.At(55, 55), kRed));
    EXPECT_TRUE(Near(picture.At(45, 45), kWhite));
    EXPECT_TRUE(Near(picture.At(75, 75), kWhite));
}

TEST(StageRendering, ColorTransformsConcatenateChildFirst) {
    // The shape's own transform adds 20 to red; the sprite's halves red and doubles green.
    swf::PlaceObject inner = Place(1, 1);
    inner.colorTransform = swf::ColorTransform{};
    inner.colorTransform->rAdd = 20;
    swf::PlaceObject outer = Place(1, 10);
    outer.colorTransform = swf::ColorTransform{};
    outer.colorTransform->rMul = 128;
    outer.colorTransform->gMul = 512;
    // Child first: red 200 + 20 = 220, times 128/256 = 110 (0x6E); green 100 × 512/256 = 200
    // (0xC8); blue stays 50 (0x32). Parent first would give 200/2 + 20 = 120 (0x78) for red.
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 2000, 2000, 0xC86432FF),  // (200, 100, 50)
        Sprite(10, {inner, swf::ShowFrame{}}),
        outer,
        swf::ShowFrame{},
    }));
    EXPECT_TRUE(Near(picture.At(50, 50), 0x6EC832)) << std::hex << picture.At(50, 50);
}

TEST(StageRendering, AlphaMultipliesDownTheTree) {
    swf::PlaceObject inner = Place(1, 1);
    inner.colorTransform = swf::ColorTransform{};
    inner.colorTransform->aMul = 128;
    swf::PlaceObject outer = Place(1, 10);
    outer.colorTransform = swf::ColorTransform{};
    outer.colorTransform->aMul = 128;
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 2000, 2000, 0xFF0000FF),
        Sprite(10, {inner, swf::ShowFrame{}}),
        outer,
        swf::ShowFrame{},
    }));
    // A quarter of red over white.
    EXPECT_TRUE(Near(picture.At(50, 50), 0xFFBFBF, 3)) << std::hex << picture.At(50, 50);
}

swf::DefineMorphShape SquareMorph(uint16_t id) {
    // From a red 40 px square at the top left to a blue one at the bottom right.
    swf::DefineMorphShape morph;
    morph.id = id;
    // In pixels the start square spans 0..40 and the end square 60..100.
    morph.startBounds = {0, 800, 0, 800};
    morph.endBounds = {1200, 2000, 1200, 2000};
    swf::MorphFillStyle fill;
    fill.startColor = swf::Rgba::FromRgba(0xFF0000FF);
    fill.endColor = swf::Rgba::FromRgba(0x0000FFFF);
    morph.fills.push_back(fill);
    // Both squares have the same edges, so only the starting point differs; `styled` selects fill
    // 1 for the start records only.
    auto square = [](int x0, int y0, bool styled) {
        swf::ShapeRecords records;
        swf::StyleChangeRecord start;
        start.moveTo = std::make_pair(x0, y0);
        if (styled) start.fillStyle1 = 1;
        records.push_back(start);
        records.push_back(swf::StraightEdgeRecord{800, 0});
        records.push_back(swf::StraightEdgeRecord{0, 800});
        records.push_back(swf::StraightEdgeRecord{-800, 0});
        records.push_back(swf::StraightEdgeRecord{0, -800});
        return records;
    };
    morph.startEdges = square(0, 0, true);
    morph.endEdges = square(1200, 1200, false);
    return morph;
}

TEST(StageRendering, MorphShapesInterpolateEdgesAndColours) {
    struct Case {
        uint16_t ratio;
        int insideX, insideY;
        uint32_t color;
    };
    // At ratio 32768 the square sits halfway, at 600..1400 twips (30..70 px), so 50,50 is inside
    // while 25,25 and 75,75 fall outside; its colour is about half red and half blue.
    const Case cases[] = {
        {0, 20, 20, kRed},
        {65535, 80, 80, kBlue},
        {32768, 50, 50, 0x80007F},
    };
    for (const auto& c : cases) {
        swf::PlaceObject place = Place(1, 1);
        place.ratio = c.ratio;
        const Picture picture = Play(Movie({SquareMorph(1), place, swf::ShowFrame{}}));
        EXPECT_TRUE(Near(picture.At(c.insideX, c.insideY), c.color, 3))
            << c.ratio << " " << std::hex << picture.At(c.insideX, c.insideY);
        if (c.ratio == 32768) {
            EXPECT_TRUE(Near(picture.At(25, 25), kWhite)) << "the start square has moved";
            EXPECT_TRUE(Near(picture.At(75, 75), kWhite)) << "the end square is not there yet";
        }
    }
}

TEST(StageRendering, MorphRatioChangesAcrossFrames) {
    swf::PlaceObject start = Place(1, 1);
    start.ratio = 0;
    // A move without a character id that changes only the ratio of the morph at depth 1.
    swf::PlaceObject end;
    end.depth = 1;
    end.move = true;
    end.ratio = 65535;
    MoviePlayer player(kPlayerVersion);
    std::string error;
    ASSERT_TRUE(player.LoadBytes(
        Movie({SquareMorph(1), start, swf::ShowFrame{}, end, swf::ShowFrame{}}), &error));
    // Before the advance the square is still the red start square.
    EXPECT_TRUE(Near(Render(player, 100, 100).At(20, 20), kRed));
    player.AdvanceFrame();
    const Picture after = Render(player, 100, 100);
    EXPECT_TRUE(Near(after.At(20, 20), kWhite));
    EXPECT_TRUE(Near(after.At(80, 80), kBlue));
}

TEST(StageRendering, ScalingGridKeepsCornersUnscaled) {
    // A 40 px panel with a 10 px green corner square; the sprite is scaled 2x horizontally.
    swf::DefineScalingGrid grid;
    // The splitter marks 10..30 px inside the 40 px panel (800 twips); with a = 2 the panel spans
    // 80 px, while the 10 px corner, and the green square in it, keeps its width.
    grid.characterId = 10;
    grid.splitter = {200, 600, 200, 600};
    swf::PlaceObject place = Place(1, 10);
    place.matrix = swf::Matrix{};
    place.matrix->a = 2;
    const std::vector<swf::TagBody> tags{
        RectShape(1, 0, 0, 800, 800, 0xFF0000FF),
        RectShape(2, 0, 0, 200, 200, 0x00FF00FF),
        Sprite(10, {Place(1, 1), Place(2, 2), swf::ShowFrame{}}),
        grid,
        place,
        swf::ShowFrame{},
    };
    const Picture sliced = Play(Movie(tags));
    EXPECT_TRUE(Near(sliced.At(5, 5), kGreen));
    EXPECT_TRUE(Near(sliced.At(15, 5), kRed)) << "the corner stays 10 px wide";
    EXPECT_TRUE(Near(sliced.At(75, 20), kRed)) << "the panel still spans 80 px";
    EXPECT_TRUE(Near(sliced.At(85, 20), kWhite));

    std::vector<swf::TagBody> plainTags = tags;
    // Index 3 is the grid; the placement still refers to sprite 10, so only the slicing changes.
    plainTags.erase(plainTags.begin() + 3);  // without the grid
    const Picture plain = Play(Movie(plainTags));
    EXPECT_TRUE(Near(plain.At(15, 5), kGreen)) << "without the grid the corner doubles";
}

TEST(StageRendering, StageFitsTheTargetWithBordersInTheBackgroundColour) {
    // A 100x50 stage in a 100x100 target: 25 px borders above and below.
    const Picture picture =
        Play(Movie({Background(0x336699), RectShape(1, 0, 0, 2000, 1000, 0xFF0000FF), Place(1, 1),
                    swf::ShowFrame{}},
                   100, 50),
             100, 100);
    EXPECT_TRUE(Near(picture.At(50, 10), 0x336699));
    EXPECT_TRUE(Near(picture.At(50, 50), kRed));
    EXPECT_TRUE(Near(picture.At(50, 90), 0x336699));
}

TEST(StageRendering, TheFirstBackgroundColourStaysForTheWholeMovie) {
    // A second colour in the same frame, a third on frame 2: Flash Player shows the first on
    // every frame, also after the movie loops back over frame 1.
    MoviePlayer player(kPlayerVersion);
    std::string error;
    ASSERT_TRUE(player.LoadBytes(Movie({Background(0x336699), Background(0xFF0000),
                                        swf::ShowFrame{}, Background(0x00FF00), swf::ShowFrame{}},
                                       20, 20),
                                 &error))
        << error;
    // The movie has two frames, so the third pass renders frame 1 again after looping; the colour
    // is compared exactly, not with Near.
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(Render(player, 20, 20).At(10, 10), 0x336699u) << "frame " << frame;
        player.AdvanceFrame();
    }
}

TEST(StageRendering, OpaqueBackgroundFillsTheObjectsBounds) {
    // Two red squares far apart inside a sprite; the gap between them shows the background.
    swf::PlaceObject place = Place(1, 10);
    // These placement fields go with version 3, so the version is raised from Place's 2, as in the
    // tests below.
    place.version = 3;
    place.backgroundColor = swf::Rgba::FromRgb(0x00FF00);
    // The 10 px squares sit at 10..20 and 70..80 px, so the sprite's bounds span 10..80 px, and
    // 5,5 and 90,90 lie outside them.
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 200, 200, 0xFF0000FF),
        Sprite(10, {Place(1, 1, Translate(200, 200)), Place(2, 1, Translate(1400, 1400)),
                    swf::ShowFrame{}}),
        place,
        swf::ShowFrame{},
    }));
    EXPECT_TRUE(Near(picture.At(15, 15), kRed));
    EXPECT_TRUE(Near(picture.At(50, 50), kGreen));
    EXPECT_TRUE(Near(picture.At(75, 75), kRed));
    EXPECT_TRUE(Near(picture.At(5, 5), kWhite));
    EXPECT_TRUE(Near(picture.At(90, 90), kWhite));
}

TEST(StageRendering, CachedObjectsLandOnWholePixels) {
    // A 20 px square placed at 12.5 px: drawn directly its edges half cover pixels 12 and 32;
    // through a bitmap cache its corner rounds to 13 px and every pixel is whole.
    for (const bool cached : {false, true}) {
        swf::PlaceObject place = Place(1, 1, Translate(250, 250));
        place.version = 3;
        place.cacheAsBitmap = cached;
        const Picture picture =
            Play(Movie({RectShape(1, 0, 0, 400, 400, 0xFF0000FF), place, swf::ShowFrame{}}));
        if (cached) {
            EXPECT_TRUE(Near(picture.At(12, 20), kWhite)) << std::hex << picture.At(12, 20);
            EXPECT_TRUE(Near(picture.At(13, 20), kRed)) << std::hex << picture.At(13, 20);
            EXPECT_TRUE(Near(picture.At(32, 20), kRed)) << std::hex << picture.At(32, 20);
            EXPECT_TRUE(Near(picture.At(33, 20), kWhite)) << std::hex << picture.At(33, 20);
            EXPECT_TRUE(Near(picture.At(20, 12), kWhite)) << std::hex << picture.At(20, 12);
            EXPECT_TRUE(Near(picture.At(20, 13), kRed)) << std::hex << picture.At(20, 13);
        } else {
            // Half coverage mixes red with white into a colour within 2 of neither.
            EXPECT_FALSE(Near(picture.At(12, 20), kWhite) || Near(picture.At(12, 20), kRed))
                << std::hex << picture.At(12, 20);
        }
    }
}

TEST(StageRendering, ButtonsShowTheirUpState) {
    swf::DefineButton button;
    button.id = 20;
    button.version = 2;
    swf::ButtonRecord up;
    up.stateUp = true;
    up.characterId = 1;
    up.depth = 1;
    up.colorTransform.gAdd = 255;  // red becomes yellow
    swf::ButtonRecord over;
    over.stateOver = over.stateDown = over.stateHitTest = true;
    over.characterId = 2;
    over.depth = 2;
    button.records = {up, over};
    // The up state is a 50 px square moved 25 px; the blue 100 px square of the other states would
    // cover 80,80 if it were drawn.
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 1000, 1000, 0xFF0000FF),
        RectShape(2, 0, 0, 2000, 2000, 0x0000FFFF),
        button,
        Place(1, 20, Translate(500, 500)),
        swf::ShowFrame{},
    }));
    EXPECT_TRUE(Near(picture.At(50, 50), 0xFFFF00)) << std::hex << picture.At(50, 50);
    EXPECT_TRUE(Near(picture.At(80, 80), kWhite)) << "the other states are not shown";
}

TEST(StageRendering, FiltersReachTheRenderer) {
    // A black drop shadow 20 px to the right and below a small red square.
    swf::DropShadowFilter shadow;
    shadow.color = swf::Rgba::FromRgba(0x000000FF);
    shadow.distance = 20;
    shadow.angle = 0.7853981633974483;
    shadow.blurX = shadow.blurY = 1;
    shadow.strength = 1;
    swf::PlaceObject place = Place(1, 1, Translate(400, 400));
    place.version = 3;
    // The 20 px square sits at 20..40 px; at an angle of pi/4 the 20 px shadow shifts about 14 px
    // on each axis, covering roughly 34..54 px, so 50,50 lies in shadow only.
    place.filters = std::vector<swf::Filter>{shadow};
    const Picture picture =
        Play(Movie({RectShape(1, 0, 0, 400, 400, 0xFF0000FF), place, swf::ShowFrame{}}));
    EXPECT_TRUE(Near(picture.At(30, 30), kRed));
    const uint32_t shade = picture.At(50, 50);
    // Only the blue channel is checked: a black shadow keeps it low where white would read 0xFF.
    EXPECT_LT(shade & 0xFF, 0x40u) << std::hex << shade;
    EXPECT_TRUE(Near(picture.At(80, 80), kWhite));
}

TEST(StageRendering, GlowWithoutCompositeSourceHidesTheObject) {
    // A blue glow strong enough to fill the object's own area, with the object left out.
    swf::GlowFilter glow;
    glow.color = swf::Rgba::FromRgba(0x0000FFFF);
    glow.blurX = glow.blurY = 4;
    glow.strength = 4;
    glow.compositeSource = false;
    swf::PlaceObject place = Place(1, 1, Translate(400, 400));
    place.version = 3;
    place.filters = std::vector<swf::Filter>{glow};
    // The 40 px square covers 20..60 px, so 40,40 lies inside the object's own area, where the
    // glow shows blue instead of red.
    const Picture picture =
        Play(Movie({RectShape(1, 0, 0, 800, 800, 0xFF0000FFu), place, swf::ShowFrame{}}));
    EXPECT_TRUE(Near(picture.At(40, 40), kBlue)) << std::hex << picture.At(40, 40);
    EXPECT_TRUE(Near(picture.At(90, 90), kWhite)) << std::hex << picture.At(90, 90);
}

TEST(StageRendering, BlendModeLayersComposite) {
    // Difference of white over red gives cyan.
    swf::PlaceObject top = Place(2, 2);
    top.version = 3;
    top.blendMode = swf::BlendMode::Difference;
    // Difference of white over red is |255-255|, |255-0|, |255-0| = cyan on the left half, where
    // white is drawn; the right half shows only red.
    const Picture picture = Play(Movie({
        RectShape(1, 0, 0, 2000, 2000, 0xFF0000FF),
        RectShape(2, 0, 0, 1000, 2000, 0xFFFFFFFF),
        Place(1, 1),
        top,
        swf::ShowFrame{},
    }));
    EXPECT_TRUE(Near(picture.At(25, 50), 0x00FFFF)) << std::hex << picture.At(25, 50);
    EXPECT_TRUE(Near(picture.At(75, 50), kRed));
}

}  // namespace
