// The picture adjustments at 640x480 on one core: every adjustment on at once (the recording's
// worst case; frames per second = items per second), and the colour, blur and sharpen stages
// alone.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/capture/Adjustments.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A fixed seed of 5 gives every run and every benchmark the same noise; at 4 bytes a pixel the
// frame is 640 * 480 * 4 = 1,228,800 bytes.
std::vector<uint8_t> Frame() {
    std::mt19937 random(5);
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    for (auto& b : frame) b = static_cast<uint8_t>(random());
    return frame;
}

// Sets every field to a non-zero value so that every stage is active at once; the one radius
// drives both the blur and the sharpen.
mervane::AdjustmentValues Everything(int32_t radius) {
    mervane::AdjustmentValues a;
    a.hue = 30;
    a.saturation = 20;
    a.lightness = 10;
    a.blurRadius = float(radius);
    a.blurExpandEdge = true;
    a.sharpenRadius = float(radius);
    a.sharpenAmount = 25;
    a.tintHue = 45;
    a.tintAmount = 20;
    a.highlight = 10;
    a.midtone = 10;
    a.shadow = 10;
    a.cyanRed = 10;
    a.magentaGreen = -10;
    a.yellowBlue = 10;
    a.exposure = 20;
    a.density = 10;
    a.whiteSaturation = 10;
    a.blackSaturation = 10;
    return a;
}

// Choose runs once before the loop, so only Apply is timed; one iteration adjusts one whole frame,
// which is why items per second reads as frames per second.
void Run(benchmark::State& state, const mervane::AdjustmentValues& values, mervane::Kernel kernel) {
    std::vector<uint8_t> frame = Frame();
    mervane::PictureAdjuster adjuster;
    adjuster.Choose(values);
    // The frame is adjusted in place, so each iteration works on the previous iteration's output
    // rather than on the original noise.
    for (auto _ : state) {
        adjuster.Apply(frame.data(), kWidth, kHeight, kernel);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// range(0): blur and sharpen radius.
void BM_AllAdjustments(benchmark::State& state) {
    Run(state, Everything(int32_t(state.range(0))), mervane::Kernel::Simd);
}
BENCHMARK(BM_AllAdjustments)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_AllAdjustmentsScalar(benchmark::State& state) {
    Run(state, Everything(int32_t(state.range(0))), mervane::Kernel::Scalar);
}
BENCHMARK(BM_AllAdjustmentsScalar)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ColourOnly(benchmark::State& state) {
    // Everything(0) already gives zero blur and sharpen radii; with sharpenAmount also zero, only
    // the colour stages are left.
    mervane::AdjustmentValues a = Everything(0);
    a.sharpenAmount = 0;
    Run(state, a, mervane::Kernel::Simd);
}
BENCHMARK(BM_ColourOnly)->Unit(benchmark::kMillisecond);

void BM_BlurOnly(benchmark::State& state) {
    // The designated initializers leave every other field at its default, and the tests show that
    // the all-default values are neutral.
    Run(state, mervane::AdjustmentValues{.blurRadius = 5, .blurExpandEdge = true},
        mervane::Kernel::Simd);
}
BENCHMARK(BM_BlurOnly)->Unit(benchmark::kMillisecond);

void BM_SharpenOnly(benchmark::State& state) {
    Run(state, mervane::AdjustmentValues{.sharpenRadius = 5, .sharpenAmount = 25},
        mervane::Kernel::Simd);
}
BENCHMARK(BM_SharpenOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
