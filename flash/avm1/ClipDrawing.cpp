// The drawing methods of movie clips: lineStyle, lineGradientStyle, beginFill,
// beginGradientFill, moveTo, lineTo, curveTo, endFill and clear, and setMask. Arguments are in
// pixels and become whole twips; colours are 0xRRGGBB with alphas of 0..100.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/Drawing.h"
#include "flash/display/MovieClip.h"

namespace flash::avm1 {

namespace {

using display::Drawing;
using display::MovieClip;

// The side of the gradient square in pixels: gradient matrices map it onto the shape.
constexpr double kGradientSquare = 1638.4;
// At most this many colours make a gradient.
constexpr size_t kMaxGradientStops = 15;

// Null unless `self` is an object whose display object is a movie clip, so every drawing method
// called on a button, a text field or a plain object silently returns undefined.
MovieClip* ClipOf(const Value& self) {
    Object* object = self.GetObject();
    display::DisplayObject* shown = object ? object->AsDisplayObject() : nullptr;
    return shown ? shown->AsMovieClip() : nullptr;
}

// A coordinate in pixels as whole twips; NaN is 0 and huge values saturate.
double Twips(Machine& m, const Value& pixels) {
    // Rounds to the nearest twip, so 1.26 pixels is 25.2 and becomes 25 twips; infinities land on
    // the ends of the 32-bit range.
    const double twips = std::round(m.ToNumber(pixels) * 20);
    if (std::isnan(twips)) return 0;
    return std::clamp(twips, -2147483648.0, 2147483647.0);
}

// An alpha that is left out is opaque, while one that is given but not a number is 0. Percents are
// clamped and then scaled: 50 gives 127.5, which lround makes 128.
uint8_t AlphaByte(Machine& m, const Value& alpha) {
    if (alpha.IsUndefined()) return 255;
    const double percent = m.ToNumber(alpha);
    if (std::isnan(percent)) return 0;
    return uint8_t(std::lround(std::clamp(percent, 0.0, 100.0) * 255 / 100));
}

// ToInt32 followed by the mask keeps only the low 24 bits, so 0x1FF0000 gives 0xFF0000 and -1
// gives 0xFFFFFF.
render::Rgba Colour(Machine& m, const Value& rgb, const Value& alpha) {
    render::Rgba colour = render::Rgba::FromRgb(uint32_t(m.ToInt32(rgb)) & 0xFFFFFF);
    colour.a = AlphaByte(m, alpha);
    return colour;
}

// Logs only on the call that crosses into the overflowed state, so later pen steps on an already
// overflowed drawing stay silent.
void Logged(Machine& m, const Drawing& drawing, bool wasOverflowed) {
    if (drawing.Overflowed() && !wasOverflowed) {
        m.Log("a script drew more than the drawing limit into one clip; further edges dropped");
    }
}

// The element at `index` of an array-like object.
Value Element(Object& array, size_t index) {
    // Reads the index as a decimal key, so any object with properties named "0", "1" and so on
    // serves, not only arrays.
    return array.Get(std::to_string(index));
}

// The gradient matrix (pixels) from the forms scripts pass: {matrixType: "box", x, y, w, h, r},
// a flash.geom.Matrix or {a, b, c, d, tx, ty}, or the older {a, b, d, e, g, h} whose gradient
// square is one pixel wide.
std::optional<render::Matrix> GradientMatrix(Machine& m, const Value& value) {
    // A matrix that is not an object gives nullopt, and that makes GradientFill give nullopt too.
    Object* object = value.GetObject();
    if (!object) return std::nullopt;
    // Missing or non-numeric fields read as 0 rather than NaN.
    auto number = [&](std::string_view name) {
        const double n = m.ToNumber(object->Get(name));
        return std::isnan(n) ? 0.0 : n;
    };
    // Scales the 1638.4-pixel square to w by h, rotates it by r radians and centres it on the box
    // in twips. With w = h = 100 and r = 0, both scales are about 0.061 and tx is (x + 50) * 20.
    if (m.ToString(object->Get("matrixType")) == "box") {
        const double width = number("w"), height = number("h"), angle = number("r");
        const double sx = width / kGradientSquare, sy = height / kGradientSquare;
        return render::Matrix{std::cos(angle) * sx,  std::sin(angle) * sy,
                              -std::sin(angle) * sx, std::cos(angle) * sy,
                              (number("x") + width / 2) * 20, (number("y") + height / 2) * 20};
    }
    // A defined tx selects the flash.geom.Matrix form: a to d are taken unchanged and only the
    // translation becomes twips.
    if (!object->Get("tx").IsUndefined()) {
        return render::Matrix{number("a"), number("b"),       number("c"),
                              number("d"), number("tx") * 20, number("ty") * 20};
    }
    // In the older form the gradient square is one pixel, so a, b, d and e are divided by the
    // square side to fit the renderer's square; g and h are the translation.
    return render::Matrix{number("a") / kGradientSquare, number("b") / kGradientSquare,
                          number("d") / kGradientSquare, number("e") / kGradientSquare,
                          number("g") * 20,              number("h") * 20};
}

// The fill of beginGradientFill's and lineGradientStyle's arguments:
// (type, colors, alphas, ratios, matrix[, spreadMethod, interpolationMethod, focalPointRatio]).
std::optional<render::FillStyle> GradientFill(Machine& m, std::span<const Value> args) {
    // Any type other than "linear" or "radial" gives no fill.
    const std::string type = m.ToString(Arg(args, 0));
    if (type != "linear" && type != "radial") return std::nullopt;
    Object* colors = Arg(args, 1).GetObject();
    Object* alphas = Arg(args, 2).GetObject();
    Object* ratios = Arg(args, 3).GetObject();
    const std::optional<render::Matrix> matrix = GradientMatrix(m, Arg(args, 4));
    // Any missing array or an unusable matrix gives nullopt, which the callers hand on as the
    // fill.
    if (!colors || !alphas || !ratios || !matrix) return std::nullopt;
    // A NaN or negative length counts as 0, and huge lengths are capped before the min with
    // kMaxGradientStops.
    auto length = [&](Object* array) {
        const double n = m.ToNumber(array->Get("length"));
        return std::isnan(n) || n < 0 ? size_t(0) : size_t(std::min(n, 1e6));
    };
    // Uses the shortest of the three arrays: 3 colours, 2 alphas and 4 ratios make 2 stops, and 20
    // of each make 15.
    const size_t count = std::min({length(colors), length(alphas), length(ratios),
                                   kMaxGradientStops});
    if (count == 0) return std::nullopt;
    render::Gradient gradient;
    gradient.matrix = *matrix;
    int previous = 0;
    for (size_t i = 0; i < count; ++i) {
        // A NaN ratio is 0; the others are rounded and clamped to 0..255 and then raised to at
        // least the previous ratio. Ratios [0, 200, 100] give stops at 0, 200 and 200.
        const double ratio = m.ToNumber(Element(*ratios, i));
        // Stops go in ratio order: one below its predecessor sits on it.
        const int clamped = std::max(
            previous, std::isnan(ratio) ? 0 : int(std::clamp(std::round(ratio), 0.0, 255.0)));
        previous = clamped;
        gradient.stops.push_back(
            {uint8_t(clamped), Colour(m, Element(*colors, i), Element(*alphas, i))});
    }
    // Any spread name other than "reflect" or "repeat", including a missing one, pads.
    const std::string spread = m.ToString(Arg(args, 5));
    gradient.spread = spread == "reflect"  ? render::SpreadMode::Reflect
                      : spread == "repeat" ? render::SpreadMode::Repeat
                                           : render::SpreadMode::Pad;
    // Only "linearRGB" changes the interpolation; everything else keeps the gradient's default.
    if (m.ToString(Arg(args, 6)) == "linearRGB") {
        gradient.interpolation = render::InterpolationMode::LinearRgb;
    }
    if (type == "linear") return render::FillStyle::Linear(std::move(gradient));
    // The focal ratio applies only to radial gradients. Zero or NaN keeps a plain radial fill, and
    // other values are clamped, so 2 becomes 1.
    const double focal = args.size() > 7 ? m.ToNumber(args[7]) : 0;
    if (!std::isnan(focal) && focal != 0) {
        gradient.focalPoint = std::clamp(focal, -1.0, 1.0);
        return render::FillStyle::Focal(std::move(gradient));
    }
    return render::FillStyle::Radial(std::move(gradient));
}

// An undefined thickness removes the line style, so later edges get no stroke. Otherwise the width
// is clamped to 0..255 pixels before becoming twips: 3 gives 60, and NaN gives 0.
Value LineStyle(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    if (!clip) return Value();
    Drawing& drawing = clip->EditDrawing();
    const Value& thickness = Arg(args, 0);
    if (thickness.IsUndefined()) {
        drawing.SetLineStyle(std::nullopt);
        return Value();
    }
    render::LineStyle style;
    const double pixels = m.ToNumber(thickness);
    style.width = std::isnan(pixels) ? 0 : std::clamp(pixels, 0.0, 255.0) * 20;
    style.color = Colour(m, Arg(args, 1), Arg(args, 2));
    style.pixelHinting = m.ToBoolean(Arg(args, 3));
    const std::string noScale = m.ToString(Arg(args, 4));
    // "vertical": the width follows only vertical scaling; "horizontal": only horizontal.
    style.noHScale = noScale == "none" || noScale == "vertical";
    style.noVScale = noScale == "none" || noScale == "horizontal";
    // Missing or unknown cap and joint names both fall back to round.
    const std::string caps = m.ToString(Arg(args, 5));
    style.startCap = style.endCap = caps == "none"     ? render::CapStyle::None
                                    : caps == "square" ? render::CapStyle::Square
                                                       : render::CapStyle::Round;
    const std::string joint = m.ToString(Arg(args, 6));
    style.join = joint == "miter"   ? render::JoinStyle::Miter
                 : joint == "bevel" ? render::JoinStyle::Bevel
                                    : render::JoinStyle::Round;
    // The miter limit changes only when an eighth argument is given; NaN then gives 3, and other
    // values are clamped to 1..255.
    if (!Arg(args, 7).IsUndefined()) {
        const double limit = m.ToNumber(args[7]);
        style.miterLimit = std::isnan(limit) ? 3 : std::clamp(limit, 1.0, 255.0);
    }
    drawing.SetLineStyle(std::move(style));
    return Value();
}

// Needs a line style set earlier with lineStyle and does nothing without one. It copies that style
// and replaces only its fill, so bad gradient arguments leave the style with no gradient fill.
Value LineGradientStyle(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    if (!clip) return Value();
    Drawing& drawing = clip->EditDrawing();
    const render::LineStyle* current = drawing.CurrentLineStyle();
    if (!current) return Value();
    render::LineStyle style = *current;
    style.fill = GradientFill(m, args);
    drawing.SetLineStyle(std::move(style));
    return Value();
}

// An undefined colour ends the current fill instead of starting a new one.
Value BeginFill(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    if (!clip) return Value();
    Drawing& drawing = clip->EditDrawing();
    if (Arg(args, 0).IsUndefined()) {
        drawing.EndFill();
    } else {
        drawing.BeginFill(render::FillStyle::Solid(Colour(m, args[0], Arg(args, 1))));
    }
    return Value();
}

Value BeginGradientFill(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    if (!clip) return Value();
    // Invalid gradient arguments pass nullopt straight to BeginFill.
    clip->EditDrawing().BeginFill(GradientFill(m, args));
    return Value();
}

// moveTo, lineTo: (x, y); curveTo: (controlX, controlY, x, y). Calls with fewer arguments do
// nothing.
template <void (Drawing::*kStep)(double, double)>
Value PenStep(Machine& m, const Value& self, std::span<const Value> args) {
    // Both coordinates are converted before the drawing is touched. The overflow state is read
    // before the step so that Logged can see this step cross the limit.
    MovieClip* clip = ClipOf(self);
    if (!clip || args.size() < 2) return Value();
    const double x = Twips(m, args[0]), y = Twips(m, args[1]);
    Drawing& drawing = clip->EditDrawing();
    const bool wasOverflowed = drawing.Overflowed();
    (drawing.*kStep)(x, y);
    Logged(m, drawing, wasOverflowed);
    return Value();
}

Value CurveTo(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    // Takes the control point first, then the anchor point; with fewer than four arguments nothing
    // happens.
    if (!clip || args.size() < 4) return Value();
    const double cx = Twips(m, args[0]), cy = Twips(m, args[1]);
    const double x = Twips(m, args[2]), y = Twips(m, args[3]);
    Drawing& drawing = clip->EditDrawing();
    const bool wasOverflowed = drawing.Overflowed();
    drawing.CurveTo(cx, cy, x, y);
    Logged(m, drawing, wasOverflowed);
    return Value();
}

// setMask(clip or target path): null or undefined takes the mask away.
Value SetMask(Machine& m, const Value& self, std::span<const Value> args) {
    MovieClip* clip = ClipOf(self);
    if (!clip || args.empty()) return Value();
    display::DisplayObject* mask = nullptr;
    // An object argument is used through its own display object; a string is resolved as a target
    // path relative to this clip.
    if (Object* object = args[0].GetObject()) {
        mask = object->AsDisplayObject();
    } else if (!args[0].IsNullish()) {
        mask = m.GetStage().Resolve(clip, m.ToString(args[0]));
    }
    clip->SetScriptMask(mask);
    // Returns true whenever the clip and an argument exist, even if the path resolved to nothing.
    return Value(true);
}

}  // namespace

void InstallClipDrawing(Machine& machine) {
    // Installs nothing when the MovieClip prototype is missing, so this must run after
    // InstallDisplayClasses.
    Object* proto = machine.MutableProtos().movieClipProto;
    if (!proto) return;
    // Every method is DontEnum and by default appears only to SWF 6 and later movies;
    // lineGradientStyle needs SWF 8.
    auto method = [&](std::string_view name, NativeFunction f,
                      uint32_t since = PropFlag::OnlySwf6Up) {
        proto->DefineNative(name, std::move(f), PropFlag::DontEnum | since);
    };
    method("lineStyle", LineStyle);
    method("lineGradientStyle", LineGradientStyle, PropFlag::OnlySwf8Up);
    method("beginFill", BeginFill);
    method("beginGradientFill", BeginGradientFill);
    method("moveTo", PenStep<&Drawing::MoveTo>);
    method("lineTo", PenStep<&Drawing::LineTo>);
    method("curveTo", CurveTo);
    method("endFill", [](Machine&, const Value& self, std::span<const Value>) {
        if (MovieClip* clip = ClipOf(self)) clip->EditDrawing().EndFill();
        return Value();
    });
    method("setMask", SetMask);
    method("clear", [](Machine&, const Value& self, std::span<const Value>) {
        if (MovieClip* clip = ClipOf(self)) clip->EditDrawing().Clear();
        return Value();
    });
}

}  // namespace flash::avm1
