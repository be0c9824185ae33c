// Frames per second of vector frames: hundreds of curved shapes with solid and gradient fills and
// outlines, scaled from a 640x480 stage to 640x480 and 1280x720 targets. "Typical" frames are
// sized like demo content (the stage covered about one and a half times); "dense" ones cover it
// about six times. The fps counter is frames per CPU second of one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "flash/render/Renderer.h"

namespace flash::render {
namespace {

Rgba RandomColor(std::mt19937& rng, uint8_t alpha) {
    std::uniform_int_distribution<int> c(0, 255);
    return {uint8_t(c(rng)), uint8_t(c(rng)), uint8_t(c(rng)), alpha};
}

// A blob of curves (a rough circle of radius 1000 twips) with a fill and an outline.
Shape MakeBlob(std::mt19937& rng, int kind) {
    // Two shapes in three have gradients; all have outlines.
    ShapeBuilder b;
    uint32_t fill;
    if (kind % 3 == 0) {
        fill = b.AddFill(FillStyle::Solid(RandomColor(rng, 255)));
    } else {
        Gradient g;
        g.matrix = Matrix::Scale(1000.0 / 16384, 1000.0 / 16384);
        g.stops = {
            {0, RandomColor(rng, 255)}, {128, RandomColor(rng, 200)}, {255, RandomColor(rng, 255)}};
        fill = b.AddFill(kind % 3 == 1 ? FillStyle::Linear(g) : FillStyle::Radial(g));
    }
    LineStyle line;
    line.width = 40;
    line.color = RandomColor(rng, 255);
    uint32_t stroke = b.AddLine(line);
    b.SetFill1(fill).SetLine(stroke);
    std::uniform_real_distribution<double> wobble(0.8, 1.2);
    const int segments = 8;
    double r0 = 1000 * wobble(rng);
    b.MoveTo(r0, 0);
    for (int i = 0; i < segments; ++i) {
        double a0 = 2 * M_PI * i / segments;
        double a1 = 2 * M_PI * (i + 1) / segments;
        double am = (a0 + a1) / 2;
        double r1 = i + 1 == segments ? r0 : 1000 * wobble(rng);
        double rc = 1000 * wobble(rng) / std::cos(M_PI / segments);
        b.CurveTo(rc * std::cos(am), rc * std::sin(am), r1 * std::cos(a1), r1 * std::sin(a1));
    }
    return b.Build();
}

struct Scene {
    std::vector<Shape> shapes;
    std::vector<Matrix> matrices;
};

Scene MakeScene(int count, double stageWidth, double stageHeight, double minScale,
                double maxScale) {
    std::mt19937 rng(1234);
    Scene scene;
    std::uniform_real_distribution<double> x(0, stageWidth * 20);
    std::uniform_real_distribution<double> y(0, stageHeight * 20);
    std::uniform_real_distribution<double> scale(minScale, maxScale);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    for (int i = 0; i < count; ++i) {
        scene.shapes.push_back(MakeBlob(rng, i));
        scene.matrices.push_back(Matrix::Translate(x(rng), y(rng)) * Matrix::Rotate(angle(rng)) *
                                 Matrix::Scale(scale(rng), scale(rng)));
    }
    return scene;
}

void RenderFrames(benchmark::State& state, const Scene& scene) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const double viewScale = std::min(width / 640.0, height / 480.0);
    const Matrix view = Matrix::Scale(viewScale / 20, viewScale / 20);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    RenderTarget target{pixels.data(), width, height, ptrdiff_t(width) * 4, PixelFormat::Bgrx};
    auto renderer = CreateSoftwareRenderer();
    for (auto _ : state) {
        renderer->BeginFrame(target);
        renderer->Clear(Rgba{255, 255, 255, 255});
        for (size_t i = 0; i < scene.shapes.size(); ++i) {
            renderer->DrawShape(scene.shapes[i], view * scene.matrices[i], {});
        }
        renderer->EndFrame();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// 300 shapes of radius 15..40 stage pixels.
void BM_TypicalVectorFrame(benchmark::State& state) {
    RenderFrames(state, MakeScene(300, 640, 480, 0.3, 0.8));
}

// 300 shapes of radius 15..75 stage pixels.
void BM_DenseVectorFrame(benchmark::State& state) {
    RenderFrames(state, MakeScene(300, 640, 480, 0.3, 1.5));
}

BENCHMARK(BM_TypicalVectorFrame)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseVectorFrame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// A 320x240 video frame scaled to fill the target, smoothed, as embedded video plays.
void BM_ScaledBitmapFrame(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    std::mt19937 rng(5);
    std::vector<PremultipliedPixel> frame(320 * 240);
    for (auto& p : frame) p = 0xFF000000u | (rng() & 0xFFFFFFu);
    BitmapPtr bitmap = Bitmap::Create(320, 240, std::move(frame));
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    RenderTarget target{pixels.data(), width, height, ptrdiff_t(width) * 4, PixelFormat::Bgrx};
    auto renderer = CreateSoftwareRenderer();
    const Matrix scale = Matrix::Scale(width / 320.0, height / 240.0);
    for (auto _ : state) {
        renderer->BeginFrame(target);
        renderer->DrawBitmap(bitmap, scale, {}, true);
        renderer->EndFrame();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A third of the typical frame's shapes inside a layer with a drop shadow.
void BM_FilteredLayerFrame(benchmark::State& state) {
    Scene scene = MakeScene(100, 640, 480, 0.3, 0.8);
    std::vector<uint8_t> pixels(640 * 480 * 4);
    RenderTarget target{pixels.data(), 640, 480, 640 * 4, PixelFormat::Bgrx};
    auto renderer = CreateSoftwareRenderer();
    const Matrix view = Matrix::Scale(1.0 / 20, 1.0 / 20);
    LayerEffects effects;
    DropShadowFilter shadow;
    effects.filters.push_back(shadow);
    for (auto _ : state) {
        renderer->BeginFrame(target);
        renderer->Clear(Rgba{255, 255, 255, 255});
        renderer->PushLayer(effects);
        for (size_t i = 0; i < scene.shapes.size(); ++i) {
            renderer->DrawShape(scene.shapes[i], view * scene.matrices[i], {});
        }
        renderer->PopLayer();
        renderer->EndFrame();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ScaledBitmapFrame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredLayerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace flash::render

BENCHMARK_MAIN();
