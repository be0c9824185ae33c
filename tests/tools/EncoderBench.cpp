// Encoding speed of enc per format: 640x480 at 25 fps, flat synthetic pictures (a few solid
// shapes moving over a plain background, like most Flash movies), with sound, fed through the
// rings as the live pass feeds them. Frames per second of the whole process run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "tests/support/TempDir.h"
#include "tests/tools/EncoderHarness.h"

namespace {

using namespace encoder_harness;

// At the default 25/1 rate of EncoderJobSettings, kFrames makes ten seconds of movie per run.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 250;

// Paints a clipped rectangle into an I420 picture: luma at full size, U from offset area and V
// from area + area / 4, one chroma sample per 2x2 block, so column 5, row 3 of a 640-wide picture
// writes chroma index 1 * 320 + 2.
void FillRect(std::vector<uint8_t>& picture, int width, int height, int left, int top, int w, int h,
              uint8_t y, uint8_t u, uint8_t v) {
    const size_t area = size_t(width) * size_t(height);
    for (int row = std::max(0, top); row < std::min(height, top + h); ++row) {
        for (int column = std::max(0, left); column < std::min(width, left + w); ++column) {
            picture[size_t(row) * size_t(width) + size_t(column)] = y;
            const size_t chroma = size_t(row / 2) * size_t(width / 2) + size_t(column / 2);
            picture[area + chroma] = u;
            picture[area + area / 4 + chroma] = v;
        }
    }
}

std::vector<uint8_t> FlatPicture(int width, int height, int n) {
    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 3 / 2);
    const size_t area = size_t(width) * size_t(height);
    std::memset(picture.data(), 180, area);
    std::memset(picture.data() + area, 110, area / 4);
    std::memset(picture.data() + area + area / 4, 140, area / 4);
    // Moves right 4 pixels a picture and wraps: picture 200 puts it at 800 % 640 = 160.
    FillRect(picture, width, height, (n * 4) % width, 100, 120, 90, 80, 90, 200);
    // Moves left from the right edge; at picture 0 it starts at column 640 and is clipped away
    // entirely.
    FillRect(picture, width, height, width - (n * 6) % width, 260, 160, 60, 40, 200, 100);
    FillRect(picture, width, height, 200, (n * 3) % height, 50, 50, 230, 128, 128);
    return picture;
}

void BM_Encode(benchmark::State& state) {
    const int format = int(state.range(0));
    state.SetLabel(kFormatTable[format].name);
    for (auto _ : state) {
        testing_support::TempDir dir;
        EncoderJobSettings settings;
        settings.format = format;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.outputFile = dir.File(std::string("video.") + kFormatTable[format].extension);
        const LiveRun run =
            RunLiveEncoder(settings, std::vector<bool>(kFrames, false), &FlatPicture);
        if (run.exitCode != 0) state.SkipWithError(run.log.c_str());
    }
    // kIsRate divides the frames encoded by the elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// UseRealTime is needed because the encoding runs in a child process, whose CPU time the
// benchmark's timer does not count.
BENCHMARK(BM_Encode)
    ->ArgName("format")
    ->Arg(kMP4)
    ->Arg(kWebM)
    ->Arg(kOgg)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
