#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "flash/render/Paint_p.h"
#include "flash/render/Pixels_p.h"

namespace flash::render::detail {

namespace {

// sRGB encoding of 0..255 to linear light 0..1, and back through a finer table.
struct LinearRgbTables {
    float toLinear[256];
    uint8_t fromLinear[4096];

    LinearRgbTables() {
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            toLinear[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        for (int i = 0; i < 4096; ++i) {
            double l = i / 4095.0;
            double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            fromLinear[i] = uint8_t(std::clamp(std::lround(c * 255), 0L, 255L));
        }
    }
};

const LinearRgbTables& LinearTables() {
    static const LinearRgbTables tables;
    return tables;
}

Rgba Interpolate(Rgba c0, Rgba c1, int num, int den, InterpolationMode mode) {
    // Straight channels interpolate with rounding: c0 + (c1 - c0) * num / den.
    auto lerp = [num, den](int x, int y) {
        int d = (y - x) * num;
        return uint8_t(x + (d >= 0 ? (d + den / 2) / den : -((-d + den / 2) / den)));
    };
    Rgba out;
    out.a = lerp(c0.a, c1.a);
    if (mode == InterpolationMode::LinearRgb) {
        const LinearRgbTables& t = LinearTables();
        const float f = float(num) / float(den);
        auto channel = [&](uint8_t x, uint8_t y) {
            float l = t.toLinear[x] + (t.toLinear[y] - t.toLinear[x]) * f;
            return t.fromLinear[std::clamp(int(l * 4095 + 0.5f), 0, 4095)];
        };
        out.r = channel(c0.r, c1.r);
        out.g = channel(c0.g, c1.g);
        out.b = channel(c0.b, c1.b);
    } else {
        out.r = lerp(c0.r, c1.r);
        out.g = lerp(c0.g, c1.g);
        out.b = lerp(c0.b, c1.b);
    }
    return out;
}

bool Finite(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Ramp index of a gradient position after the spread mode: Flash Player splits the run from 0
// to 1 into 256 equal steps, entry k covering [k / 256, (k + 1) / 256).
template <SpreadMode spread>
inline int RampIndex(double t) {
    if constexpr (spread == SpreadMode::Repeat) {
        t -= std::floor(t);
    } else if constexpr (spread == SpreadMode::Reflect) {
        t = std::fabs(t);
        t -= 2 * std::floor(t * 0.5);
        if (t > 1) t = 2 - t;
    }
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 255;
    return std::min(int(t * 256), 255);
}

template <SpreadMode spread>
void LinearSpan(const GradientRamp& ramp, double t, double dt, int len, uint32_t* out) {
    for (int i = 0; i < len; ++i) {
        out[i] = ramp[size_t(RampIndex<spread>(t))];
        t += dt;
    }
}

template <SpreadMode spread>
void RadialSpan(const GradientRamp& ramp, double gx, double gy, double dx, double dy, int len,
                uint32_t* out) {
    for (int i = 0; i < len; ++i) {
        out[i] = ramp[size_t(RampIndex<spread>(std::sqrt(gx * gx + gy * gy)))];
        gx += dx;
        gy += dy;
    }
}

// The ratio of a point P is |P - F| / |Q - F| where Q is where the ray from the focal point F
// through P meets the unit circle.
template <SpreadMode spread>
void FocalSpan(const GradientRamp& ramp, double f, double gx, double gy, double dx, double dy,
               int len, uint32_t* out) {
    const double oneMinusF2 = 1 - f * f;
    for (int i = 0; i < len; ++i) {
        double ux = gx - f;
        double uy = gy;
        double d2 = ux * ux + uy * uy;
        double fd = f * ux;
        double t = d2 == 0 ? 0 : d2 / (-fd + std::sqrt(fd * fd + d2 * oneMinusF2));
        out[i] = ramp[size_t(RampIndex<spread>(t))];
        gx += dx;
        gy += dy;
    }
}

inline uint32_t TransformPixel(uint32_t p, const ColorTransform& ct) {
    return ct.Apply(PremultipliedPixel(p));
}

}  // namespace

// Flash fills the ramp entry by entry, moving on by at most one stop an entry: an entry past the
// upper stop of the current run makes the next run current. With distinct ratios that is the
// usual interpolation between the two stops around each entry; where stops share a ratio r (a
// hard edge), entry r + 1 still belongs to the empty run between them and shows the first of
// them, and the following entries interpolate from the last of them as if from r. Stops out of
// ratio order are taken in the order given, the same way.
void BuildGradientRamp(const Gradient& gradient, const ColorTransform& ct, GradientRamp& ramp) {
    const auto& stops = gradient.stops;
    if (stops.empty()) {
        ramp.fill(0);
        return;
    }
    const bool identity = ct.IsIdentity();
    size_t upper = 0;  // the current run ends at stops[upper]
    for (int i = 0; i < 256; ++i) {
        if (upper < stops.size() && i > stops[upper].ratio) ++upper;
        Rgba color;
        if (upper == 0) {
            color = stops.front().color;
        } else if (upper == stops.size()) {
            color = stops.back().color;
        } else {
            const GradientStop& s0 = stops[upper - 1];
            const GradientStop& s1 = stops[upper];
            const int span = int(s1.ratio) - int(s0.ratio);
            if (span <= 0) {
                color = s0.color;
            } else {
                color = Interpolate(s0.color, s1.color, std::min(i - int(s0.ratio), span), span,
                                    gradient.interpolation);
            }
        }
        ramp[size_t(i)] = Premultiply(identity ? color : ct.Apply(color));
    }
}

void Paint::PrepareSolid(Rgba color, const ColorTransform& ct) {
    Rgba c = ct.Apply(color);
    solid_ = Premultiply(c);
    kind_ = c.a == 0 ? Kind::None : Kind::Solid;
}

struct GradientRampCache::Impl {
    struct Entry {
        std::vector<GradientStop> stops;
        InterpolationMode interpolation;
        ColorTransform colorTransform;
        GradientRamp ramp;
        bool transparent;
    };
    std::unordered_map<uint64_t, Entry> entries;
};

GradientRampCache::GradientRampCache() : impl_(std::make_unique<Impl>()) {}
GradientRampCache::~GradientRampCache() = default;

void GradientRampCache::Trim() {
    if (impl_->entries.size() > 1024) impl_->entries.clear();
}

namespace {

uint64_t HashRampKey(const Gradient& g, const ColorTransform& ct) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (const GradientStop& s : g.stops) {
        mix(uint64_t(s.ratio) | uint64_t(s.color.r) << 8 | uint64_t(s.color.g) << 16 |
            uint64_t(s.color.b) << 24 | uint64_t(s.color.a) << 32);
    }
    mix(uint64_t(g.interpolation));
    if (!ct.IsIdentity()) {
        const double muls[4] = {ct.mulR, ct.mulG, ct.mulB, ct.mulA};
        for (double m : muls) mix(uint64_t(std::llround(m * 65536)));
        mix(uint64_t(uint32_t(ct.addR)) | uint64_t(uint32_t(ct.addG)) << 32);
        mix(uint64_t(uint32_t(ct.addB)) | uint64_t(uint32_t(ct.addA)) << 32);
    }
    return h;
}

bool SameStops(const std::vector<GradientStop>& a, const std::vector<GradientStop>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const GradientStop& x, const GradientStop& y) {
                          return x.ratio == y.ratio && x.color == y.color;
                      });
}

}  // namespace

