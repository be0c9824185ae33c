// Preparing a watermark (bicubic scaling, once per job) and blending it (every frame).
#include <benchmark/benchmark.h>

#include "engine/imaging/Blend.h"
#include "engine/imaging/Scale.h"

namespace {

mervane::Picture Source(int32_t width, int32_t height) {
    mervane::Picture p = mervane::MakePicture(width, height);
    p.hasAlpha = true;
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 31 + i / 7);
    return p;
}

void ScaleDown(benchmark::State& state) {
    const mervane::Picture source = Source(1024, 768);
    for (auto _ : state) benchmark::DoNotOptimize(mervane::ScalePicture(source, 320, 240));
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(ScaleDown)->Unit(benchmark::kMillisecond);

void ScaleUp(benchmark::State& state) {
    const mervane::Picture source = Source(160, 120);
    for (auto _ : state) benchmark::DoNotOptimize(mervane::ScalePicture(source, 400, 300));
    state.SetItemsProcessed(state.iterations() * 400 * 300);
}
BENCHMARK(ScaleUp)->Unit(benchmark::kMillisecond);

void BlendOntoFrame(benchmark::State& state) {
    const mervane::Picture mark = Source(320, 240);
    std::vector<uint8_t> frame(1280 * 720 * 4, 0x40);
    for (auto _ : state) {
        mervane::BlendPicture(frame.data(), 1280, 720, 1280 * 4, mark, 900, 420);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BlendOntoFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
