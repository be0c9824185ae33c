#include <algorithm>
#include <cmath>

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

Rgba Interpolate(Rgba c0, Rgba c1, double f, InterpolationMode mode) {
    auto lerp = [f](double x, double y) { return x + (y - x) * f; };
    auto byte = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    Rgba out;
    out.a = byte(lerp(c0.a, c1.a));
    if (mode == InterpolationMode::LinearRgb) {
        const LinearRgbTables& t = LinearTables();
        auto channel = [&](uint8_t x, uint8_t y) {
            double l = lerp(t.toLinear[x], t.toLinear[y]);
            return t.fromLinear[std::clamp(int(std::lround(l * 4095)), 0, 4095)];
        };
        out.r = channel(c0.r, c1.r);
        out.g = channel(c0.g, c1.g);
        out.b = channel(c0.b, c1.b);
    } else {
        out.r = byte(lerp(c0.r, c1.r));
        out.g = byte(lerp(c0.g, c1.g));
        out.b = byte(lerp(c0.b, c1.b));
    }
    return out;
}

bool Finite(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Ramp index of a gradient position after the spread mode.
inline int RampIndex(double t, SpreadMode spread) {
    switch (spread) {
        case SpreadMode::Pad:
            break;
        case SpreadMode::Repeat:
            t -= std::floor(t);
            break;
        case SpreadMode::Reflect:
            t = std::fabs(t);
            t -= 2 * std::floor(t / 2);
            if (t > 1) t = 2 - t;
            break;
    }
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 255;
    return int(t * 255 + 0.5);
}

inline uint32_t TransformPixel(uint32_t p, const ColorTransform& ct) {
    return ct.Apply(PremultipliedPixel(p));
}

}  // namespace

void BuildGradientRamp(const Gradient& gradient, const ColorTransform& ct, GradientRamp& ramp) {
    const auto& stops = gradient.stops;
    if (stops.empty()) {
        ramp.fill(0);
        return;
    }
    size_t next = 0;
    for (int i = 0; i < 256; ++i) {
        while (next < stops.size() && stops[next].ratio < i) ++next;
        Rgba color;
        if (next == 0) {
            color = stops.front().color;
        } else if (next == stops.size()) {
            color = stops.back().color;
        } else {
            const GradientStop& s0 = stops[next - 1];
            const GradientStop& s1 = stops[next];
            int span = int(s1.ratio) - int(s0.ratio);
            if (span <= 0) {
                color = s1.color;
            } else {
                color = Interpolate(s0.color, s1.color, double(i - s0.ratio) / span,
                                    gradient.interpolation);
            }
        }
        ramp[size_t(i)] = Premultiply(ct.Apply(color));
    }
}

void Paint::PrepareSolid(Rgba color, const ColorTransform& ct) {
    Rgba c = ct.Apply(color);
    solid_ = Premultiply(c);
    kind_ = c.a == 0 ? Kind::None : Kind::Solid;
}

void Paint::Prepare(const FillStyle& fill, const Matrix& shapeToDevice, const ColorTransform& ct) {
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
            BuildGradientRamp(fill.gradient, ct, ramp_);
            bool transparent =
                std::all_of(ramp_.begin(), ramp_.end(), [](uint32_t p) { return Alpha(p) == 0; });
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
    const Matrix& m = inverse_;
    double px = x + 0.5;
    double py = y + 0.5;
    double gx = m.a * px + m.c * py + m.tx;
    double gy = m.b * px + m.d * py + m.ty;
    const double dx = m.a;
    const double dy = m.b;
    switch (kind_) {
        case Kind::Linear:
            for (int i = 0; i < len; ++i) {
                out[i] = ramp_[size_t(RampIndex((gx + 1) * 0.5, spread_))];
                gx += dx;
            }
            break;
        case Kind::Radial:
            for (int i = 0; i < len; ++i) {
                out[i] = ramp_[size_t(RampIndex(std::sqrt(gx * gx + gy * gy), spread_))];
                gx += dx;
                gy += dy;
            }
            break;
        case Kind::Focal: {
            // The ratio of a point P is |P - F| / |Q - F| where Q is where the ray from the focal
            // point F through P meets the unit circle.
            const double f = focal_;
            const double oneMinusF2 = 1 - f * f;
            for (int i = 0; i < len; ++i) {
                double ux = gx - f;
                double uy = gy;
                double d2 = ux * ux + uy * uy;
                double fd = f * ux;
                double t = d2 / (-fd + std::sqrt(fd * fd + d2 * oneMinusF2));
                if (d2 == 0) t = 0;
                out[i] = ramp_[size_t(RampIndex(t, spread_))];
                gx += dx;
                gy += dy;
            }
            break;
        }
        default:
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
    for (int i = 0; i < len; ++i) {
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
    if (!transformIdentity_) {
        for (int i = 0; i < len; ++i) out[i] = TransformPixel(out[i], colorTransform_);
    }
}

}  // namespace flash::render::detail