const GradientRamp& GradientRampCache::Get(const Gradient& g, const ColorTransform& ct,
                                           bool& fullyTransparent) {
    Impl::Entry& e = impl_->entries[HashRampKey(g, ct)];
    if (e.stops.empty() || !SameStops(e.stops, g.stops) || e.interpolation != g.interpolation ||
        !(e.colorTransform == ct)) {
        e.stops = g.stops;
        e.interpolation = g.interpolation;
        e.colorTransform = ct;
        BuildGradientRamp(g, ct, e.ramp);
        e.transparent =
            std::all_of(e.ramp.begin(), e.ramp.end(), [](uint32_t p) { return Alpha(p) == 0; });
    }
    fullyTransparent = e.transparent;
    return e.ramp;
}

void Paint::Prepare(const FillStyle& fill, const Matrix& shapeToDevice, const ColorTransform& ct,
                    GradientRampCache& ramps) {
    kind_ = Kind::None;
    switch (fill.kind) {
        case FillStyle::Kind::Solid:
            PrepareSolid(fill.color, ct);
            return;
        case FillStyle::Kind::LinearGradient:
        case FillStyle::Kind::RadialGradient:
        case FillStyle::Kind::FocalGradient: {
            Matrix toDevice = shapeToDevice * fill.gradient.matrix * Matrix::Scale(16384, 16384);
            if (!Finite(toDevice) || !toDevice.Invertible()) return;
            inverse_ = toDevice.Inverted();
            spread_ = fill.gradient.spread;
            focal_ = fill.kind == FillStyle::Kind::FocalGradient
                         ? std::clamp(fill.gradient.focalPoint, -0.998, 0.998)
                         : 0;
            if (fill.gradient.stops.empty()) return;
            bool transparent = false;
            ramp_ = &ramps.Get(fill.gradient, ct, transparent);
            if (transparent) return;
            kind_ = fill.kind == FillStyle::Kind::LinearGradient   ? Kind::Linear
                    : fill.kind == FillStyle::Kind::RadialGradient ? Kind::Radial
                                                                   : Kind::Focal;
            return;
        }
        case FillStyle::Kind::Bitmap: {
            if (!fill.bitmap) return;
            Matrix toDevice = shapeToDevice * fill.bitmapMatrix;
            if (!Finite(toDevice) || !toDevice.Invertible()) return;
            inverse_ = toDevice.Inverted();
            bitmap_ = fill.bitmap.get();
            repeat_ = fill.bitmapRepeat;
            smooth_ = fill.bitmapSmoothed;
            colorTransform_ = ct;
            transformIdentity_ = ct.IsIdentity();
            kind_ = Kind::Bitmap;
            return;
        }
    }
}

