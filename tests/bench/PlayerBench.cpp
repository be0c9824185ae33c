// Frames per second of the demo movie played through the control: each iteration advances the
// movie by one frame at its own rate and draws it at the benchmark's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "HeadlessSite.h"
#include "flash/control/Control.h"

namespace {

using namespace flash;

struct MoviePlayer {
    swfplay::HeadlessSite site;
    IShockwaveFlash* flash = nullptr;
    IOleObject* object = nullptr;
    IOleInPlaceObjectWindowless* inPlace = nullptr;
    IViewObjectEx* view = nullptr;

    bool Open(const char16_t* movie, int width, int height) {
        if (Failed(CreateShockwaveFlash(0, IID_IShockwaveFlash, reinterpret_cast<void**>(&flash))))
            return false;
        flash->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
        flash->QueryInterface(IID_IOleInPlaceObjectWindowless, reinterpret_cast<void**>(&inPlace));
        flash->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view));
        object->SetClientSite(&site);
        if (Failed(flash->put_Movie(movie))) return false;
        const Rect bounds{0, 0, width, height};
        inPlace->SetObjectRects(&bounds, &bounds);
        object->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, nullptr, &bounds);
        return true;
    }
    ~MoviePlayer() {
        if (object) {
            object->Close(OLECLOSE_NOSAVE);
            object->Release();
        }
        if (inPlace) inPlace->Release();
        if (view) view->Release();
        if (flash) flash->Release();
    }
};

std::u16string Widen(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

void BM_DemoFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    MoviePlayer player;
    if (!player.Open(Widen(DEMO_MOVIE).c_str(), width, height)) {
        state.SkipWithError("cannot open the demo movie");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    DeviceContext dc{pixels.data(), width, height, width * 4};
    uint32_t time = 0;
    for (auto _ : state) {
        time += 40;  // 25 frames per second
        player.site.Tick(time);
        player.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, nullptr, nullptr,
                          nullptr, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoFrame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// The demo's sound alone: each iteration advances a frame without drawing it and mixes that
// frame's 1764 stereo samples (stream decoding and event sounds included). Against the frame
// benchmark this is the share of a conversion that sound takes in the player.
void BM_DemoSound(benchmark::State& state) {
    MoviePlayer player;
    if (!player.Open(Widen(DEMO_MOVIE).c_str(), 64, 48)) {
        state.SkipWithError("cannot open the demo movie");
        return;
    }
    IFlashDiagnostics* diagnostics = nullptr;
    player.flash->QueryInterface(IID_IFlashDiagnostics, reinterpret_cast<void**>(&diagnostics));
    std::vector<int16_t> sound(1764 * 2);
    uint32_t time = 0;
    for (auto _ : state) {
        time += 40;
        player.site.Tick(time);
        std::fill(sound.begin(), sound.end(), 0);
        diagnostics->MixSound(sound.data(), 1764);
        benchmark::DoNotOptimize(sound.data());
    }
    diagnostics->Release();
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoSound)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
