#include "flash/render/Effects.h"

#include <cmath>

namespace flash::render {

BlendMode BlendModeFromCode(uint8_t code) {
    if (code >= 2 && code <= 14) return BlendMode(code);
    return BlendMode::Normal;
}

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

double BlurReach(double blur, int passes) {
    if (passes <= 0 || blur <= 0) return 0;
    return std::ceil(blur / 2) * passes;
}

FilterMargins BlurMargins(double blurX, double blurY, int passes) {
    double x = BlurReach(blurX, passes);
    double y = BlurReach(blurY, passes);
    return {x, y, x, y};
}

// Margins of a blurred copy offset by distance along angle.
FilterMargins OffsetMargins(double blurX, double blurY, int passes, double angle, double distance) {
    FilterMargins m = BlurMargins(blurX, blurY, passes);
    double dx = std::cos(angle) * distance;
    double dy = std::sin(angle) * distance;
    m.left += std::max(0.0, -dx);
    m.right += std::max(0.0, dx);
    m.top += std::max(0.0, -dy);
    m.bottom += std::max(0.0, dy);
    return m;
}

FilterMargins Symmetric(FilterMargins m) {
    double x = std::max(m.left, m.right);
    double y = std::max(m.top, m.bottom);
    return {x, y, x, y};
}

}  // namespace

FilterMargins MarginsOf(const Filter& filter) {
    return std::visit(
        Overloaded{
            [](const BlurFilter& f) { return BlurMargins(f.blurX, f.blurY, f.passes); },
            [](const DropShadowFilter& f) {
                if (f.inner) return FilterMargins{};
                return OffsetMargins(f.blurX, f.blurY, f.passes, f.angle, f.distance);
            },
            [](const GlowFilter& f) {
                if (f.inner) return FilterMargins{};
                return BlurMargins(f.blurX, f.blurY, f.passes);
            },
            [](const BevelFilter& f) {
                // Highlight and shadow are cast in opposite directions.
                return Symmetric(OffsetMargins(f.blurX, f.blurY, f.passes, f.angle, f.distance));
            },
            [](const GradientFilter& f) {
                if (f.inner) return FilterMargins{};
                FilterMargins m = OffsetMargins(f.blurX, f.blurY, f.passes, f.angle, f.distance);
                return f.kind == GradientFilter::Kind::Bevel ? Symmetric(m) : m;
            },
            [](const ConvolutionFilter&) { return FilterMargins{}; },
            [](const ColorMatrixFilter&) { return FilterMargins{}; },
            [](const DisplacementMapFilter& f) {
                const double x = std::fabs(f.scaleX) / 2, y = std::fabs(f.scaleY) / 2;
                return FilterMargins{x, y, x, y};
            },
        },
        filter);
}

Filter Scaled(const Filter& filter, double sx, double sy) {
    sx = std::fabs(sx);
    sy = std::fabs(sy);
    // A distance along an angle scales by the scale in that direction.
    auto scaledDistance = [&](double distance, double angle) {
        return distance * std::hypot(std::cos(angle) * sx, std::sin(angle) * sy);
    };
    return std::visit(Overloaded{
                          [&](BlurFilter f) -> Filter {
                              f.blurX *= sx;
                              f.blurY *= sy;
                              return f;
                          },
                          [&](DropShadowFilter f) -> Filter {
                              f.blurX *= sx;
                              f.blurY *= sy;
                              f.distance = scaledDistance(f.distance, f.angle);
                              return f;
                          },
                          [&](GlowFilter f) -> Filter {
                              f.blurX *= sx;
                              f.blurY *= sy;
                              return f;
                          },
                          [&](BevelFilter f) -> Filter {
                              f.blurX *= sx;
                              f.blurY *= sy;
                              f.distance = scaledDistance(f.distance, f.angle);
                              return f;
                          },
                          [&](GradientFilter f) -> Filter {
                              f.blurX *= sx;
                              f.blurY *= sy;
                              f.distance = scaledDistance(f.distance, f.angle);
                              return f;
                          },
                          [](ConvolutionFilter f) -> Filter { return f; },
                          [](ColorMatrixFilter f) -> Filter { return f; },
                          [&](DisplacementMapFilter f) -> Filter {
                              f.mapX *= sx;
                              f.mapY *= sy;
                              f.scaleX *= sx;
                              f.scaleY *= sy;
                              f.mapScaleX *= sx;
                              f.mapScaleY *= sy;
                              return f;
                          },
                      },
                      filter);
}

}  // namespace flash::render
