#include "flash/render/Filters_p.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "flash/render/Paint_p.h"
#include "flash/render/Pixels_p.h"

namespace flash::render::detail {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Float buffers of finished planes, kept for the next filter on this thread so that large
// planes do not fault in fresh memory every time.
std::vector<std::vector<float>>& SparePlanes() {
    thread_local std::vector<std::vector<float>> spares;
    return spares;
}

// A float plane over a rectangle of the image, zero-initialised.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Plane(int w, int h) : width(w), height(h) {
        auto& spares = SparePlanes();
        if (!spares.empty()) {
            values = std::move(spares.back());
            spares.pop_back();
        }
        values.assign(size_t(w) * size_t(h), 0.0f);
    }
    Plane(const Plane& other) : Plane(other.width, other.height) {
        std::copy(other.values.begin(), other.values.end(), values.begin());
    }
    Plane(Plane&&) noexcept = default;
    Plane& operator=(const Plane&) = delete;
    ~Plane() {
        auto& spares = SparePlanes();
        if (spares.size() < 4 && values.capacity() > 0) spares.push_back(std::move(values));
    }

    float& At(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float Get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return values[size_t(y) * size_t(width) + size_t(x)];
    }
};

// Box kernels of a whole number of pixels, centred on each pixel: an odd width covers whole
// pixels, an even one whole pixels plus half of one more on each side. Outside is zero.
struct BoxKernel {
    int reach;  // whole pixels on each side
    bool halfEnds;
    float scale;

    explicit BoxKernel(int width)
        : reach(width % 2 ? width / 2 : width / 2 - 1),
          halfEnds(width % 2 == 0),
          scale(1.0f / float(width)) {}
};

// One pass along a row, in place.
void BoxRow(float* data, int count, const BoxKernel& k, std::vector<float>& padded) {
    // Zero padding on both sides lets the window slide without bounds checks.
    const int pad = k.reach + 2;
    padded.assign(size_t(count) + 2 * size_t(pad), 0.0f);
    std::copy(data, data + count, padded.begin() + pad);
    const float* v = padded.data() + pad;
    double sum = 0;
    for (int i = -k.reach; i <= k.reach; ++i) sum += v[i];
    for (int i = 0; i < count; ++i) {
        double total = sum;
        if (k.halfEnds) total += 0.5 * (double(v[i - k.reach - 1]) + v[i + k.reach + 1]);
        data[i] = float(total) * k.scale;
        sum += double(v[i + k.reach + 1]) - v[i - k.reach];
    }
}

// One pass down the columns, sliding a window of rows (row-major friendly).
void BoxColumns(Plane& plane, const BoxKernel& k, std::vector<double>& acc, Plane& out) {
    const int w = plane.width;
    const int h = plane.height;
    acc.assign(size_t(w), 0.0);
    auto row = [&](int y) -> const float* {
        return y >= 0 && y < h ? &plane.values[size_t(y) * size_t(w)] : nullptr;
    };
    for (int y = -k.reach; y <= k.reach; ++y) {
        if (const float* r = row(y)) {
            for (int x = 0; x < w; ++x) acc[size_t(x)] += r[x];
        }
    }
    for (int y = 0; y < h; ++y) {
        float* o = &out.values[size_t(y) * size_t(w)];
        const float* above = k.halfEnds ? row(y - k.reach - 1) : nullptr;
        const float* below = k.halfEnds ? row(y + k.reach + 1) : nullptr;
        for (int x = 0; x < w; ++x) {
            double total = acc[size_t(x)];
            if (above) total += 0.5 * above[x];
            if (below) total += 0.5 * below[x];
            o[x] = float(total) * k.scale;
        }
        if (const float* add = row(y + k.reach + 1)) {
            for (int x = 0; x < w; ++x) acc[size_t(x)] += add[x];
        }
        if (const float* remove = row(y - k.reach)) {
            for (int x = 0; x < w; ++x) acc[size_t(x)] -= remove[x];
        }
    }
    std::swap(plane.values, out.values);
}