void Paint::Generate(int x, int y, int len, uint32_t* out) const {
    switch (kind_) {
        case Kind::None:
            std::fill(out, out + len, 0u);
            return;
        case Kind::Solid:
            std::fill(out, out + len, solid_);
            return;
        case Kind::Linear:
        case Kind::Radial:
        case Kind::Focal:
            GenerateGradient(x, y, len, out);
            return;
        case Kind::Bitmap:
            GenerateBitmap(x, y, len, out);
            return;
    }
}

void Paint::GenerateGradient(int x, int y, int len, uint32_t* out) const {
    // Flash Player samples a gradient at each pixel's top-left corner, not its centre.
    const Matrix& m = inverse_;
    double px = x;
    double py = y;
    double gx = m.a * px + m.c * py + m.tx;
    double gy = m.b * px + m.d * py + m.ty;
    const double dx = m.a;
    const double dy = m.b;
    auto dispatch = [&](auto spreadConstant) {
        constexpr SpreadMode spread = decltype(spreadConstant)::value;
        switch (kind_) {
            case Kind::Linear:
                LinearSpan<spread>(*ramp_, (gx + 1) * 0.5, dx * 0.5, len, out);
                break;
            case Kind::Radial:
                RadialSpan<spread>(*ramp_, gx, gy, dx, dy, len, out);
                break;
            case Kind::Focal:
                FocalSpan<spread>(*ramp_, focal_, gx, gy, dx, dy, len, out);
                break;
            default:
                break;
        }
    };
    switch (spread_) {
        case SpreadMode::Pad:
            dispatch(std::integral_constant<SpreadMode, SpreadMode::Pad>{});
            break;
        case SpreadMode::Reflect:
            dispatch(std::integral_constant<SpreadMode, SpreadMode::Reflect>{});
            break;
        case SpreadMode::Repeat:
            dispatch(std::integral_constant<SpreadMode, SpreadMode::Repeat>{});
            break;
    }
}

