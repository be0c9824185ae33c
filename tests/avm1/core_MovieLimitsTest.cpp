#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

class MovieLimitsTest : public StageTest {};

TEST_F(MovieLimitsTest, ScriptLimitsLowersTheRecursionDepthAndStopsTheWholeBlock) {
    // function r() { trace("r"); r(); }  try { r(); } catch (e) { trace("caught"); }
    // trace("after"): the timeline's code is the first of the 4 levels, so r runs 3 times and
    // the block ends there, uncaught.
    ActionBuilder body;
    body.Push("r").Op(kTrace).Push(int32_t(0)).Push("r").Op(kCallFunction).Op(kPop);
    ActionBuilder call;
    call.Push(int32_t(0)).Push("r").Op(kCallFunction).Op(kPop);
    ActionBuilder caught;
    caught.Push("caught").Op(kTrace);
    const auto t = call.Bytes(), c = caught.Bytes();
    ActionBuilder a;
    a.DefineFunction("r", {}, body);
    a.Record(kTry, {1, uint8_t(t.size()), 0, uint8_t(c.size()), 0, 0, 0, 'e', 0});
    for (uint8_t byte : t) a.Op(byte);
    for (uint8_t byte : c) a.Op(byte);
    a.Push("after").Op(kTrace);

    MovieBuilder movie(100, 100, 12, 1, 8);
    swf::ScriptLimits limits;
    limits.maxRecursionDepth = 4;
    movie.Add(limits).Add(Actions(a)).ShowFrame();
    Load(movie);
    Frames(1);
    EXPECT_EQ(traces, (std::vector<std::string>{"r", "r", "r"}));
}

}  // namespace
}  // namespace avm1_stage_test
