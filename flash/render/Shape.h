// The vector shapes the renderer draws, in SWF's own model: coordinates in twips, fill and line
// style lists, and edges that each name the fill on their left (fill0), the fill on their right
// (fill1) and their line style. The display layer converts shape, morph, font and text records
// into this form; the renderer knows nothing of the file format.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "flash/render/Bitmap.h"
#include "flash/render/Geometry.h"

namespace flash::render {

enum class SpreadMode : uint8_t { Pad, Reflect, Repeat };
enum class InterpolationMode : uint8_t { Rgb, LinearRgb };

struct GradientStop {
    uint8_t ratio = 0;  // position along the gradient, 0..255
    Rgba color;
};

// A gradient maps the gradient square (-16384..16384 twips on both axes) into shape space with
// its matrix. Linear gradients run along x of that square from -16384 (ratio 0) to 16384 (ratio
// 255); radial ones from the centre (ratio 0) to the circle of radius 16384 (ratio 255).
struct Gradient {
    Matrix matrix;
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Rgb;
    std::vector<GradientStop> stops;  // in ratio order; SWF allows up to 15
    // Focal gradients only: the focal point's position on the x axis of the gradient circle,
    // -1..1 (0 is the centre).
    double focalPoint = 0;
};

struct FillStyle {
    enum class Kind : uint8_t {
        Solid,
        LinearGradient,
        RadialGradient,
        FocalGradient,
        Bitmap,
    };

    Kind kind = Kind::Solid;
    Rgba color;         // Solid
    Gradient gradient;  // the gradient kinds
    // Bitmap fills: the bitmap (null draws nothing), the matrix from bitmap pixels to shape
    // twips (SWF's bitmap fill matrix), repeating or clipped (edge pixels extend beyond the
    // bitmap), smoothed (bilinear) or nearest-neighbour.
    BitmapPtr bitmap;
    Matrix bitmapMatrix;
    bool bitmapRepeat = true;
    bool bitmapSmoothed = true;

    static FillStyle Solid(Rgba color);
    static FillStyle Linear(Gradient gradient);
    static FillStyle Radial(Gradient gradient);
    static FillStyle Focal(Gradient gradient);
    static FillStyle BitmapFill(BitmapPtr bitmap, const Matrix& matrix, bool repeat, bool smoothed);
};

enum class CapStyle : uint8_t { Round, None, Square };
enum class JoinStyle : uint8_t { Round, Bevel, Miter };

struct LineStyle {
    // Width in twips; 0 is a hairline. Strokes are never drawn thinner than one device pixel.
    double width = 20;
    Rgba color;
    CapStyle startCap = CapStyle::Round;
    CapStyle endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    double miterLimit = 3;  // miter limit factor (multiples of half the width)
    // The width does not follow the shape's horizontal (noHScale) / vertical (noVScale) scaling.
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;  // stroke positions snap to the device pixel grid
    bool noClose = false;       // a closed path gets caps at its start instead of a join
    // LineStyle2 with a fill: the stroke is painted with this fill instead of the colour.
    std::optional<FillStyle> fill;
};

// One shape record after style changes: a move of the pen, or a straight or quadratic edge from
// the pen position to (x, y). Every edge carries the styles in force for it; indices count from 1
// into the current style group's lists and 0 means none. A move carries no styles.
struct PathCommand {
    enum class Kind : uint8_t { MoveTo, LineTo, CurveTo };

    Kind kind = Kind::MoveTo;
    uint32_t fill0 = 0;  // fill on the left of the edge (SWF FillStyle0)
    uint32_t fill1 = 0;  // fill on the right of the edge (SWF FillStyle1)
    uint32_t line = 0;
    double controlX = 0;  // CurveTo only
    double controlY = 0;
    double x = 0;
    double y = 0;
};

// A style array and the edges that use it. SWF shapes (DefineShape2 and later) can define new
// style arrays mid-shape; each array starts a new group. Groups draw in order, each its fills
// first, then its strokes; the pen position carries over from one group to the next.
struct StyleGroup {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<PathCommand> commands;
};

struct Shape {
    std::vector<StyleGroup> groups;
    // Fill rule: SWF fills are even-odd per fill style; DefineShape4 shapes with the fill winding
    // flag use non-zero winding.
    bool nonZeroWinding = false;
    // Bounds in twips including strokes, used to skip shapes outside the target. When empty the
    // renderer computes them from the edges.
    Rect bounds;
};

// Bounds of the edges (control points included) in twips, ignoring stroke widths.
Rect EdgeBounds(const Shape& shape);
// EdgeBounds grown by half the widest line style of each group that has edges.
Rect StrokedBounds(const Shape& shape);

// Builds shapes command by command, tracking the current styles the way shape records do.
class ShapeBuilder {
public:
    ShapeBuilder();

    // Starts a new style group (the first one exists from the start); returns this.
    ShapeBuilder& NewGroup();
    // Adds styles to the current group; returns the 1-based index to use in edges.
    uint32_t AddFill(FillStyle fill);
    uint32_t AddLine(LineStyle line);

    // Sets the styles of the following edges (StyleChangeRecord).
    ShapeBuilder& SetFill0(uint32_t index);
    ShapeBuilder& SetFill1(uint32_t index);
    ShapeBuilder& SetLine(uint32_t index);

    ShapeBuilder& MoveTo(double x, double y);
    ShapeBuilder& LineTo(double x, double y);
    ShapeBuilder& CurveTo(double controlX, double controlY, double x, double y);
    // Convenience: a closed rectangle with the current styles, clockwise on screen (fill1 inside).
    ShapeBuilder& Rectangle(double x0, double y0, double x1, double y1);

    Shape& Current() { return shape_; }
    // The shape with its bounds computed (StrokedBounds).
    Shape Build();

private:
    Shape shape_;
    uint32_t fill0_ = 0;
    uint32_t fill1_ = 0;
    uint32_t line_ = 0;
};

}  // namespace flash::render
