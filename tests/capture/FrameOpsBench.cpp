// Throughput of the per-frame pixel work of a recording.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/capture/FrameOps.h"

namespace {

void BM_ConvertToI420(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4, 0x80);
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(y.size() / 4), v(y.size() / 4);
    for (auto _ : state) {
        mervane::ConvertToI420(frame.data(), w, h, w * 4, y.data(), u.data(), v.data(), w, w / 2);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertToI420)->Args({640, 480})->Args({1280, 720});

void BM_EffectTable(benchmark::State& state) {
    std::vector<uint8_t> frame(640 * 480 * 4, 0x80);
    auto table = mervane::BuildEffectTable(20, 10);
    for (auto _ : state) {
        mervane::ApplyEffectTable(table, frame.data(), 640 * 480);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EffectTable);

}  // namespace

BENCHMARK_MAIN();
