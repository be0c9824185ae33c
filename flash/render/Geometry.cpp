#include "flash/render/Geometry.h"

#include <cmath>

namespace flash::render {

void Rect::Include(Point p) {
    if (Empty()) {
        xMin = xMax = p.x;
        yMin = yMax = p.y;
        return;
    }
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
}

void Rect::Include(const Rect& r) {
    if (r.Empty()) return;
    Include(Point{r.xMin, r.yMin});
    Include(Point{r.xMax, r.yMax});
}

Rect Rect::Expanded(double dx, double dy) const {
    if (Empty()) return *this;
    return {xMin - dx, yMin - dy, xMax + dx, yMax + dy};
}

PixelRect PixelRect::Intersected(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.Empty()) return {};
    return r;
}

PixelRect PixelRect::United(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelRect PixelRect::Covering(const Rect& r) {
    if (r.Empty() || !std::isfinite(r.xMin) || !std::isfinite(r.yMin) || !std::isfinite(r.xMax) ||
        !std::isfinite(r.yMax)) {
        return {};
    }
    static constexpr double limit = double(1 << 28);
    auto clampToLimit = [](double v) { return std::clamp(v, -limit, limit); };
    PixelRect p{int(std::floor(clampToLimit(r.xMin))), int(std::floor(clampToLimit(r.yMin))),
                int(std::ceil(clampToLimit(r.xMax))), int(std::ceil(clampToLimit(r.yMax)))};
    // A degenerate rectangle on a pixel boundary still touches that pixel row/column.
    if (p.x1 == p.x0) ++p.x1;
    if (p.y1 == p.y0) ++p.y1;
    return p;
}

Matrix Matrix::Rotate(double radians) {
    double cs = std::cos(radians);
    double sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

Rect Matrix::Apply(const Rect& r) const {
    Rect out;
    if (r.Empty()) return out;
    out.Include(Apply(Point{r.xMin, r.yMin}));
    out.Include(Apply(Point{r.xMax, r.yMin}));
    out.Include(Apply(Point{r.xMin, r.yMax}));
    out.Include(Apply(Point{r.xMax, r.yMax}));
    return out;
}

bool Matrix::Invertible() const {
    double det = Determinant();
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

Matrix Matrix::Inverted() const {
    if (!Invertible()) return {};
    double det = Determinant();
    Matrix m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    return m;
}

double Matrix::XScale() const {
    return std::hypot(a, b);
}
double Matrix::YScale() const {
    return std::hypot(c, d);
}

Matrix operator*(const Matrix& o, const Matrix& i) {
    return {o.a * i.a + o.c * i.b, o.b * i.a + o.d * i.b,          o.a * i.c + o.c * i.d,
            o.b * i.c + o.d * i.d, o.a * i.tx + o.c * i.ty + o.tx, o.b * i.tx + o.d * i.ty + o.ty};
}

PremultipliedPixel Premultiply(Rgba c) {
    auto mul = [&](uint8_t v) { return uint32_t((v * c.a + 127) / 255); };
    return (uint32_t(c.a) << 24) | (mul(c.r) << 16) | (mul(c.g) << 8) | mul(c.b);
}

Rgba Unpremultiply(PremultipliedPixel p) {
    uint32_t a = p >> 24;
    if (a == 0) return {0, 0, 0, 0};
    auto un = [&](uint32_t v) { return uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
    return {un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), uint8_t(a)};
}

namespace {

uint8_t TransformChannel(uint8_t value, double mul, int add) {
    double v = std::floor(value * mul) + add;
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

}  // namespace

Rgba ColorTransform::Apply(Rgba c) const {
    return {TransformChannel(c.r, mulR, addR), TransformChannel(c.g, mulG, addG),
            TransformChannel(c.b, mulB, addB), TransformChannel(c.a, mulA, addA)};
}

PremultipliedPixel ColorTransform::Apply(PremultipliedPixel pixel) const {
    return Premultiply(Apply(Unpremultiply(pixel)));
}

ColorTransform operator*(const ColorTransform& o, const ColorTransform& i) {
    auto add = [](double outerMul, int innerAdd, int outerAdd) {
        return int(std::lround(outerMul * innerAdd)) + outerAdd;
    };
    ColorTransform r;
    r.mulR = o.mulR * i.mulR;
    r.mulG = o.mulG * i.mulG;
    r.mulB = o.mulB * i.mulB;
    r.mulA = o.mulA * i.mulA;
    r.addR = add(o.mulR, i.addR, o.addR);
    r.addG = add(o.mulG, i.addG, o.addG);
    r.addB = add(o.mulB, i.addB, o.addB);
    r.addA = add(o.mulA, i.addA, o.addA);
    return r;
}

}  // namespace flash::render
