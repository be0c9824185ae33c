// Rasterizing one shape: all fills of a style group in one compound scanline pass (each edge
// with its left and right fill), then each line style's strokes. Keeps its scratch memory
// between draws.
#pragma once

#include <memory>

#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"
#include "flash/render/SpanWriter_p.h"

namespace flash::render::detail {

struct ShapeDrawParams {
    Matrix toDevice;
    ColorTransform colorTransform;
    PixelRect clip;         // device pixels that may be written
    bool maskMode = false;  // coverage only: colours ignored, strokes left out
    double viewScale = 1;   // stage pixels to device pixels
    bool aliased = false;   // every pixel fully covered or not at all
};

class ShapeRasterizer {
public:
    ShapeRasterizer();
    ~ShapeRasterizer();
    ShapeRasterizer(const ShapeRasterizer&) = delete;
    ShapeRasterizer& operator=(const ShapeRasterizer&) = delete;

    void Draw(const Shape& shape, const ShapeDrawParams& params, const SpanWriter& writer);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Number of straight segments a quadratic curve with the given device-space control points
// needs so that no point strays more than a small fraction of a pixel from the curve.
int CurveSegments(Point p0, Point control, Point p1);

}  // namespace flash::render::detail
