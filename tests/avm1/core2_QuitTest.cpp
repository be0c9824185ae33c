// fscommand("quit") ends the movie: the frame's remaining queued scripts and every later frame
// are dropped.
#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

using Lines = std::vector<std::string>;

class QuitTest : public StageTest {};

// Three frames in SWF 6; frame 2 holds two action blocks, with quit in the first.
TEST_F(QuitTest, QuitStopsTheMovieAfterTheRunningScript) {
    MovieBuilder movie(100, 100, 12, 3, 6);
    movie.Add(Actions(TraceText("frame 1")));
    movie.ShowFrame();
    ActionBuilder quit = TraceText("frame 2");
    quit.GetUrl("FSCommand:quit", "");
    quit.Push("after quit").Op(kTrace);
    movie.Add(Actions(quit));
    movie.Add(Actions(TraceText("second block")));
    movie.ShowFrame();
    movie.Add(Actions(TraceText("frame 3")));
    movie.ShowFrame();
    Load(movie);
    // More frames are run than the movie has, yet the traces stop with the quitting block: its own
    // remaining code runs, but the second block and frame 3 do not.
    Frames(6);
    EXPECT_EQ(traces, (Lines{"frame 1", "frame 2", "after quit"}));
    EXPECT_TRUE(player.Quitted());
}

// A fullscreen command stops nothing, and the prefix matches in any case, since FsCommand:QUIT
// sent through GetURL2 keeps frame 2 from running.
TEST_F(QuitTest, OtherCommandsAndCaseOfThePrefix) {
    MovieBuilder movie(100, 100, 12, 2, 6);
    ActionBuilder a = TraceText("frame 1");
    a.GetUrl("fscommand:fullscreen", "true");
    a.Push("FsCommand:QUIT").Push("").Record(kGetURL2, {0});
    movie.Add(Actions(a));
    movie.ShowFrame();
    movie.Add(Actions(TraceText("frame 2")));
    movie.ShowFrame();
    Load(movie);
    Frames(3);
    EXPECT_EQ(traces, (Lines{"frame 1"}));
    // The last log, if there is one, must not report the command as unsupported.
    EXPECT_TRUE(logs.empty() || logs.back().find("not supported") == std::string::npos);
}

}  // namespace
}  // namespace avm1_stage_test