namespace {

inline int WrapOrClamp(int64_t v, int size, bool repeat) {
    if (repeat) {
        int64_t r = v % size;
        return int(r < 0 ? r + size : r);
    }
    return int(std::clamp<int64_t>(v, 0, size - 1));
}

// Bitmap coordinates are limited so that conversions to integers stay defined.
inline double LimitCoordinate(double v) {
    constexpr double limit = 1e15;
    if (!(v > -limit)) return -limit;
    if (v > limit) return limit;
    return v;
}

inline uint32_t Lerp(uint32_t p0, uint32_t p1, uint32_t w1) {
    // w1 in 0..256
    uint32_t w0 = 256 - w1;
    uint32_t rb = ((p0 & 0x00FF00FFu) * w0 + (p1 & 0x00FF00FFu) * w1) >> 8;
    uint32_t ag = (((p0 >> 8) & 0x00FF00FFu) * w0 + ((p1 >> 8) & 0x00FF00FFu) * w1) >> 8;
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

}  // namespace

void Paint::GenerateBitmap(int x, int y, int len, uint32_t* out) const {
    const Matrix& m = inverse_;
    const Bitmap& bmp = *bitmap_;
    const int w = bmp.Width();
    const int h = bmp.Height();
    double px = x + 0.5;
    double py = y + 0.5;
    double u = m.a * px + m.c * py + m.tx;
    double v = m.b * px + m.d * py + m.ty;
    if (smooth_) {
        u -= 0.5;
        v -= 0.5;
    }
    int i = 0;
    while (i < len) {
        // Chunks whose samples all fall inside the bitmap (no wrapping or clamping needed) run
        // in 16.16 fixed point, re-anchored every chunk so rounding cannot accumulate.
        const int n = std::min(64, len - i);
        const double uEnd = u + m.a * (n - 1);
        const double vEnd = v + m.b * (n - 1);
        const double limitU = smooth_ ? w - 1 : w;
        const double limitV = smooth_ ? h - 1 : h;
        if (std::min(u, uEnd) >= 0 && std::max(u, uEnd) < limitU && std::min(v, vEnd) >= 0 &&
            std::max(v, vEnd) < limitV && std::fabs(m.a) < 16384 && std::fabs(m.b) < 16384) {
            auto fu = int32_t(u * 65536);
            auto fv = int32_t(v * 65536);
            const auto du = int32_t(std::lround(m.a * 65536));
            const auto dv = int32_t(std::lround(m.b * 65536));
            for (int k = 0; k < n; ++k) {
                // Rounding of the steps can push the last samples a hair outside.
                int x0 = std::min(fu >> 16, w - 1);
                int y0 = std::min(fv >> 16, h - 1);
                if (smooth_) {
                    int x1 = std::min(x0 + 1, w - 1);
                    int y1 = std::min(y0 + 1, h - 1);
                    auto wu = uint32_t(fu & 0xFFFF) >> 8;
                    auto wv = uint32_t(fv & 0xFFFF) >> 8;
                    const uint32_t* r0 = bmp.Row(y0);
                    const uint32_t* r1 = bmp.Row(y1);
                    out[i + k] = Lerp(Lerp(r0[x0], r0[x1], wu), Lerp(r1[x0], r1[x1], wu), wv);
                } else {
                    out[i + k] = bmp.At(x0, y0);
                }
                fu = std::max(fu + du, 0);
                fv = std::max(fv + dv, 0);
            }
            u += m.a * n;
            v += m.b * n;
            i += n;
            continue;
        }
        for (int k = 0; k < n; ++k, ++i) {
            double su = LimitCoordinate(u);
            double sv = LimitCoordinate(v);
            if (smooth_) {
                double fu = std::floor(su);
                double fv = std::floor(sv);
                auto wu = uint32_t((su - fu) * 256);
                auto wv = uint32_t((sv - fv) * 256);
                int x0 = WrapOrClamp(int64_t(fu), w, repeat_);
                int x1 = WrapOrClamp(int64_t(fu) + 1, w, repeat_);
                int y0 = WrapOrClamp(int64_t(fv), h, repeat_);
                int y1 = WrapOrClamp(int64_t(fv) + 1, h, repeat_);
                const uint32_t* r0 = bmp.Row(y0);
                const uint32_t* r1 = bmp.Row(y1);
                out[i] = Lerp(Lerp(r0[x0], r0[x1], wu), Lerp(r1[x0], r1[x1], wu), wv);
            } else {
                int ix = WrapOrClamp(int64_t(std::floor(su)), w, repeat_);
                int iy = WrapOrClamp(int64_t(std::floor(sv)), h, repeat_);
                out[i] = bmp.At(ix, iy);
            }
            u += m.a;
            v += m.b;
        }
    }
    if (!transformIdentity_) {
        for (int k = 0; k < len; ++k) out[k] = TransformPixel(out[k], colorTransform_);
    }
}

}  // namespace flash::render::detail
