// The MovieClip methods that make, move and remove clips: attachMovie, duplicateMovieClip,
// createEmptyMovieClip, removeMovieClip, swapDepths and the depth queries.
#include "tests/avm1/StageFixture.h"

#include <cmath>

#include "flash/display/MovieClip.h"

namespace avm1_stage_test {
namespace {

// Sprite 2 (a 20x10 rectangle, frame 1 traces "symbol <this._name>") exported as "box"; the
// root places one instance as "placed" at timeline depth 1.
MovieBuilder LibraryMovie(int version = 8) {
    MovieBuilder movie(200, 200, 12, 2, version);
    movie.Add(Rect(1, 20, 10));
    ActionBuilder frame;
    frame.Push("symbol ").Push("this").Op(kGetVariable).Push("_name").Op(kGetMember);
    frame.Op(kStringAdd).Op(kTrace);
    movie.Add(Sprite(2, {TagOf(PlaceAt(1, 1)), TagOf(Actions(frame)), Show()}));
    movie.Add(Export(2, "box"));
    movie.Add(PlaceAt(1, 2, "placed"));
    movie.ShowFrame();
    movie.ShowFrame();
    return movie;
}

class ClipMethodsTest : public StageTest {};

TEST_F(ClipMethodsTest, AttachMovieMakesANamedClipWithItsInitObject) {
    Load(LibraryMovie());
    traces.clear();
    Object* init = machine.NewObject();
    init->Set("speed", Value(3));
    const Value made = Call(Root(), "attachMovie", {Value("box"), Value("a"), Value(5), init});
    ASSERT_TRUE(made.IsObject());
    EXPECT_EQ(Text(made), "_level0.a");
    EXPECT_DOUBLE_EQ(made.GetObject()->Get("speed").Number(), 3);
    EXPECT_DOUBLE_EQ(Call(made.GetObject(), "getDepth").Number(), 5);
    EXPECT_DOUBLE_EQ(made.GetObject()->Get("_width").Number(), 20);
    // Its first frame's actions are queued and run with the frame's other scripts.
    player.RunActions();
    EXPECT_EQ(traces, (std::vector<std::string>{"symbol a"}));
    // Unknown symbols and depths out of range make nothing.
    EXPECT_TRUE(Call(Root(), "attachMovie", {Value("nothing"), Value("b"), Value(6)}).IsUndefined());
    EXPECT_TRUE(Call(Root(), "attachMovie", {Value("box"), Value("c"), Value(-20000)}).IsUndefined());
}

TEST_F(ClipMethodsTest, DuplicateCopiesPlacementNotProperties) {
    Load(LibraryMovie());
    Object* placed = Clip("placed");
    placed->Set("_x", Value(40));
    placed->Set("custom", Value(1));
    const Value copy = Call(placed, "duplicateMovieClip", {Value("copy"), Value(10)});
    ASSERT_TRUE(copy.IsObject());
    EXPECT_EQ(Text(copy), "_level0.copy");
    EXPECT_DOUBLE_EQ(copy.GetObject()->Get("_x").Number(), 40);
    EXPECT_TRUE(copy.GetObject()->Get("custom").IsUndefined());
    // The main timeline has no parent to hold a copy.
    EXPECT_TRUE(Call(Root(), "duplicateMovieClip", {Value("x"), Value(1)}).IsUndefined());
}

TEST_F(ClipMethodsTest, RemoveOnlyTakesDynamicDepths) {
    Load(LibraryMovie());
    const Value made = Call(Root(), "createEmptyMovieClip", {Value("empty"), Value(3)});
    ASSERT_TRUE(made.IsObject());
    Call(Clip("placed"), "removeMovieClip");
    EXPECT_NE(Clip("placed"), nullptr);
    Call(made.GetObject(), "removeMovieClip");
    EXPECT_EQ(Clip("empty"), nullptr);
    // A timeline clip swapped into the dynamic range can be removed.
    Call(Clip("placed"), "swapDepths", {Value(7)});
    Call(Clip("placed"), "removeMovieClip");
    EXPECT_EQ(Clip("placed"), nullptr);
}

TEST_F(ClipMethodsTest, SwapDepthsAndDepthQueries) {
    Load(LibraryMovie());
    Object* placed = Clip("placed");
    EXPECT_DOUBLE_EQ(Call(placed, "getDepth").Number(), 1 - avm1::kDepthBias);
    EXPECT_DOUBLE_EQ(Call(Root(), "getNextHighestDepth").Number(), 0);
    const Value a = Call(Root(), "attachMovie", {Value("box"), Value("a"), Value(4)});
    EXPECT_DOUBLE_EQ(Call(Root(), "getNextHighestDepth").Number(), 5);
    // Swapping with a sibling exchanges depths.
    Call(placed, "swapDepths", {a});
    EXPECT_DOUBLE_EQ(Call(placed, "getDepth").Number(), 4);
    EXPECT_DOUBLE_EQ(Call(a.GetObject(), "getDepth").Number(), 1 - avm1::kDepthBias);
    EXPECT_EQ(Call(Root(), "getInstanceAtDepth", {Value(4)}).GetObject(), placed);
    EXPECT_TRUE(Call(Root(), "getInstanceAtDepth", {Value(99)}).IsUndefined());
    // A swapped clip is the script's: the timeline no longer moves it.
    EXPECT_TRUE(player.Root()->ChildByName("placed")->TransformedByScript());
    // Numbers wrap to 32 bits (NaN is 0); depths below the timeline's stay refused.
    Call(placed, "swapDepths", {Value(std::nan(""))});
    EXPECT_DOUBLE_EQ(Call(placed, "getDepth").Number(), 0);
    Call(placed, "swapDepths", {Value(-16385)});
    EXPECT_DOUBLE_EQ(Call(placed, "getDepth").Number(), 0);
    Call(placed, "swapDepths", {Value(4294967297.5)});
    EXPECT_DOUBLE_EQ(Call(placed, "getDepth").Number(), 1);
}

TEST_F(ClipMethodsTest, DepthQueriesAreSwf7Methods) {
    Load(LibraryMovie(6));
    EXPECT_TRUE(Root()->Get("getNextHighestDepth").IsUndefined());
    EXPECT_FALSE(Root()->Get("attachMovie").IsUndefined());
}

TEST_F(ClipMethodsTest, ReferenceFindsAClipPlacedAgainAtItsPath) {
    Load(LibraryMovie());
    const Value first = Call(Root(), "attachMovie", {Value("box"), Value("again"), Value(2)});
    Call(first.GetObject(), "removeMovieClip");
    Call(Root(), "attachMovie", {Value("box"), Value("again"), Value(3)});
    // The old reference reaches the new clip of the same name.
    EXPECT_DOUBLE_EQ(Call(first.GetObject(), "getDepth").Number(), 3);
}

}  // namespace
}  // namespace avm1_stage_test
