// Memory stays flat while a movie builds and drops objects every frame: cycles between script
// objects, arrays that hold themselves, and clips attached, tied to objects and removed again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "flash/avm1/Machine.h"
#include "flash/display/MoviePlayer.h"
#include "tests/avm1/ScriptedMovies.h"

namespace {

using namespace flash;
using namespace testing_support;

// The process's resident memory in KiB (VmRSS).
long ResidentKiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
    }
    std::fclose(status);
    return kib;
}

// _root.onEnterFrame = function() {
//     var a = {}; var b = {peer: a}; a.peer = b;
//     var list = []; for (var i = 0; i < 50; i++) list.push({n: i, self: list});
//     var c = this.attachMovie("dot", "tmp", 1); c.owner = a; a.clip = c;
//     c.removeMovieClip();
//     frames++; if (frames % 2500 == 0) trace(frames);
// };
std::vector<uint8_t> ChurningMovie() {
    ActionBuilder body;
    body.Push("a").Push(int32_t(0)).Op(kInitObject).Op(kDefineLocal);
    body.Push("b").Push("peer").Push("a").Op(kGetVariable).Push(int32_t(1)).Op(kInitObject);
    body.Op(kDefineLocal);
    body.Push("a").Op(kGetVariable).Push("peer").Push("b").Op(kGetVariable).Op(kSetMember);
    body.Push("list").Push(int32_t(0)).Op(kInitArray).Op(kDefineLocal);
    body.Push("i").Push(int32_t(0)).Op(kDefineLocal);
    body.Label("loop");
    body.Push("i").Op(kGetVariable).Push(int32_t(50)).Op(kLess2).Op(kNot).If("built");
    body.Push("n").Push("i").Op(kGetVariable).Push("self").Push("list").Op(kGetVariable);
    body.Push(int32_t(2)).Op(kInitObject).Push(int32_t(1)).Push("list").Op(kGetVariable);
    body.Push("push").Op(kCallMethod).Op(kPop);
    body.Push("i").Push("i").Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    body.Jump("loop");
    body.Label("built");
    body.Push("c").Push(int32_t(1)).Push("tmp").Push("dot").Push(int32_t(3));
    body.Push("this").Op(kGetVariable).Push("attachMovie").Op(kCallMethod).Op(kDefineLocal);
    body.Push("c").Op(kGetVariable).Push("owner").Push("a").Op(kGetVariable).Op(kSetMember);
    body.Push("a").Op(kGetVariable).Push("clip").Push("c").Op(kGetVariable).Op(kSetMember);
    body.Push(int32_t(0)).Push("c").Op(kGetVariable).Push("removeMovieClip").Op(kCallMethod);
    body.Op(kPop);
    body.Push("frames").Push("frames").Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    body.Push("frames").Op(kGetVariable).Push(int32_t(2500)).Op(kModulo).Push(int32_t(0));
    body.Op(kEquals2).Op(kNot).If("done");
    body.Push("frames").Op(kGetVariable).Op(kTrace);
    body.Label("done");

    ActionBuilder script;
    script.Push("frames").Push(int32_t(0)).Op(kSetVariable);
    script.Push("_root").Op(kGetVariable).Push("onEnterFrame");
    script.DefineFunction("", {}, body).Op(kSetMember);
    script.Op(kStop).End();
    return scripted_movies::MovieWithDot(script, 100, 100);
}

TEST(MachineMemory, TenThousandFramesOfGarbageKeepMemoryFlat) {
    avm1::Machine machine;
    display::MoviePlayer player(10 << 16);
    std::vector<std::string> traced;
    std::vector<std::string> logged;
    player.SetTraceOutput([&](std::string_view line) { traced.emplace_back(line); });
    player.SetLogOutput([&](std::string_view line) { logged.emplace_back(line); });
    player.SetScriptMachine(&machine);
    const std::vector<uint8_t> movie = ChurningMovie();
    std::string error;
    ASSERT_TRUE(player.LoadBytes(movie, &error)) << error;

    for (int frame = 0; frame < 1000; ++frame) player.AdvanceFrame();
    const size_t objectsEarly = machine.LiveObjects();
    const size_t displayEarly = player.LiveObjects();
    const long residentEarly = ResidentKiB();
    for (int frame = 1000; frame < 10000; ++frame) player.AdvanceFrame();

    // Every frame's handler ran to its end: nothing was stopped by a limit.
    EXPECT_EQ(traced, (std::vector<std::string>{"2500", "5000", "7500", "10000"}));
    for (const auto& line : logged) ADD_FAILURE() << "logged: " << line;
    // What a frame makes is collected: the heap holds about one frame's garbage at most (each
    // frame makes some sixty objects), never ten thousand frames' worth.
    EXPECT_LT(machine.LiveObjects(), objectsEarly + 2000);
    EXPECT_LE(player.LiveObjects(), displayEarly + 2);
    // And the process does not grow with the frames played (9000 frames of garbage would be
    // tens of MiB if kept). AddressSanitizer keeps freed memory in quarantine, so its builds
    // rely on the counts above.
#if !defined(__SANITIZE_ADDRESS__) && !defined(REELWRIGHT_SANITIZED)
    EXPECT_LT(ResidentKiB() - residentEarly, 4 * 1024);
#else
    (void)residentEarly;
#endif
}

}  // namespace