// Flash's box kernels are a whole number of pixels wide; one pixel or less leaves the plane.
void BlurPlane(Plane& plane, double blurX, double blurY, int passes) {
    const int widthX = int(std::round(std::clamp(blurX, 0.0, 255.0)));
    const int widthY = int(std::round(std::clamp(blurY, 0.0, 255.0)));
    std::vector<float> padded;
    std::vector<double> acc;
    Plane scratch(widthY > 1 ? plane.width : 0, widthY > 1 ? plane.height : 0);
    for (int pass = 0; pass < passes; ++pass) {
        if (widthX > 1) {
            BoxKernel k(widthX);
            for (int y = 0; y < plane.height; ++y) BoxRow(&plane.At(0, y), plane.width, k, padded);
        }
        if (widthY > 1) BoxColumns(plane, BoxKernel(widthY), acc, scratch);
    }
}

PixelRect Grow(const PixelRect& area, const FilterMargins& m, const ImageView& image) {
    PixelRect r{area.x0 - int(std::ceil(m.left)), area.y0 - int(std::ceil(m.top)),
                area.x1 + int(std::ceil(m.right)), area.y1 + int(std::ceil(m.bottom))};
    return r.Intersected({0, 0, image.width, image.height});
}

// Premultiplied channels of a region as four planes (b, g, r, a order of the bytes).
struct Channels {
    Plane c[4];
    Channels(int w, int h) : c{Plane(w, h), Plane(w, h), Plane(w, h), Plane(w, h)} {}
};

Channels Load(const ImageView& image, const PixelRect& region) {
    Channels ch(region.Width(), region.Height());
    for (int y = 0; y < region.Height(); ++y) {
        const uint32_t* row = image.Row(region.y0 + y) + region.x0;
        for (int x = 0; x < region.Width(); ++x) {
            uint32_t p = row[x];
            for (int k = 0; k < 4; ++k) ch.c[k].At(x, y) = float((p >> (8 * k)) & 255) / 255;
        }
    }
    return ch;
}

Plane LoadAlpha(const ImageView& image, const PixelRect& region) {
    Plane a(region.Width(), region.Height());
    for (int y = 0; y < region.Height(); ++y) {
        const uint32_t* row = image.Row(region.y0 + y) + region.x0;
        for (int x = 0; x < region.Width(); ++x) a.At(x, y) = float(row[x] >> 24) / 255;
    }
    return a;
}

