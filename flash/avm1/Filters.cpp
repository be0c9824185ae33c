// flash.filters: BlurFilter, DropShadowFilter, GlowFilter, BevelFilter, GradientGlowFilter,
// GradientBevelFilter, ColorMatrixFilter, ConvolutionFilter and DisplacementMapFilter, and the
// `filters` property of movie clips and buttons.
//
// A filter keeps its settings inside the object; scripts read and write them through accessors
// on the class's prototype, which convert what is written the way Flash Player does (numbers,
// colours as 24 bits, booleans, the type and mode names, arrays copied in and out). Constructor
// arguments are the properties in the class's order; a missing one keeps its default.
//
// `filters` reads as a new array of new filter objects, made from what the display object draws
// with; assigning an array gives the object those filters (anything not a filter is skipped).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "flash/avm1/BitmapData.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/display/DisplayObject.h"

namespace flash::avm1 {
namespace {

// The enumerators must stay in the same order as the entries in Classes(), because LayoutOf uses
// the enumerator's value as an index into that vector. Adding a filter means adding it at the same
// position in both places.
enum class FilterKind : uint8_t {
    Blur,
    DropShadow,
    Glow,
    Bevel,
    GradientGlow,
    GradientBevel,
    ColorMatrix,
    Convolution,
    DisplacementMap,
};

// Picks how Write converts a script value for a field and how Read hands it back. Number, Color,
// Alpha, Quality, Blur, Strength and Bool are all stored in Field::number; Type and Mode in text;
// Numbers in numbers; Point in px/py; Bitmap in object.
enum class FieldType : uint8_t { Number, Color, Alpha, Quality, Blur, Strength, Bool, Type, Mode, Numbers, Point, Bitmap };

// One script-visible property of a filter class: its name, its conversion rule and its starting
// value.
struct FieldLayout {
    const char* name;
    FieldType type;
    double number = 0;        // default of numbers and booleans
    const char* text = "";    // default of strings
};

// The order of `fields` is used three ways: as the constructor's argument order, as the index into
// FilterObject::fields, and as the index captured by each accessor pair.
struct ClassLayout {
    FilterKind kind;
    const char* name;
    std::vector<FieldLayout> fields;
};

// Built once on first use, as a function-local static. Numbers, Point and Bitmap fields list no
// default, so they start empty, at (0, 0) or unset. The one exception is the colour matrix, which
// the FilterObject constructor fills in.
const std::vector<ClassLayout>& Classes() {
    using T = FieldType;
    static const std::vector<ClassLayout> classes = {
        {FilterKind::Blur, "BlurFilter",
         {{"blurX", T::Blur, 4}, {"blurY", T::Blur, 4}, {"quality", T::Quality, 1}}},
        {FilterKind::DropShadow, "DropShadowFilter",
         {{"distance", T::Number, 4}, {"angle", T::Number, 45}, {"color", T::Color, 0},
          {"alpha", T::Alpha, 1}, {"blurX", T::Blur, 4}, {"blurY", T::Blur, 4},
          {"strength", T::Strength, 1}, {"quality", T::Quality, 1}, {"inner", T::Bool, 0},
          {"knockout", T::Bool, 0}, {"hideObject", T::Bool, 0}}},
        {FilterKind::Glow, "GlowFilter",
         {{"color", T::Color, 0xFF0000}, {"alpha", T::Alpha, 1}, {"blurX", T::Blur, 6},
          {"blurY", T::Blur, 6}, {"strength", T::Strength, 2}, {"quality", T::Quality, 1},
          {"inner", T::Bool, 0}, {"knockout", T::Bool, 0}}},
        {FilterKind::Bevel, "BevelFilter",
         {{"distance", T::Number, 4}, {"angle", T::Number, 45}, {"highlightColor", T::Color, 0xFFFFFF},
          {"highlightAlpha", T::Alpha, 1}, {"shadowColor", T::Color, 0}, {"shadowAlpha", T::Alpha, 1},
          {"blurX", T::Blur, 4}, {"blurY", T::Blur, 4}, {"strength", T::Strength, 1},
          {"quality", T::Quality, 1}, {"type", T::Type, 0, "inner"}, {"knockout", T::Bool, 0}}},
        {FilterKind::GradientGlow, "GradientGlowFilter",
         {{"distance", T::Number, 4}, {"angle", T::Number, 45}, {"colors", T::Numbers},
          {"alphas", T::Numbers}, {"ratios", T::Numbers}, {"blurX", T::Blur, 4},
          {"blurY", T::Blur, 4}, {"strength", T::Strength, 1}, {"quality", T::Quality, 1},
          {"type", T::Type, 0, "inner"}, {"knockout", T::Bool, 0}}},
        {FilterKind::GradientBevel, "GradientBevelFilter",
         {{"distance", T::Number, 4}, {"angle", T::Number, 45}, {"colors", T::Numbers},
          {"alphas", T::Numbers}, {"ratios", T::Numbers}, {"blurX", T::Blur, 4},
          {"blurY", T::Blur, 4}, {"strength", T::Strength, 1}, {"quality", T::Quality, 1},
          {"type", T::Type, 0, "inner"}, {"knockout", T::Bool, 0}}},
        {FilterKind::ColorMatrix, "ColorMatrixFilter", {{"matrix", T::Numbers}}},
        {FilterKind::Convolution, "ConvolutionFilter",
         {{"matrixX", T::Number, 0}, {"matrixY", T::Number, 0}, {"matrix", T::Numbers},
          {"divisor", T::Number, 1}, {"bias", T::Number, 0}, {"preserveAlpha", T::Bool, 1},
          {"clamp", T::Bool, 1}, {"color", T::Color, 0}, {"alpha", T::Alpha, 0}}},
        {FilterKind::DisplacementMap, "DisplacementMapFilter",
         {{"mapBitmap", T::Bitmap}, {"mapPoint", T::Point}, {"componentX", T::Number, 0},
          {"componentY", T::Number, 0}, {"scaleX", T::Number, 0}, {"scaleY", T::Number, 0},
          {"mode", T::Mode, 0, "wrap"}, {"color", T::Color, 0}, {"alpha", T::Alpha, 0}}},
    };
    return classes;
}

// Indexes by the enumerator's value, so it depends on the order shared with FilterKind.
const ClassLayout& LayoutOf(FilterKind kind) { return Classes()[size_t(kind)]; }

// A script filter object. Its settings live in `fields`, parallel to the class layout, rather than
// in the property table. Scripts reach them only through the prototype accessors.
class FilterObject final : public Object {
public:
    FilterObject(Machine& machine, Object* proto, FilterKind kind)
        : Object(machine, proto, ObjectKind::Other), kind(kind) {
        // Each field takes the layout default, so every filter starts fully populated and
        // FilterFromObject can read any name of its kind.
        const ClassLayout& layout = LayoutOf(kind);
        for (const FieldLayout& field : layout.fields) {
            Field f;
            f.number = field.number;
            f.text = field.text;
            // The colour matrix starts as the 4x5 identity: ones at indices 0, 6, 12 and 18, zeros
            // elsewhere. The other Numbers fields start as empty lists.
            if (field.type == FieldType::Numbers && kind == FilterKind::ColorMatrix) {
                f.numbers = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
            }
            fields.push_back(std::move(f));
        }
    }

