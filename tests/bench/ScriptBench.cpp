// The cost of scripts: a movie of 500 clips, each moved and turned by its own onEnterFrame
// handler, played by the player with the script machine. BM_ScriptedFrame advances a frame and
// draws it at 640x480; BM_ScriptedAdvance only advances (the handlers, the timeline and the
// display list's upkeep), so their ratio bounds the share of the frame that scripts take.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "flash/avm1/Machine.h"
#include "flash/display/MoviePlayer.h"
#include "flash/render/Renderer.h"
#include "tests/avm1/ScriptedMovies.h"

namespace {

using namespace flash;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct ScriptedPlayer {
    avm1::Machine machine;
    display::MoviePlayer player{10 << 16};
    std::vector<uint8_t> movie = scripted_movies::MovingClipsMovie(500, kWidth, kHeight);

    bool Load() {
        player.SetScriptMachine(&machine);
        return player.LoadBytes(movie, nullptr);
    }
};

void BM_ScriptedFrame(benchmark::State& state) {
    ScriptedPlayer scripted;
    if (!scripted.Load()) {
        state.SkipWithError("the scripted movie does not load");
        return;
    }
    auto renderer = render::CreateSoftwareRenderer();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    render::RenderTarget target;
    target.pixels = pixels.data();
    target.width = kWidth;
    target.height = kHeight;
    target.stride = kWidth * 4;
    for (auto _ : state) {
        scripted.player.AdvanceFrame();
        scripted.player.Render(*renderer, target, {0, 0, kWidth, kHeight},
                               {0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptedFrame)->Unit(benchmark::kMillisecond);

void BM_ScriptedAdvance(benchmark::State& state) {
    ScriptedPlayer scripted;
    if (!scripted.Load()) {
        state.SkipWithError("the scripted movie does not load");
        return;
    }
    for (auto _ : state) scripted.player.AdvanceFrame();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptedAdvance)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