uint32_t ToByte(float v) {
    return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

// Premultiplied pixel from straight colour and alpha 0..1.
uint32_t ColorWithAlpha(Rgba color, float alpha) {
    uint32_t a = ToByte(alpha);
    return Pack(a, Div255(color.r * a), Div255(color.g * a), Div255(color.b * a));
}

uint32_t Scale(uint32_t p, float f) {
    return ScalePixel(p, ToByte(f));
}

PixelRect ApplyBlur(const BlurFilter& f, const ImageView& image, const PixelRect& area) {
    PixelRect region = Grow(area, MarginsOf(f), image);
    if (region.Empty() || f.passes <= 0) return area;
    Channels ch = Load(image, region);
    for (Plane& plane : ch.c) BlurPlane(plane, f.blurX, f.blurY, f.passes);
    for (int y = 0; y < region.Height(); ++y) {
        uint32_t* row = image.Row(region.y0 + y) + region.x0;
        for (int x = 0; x < region.Width(); ++x) {
            uint32_t a = ToByte(ch.c[3].At(x, y));
            uint32_t p = a << 24;
            for (int k = 0; k < 3; ++k) p |= std::min(ToByte(ch.c[k].At(x, y)), a) << (8 * k);
            row[x] = p;
        }
    }
    return region;
}

// Drop shadows and glows: a blurred, offset copy of the alpha in one colour, outside the object
// (or inside it for inner ones), composited with the object.
struct ShadowParams {
    Rgba color;
    double blurX, blurY, angle, distance, strength;
    int passes;
    bool inner, knockout, hideObject;
};

PixelRect ApplyShadow(const ShadowParams& s, const FilterMargins& margins, const ImageView& image,
                      const PixelRect& area) {
    PixelRect region = Grow(area, margins, image);
    if (region.Empty()) return area;
    Plane alpha = LoadAlpha(image, region);
    Plane blurred = alpha;
    BlurPlane(blurred, s.blurX, s.blurY, std::max(1, s.passes));
    const int dx = int(std::lround(std::cos(s.angle) * s.distance));
    const int dy = int(std::lround(std::sin(s.angle) * s.distance));
    const float strength = float(s.strength);
    const float colorAlpha = s.color.a / 255.0f;
    Rgba opaqueColor = s.color;
    opaqueColor.a = 255;
    for (int y = 0; y < region.Height(); ++y) {
        uint32_t* row = image.Row(region.y0 + y) + region.x0;
        for (int x = 0; x < region.Width(); ++x) {
            float srcA = alpha.At(x, y);
            float b = blurred.Get(x - dx, y - dy);
            uint32_t src = row[x];
            uint32_t out;
            if (s.inner) {
                float shadowA = std::clamp((1 - b) * strength, 0.0f, 1.0f) * colorAlpha;
                uint32_t shadow = ColorWithAlpha(opaqueColor, shadowA * srcA);
                if (s.knockout || s.hideObject) {
                    out = shadow;
                } else {
                    out = AddSaturate(shadow, Scale(src, 1 - shadowA));
                }
            } else {
                float shadowA = std::clamp(b * strength, 0.0f, 1.0f) * colorAlpha;
                uint32_t shadow = ColorWithAlpha(opaqueColor, shadowA);
                if (s.knockout) {
                    out = Scale(shadow, 1 - srcA);
                } else if (s.hideObject) {
                    out = shadow;
                } else {
                    out = Over(src, shadow);
                }
            }
            row[x] = out;
        }
    }
    return s.inner ? area : region;
}

// Bevels: highlight and shadow from the difference of the blurred alpha sampled towards and
// away from the light.
struct BevelParams {
    double blurX, blurY, angle, distance, strength;
    int passes;
    bool inner, knockout, onTop;
};

template <class ColorOf>
PixelRect ApplyBevelLike(const BevelParams& s, const FilterMargins& margins, const ImageView& image,
                         const PixelRect& area, ColorOf colorOf) {
    PixelRect region = Grow(area, margins, image);
    if (region.Empty()) return area;
    Plane alpha = LoadAlpha(image, region);
    Plane blurred = alpha;
    BlurPlane(blurred, s.blurX, s.blurY, std::max(1, s.passes));
    const int dx = int(std::lround(std::cos(s.angle) * s.distance));
    const int dy = int(std::lround(std::sin(s.angle) * s.distance));
    const float strength = float(s.strength);
    for (int y = 0; y < region.Height(); ++y) {
        uint32_t* row = image.Row(region.y0 + y) + region.x0;
        for (int x = 0; x < region.Width(); ++x) {
            float srcA = alpha.At(x, y);
            // Positive towards the light (highlight), negative away from it (shadow).
            float diff = (blurred.Get(x + dx, y + dy) - blurred.Get(x - dx, y - dy)) * strength;
            diff = std::clamp(diff, -1.0f, 1.0f);
            uint32_t bevel = colorOf(diff);
            // Inner bevels stay inside the object, outer ones outside, full ones (on top) both.
            if (s.inner) {
                bevel = Scale(bevel, srcA);
            } else if (!s.onTop) {
                bevel = Scale(bevel, 1 - srcA);
            }
            uint32_t src = row[x];
            uint32_t out;
            if (s.knockout) {
                out = bevel;
            } else if (s.onTop || s.inner) {
                out = Over(bevel, src);
            } else {
                out = Over(src, bevel);
            }
            row[x] = out;
        }
    }
    return s.inner ? area : region;
}

PixelRect ApplyColorMatrix(const ColorMatrixFilter& f, const ImageView& image,
                           const PixelRect& area) {
    const auto& m = f.matrix;
    // Whether transparent pixels become visible (an alpha offset): then the whole image.
    PixelRect region = m[19] > 0 ? PixelRect{0, 0, image.width, image.height} : area;
    for (int y = region.y0; y < region.y1; ++y) {
        uint32_t* row = image.Row(y);
        for (int x = region.x0; x < region.x1; ++x) {
            Rgba c = Unpremultiply(row[x]);
            float in[4] = {float(c.r), float(c.g), float(c.b), float(c.a)};
            uint8_t out[4];
            for (int k = 0; k < 4; ++k) {
                float v = m[size_t(5 * k)] * in[0] + m[size_t(5 * k + 1)] * in[1] +
                          m[size_t(5 * k + 2)] * in[2] + m[size_t(5 * k + 3)] * in[3] +
                          m[size_t(5 * k + 4)];
                out[k] = uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
            }
            row[x] = Premultiply(Rgba{out[0], out[1], out[2], out[3]});
        }
    }
    return region;
}

PixelRect ApplyConvolution(const ConvolutionFilter& f, const ImageView& image,
                           const PixelRect& area) {
    if (f.matrixX <= 0 || f.matrixY <= 0 || f.matrixX > 64 || f.matrixY > 64 ||
        f.matrix.size() != size_t(f.matrixX) * size_t(f.matrixY)) {
        return area;
    }
    // Edge handling can make every pixel visible; work on the whole image.
    PixelRect region{0, 0, image.width, image.height};
    const int w = region.Width();
    const int h = region.Height();
    std::vector<Rgba> src(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            src[size_t(y) * size_t(w) + size_t(x)] = Unpremultiply(image.Row(y)[x]);
    }
    const float divisor = f.divisor != 0 ? f.divisor : 1;
    const int cx = f.matrixX / 2;
    const int cy = f.matrixY / 2;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < f.matrixY; ++j) {
                for (int i = 0; i < f.matrixX; ++i) {
                    int sx = x + i - cx;
                    int sy = y + j - cy;
                    Rgba c;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                        c = src[size_t(sy) * size_t(w) + size_t(sx)];
                    } else if (f.clamp) {
                        c = src[size_t(std::clamp(sy, 0, h - 1)) * size_t(w) +
                                size_t(std::clamp(sx, 0, w - 1))];
                    } else {
                        c = f.defaultColor;
                    }
                    float k = f.matrix[size_t(j) * size_t(f.matrixX) + size_t(i)];
                    sum[0] += k * c.r;
                    sum[1] += k * c.g;
                    sum[2] += k * c.b;
                    sum[3] += k * c.a;
                }
            }
            auto channel = [&](float v) {
                return uint8_t(std::lround(std::clamp(v / divisor + f.bias, 0.0f, 255.0f)));
            };
            Rgba self = src[size_t(y) * size_t(w) + size_t(x)];
            Rgba out{channel(sum[0]), channel(sum[1]), channel(sum[2]),
                     f.preserveAlpha ? self.a : channel(sum[3])};
            row[x] = Premultiply(out);
        }
    }
    return region;
}