    // A single record that serves every field type. Only the members that match the field's
    // FieldType are meaningful, and the rest keep their zero or empty values.
    struct Field {
        double number = 0;
        std::string text;
        std::vector<double> numbers;
        Value object;  // the map bitmap
        double px = 0, py = 0;  // the map point
    };

    // The map bitmap sits outside the property table, so it has to be marked here or the collector
    // would not see it through this filter. Fields other than the bitmap hold an empty Value.
    void MarkChildren(Marker& marker) override {
        Object::MarkChildren(marker);
        for (const Field& f : fields) marker.Mark(f.object);
    }

    FilterKind kind;
    std::vector<Field> fields;

    // Looks the name up by linear search in the layout and returns the field at the same index. A
    // name the kind does not have returns a single function-local static Field.
    Field& At(std::string_view name) {
        const ClassLayout& layout = LayoutOf(kind);
        for (size_t i = 0; i < layout.fields.size(); ++i) {
            if (name == layout.fields[i].name) return fields[i];
        }
        static Field none;
        return none;
    }
};

// Yields null for any value that is not a FilterObject, including non-objects, since dynamic_cast
// of a null pointer gives null.
FilterObject* AsFilter(const Value& value) { return dynamic_cast<FilterObject*>(value.GetObject()); }

// Arrays copied in as numbers; anything not an object is an empty list.
std::vector<double> NumbersOf(Machine& m, const Value& value, size_t limit = 4096) {
    // Reads up to `limit` elements through ordinary property gets, so a script array-like object
    // with a `length` works as well as a real array.
    std::vector<double> out;
    Object* array = value.GetObject();
    if (!array) return out;
    // `length` goes through ToNumber, so a script object can supply it through its own conversion.
    const double length = m.ToNumber(array->Get("length"));
    // The negated comparison also catches NaN, so NaN, zero and negative lengths all give an empty
    // list.
    if (!(length > 0)) return out;
    // The length is capped at 1e9 before the conversion to size_t so that Infinity or huge values
    // do not overflow the cast; `limit` then caps it again. For example, a length of 1e20 becomes
    // 1e9 and then 4096.
    const size_t n = std::min<size_t>(size_t(std::min(length, 1e9)), limit);
    // Elements are fetched by the decimal string keys "0", "1" and so on.
    for (size_t i = 0; i < n; ++i) out.push_back(m.ToNumber(array->Get(std::to_string(i))));
    return out;
}

// A coordinate as a whole number the way Flash Player truncates: NaN and values out of the
// 32-bit range give the integer minimum.
double WholeCoordinate(double n) {
    // The range check runs before truncation. For example, 3.9 gives 3, -3.9 gives -3,
    // 2147483647.9 gives 2147483647, and 3e9 gives -2147483648.
    if (std::isnan(n) || n >= 2147483648.0 || n < -2147483648.0) return -2147483648.0;
    return std::trunc(n);
}

// Converts a script value into field `index` of `filter` according to the field's type.
// Conversions can run script code and throw ScriptThrow. Used by both the constructor and the
// setters.
void Write(Machine& m, FilterObject& filter, size_t index, const Value& value) {
    const FieldLayout& layout = LayoutOf(filter.kind).fields[index];
    FilterObject::Field& f = filter.fields[index];
    // NaN becomes 0 for the plain numeric kinds, so a stored number is never NaN.
    auto number = [&] {
        const double n = m.ToNumber(value);
        return std::isnan(n) ? 0.0 : n;
    };
    switch (layout.type) {
        case FieldType::Number: f.number = number(); break;
        // ToInt32 followed by a 24-bit mask. For example, -1 becomes 0xFFFFFF and 0x1FF0000
        // becomes 0xFF0000.
        case FieldType::Color: f.number = double(uint32_t(m.ToInt32(value)) & 0xFFFFFF); break;
        case FieldType::Alpha: f.number = std::clamp(number(), 0.0, 1.0); break;
        // ToInt32 truncates before the clamp, so 3.7 gives 3, 20 gives 15 and -2 gives 0.
        case FieldType::Quality: f.number = std::clamp(double(m.ToInt32(value)), 0.0, 15.0); break;
        case FieldType::Blur: f.number = std::clamp(number(), 0.0, 255.0); break;
        case FieldType::Strength: f.number = std::clamp(number(), 0.0, 255.0); break;
        // Booleans are stored as 1 or 0 in `number`, and Read turns them back into booleans.
        case FieldType::Bool: f.number = m.ToBoolean(value) ? 1 : 0; break;
        case FieldType::Type: {
            const std::string text = m.ToString(value);
            // The comparison is case-sensitive, and any other string, such as "OUTER", becomes
            // "inner".
            f.text = (text == "outer" || text == "full") ? text : "inner";
            break;
        }
        case FieldType::Mode: {
            const std::string text = m.ToString(value);
            // Any string other than the three listed, including a differently cased one, becomes
            // "wrap".
            f.text = (text == "clamp" || text == "ignore" || text == "color") ? text : "wrap";
            break;
        }
        // The whole list is replaced, never merged with the old one.
        case FieldType::Numbers: {
            f.numbers = NumbersOf(m, value);
            // The colour matrix is kept at exactly 20 entries. Four entries get 16 zeros appended,
            // and extra entries are dropped.
            if (filter.kind == FilterKind::ColorMatrix) f.numbers.resize(20, 0);
            // For gradient filters, writing any one of the three arrays re-normalises all three.
            // Each step gives the same result when repeated, so arrays that are already normalised
            // are unchanged.
            if (filter.kind == FilterKind::GradientGlow || filter.kind == FilterKind::GradientBevel) {
                auto& colors = filter.At("colors").numbers;
                // A colour of -1 becomes 0xFFFFFF, and -16777216 becomes 0.
                for (double& c : colors) c = double(uint32_t(DoubleToInt32(c)) & 0xFFFFFF);
                auto& alphas = filter.At("alphas").numbers;
                for (double& a : alphas) a = std::isnan(a) ? 0 : std::clamp(a, 0.0, 1.0);
                auto& ratios = filter.At("ratios").numbers;
                // The value is rounded before the clamp: 127.5 gives 128, 300 gives 255, and -5 or
                // NaN give 0.
                for (double& r : ratios) r = std::isnan(r) ? 0 : std::clamp(std::round(r), 0.0, 255.0);
            }
            break;
        }
        case FieldType::Point: {
            // Both coordinates are read even when the first throws; the first throw goes on
            // after the point is set, a coordinate that threw reading as the integer minimum.
            // Without both coordinates the point is (0, 0).
            Object* point = value.GetObject();
            std::optional<ScriptThrow> thrown;
            auto coordinate = [&](std::string_view name, bool& present) -> double {
                // Presence is tested with HasProperty, so a property that exists but reads oddly
                // still counts as present and goes through WholeCoordinate.
                present = point && point->HasProperty(name);
                if (!present) return 0;
                try {
                    return WholeCoordinate(m.ToNumber(point->Get(name)));
                } catch (const ScriptThrow& t) {
                    // Only the first exception is kept, so a throw from `y` never replaces one
                    // from `x`.
                    if (!thrown) thrown = t;
                    return -2147483648.0;
                }
            };
            bool hasX = false, hasY = false;
            const double x = coordinate("x", hasX);
            const double y = coordinate("y", hasY);
            // A point with only `x`, or only `y`, stores (0, 0) rather than keeping half of it.
            f.px = hasX && hasY ? x : 0;
            f.py = hasX && hasY ? y : 0;
            // The exception is rethrown only after px and py are stored, so the field is updated
            // even when the caller sees a throw.
            if (thrown) throw *thrown;
            break;
        }
        case FieldType::Bitmap:
            // Only values that BitmapDataOf accepts are stored. Anything else clears the field to
            // an empty Value.
            f.object = BitmapDataOf(value) ? value : Value();
            break;
    }
}

// Converts field `index` back to a script value. Numbers and Point produce fresh objects on every
// read, so changing what was returned leaves the filter unchanged until it is written back.
Value Read(Machine& m, FilterObject& filter, size_t index) {
    const FieldLayout& layout = LayoutOf(filter.kind).fields[index];
    const FilterObject::Field& f = filter.fields[index];
    switch (layout.type) {
        // Booleans come back as real booleans, not as the stored 0 or 1.
        case FieldType::Bool: return Value(f.number != 0);
        case FieldType::Type:
        case FieldType::Mode: return Value(f.text);
        case FieldType::Numbers: {
            std::vector<Value> items;
            for (double n : f.numbers) items.emplace_back(n);
            // The array is a copy. `f.blurX` works on the value itself, but `f.matrix[0] = 2` only
            // edits the copy; the whole array has to be assigned again.
            return Value(static_cast<Object*>(m.NewArray(std::move(items))));
        }
        case FieldType::Point: {
            // flash.geom.Point is looked up at read time through the globals, so the constructor
            // the script currently has installed is used.
            Object* flash = m.Global()->Get("flash").GetObject();
            Object* geom = flash ? flash->Get("geom").GetObject() : nullptr;
            const Value args[] = {Value(f.px), Value(f.py)};
            return m.Construct(geom ? geom->Get("Point") : Value(), args);
        }
        // The stored BitmapData is returned as-is, without copying.
        case FieldType::Bitmap: return f.object;
        // Every remaining numeric kind comes back as the stored double; colours come back as
        // 24-bit integers.
        default: return Value(f.number);
    }
}

// Resolves flash.filters.<Name>.prototype at call time, so a script that replaced the constructor
// or its prototype affects filters produced from display objects. If any link is missing, it falls
// back to Object.prototype.
Object* FilterProto(Machine& m, FilterKind kind) {
    Object* flash = m.Global()->Get("flash").GetObject();
    Object* filters = flash ? flash->Get("filters").GetObject() : nullptr;
    Object* ctor = filters ? filters->Get(LayoutOf(kind).name).GetObject() : nullptr;
    Object* proto = ctor ? ctor->Get("prototype").GetObject() : nullptr;
    return proto ? proto : m.Protos().objectProto;
}

FilterObject* NewFilter(Machine& m, FilterKind kind) {
    // Used by FilterToObject. Constructed filters take their prototype from the constructor
    // handler in InstallFilters instead.
    return m.New<FilterObject>(FilterProto(m, kind), kind);
}

// The colour is masked to 24 bits, and alpha is clamped to 0..1, scaled and rounded. For example,
// alpha 0.5 gives 127.5, which rounds to 128.
render::Rgba ColorOf(double rgb, double alpha) {
    render::Rgba c = render::Rgba::FromRgb(uint32_t(rgb) & 0xFFFFFF);
    c.a = uint8_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    return c;
}

// Scripts see angles in degrees, while the render filters hold radians.
double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
double Degrees(double radians) { return radians * 180 / std::numbers::pi; }
// Alpha does not round-trip exactly: 0.5 is stored as 128 and reads back as 128/255, about
// 0.50196.
double AlphaOf(const render::Rgba& c) { return c.a / 255.0; }
// Repacks the 8-bit channels as 0xRRGGBB, the inverse of the masking in ColorOf.
double RgbOf(const render::Rgba& c) { return double((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b); }

}  // namespace

// Turns a script filter into the render description a display object draws with. Returns false,
// leaving `out` untouched, when the value is not a FilterObject.
bool FilterFromObject(Machine&, const Value& value, render::Filter& out) {
    FilterObject* f = AsFilter(value);
    if (!f) return false;
    // Fields are fetched by name, so these strings must match the names in Classes().
    auto n = [f](std::string_view name) { return f->At(name).number; };
    auto b = [f](std::string_view name) { return f->At(name).number != 0; };
    // Read once up front, but only the blur, drop-shadow, glow, bevel and gradient cases use it.
    const int passes = int(n("quality"));
    switch (f->kind) {
        // For these kinds, quality (0..15) becomes the render pass count.
        case FilterKind::Blur: out = render::BlurFilter{n("blurX"), n("blurY"), passes}; return true;
        case FilterKind::DropShadow: {
            render::DropShadowFilter d;
            d.color = ColorOf(n("color"), n("alpha"));
            d.blurX = n("blurX");
            d.blurY = n("blurY");
            d.angle = Radians(n("angle"));
            d.distance = n("distance");
            d.strength = n("strength");
            d.passes = passes;
            d.inner = b("inner");
            d.knockout = b("knockout");
            d.hideObject = b("hideObject");
            out = d;
            return true;
        }
        case FilterKind::Glow: {
            render::GlowFilter g;
            g.color = ColorOf(n("color"), n("alpha"));
            g.blurX = n("blurX");
            g.blurY = n("blurY");
            g.strength = n("strength");
            g.passes = passes;
            g.inner = b("inner");
            g.knockout = b("knockout");
            out = g;
            return true;
        }
        case FilterKind::Bevel: {
            render::BevelFilter v;
            v.highlightColor = ColorOf(n("highlightColor"), n("highlightAlpha"));
            v.shadowColor = ColorOf(n("shadowColor"), n("shadowAlpha"));
            v.blurX = n("blurX");
            v.blurY = n("blurY");
            v.angle = Radians(n("angle"));
            v.distance = n("distance");
            v.strength = n("strength");
            v.passes = passes;
            const std::string& type = f->At("type").text;
            // "inner" sets inner, "full" sets onTop, and "outer" leaves both false.
            v.inner = type == "inner";
            v.onTop = type == "full";
            v.knockout = b("knockout");
            out = v;
            return true;
        }
        case FilterKind::GradientGlow:
        case FilterKind::GradientBevel: {
            render::GradientFilter g;
            g.kind = f->kind == FilterKind::GradientGlow ? render::GradientFilter::Kind::Glow
                                                        : render::GradientFilter::Kind::Bevel;
            const auto& colors = f->At("colors").numbers;
            const auto& alphas = f->At("alphas").numbers;
            const auto& ratios = f->At("ratios").numbers;
            // Stops are limited by the shortest of the three arrays and by 16. For example, three
            // colours, two alphas and five ratios give two stops.
            const size_t count = std::min({colors.size(), alphas.size(), ratios.size(), size_t(16)});
            for (size_t i = 0; i < count; ++i) {
                // Ratios written by scripts are already rounded and clamped to 0..255 by Write, so
                // the uint8_t conversion keeps their value.
                g.stops.push_back({uint8_t(ratios[i]), ColorOf(colors[i], alphas[i])});
            }
            g.blurX = n("blurX");
            g.blurY = n("blurY");
            g.angle = Radians(n("angle"));
            g.distance = n("distance");
            g.strength = n("strength");
            g.passes = passes;
            const std::string& type = f->At("type").text;
            g.inner = type == "inner";
            g.onTop = type == "full";
            g.knockout = b("knockout");
            out = g;
            return true;
        }
        case FilterKind::ColorMatrix: {
            render::ColorMatrixFilter c;
            const auto& matrix = f->At("matrix").numbers;
            // Copies at most 20 values. Any entries the list lacks keep whatever ColorMatrixFilter
            // starts with.
            for (size_t i = 0; i < 20 && i < matrix.size(); ++i) c.matrix[i] = float(matrix[i]);
            out = c;
            return true;
        }
        case FilterKind::Convolution: {
            render::ConvolutionFilter c;
            // The clamp keeps each side within 0..15, then the conversion to int truncates, so 3.7
            // gives 3.
            c.matrixX = int(std::clamp(n("matrixX"), 0.0, 15.0));
            c.matrixY = int(std::clamp(n("matrixY"), 0.0, 15.0));
            const auto& matrix = f->At("matrix").numbers;
            // The kernel is sized from matrixX and matrixY, not from the script array. With a 3x3
            // kernel and four supplied values, the other five stay 0, and extra values are
            // ignored.
            c.matrix.assign(size_t(c.matrixX) * c.matrixY, 0.0f);
            for (size_t i = 0; i < c.matrix.size() && i < matrix.size(); ++i) c.matrix[i] = float(matrix[i]);
            c.divisor = float(n("divisor"));
            c.bias = float(n("bias"));
            c.preserveAlpha = b("preserveAlpha");
            c.clamp = b("clamp");
            c.defaultColor = ColorOf(n("color"), n("alpha"));
            out = c;
            return true;
        }
        case FilterKind::DisplacementMap: {
            render::DisplacementMapFilter d;
            // Takes whatever the bitmap's Current() gives when `filters` is assigned. Without a
            // usable bitmap, d.map keeps its default.
            if (auto pixels = BitmapDataOf(f->At("mapBitmap").object)) d.map = pixels->Current();
            d.mapX = f->At("mapPoint").px;
            d.mapY = f->At("mapPoint").py;
            // Component numbers are truncated by the int conversion; Write does not range-check
            // them.
            d.componentX = int(n("componentX"));
            d.componentY = int(n("componentY"));
            d.scaleX = n("scaleX");
            d.scaleY = n("scaleY");
            const std::string& mode = f->At("mode").text;
            // The mapping mirrors the strings Write accepts, and any unrecognised mode becomes
            // Wrap.
            d.mode = mode == "clamp"    ? render::DisplacementMapFilter::Mode::Clamp
                     : mode == "ignore" ? render::DisplacementMapFilter::Mode::Ignore
                     : mode == "color"  ? render::DisplacementMapFilter::Mode::Color
                                        : render::DisplacementMapFilter::Mode::Wrap;
            d.color = ColorOf(n("color"), n("alpha"));
            out = d;
            return true;
        }
    }
    // Reached only for a kind the switch does not list.
    return false;
}

// Builds a fresh script filter from a render filter by trying each variant alternative in turn.
// Values are stored directly rather than through Write, so they are not clamped again. An
// alternative with no branch leaves `f` null and yields an empty Value.
Value FilterToObject(Machine& m, const render::Filter& filter) {
    FilterObject* f = nullptr;
    // Booleans passed here convert to 1 or 0, matching how Write stores them.
    auto set = [&](std::string_view name, double value) { f->At(name).number = value; };
    // onTop takes precedence, so a filter with both onTop and inner set reads as "full".
    auto type = [&](bool inner, bool onTop) {
        f->At("type").text = onTop ? "full" : inner ? "inner" : "outer";
    };
    if (const auto* blur = std::get_if<render::BlurFilter>(&filter)) {
        f = NewFilter(m, FilterKind::Blur);
        set("blurX", blur->blurX);
        set("blurY", blur->blurY);
        set("quality", blur->passes);
    } else if (const auto* shadow = std::get_if<render::DropShadowFilter>(&filter)) {
        f = NewFilter(m, FilterKind::DropShadow);
        set("distance", shadow->distance);
        set("angle", Degrees(shadow->angle));
        set("color", RgbOf(shadow->color));
        set("alpha", AlphaOf(shadow->color));
        set("blurX", shadow->blurX);
        set("blurY", shadow->blurY);
        set("strength", shadow->strength);
        set("quality", shadow->passes);
        set("inner", shadow->inner);
        set("knockout", shadow->knockout);
        set("hideObject", shadow->hideObject);
    } else if (const auto* glow = std::get_if<render::GlowFilter>(&filter)) {
        f = NewFilter(m, FilterKind::Glow);
        set("color", RgbOf(glow->color));
        set("alpha", AlphaOf(glow->color));
        set("blurX", glow->blurX);
        set("blurY", glow->blurY);
        set("strength", glow->strength);
        set("quality", glow->passes);
        set("inner", glow->inner);
        set("knockout", glow->knockout);
    } else if (const auto* bevel = std::get_if<render::BevelFilter>(&filter)) {
        f = NewFilter(m, FilterKind::Bevel);
        set("distance", bevel->distance);
        set("angle", Degrees(bevel->angle));
        set("highlightColor", RgbOf(bevel->highlightColor));
        set("highlightAlpha", AlphaOf(bevel->highlightColor));
        set("shadowColor", RgbOf(bevel->shadowColor));
        set("shadowAlpha", AlphaOf(bevel->shadowColor));
        set("blurX", bevel->blurX);
        set("blurY", bevel->blurY);
        set("strength", bevel->strength);
        set("quality", bevel->passes);
        type(bevel->inner, bevel->onTop);
        set("knockout", bevel->knockout);
    } else if (const auto* gradient = std::get_if<render::GradientFilter>(&filter)) {
        f = NewFilter(m, gradient->kind == render::GradientFilter::Kind::Glow
                             ? FilterKind::GradientGlow
                             : FilterKind::GradientBevel);
        set("distance", gradient->distance);
        set("angle", Degrees(gradient->angle));
        // The arrays start empty on a fresh gradient filter, so each stop appends exactly one
        // colour, one alpha and one ratio at matching indices.
        for (const render::GradientStop& stop : gradient->stops) {
            f->At("colors").numbers.push_back(RgbOf(stop.color));
            f->At("alphas").numbers.push_back(AlphaOf(stop.color));
            f->At("ratios").numbers.push_back(stop.ratio);
        }
        set("blurX", gradient->blurX);
        set("blurY", gradient->blurY);
        set("strength", gradient->strength);
        set("quality", gradient->passes);
        type(gradient->inner, gradient->onTop);
        set("knockout", gradient->knockout);
    } else if (const auto* matrix = std::get_if<render::ColorMatrixFilter>(&filter)) {
        f = NewFilter(m, FilterKind::ColorMatrix);
        auto& numbers = f->At("matrix").numbers;
        // The matrix is copied whole, overwriting the identity the constructor set.
        numbers.assign(matrix->matrix.begin(), matrix->matrix.end());
    } else if (const auto* convolution = std::get_if<render::ConvolutionFilter>(&filter)) {
        f = NewFilter(m, FilterKind::Convolution);
        set("matrixX", convolution->matrixX);
        set("matrixY", convolution->matrixY);
        // The kernel list is copied at the length the render filter holds, which FilterFromObject
        // set to matrixX times matrixY.
        f->At("matrix").numbers.assign(convolution->matrix.begin(), convolution->matrix.end());
        set("divisor", convolution->divisor);
        set("bias", convolution->bias);
        set("preserveAlpha", convolution->preserveAlpha);
        set("clamp", convolution->clamp);
        set("color", RgbOf(convolution->defaultColor));
        set("alpha", AlphaOf(convolution->defaultColor));
    } else if (const auto* map = std::get_if<render::DisplacementMapFilter>(&filter)) {
        f = NewFilter(m, FilterKind::DisplacementMap);
        if (map->map) {
            // Width times height pixels are copied into a new buffer, so the script gets its own
            // BitmapData; drawing into it changes nothing on screen until `filters` is assigned
            // again.
            auto pixels = std::make_shared<BitmapPixels>(map->map->Width(), map->map->Height(), true, 0);
            std::copy_n(map->map->Pixels(), size_t(map->map->Width()) * map->map->Height(),
                        pixels->RawPixels().begin());
            f->At("mapBitmap").object = Value(NewBitmapData(m, std::move(pixels)));
        }
        // The map point is stored as given, without WholeCoordinate.
        f->At("mapPoint").px = map->mapX;
        f->At("mapPoint").py = map->mapY;
        set("componentX", map->componentX);
        set("componentY", map->componentY);
        set("scaleX", map->scaleX);
        set("scaleY", map->scaleY);
        using Mode = render::DisplacementMapFilter::Mode;
        // Each mode maps back to the name Write accepts for it, so reading and writing the mode
        // keeps it.
        f->At("mode").text = map->mode == Mode::Clamp    ? "clamp"
                             : map->mode == Mode::Ignore ? "ignore"
                             : map->mode == Mode::Color  ? "color"
                                                         : "wrap";
        set("color", RgbOf(map->color));
        set("alpha", AlphaOf(map->color));
    }
    // The caller tests for an empty Value in order to skip filters that could not be converted.
    return f ? Value(static_cast<Object*>(f)) : Value();
}

// Creates flash.filters with a BitmapFilter base and one constructor per layout. Each
// constructor's prototype inherits from the base and carries one accessor pair per field plus
// `clone`. It then puts the `filters` accessor on the movie clip and button prototypes.
void InstallFilters(Machine& machine) {
    Object* package = PackageObject(machine, "flash.filters");
    // Shared as BitmapFilter's prototype and as the parent of every filter class prototype.
    Object* base = machine.NewObject();
    NativeFunctionObject* baseCtor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); }, {}, base);
    package->Define("BitmapFilter", Value(static_cast<Object*>(baseCtor)), PropFlag::DontEnum);
    // Each lambda below captures the kind and either the prototype or a field index, never a
    // reference to the layout.
    for (const ClassLayout& layout : Classes()) {
        const FilterKind kind = layout.kind;
        // One prototype per class, inheriting from the shared base.
        Object* proto = machine.New<Object>(base);
        NativeFunctionObject* ctor = machine.NewClass(
            [](Machine&, const Value&, std::span<const Value>) { return Value(); },
            [kind, proto](Machine& m, const Value& self, std::span<const Value> args) -> Value {
                Object* made = self.GetObject();
                // Keeps the prototype of the object being constructed, so a script subclass whose
                // prototype chains to this class still gets its own methods.
                FilterObject* f = m.New<FilterObject>(made ? made->Proto() : proto, kind);
                if (made) {
                    // Own properties already on the made object are copied onto the replacement
                    // with their flags, so nothing set on it before this point is lost.
                    std::vector<std::string> names;
                    made->AllOwnNames(names);
                    for (const std::string& name : names) {
                        if (const Property* p = made->FindOwn(name)) f->Define(name, p->value, p->flags);
                    }
                }
                // Extra arguments are ignored, and missing ones keep their defaults. For example,
                // `new GlowFilter(0x00FF00, 0.5)` sets color and alpha while blurX stays 6.
                const size_t count = std::min(args.size(), LayoutOf(kind).fields.size());
                for (size_t i = 0; i < count; ++i) Write(m, *f, i, args[i]);
                return Value(static_cast<Object*>(f));
            },
            proto);
        for (size_t i = 0; i < layout.fields.size(); ++i) {
            Object* getter = machine.NewNative([kind, i](Machine& m, const Value& self, std::span<const Value>) {
                FilterObject* f = AsFilter(self);
                // The kind check makes an accessor applied to another kind's filter, for instance
                // through call, return undefined instead of reading the wrong field.
                return f && f->kind == kind ? Read(m, *f, i) : Value();
            });
            Object* setter = machine.NewNative(
                [kind, i](Machine& m, const Value& self, std::span<const Value> args) {
                    FilterObject* f = AsFilter(self);
                    // Writes to a non-filter, or to another kind of filter, are silently ignored.
                    if (f && f->kind == kind) Write(m, *f, i, Arg(args, 0));
                    return Value();
                });
            proto->DefineAccessor(layout.fields[i].name, getter, setter, 0);
        }
        // The copy shares the original's prototype and copies its fields, including the same map
        // bitmap. Own properties that are not fields are not carried over.
        proto->DefineNative(
            "clone",
            [](Machine& m, const Value& self, std::span<const Value>) -> Value {
                FilterObject* f = AsFilter(self);
                if (!f) return Value();
                FilterObject* copy = m.New<FilterObject>(f->Proto(), f->kind);
                // Copying the Field vector duplicates the number lists, so later writes to either
                // filter's arrays stay separate.
                copy->fields = f->fields;
                return Value(static_cast<Object*>(copy));
            },
            PropFlag::DontEnum | PropFlag::DontDelete);
        package->Define(layout.name, Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    }

    // `filters` of clips and buttons.
    Object* getter = machine.NewNative([](Machine& m, const Value& self, std::span<const Value>) -> Value {
        // The getter works only on objects that are display objects, and returns undefined for
        // anything else.
        Object* object = self.GetObject();
        display::DisplayObject* shown = object ? object->AsDisplayObject() : nullptr;
        if (!shown) return Value();
        std::vector<Value> items;
        // Every read builds new objects, so `clip.filters[0].blurX = 10` changes only the copy;
        // the array has to be assigned back to take effect.
        for (const render::Filter& filter : shown->Filters()) {
            const Value made = FilterToObject(m, filter);
            // Render filters that FilterToObject cannot convert are left out of the array.
            if (!made.IsUndefined()) items.push_back(made);
        }
        return Value(static_cast<Object*>(m.NewArray(std::move(items))));
    });
    // The array's entries are converted when assigned, so changing a filter object afterwards does
    // not change what the clip draws until `filters` is assigned again.
    Object* setter = machine.NewNative([](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        Object* object = self.GetObject();
        display::DisplayObject* shown = object ? object->AsDisplayObject() : nullptr;
        if (!shown) return Value();
        std::vector<render::Filter> filters;
        // A non-object argument, such as null, leaves the list empty and clears the object's
        // filters.
        if (Object* array = Arg(args, 0).GetObject()) {
            const double length = m.ToNumber(array->Get("length"));
            // NaN or non-positive lengths read nothing, and at most 1024 entries are examined.
            const size_t n = length > 0 ? size_t(std::min(length, 1024.0)) : 0;
            for (size_t i = 0; i < n; ++i) {
                render::Filter filter;
                // Entries that are not filter objects are skipped, so `[blur, 5, glow]` applies
                // two filters.
                if (FilterFromObject(m, array->Get(std::to_string(i)), filter)) filters.push_back(std::move(filter));
            }
        }
        // Replaces the whole filter list rather than merging it with the old one.
        shown->SetFilters(std::move(filters));
        return Value();
    });
    // Movie clips and buttons share the same getter and setter, and a null prototype is skipped.
    for (Object* proto : {machine.Protos().movieClipProto, machine.Protos().buttonProto}) {
        if (proto) proto->DefineAccessor("filters", getter, setter, PropFlag::DontEnum | PropFlag::DontDelete);
    }
}

}  // namespace flash::avm1
