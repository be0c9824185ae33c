// Blend modes and bitmap filters applied when a layer is composited. Sizes and distances are in
// device pixels: the display layer scales the SWF values (stage pixels) by the view scale.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "flash/render/Bitmap.h"
#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"

namespace flash::render {

// Values are SWF's BlendMode codes (0 and 1 are both Normal).
enum class BlendMode : uint8_t {
    Normal = 1,
    Layer = 2,
    Multiply = 3,
    Screen = 4,
    Lighten = 5,
    Darken = 6,
    Difference = 7,
    Add = 8,
    Subtract = 9,
    Invert = 10,
    Alpha = 11,
    Erase = 12,
    Overlay = 13,
    HardLight = 14,
};

// SWF's blend mode code to the enumeration (unknown codes are Normal).
BlendMode BlendModeFromCode(uint8_t code);

// Box blur repeated `passes` times (SWF's quality, 1..15; 0 leaves the layer unchanged).
struct BlurFilter {
    double blurX = 4;
    double blurY = 4;
    int passes = 1;
};

struct DropShadowFilter {
    Rgba color{0, 0, 0, 255};
    double blurX = 4;
    double blurY = 4;
    double angle = 0.785398163397448;  // radians, direction the shadow is cast
    double distance = 4;
    double strength = 1;  // multiplies the shadow's alpha (SWF 8.8 value as a double)
    int passes = 1;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;  // draw the shadow only (SWF CompositeSource cleared)
};

struct GlowFilter {
    Rgba color{255, 0, 0, 255};
    double blurX = 6;
    double blurY = 6;
    double strength = 2;
    int passes = 1;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;  // draw the glow only (SWF CompositeSource cleared)
};

struct BevelFilter {
    Rgba highlightColor{255, 255, 255, 255};
    Rgba shadowColor{0, 0, 0, 255};
    double blurX = 4;
    double blurY = 4;
    double angle = 0.785398163397448;
    double distance = 4;
    double strength = 1;
    int passes = 1;
    bool inner = true;
    bool knockout = false;
    bool onTop = false;
};

// Gradient glow and gradient bevel: a colour ramp indexed by the blurred alpha (glow) or by the
// difference of the highlight and shadow masks (bevel).
struct GradientFilter {
    enum class Kind : uint8_t { Glow, Bevel };
    Kind kind = Kind::Glow;
    std::vector<GradientStop> stops;
    double blurX = 4;
    double blurY = 4;
    double angle = 0.785398163397448;
    double distance = 4;
    double strength = 1;
    int passes = 1;
    bool inner = false;
    bool knockout = false;
    bool onTop = false;
};

struct ConvolutionFilter {
    int matrixX = 3;
    int matrixY = 3;
    std::vector<float> matrix;  // matrixX * matrixY weights, row-major
    float divisor = 1;
    float bias = 0;
    Rgba defaultColor{0, 0, 0, 0};  // pixels beyond the edge when clamp is off
    bool clamp = true;              // edge pixels extend beyond the layer
    bool preserveAlpha = true;
};

// The 4x5 matrix over straight RGBA (0..255): row i gives channel i (r, g, b, a) as
// m[5i]*r + m[5i+1]*g + m[5i+2]*b + m[5i+3]*a + m[5i+4].
struct ColorMatrixFilter {
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
};

// Moves pixels by a map bitmap placed at (mapX, mapY) of the layer: the pixel at (x, y) takes
// the one at (x + (cx - 128) * scaleX / 256, y + (cy - 128) * scaleY / 256), cx and cy being the
// map's channels componentX and componentY (1 red, 2 green, 4 blue, 8 alpha) at (x, y). Where
// the map does not reach, pixels stay. A source position outside the layer wraps around, clamps
// to the edge, keeps the pixel (ignore) or takes `color`.
struct DisplacementMapFilter {
    enum class Mode : uint8_t { Wrap, Clamp, Ignore, Color };
    BitmapPtr map;
    double mapX = 0;
    double mapY = 0;
    int componentX = 0;
    int componentY = 0;
    double scaleX = 0;
    double scaleY = 0;
    Mode mode = Mode::Wrap;
    Rgba color{0, 0, 0, 0};
    // Layer pixels per map pixel (the view scale; 1 in stage pixels).
    double mapScaleX = 1;
    double mapScaleY = 1;
};

using Filter = std::variant<BlurFilter, DropShadowFilter, GlowFilter, BevelFilter, GradientFilter,
                            ConvolutionFilter, ColorMatrixFilter, DisplacementMapFilter>;

// How far a filter can move content outward (pixels on each side), so layer bounds grow enough.
struct FilterMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};
FilterMargins MarginsOf(const Filter& filter);
// The filter with its sizes and distances scaled (blur x and horizontal distances by sx, the
// vertical ones by sy), for converting stage pixels into device pixels.
Filter Scaled(const Filter& filter, double sx, double sy);

}  // namespace flash::render
