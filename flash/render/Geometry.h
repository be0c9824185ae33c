// Geometry and colour values the renderer takes: points and rectangles, affine matrices with SWF's
// component names, straight RGBA colours and SWF colour transforms.
#pragma once

#include <algorithm>
#include <cstdint>

namespace flash::render {

struct Point {
    double x = 0;
    double y = 0;
};

// An axis-aligned rectangle; empty when xMin > xMax or yMin > yMax. Units depend on the use
// (twips for shape bounds, pixels for device rectangles).
struct Rect {
    double xMin = 0;
    double yMin = 0;
    double xMax = -1;
    double yMax = -1;

    bool Empty() const { return xMin > xMax || yMin > yMax; }
    double Width() const { return Empty() ? 0 : xMax - xMin; }
    double Height() const { return Empty() ? 0 : yMax - yMin; }
    void Include(Point p);
    void Include(const Rect& r);
    // Grows the rectangle by the given amounts on each side (no effect on an empty one).
    Rect Expanded(double dx, double dy) const;
};

// An integer rectangle of device pixels, [x0, x1) x [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    int Width() const { return Empty() ? 0 : x1 - x0; }
    int Height() const { return Empty() ? 0 : y1 - y0; }
    PixelRect Intersected(const PixelRect& other) const;
    PixelRect United(const PixelRect& other) const;
    // The smallest pixel rectangle covering r (empty for an empty or non-finite r); coordinates
    // are clamped to +-2^28 so later arithmetic cannot overflow.
    static PixelRect Covering(const Rect& r);
};

// An affine transform with SWF's semantics:
//   x' = a*x + c*y + tx,  y' = b*x + d*y + ty
struct Matrix {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static Matrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // SWF's rotation (a = cos, b = sin, c = -sin, d = cos): clockwise on a y-down screen for
    // positive angles.
    static Matrix Rotate(double radians);

    Point Apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The transform without its translation applied to a vector.
    Point ApplyVector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // Bounds of the transformed rectangle.
    Rect Apply(const Rect& r) const;

    double Determinant() const { return a * d - b * c; }
    bool Invertible() const;
    // The inverse; the identity when the matrix is not invertible.
    Matrix Inverted() const;

    // Scale factors of the x and y axes: lengths of the images of the unit vectors.
    double XScale() const;
    double YScale() const;

    bool operator==(const Matrix&) const = default;
};

// outer * inner: the transform that applies inner first, then outer.
Matrix operator*(const Matrix& outer, const Matrix& inner);

// A straight (not premultiplied) 8-bit RGBA colour, as SWF records store colours.
struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    static constexpr Rgba FromRgb(uint32_t rgb) {
        return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    }
    // 0xRRGGBBAA.
    static constexpr Rgba FromRgba(uint32_t rgba) {
        return {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    }
    bool operator==(const Rgba&) const = default;
};

// A premultiplied 32-bit pixel as stored in memory on little-endian machines: bytes B, G, R, A,
// i.e. the value 0xAARRGGBB.
using PremultipliedPixel = uint32_t;

PremultipliedPixel Premultiply(Rgba color);
Rgba Unpremultiply(PremultipliedPixel pixel);

// An SWF colour transform: each channel c' = clamp(c * mul + add, 0, 255). Multipliers are the
// record's 8.8 fixed-point terms as doubles (term / 256); additive terms are -255..255 in records
// and may leave that range when transforms are concatenated.
struct ColorTransform {
    double mulR = 1;
    double mulG = 1;
    double mulB = 1;
    double mulA = 1;
    int addR = 0;
    int addG = 0;
    int addB = 0;
    int addA = 0;

    bool IsIdentity() const {
        return mulR == 1 && mulG == 1 && mulB == 1 && mulA == 1 && addR == 0 && addG == 0 &&
               addB == 0 && addA == 0;
    }
    // True when the transform leaves colours alone and only scales alpha (no additive terms).
    bool OnlyScalesAlpha() const {
        return mulR == 1 && mulG == 1 && mulB == 1 && addR == 0 && addG == 0 && addB == 0 &&
               addA == 0;
    }
    Rgba Apply(Rgba color) const;
    // The transform applied to a premultiplied pixel (unpremultiplied, transformed, premultiplied).
    PremultipliedPixel Apply(PremultipliedPixel pixel) const;

    bool operator==(const ColorTransform&) const = default;
};

// outer * inner: the transform that applies inner first, then outer (a parent's transform times
// its child's), without intermediate clamping.
ColorTransform operator*(const ColorTransform& outer, const ColorTransform& inner);

}  // namespace flash::render