PixelRect ApplyDisplacement(const DisplacementMapFilter& f, const ImageView& image,
                            const PixelRect& area) {
    if (!f.map || f.mapScaleX <= 0 || f.mapScaleY <= 0) return area;
    const int w = image.width;
    const int h = image.height;
    std::vector<uint32_t> src(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) std::copy_n(image.Row(y), w, src.begin() + ptrdiff_t(y) * w);
    auto component = [](uint32_t argb, int which) -> int {
        const Rgba c = Unpremultiply(argb);
        switch (which) {
            case 1: return c.r;
            case 2: return c.g;
            case 4: return c.b;
            case 8: return c.a;
            default: return 128;
        }
    };
    const uint32_t fill = Premultiply(f.color);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = image.Row(y);
        const int my = int(std::floor((y - f.mapY) / f.mapScaleY));
        if (my < 0 || my >= f.map->Height()) continue;
        for (int x = 0; x < w; ++x) {
            const int mx = int(std::floor((x - f.mapX) / f.mapScaleX));
            if (mx < 0 || mx >= f.map->Width()) continue;
            const uint32_t m = f.map->At(mx, my);
            const double ox = (component(m, f.componentX) - 128) * f.scaleX / 256;
            const double oy = (component(m, f.componentY) - 128) * f.scaleY / 256;
            int sx = x + int(std::floor(ox));
            int sy = y + int(std::floor(oy));
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                switch (f.mode) {
                    case DisplacementMapFilter::Mode::Wrap:
                        sx = ((sx % w) + w) % w;
                        sy = ((sy % h) + h) % h;
                        break;
                    case DisplacementMapFilter::Mode::Clamp:
                        sx = std::clamp(sx, 0, w - 1);
                        sy = std::clamp(sy, 0, h - 1);
                        break;
                    case DisplacementMapFilter::Mode::Ignore:
                        continue;
                    case DisplacementMapFilter::Mode::Color:
                        row[x] = fill;
                        continue;
                }
            }
            row[x] = src[size_t(sy) * size_t(w) + size_t(sx)];
        }
    }
    return PixelRect{0, 0, w, h};
}

}  // namespace

