// The preview's per-frame scaling: a frame shrunk to the size the panel shows it at.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/player/PreviewRenderer.h"

namespace {

// The range arguments are source width and height, then target width and height. The source is
// filled with i * 31 truncated to a byte, so it is not flat. One item is counted per scaled frame.
void BM_ScaleBilinear(benchmark::State& state) {
    const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
    const int tw = static_cast<int>(state.range(2)), th = static_cast<int>(state.range(3));
    std::vector<uint8_t> frame(size_t(sw) * sh * 4);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 31);
    std::vector<uint8_t> shown(size_t(tw) * th * 4);
    for (auto _ : state) {
        mervane::ScaleBilinear(frame.data(), sw, sh, sw * 4, shown.data(), tw, th, tw * 4);
        benchmark::DoNotOptimize(shown.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScaleBilinear)->Args({640, 480, 400, 300})->Args({1280, 720, 640, 360});

}  // namespace

BENCHMARK_MAIN();
