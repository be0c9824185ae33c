#include "engine/imaging/Scale.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace mervane {
namespace {

float Bicubic(float x) {
    constexpr float a = -0.5f;
    x = std::fabs(x);
    if (x <= 1.0f) return ((a + 2.0f) * x - (a + 3.0f)) * x * x + 1.0f;
    if (x < 2.0f) return ((a * x - 5.0f * a) * x + 8.0f * a) * x - 4.0f * a;
    return 0.0f;
}

// The source taps of every output position along one axis: taps[i * stride .. + count[i]].
struct AxisFilter {
    int32_t tapsPerOutput = 0;
    std::vector<int32_t> index;
    std::vector<float> weight;
};

AxisFilter BuildAxis(int32_t sourceSize, int32_t outputSize) {
    AxisFilter filter;
    const double scale = static_cast<double>(sourceSize) / outputSize;
    const double widen = std::max(scale, 1.0);
    const double support = 2.0 * widen;
    filter.tapsPerOutput = static_cast<int32_t>(std::ceil(support * 2.0)) + 1;
    filter.index.assign(static_cast<size_t>(outputSize) * filter.tapsPerOutput, 0);
    filter.weight.assign(static_cast<size_t>(outputSize) * filter.tapsPerOutput, 0.0f);
    std::vector<double> raw(static_cast<size_t>(filter.tapsPerOutput));
    for (int32_t i = 0; i < outputSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int64_t first = static_cast<int64_t>(std::floor(centre - support)) + 1;
        double sum = 0.0;
        for (int32_t t = 0; t < filter.tapsPerOutput; ++t) {
            const double w = Bicubic(static_cast<float>((first + t - centre) / widen));
            raw[t] = w;
            sum += w;
        }
        const size_t base = static_cast<size_t>(i) * filter.tapsPerOutput;
        for (int32_t t = 0; t < filter.tapsPerOutput; ++t) {
            const int64_t j = std::clamp<int64_t>(first + t, 0, sourceSize - 1);
            filter.index[base + t] = static_cast<int32_t>(j);
            filter.weight[base + t] = static_cast<float>(sum != 0.0 ? raw[t] / sum : 0.0);
        }
    }
    return filter;
}

}  // namespace

Picture ScalePicture(const Picture& source, int32_t width, int32_t height) {
    if (source.Empty() || !PictureSizeAllowed(width, height)) return Picture{};
    try {
        Picture result = MakePicture(width, height);
        if (result.Empty()) return Picture{};
        result.hasAlpha = source.hasAlpha;
        const AxisFilter horizontal = BuildAxis(source.width, width);
        const AxisFilter vertical = BuildAxis(source.height, height);

        // Horizontal pass: every source row, premultiplied, into width x 4 floats.
        std::vector<float> rows(static_cast<size_t>(source.height) * width * 4);
        std::vector<float> premultiplied(static_cast<size_t>(source.width) * 4);
        for (int32_t y = 0; y < source.height; ++y) {
            const uint8_t* s = source.Row(y);
            for (int32_t x = 0; x < source.width; ++x) {
                const float a = s[x * 4 + 3];
                const float k = a / 255.0f;
                premultiplied[x * 4 + 0] = s[x * 4 + 0] * k;
                premultiplied[x * 4 + 1] = s[x * 4 + 1] * k;
                premultiplied[x * 4 + 2] = s[x * 4 + 2] * k;
                premultiplied[x * 4 + 3] = a;
            }
            float* d = &rows[static_cast<size_t>(y) * width * 4];
            for (int32_t x = 0; x < width; ++x) {
                const size_t base = static_cast<size_t>(x) * horizontal.tapsPerOutput;
                float b = 0, g = 0, r = 0, a = 0;
                for (int32_t t = 0; t < horizontal.tapsPerOutput; ++t) {
                    const float w = horizontal.weight[base + t];
                    const float* p =
                        &premultiplied[static_cast<size_t>(horizontal.index[base + t]) * 4];
                    b += w * p[0];
                    g += w * p[1];
                    r += w * p[2];
                    a += w * p[3];
                }
                d[x * 4 + 0] = b;
                d[x * 4 + 1] = g;
                d[x * 4 + 2] = r;
                d[x * 4 + 3] = a;
            }
        }

        // Vertical pass, then back to straight alpha.
        std::vector<float> sum(static_cast<size_t>(width) * 4);
        for (int32_t y = 0; y < height; ++y) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            const size_t base = static_cast<size_t>(y) * vertical.tapsPerOutput;
            for (int32_t t = 0; t < vertical.tapsPerOutput; ++t) {
                const float w = vertical.weight[base + t];
                if (w == 0.0f) continue;
                const float* row = &rows[static_cast<size_t>(vertical.index[base + t]) * width * 4];
                for (size_t i = 0; i < sum.size(); ++i) sum[i] += w * row[i];
            }
            uint8_t* d = result.Row(y);
            for (int32_t x = 0; x < width; ++x, d += 4) {
                const float a = std::clamp(sum[x * 4 + 3], 0.0f, 255.0f);
                const uint8_t alpha = static_cast<uint8_t>(std::lround(a));
                if (alpha == 0) {
                    d[0] = d[1] = d[2] = d[3] = 0;
                    continue;
                }
                const float k = 255.0f / a;
                for (int c = 0; c < 3; ++c) {
                    const float v = std::clamp(sum[x * 4 + c], 0.0f, a) * k;
                    d[c] = static_cast<uint8_t>(std::min(255L, std::lround(v)));
                }
                d[3] = alpha;
            }
        }
        return result;
    } catch (const std::bad_alloc&) {
        return Picture{};
    }
}

}  // namespace mervane