PixelRect ApplyFilter(const Filter& filter, const ImageView& image, const PixelRect& area) {
    if (area.Empty() && !std::holds_alternative<ColorMatrixFilter>(filter) &&
        !std::holds_alternative<ConvolutionFilter>(filter)) {
        return area;
    }
    return std::visit(
        Overloaded{
            [&](const BlurFilter& f) { return ApplyBlur(f, image, area); },
            [&](const DropShadowFilter& f) {
                ShadowParams s{f.color,    f.blurX,  f.blurY, f.angle,    f.distance,
                               f.strength, f.passes, f.inner, f.knockout, f.hideObject};
                return ApplyShadow(s, MarginsOf(f), image, area);
            },
            [&](const GlowFilter& f) {
                ShadowParams s{f.color,    f.blurX,  f.blurY, 0,          0,
                               f.strength, f.passes, f.inner, f.knockout, f.hideObject};
                return ApplyShadow(s, MarginsOf(f), image, area);
            },
            [&](const BevelFilter& f) {
                BevelParams s{f.blurX,  f.blurY, f.angle,    f.distance, f.strength,
                              f.passes, f.inner, f.knockout, f.onTop};
                Rgba highlight = f.highlightColor;
                Rgba shadow = f.shadowColor;
                return ApplyBevelLike(s, MarginsOf(f), image, area, [&](float diff) {
                    if (diff > 0)
                        return ColorWithAlpha({highlight.r, highlight.g, highlight.b, 255},
                                              diff * highlight.a / 255.0f);
                    return ColorWithAlpha({shadow.r, shadow.g, shadow.b, 255},
                                          -diff * shadow.a / 255.0f);
                });
            },
            [&](const GradientFilter& f) {
                Gradient g;
                g.stops = f.stops;
                GradientRamp ramp;
                BuildGradientRamp(g, ColorTransform{}, ramp);
                if (f.kind == GradientFilter::Kind::Glow) {
                    // The ramp indexed by the glow's strength-scaled blurred alpha.
                    BevelParams s{f.blurX,  f.blurY, f.angle,    f.distance, f.strength,
                                  f.passes, f.inner, f.knockout, f.onTop};
                    PixelRect region = Grow(area, MarginsOf(f), image);
                    if (region.Empty()) return area;
                    Plane alpha = LoadAlpha(image, region);
                    Plane blurred = alpha;
                    BlurPlane(blurred, s.blurX, s.blurY, std::max(1, s.passes));
                    const int dx = int(std::lround(std::cos(s.angle) * s.distance));
                    const int dy = int(std::lround(std::sin(s.angle) * s.distance));
                    for (int y = 0; y < region.Height(); ++y) {
                        uint32_t* row = image.Row(region.y0 + y) + region.x0;
                        for (int x = 0; x < region.Width(); ++x) {
                            float srcA = alpha.At(x, y);
                            float b = blurred.Get(x - dx, y - dy);
                            if (s.inner) b = 1 - b;
                            float v = std::clamp(b * float(s.strength), 0.0f, 1.0f);
                            uint32_t glow = ramp[size_t(ToByte(v))];
                            glow = Scale(glow, s.inner ? srcA : (s.onTop ? 1.0f : 1 - srcA));
                            uint32_t src = row[x];
                            row[x] = s.knockout             ? glow
                                     : (s.inner || s.onTop) ? Over(glow, src)
                                                            : Over(src, glow);
                        }
                    }
                    return s.inner ? area : region;
                }
                BevelParams s{f.blurX,  f.blurY, f.angle,    f.distance, f.strength,
                              f.passes, f.inner, f.knockout, f.onTop};
                return ApplyBevelLike(s, MarginsOf(f), image, area, [&](float diff) {
                    // Ratio 0 is the highlight end of the ramp, 255 the shadow end.
                    int index = std::clamp(int(std::lround(128 - diff * 128)), 0, 255);
                    return ramp[size_t(index)];
                });
            },
            [&](const ConvolutionFilter& f) { return ApplyConvolution(f, image, area); },
            [&](const ColorMatrixFilter& f) { return ApplyColorMatrix(f, image, area); },
            [&](const DisplacementMapFilter& f) { return ApplyDisplacement(f, image, area); },
        },
        filter);
}

}  // namespace flash::render::detail
