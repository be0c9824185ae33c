// TextField and TextFormat: a text field's properties as getters and setters on
// TextField.prototype, its format methods, TextFormat objects with Flash Player's conversions,
// MovieClip.createTextField, and variable binding.
#include "flash/avm1/TextField.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <string>

#include "common/text/CaseCompare.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/ClipObject.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/DisplayText.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/text/TextLayout.h"

namespace flash::avm1 {

namespace {

using display::CharFormat;
using display::EditText;
using display::EditTextObject;
using display::PartialFormat;

// ---- TextFormat -------------------------------------------------------------------------------

// TextFormat's properties, in the order of the constructor's arguments first.
enum Attr : size_t {
    kFont,
    kSize,
    kColor,
    kBold,
    kItalic,
    kUnderline,
    kUrl,
    kTarget,
    kAlign,
    kLeftMargin,
    kRightMargin,
    kIndent,
    kLeading,
    kBlockIndent,
    kBullet,
    kTabStops,
    kKerning,
    kLetterSpacing,
    // Not an attribute but the count, 18, which sizes kAttrNames and TextFormatObject::values and
    // ends the accessor loop. The constructor takes arguments only up to kLeading, so the first 13
    // entries are the ones `new TextFormat(...)` fills.
    kAttrCount
};

// Indexed by Attr, so its order must match the enum entry for entry. The installer takes each
// accessor's name from here, and a shifted name would read and write another slot.
constexpr std::array<std::string_view, kAttrCount> kAttrNames = {
    "font",       "size",        "color",  "bold",    "italic",      "underline",
    "url",        "target",      "align",  "leftMargin", "rightMargin", "indent",
    "leading",    "blockIndent", "bullet", "tabStops",   "kerning",     "letterSpacing"};

// Chooses how SetAttr converts a value for a slot; ToPartial then reads each slot by the type that
// conversion produced.
enum class AttrKind { String, Number, Color, Boolean, Align, TabStops };

// Any attribute not listed is a Number: size, leftMargin, rightMargin, indent, leading,
// blockIndent and letterSpacing.
AttrKind KindOf(size_t attr) {
    switch (attr) {
        case kFont:
        case kUrl:
        case kTarget:
            return AttrKind::String;
        case kColor:
            return AttrKind::Color;
        case kBold:
        case kItalic:
        case kUnderline:
        case kBullet:
        case kKerning:
            return AttrKind::Boolean;
        case kAlign:
            return AttrKind::Align;
        case kTabStops:
            return AttrKind::TabStops;
        default:
            return AttrKind::Number;
    }
}

// A TextFormat: every attribute null (unset) or a value as its setter converted it. Numbers keep
// their fractions (a field rounds them when it takes them); getters show them truncated.
class TextFormatObject final : public Object {
public:
    // Every slot starts null, so a new TextFormat reports each attribute as unset until the
    // constructor or a setter fills it.
    TextFormatObject(Machine& machine, Object* proto) : Object(machine, proto, ObjectKind::Other) {
        values.fill(Value::Null());
    }
    // A slot can hold an object, such as the tabStops array, so every slot is marked along with
    // the base object's children to keep it alive.
    void MarkChildren(Marker& marker) override {
        Object::MarkChildren(marker);
        for (const Value& value : values) marker.Mark(value);
    }

    // One slot per Attr. Each holds null or what SetAttr, FromPartial or StyleTransform stored;
    // the getters return it unchanged.
    std::array<Value, kAttrCount> values;
    // Kept outside `values` because it is never null and has no place in a PartialFormat. Only the
    // display accessor and StyleTransform change it, and each accepts just "none", "inline" or
    // "block".
    std::string display = "block";
};

// Null for any value that is not a TextFormatObject, such as a plain object or a number, so every
// caller checks the result before use.
TextFormatObject* FormatObjectOf(const Value& self) {
    return dynamic_cast<TextFormatObject*>(self.GetObject());
}

// The constructor truncates numbers; the setters round halves to even (from SWF 8 on) and keep
// margins at zero or more.
void SetAttr(Machine& m, TextFormatObject& tf, size_t attr, const Value& value,
             bool constructing = false) {
    Value& slot = tf.values[attr];
    // Both null and undefined clear the attribute, so `tf.size = null` makes it unset again.
    if (value.IsNullish()) {
        // An align that is not one of the names leaves the attribute as it was.
        if (attr != kAlign) slot = Value::Null();
        return;
    }
    switch (KindOf(attr)) {
        case AttrKind::String:
            slot = Value(m.ToString(value));
            break;
        case AttrKind::Number: {
            const double n = m.ToNumber(value);
            // letterSpacing is the one number that keeps its fraction: 1.5 stays 1.5, while NaN
            // and the infinities become 0.
            if (attr == kLetterSpacing) {
                slot = Value(std::isfinite(n) ? n : 0.0);
                break;
            }
            // Truncated through a 32-bit integer, which is all the constructor does: 12.7 stores
            // 12 and -3.9 stores -3.
            double stored = double(DoubleToInt32(n));
            if (!constructing) {
                // nearbyint under the default rounding mode sends halves to the even neighbour:
                // 2.5 gives 2, 3.5 gives 4, 2.6 gives 3. A non-finite input keeps the truncated
                // value above.
                if (m.SwfVersion() >= 8 && std::isfinite(n)) {
                    stored = double(DoubleToInt32(std::nearbyint(n)));
                }
                // Margins are never negative; before SWF 8 neither are indents and leading.
                const bool positive =
                    attr == kLeftMargin || attr == kRightMargin ||
                    (m.SwfVersion() < 8 &&
                     (attr == kIndent || attr == kBlockIndent || attr == kLeading));
                // For example, leftMargin -5 becomes 0 in any version. An indent of -5 becomes 0
                // in a SWF 7 movie but stays -5 from SWF 8 on.
                if (positive) stored = std::max(0.0, stored);
            }
            slot = Value(stored);
            break;
        }
        case AttrKind::Color:
            // The value passes through a signed 32-bit integer and is then read as unsigned, so -1
            // stores 4294967295 and 0x1FF0000 keeps only its low 32 bits.
            slot = Value(double(uint32_t(m.ToInt32(value))));
            break;
        case AttrKind::Boolean:
            slot = Value(m.ToBoolean(value));
            break;
        case AttrKind::Align: {
            std::string name = m.ToString(value);
            // Matching ignores case and stores the lowercase name: "CENTER" stores "center", while
            // "middle" leaves the previous align in place.
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (name == "left" || name == "right" || name == "center" || name == "justify") {
                slot = Value(name);
            }
            break;
        }
        case AttrKind::TabStops: {
            // Anything but an array, whether a number, a string or a plain object, clears the tab
            // stops.
            Object* source = value.GetObject();
            auto* array = dynamic_cast<ArrayObject*>(source);
            if (!array) {
                slot = Value::Null();
                break;
            }
            std::vector<Value> stops;
            // Copies at most the first 1000 elements, each converted to an integer, into a new
            // array. Later changes to the script's own array therefore do not reach the format.
            const size_t count = std::min<size_t>(array->Length(), 1000);
            for (size_t i = 0; i < count; ++i) {
                stops.emplace_back(double(m.ToInt32(array->GetElement(i))));
            }
            slot = Value(m.NewArray(std::move(stops)));
            break;
        }
    }
}

Value GetAttr(const TextFormatObject& tf, size_t attr) { return tf.values[attr]; }

// Any name but the three listed, "left" included, maps to Left.
swf::TextAlign AlignOf(const std::string& name) {
    if (name == "right") return swf::TextAlign::Right;
    if (name == "center") return swf::TextAlign::Center;
    if (name == "justify") return swf::TextAlign::Justify;
    return swf::TextAlign::Left;
}

// Inverse of AlignOf for the stored names; any other alignment value is reported as "left".
const char* AlignName(swf::TextAlign align) {
    switch (align) {
        case swf::TextAlign::Right:
            return "right";
        case swf::TextAlign::Center:
            return "center";
        case swf::TextAlign::Justify:
            return "justify";
        default:
            return "left";
    }
}

// Turns the set slots into a PartialFormat whose absent members leave a field's format unchanged
// when applied. A null slot, or one holding a value of the wrong type, stays absent.
PartialFormat ToPartial(Machine& m, const TextFormatObject& tf) {
    PartialFormat p;
    const auto& v = tf.values;
    auto number = [&](size_t attr) -> std::optional<double> {
        if (!v[attr].IsNumber()) return std::nullopt;
        return v[attr].Number();
    };
    // Slots written by FromPartial bypass SetAttr, so negative margins are clamped again here.
    auto margin = [&](size_t attr) -> std::optional<double> {
        auto n = number(attr);
        if (n) *n = std::max(0.0, *n);
        return n;
    };
    if (v[kFont].IsString()) p.font = v[kFont].String();
    p.size = number(kSize);
    // Colors are stored as non-negative doubles below 2^32, so this cast keeps the exact value.
    if (v[kColor].IsNumber()) p.color = uint32_t(v[kColor].Number());
    if (v[kBold].IsBoolean()) p.bold = v[kBold].Boolean();
    if (v[kItalic].IsBoolean()) p.italic = v[kItalic].Boolean();
    if (v[kUnderline].IsBoolean()) p.underline = v[kUnderline].Boolean();
    if (v[kUrl].IsString()) p.url = v[kUrl].String();
    if (v[kTarget].IsString()) p.target = v[kTarget].String();
    if (v[kAlign].IsString()) p.align = AlignOf(v[kAlign].String());
    p.leftMargin = margin(kLeftMargin);
    p.rightMargin = margin(kRightMargin);
    p.indent = number(kIndent);
    p.leading = number(kLeading);
    p.blockIndent = number(kBlockIndent);
    if (v[kBullet].IsBoolean()) p.bullet = v[kBullet].Boolean();
    if (v[kKerning].IsBoolean()) p.kerning = v[kKerning].Boolean();
    if (v[kLetterSpacing].IsNumber()) p.letterSpacing = v[kLetterSpacing].Number();
    // Tab stops are read back with ToNumber and, as in SetAttr, limited to 1000 entries.
    if (auto* stops = dynamic_cast<ArrayObject*>(v[kTabStops].GetObject())) {
        std::vector<double> list;
        for (size_t i = 0; i < stops->Length() && i < 1000; ++i) {
            list.push_back(m.ToNumber(stops->GetElement(i)));
        }
        p.tabStops = std::move(list);
    }
    return p;
}

// Looks up the global TextFormat.prototype on every call. If a script deleted or replaced the
// constructor, or its prototype is not an object, formats get Object.prototype instead.
Object* TextFormatProto(Machine& m) {
    Object* ctor = m.Global()->Get("TextFormat").GetObject();
    Object* proto = ctor ? ctor->Get("prototype").GetObject() : nullptr;
    return proto ? proto : m.Protos().objectProto;
}

// Declared ahead because NewFormatObject installs it on each instance.
Value GetTextExtent(Machine& m, const Value& self, std::span<const Value> args);

// getTextExtent is an own property of each instance, not a prototype method, so every path that
// creates formats must go through here to have it.
TextFormatObject* NewFormatObject(Machine& m, Object* proto) {
    auto* tf = m.New<TextFormatObject>(proto);
    tf->DefineNative("getTextExtent", GetTextExtent);
    return tf;
}

// Builds a new TextFormat from a field's format. Any member the PartialFormat lacks stays null,
// which a script reads as an unset attribute.
Value FromPartial(Machine& m, const PartialFormat& p) {
    TextFormatObject* tf = NewFormatObject(m, TextFormatProto(m));
    auto& v = tf->values;
    if (p.font) v[kFont] = Value(*p.font);
    if (p.size) v[kSize] = Value(*p.size);
    if (p.color) v[kColor] = Value(double(*p.color));
    if (p.bold) v[kBold] = Value(*p.bold);
    if (p.italic) v[kItalic] = Value(*p.italic);
    if (p.underline) v[kUnderline] = Value(*p.underline);
    if (p.url) v[kUrl] = Value(*p.url);
    if (p.target) v[kTarget] = Value(*p.target);
    if (p.align) v[kAlign] = Value(AlignName(*p.align));
    if (p.leftMargin) v[kLeftMargin] = Value(*p.leftMargin);
    if (p.rightMargin) v[kRightMargin] = Value(*p.rightMargin);
    if (p.indent) v[kIndent] = Value(*p.indent);
    if (p.leading) v[kLeading] = Value(*p.leading);
    if (p.blockIndent) v[kBlockIndent] = Value(*p.blockIndent);
    if (p.bullet) v[kBullet] = Value(*p.bullet);
    if (p.kerning) v[kKerning] = Value(*p.kerning);
    if (p.letterSpacing) v[kLetterSpacing] = Value(*p.letterSpacing);
    if (p.tabStops) {
        std::vector<Value> stops;
        for (double stop : *p.tabStops) stops.emplace_back(stop);
        v[kTabStops] = Value(m.NewArray(std::move(stops)));
    }
    return Value(static_cast<Object*>(tf));
}

// getTextExtent(text[, width]): the size `text` takes in this format (a device font unless the
// movie embeds one of that name), in pixels.
Value GetTextExtent(Machine& m, const Value& self, std::span<const Value> args) {
    TextFormatObject* tf = FormatObjectOf(self);
    if (!tf || args.empty()) return Value();
    CharFormat format;
    // Starts from a default CharFormat and lays the format's set attributes over it, so unset
    // attributes take the CharFormat defaults.
    ToPartial(m, *tf).ApplyCharacter(format);
    if (format.size < 0) format.size = 0;
    const std::u16string units = ToUnits(m, m.ToString(args[0]));
    display::RichText text;
    // Measures at most the first 100000 UTF-16 units of the text.
    text.Replace(0, 0, units.substr(0, std::min<size_t>(units.size(), 100000)), format);
    // A missing, zero, negative, NaN or infinite width means no wrapping.
    const double wrapWidth = args.size() >= 2 ? m.ToNumber(args[1]) : NAN;
    const bool wrap = std::isfinite(wrapWidth) && wrapWidth > 0;
    const display::FontNameLookup embedded =
        m.Player() ? display::FontsByName(*m.Player()) : display::FontNameLookup{};
    // An embedded font of the same name, bold and italic takes precedence; otherwise the shared
    // device font library answers.
    const auto fontOf = [&embedded](const CharFormat& f) -> display::FontPtr {
        if (embedded) {
            if (display::FontPtr font = embedded(f.font, f.bold, f.italic)) return font;
        }
        return display::DeviceFontLibrary::Shared().Find(f.font, f.bold, f.italic);
    };
    const display::TextLayoutResult layout = display::LayoutRichText(
        text, format, fontOf, wrap ? wrapWidth * 20 - 80 : 1e9, wrap);
    double ascent = 0, descent = 0;
    if (display::FontPtr font = fontOf(format)) {
        // The font's metrics are in em units and are scaled to the format's size in pixels.
        ascent = font->Ascent() * format.size / display::kFontEmUnits;
        descent = font->Descent() * format.size / display::kFontEmUnits;
    }
    // A bare object, without a prototype.
    Object* result = m.New<Object>(nullptr);
    // textWidth is in twips: 2010 twips is 100.5 pixels and rounds to 101.
    const double width = std::round(layout.textWidth / 20);
    // Every line is as high as the font's rounded ascent and descent.
    const double lines = double(std::max<size_t>(1, layout.lines.size()));
    const double height = (std::round(ascent) + std::round(descent)) * lines;
    result->Set("ascent", Value(std::round(ascent)));
    result->Set("descent", Value(std::round(descent)));
    result->Set("width", Value(width));
    result->Set("height", Value(height));
    // For example, ascent 10.6 and descent 2.4 round to 11 and 2; two lines give a height of 26
    // and a textFieldHeight of 30.
    result->Set("textFieldHeight", Value(height + 4));
    // When wrapping, the field width is the requested width rounded (100.4 gives 100), not the
    // measured text plus 4.
    result->Set("textFieldWidth", Value(wrap ? std::round(wrapWidth) : width + 4));
    return Value(result);
}

void InstallTextFormat(Machine& m) {
    NativeFunctionObject* ctor = m.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine& machine, const Value& self, std::span<const Value> args) -> Value {
            // `new` passes the object it prepared as self. The format is built as a separate
            // object on that object's prototype, with the constructor links copied over so
            // instanceof and subclassing still see them.
            Object* base = self.GetObject();
            Object* proto = base ? base->Proto() : TextFormatProto(machine);
            TextFormatObject* tf = NewFormatObject(machine, proto);
            if (base) {
                if (Property* c = base->FindOwn("__constructor__")) {
                    tf->Define("__constructor__", c->value, PropFlag::DontEnum);
                }
                if (Property* c = base->FindOwn("constructor")) {
                    tf->Define("constructor", c->value, PropFlag::DontEnum);
                }
            }
            // Applies only the first 13 arguments, font through leading. `constructing` makes
            // numbers truncate here, with no rounding or clamping: `new TextFormat(null, 12.6)`
            // stores size 12.
            for (size_t i = 0; i <= kLeading && i < args.size(); ++i) {
                SetAttr(machine, *tf, i, args[i], true);
            }
            return Value(static_cast<Object*>(tf));
        });
    m.Global()->Define("TextFormat", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    Object* proto = ctor->Get("prototype").GetObject();
    // The getter and setter are installed as an accessor pair on the prototype, so every instance
    // shares them and reads its own slots through self.
    auto accessor = [&](std::string_view name, NativeFunction get, NativeFunction set) {
        proto->DefineAccessor(name, m.NewNative(std::move(get)), m.NewNative(std::move(set)));
    };
    accessor(
        "display",
        [](Machine&, const Value& self, std::span<const Value>) {
            TextFormatObject* tf = FormatObjectOf(self);
            return tf ? Value(tf->display) : Value();
        },
        [](Machine& machine, const Value& self, std::span<const Value> args) {
            TextFormatObject* tf = FormatObjectOf(self);
            if (!tf || args.empty()) return Value();
            const std::string name = machine.ToString(args[0]);
            // Any other name leaves the current display unchanged.
            if (name == "none" || name == "inline" || name == "block") tf->display = name;
            return Value();
        });
    // The attributes are enumerable: for..in over a TextFormat lists them (scripts copy formats
    // that way), newest first, so the constructor's arguments come out last.
    for (size_t i = kAttrCount; i-- > 0;) {
        accessor(
            kAttrNames[i],
            [i](Machine&, const Value& self, std::span<const Value>) {
                TextFormatObject* tf = FormatObjectOf(self);
                return tf ? GetAttr(*tf, i) : Value();
            },
            [i](Machine& machine, const Value& self, std::span<const Value> args) {
                if (TextFormatObject* tf = FormatObjectOf(self)) {
                    SetAttr(machine, *tf, i, Arg(args, 0));
                }
                return Value();
            });
    }
}

// ---- TextField.StyleSheet ---------------------------------------------------------------------

// The integer a CSS value starts with, as Flash Player reads it: leading whitespace, an optional
// sign right before the digits, the digits; anything after them is ignored. NaN without digits.
double CssInteger(const std::string& text) {
    // Traces: " +12px" gives 12, "-3em" gives -3, "- 5" gives NaN because the sign must touch the
    // digits, and "px" gives NaN.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    double value = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        digits = true;
    }
    if (!digits) return NAN;
    return negative ? -value : value;
}

// transform(style): the TextFormat a style object stands for (null for none). Only properties
// whose values are true as booleans count; textIndent is never read.
Value StyleTransform(Machine& m, const Value&, std::span<const Value> args) {
    // Only a null or undefined argument returns null; a string or number argument still yields a
    // format.
    if (args.empty() || args[0].IsNullish()) return Value::Null();
    Object* style = args[0].GetObject();
    TextFormatObject* tf = NewFormatObject(m, TextFormatProto(m));
    auto& v = tf->values;
    // Every transformed format sets kerning, false unless the style says otherwise.
    v[kKerning] = Value(false);
    // A non-object argument gets a format with only kerning set.
    if (!style) return Value(static_cast<Object*>(tf));
    auto read = [&](std::string_view name) -> std::optional<Value> {
        Value value = style->Get(name);
        // Falsy values such as undefined, false or 0 are treated as if the property were absent.
        if (!m.ToBoolean(value)) return std::nullopt;
        return value;
    };
    auto integer = [&](const Value& value) { return CssInteger(m.ToString(value)); };
    if (auto color = read("color"); color && color->IsString()) {
        const std::string& text = color->String();
        // Only the "#rrggbb" form is accepted: "#ff0000" stores 16711680, while "red" or "#f00"
        // leave color unset.
        if (text.size() == 7 && text[0] == '#' &&
            std::all_of(text.begin() + 1, text.end(),
                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            v[kColor] = Value(double(std::stoul(text.substr(1), nullptr, 16)));
        }
    }
    if (auto display = read("display")) {
        const std::string name = m.ToString(*display);
        if (name == "none" || name == "inline" || name == "block") tf->display = name;
    }
    if (auto family = read("fontFamily")) {
        // A list of names: each loses its leading whitespace, empty ones are dropped.
        const std::string names = m.ToString(*family);
        std::string list;
        size_t begin = 0;
        // The `<=` lets a final empty segment be visited and dropped. " Arial, ,Verdana" gives
        // "Arial,Verdana". Trailing whitespace stays, so "Arial ,x" keeps "Arial ".
        while (begin <= names.size()) {
            size_t end = names.find(',', begin);
            if (end == std::string::npos) end = names.size();
            size_t first = begin;
            while (first < end && std::isspace(static_cast<unsigned char>(names[first]))) ++first;
            if (first < end) {
                if (!list.empty()) list += ',';
                list.append(names, first, end - first);
            }
            begin = end + 1;
        }
        v[kFont] = Value(list);
    }
    if (auto size = read("fontSize")) {
        const double n = integer(*size);
        // "12px" sets size 12; "0", "-4" or "large" leave size unset.
        if (n > 0) v[kSize] = Value(n);
    }
    if (auto italic = read("fontStyle")) {
        const std::string name = m.ToString(*italic);
        if (name == "normal" || name == "italic") v[kItalic] = Value(name == "italic");
    }
    if (auto bold = read("fontWeight")) {
        const std::string name = m.ToString(*bold);
        if (name == "normal" || name == "bold") v[kBold] = Value(name == "bold");
    }
    if (auto kerning = read("kerning")) {
        if (kerning->IsString()) {
            const double n = integer(*kerning);
            // A string counts as true when it is "true" or starts with a nonzero integer: "1px" is
            // true, while "false" and "0" are false.
            v[kKerning] = Value(kerning->String() == "true" || (!std::isnan(n) && n != 0));
        } else if (kerning->IsNumber()) {
            // A number is truncated first, so 0.5 counts as false and 1.9 as true.
            v[kKerning] = Value(std::trunc(kerning->Number()) != 0);
        }
    }
    if (auto leading = read("leading")) {
        const double n = integer(*leading);
        // A leading that starts with no integer becomes 0 rather than staying unset.
        v[kLeading] = Value(std::isnan(n) ? 0.0 : n);
    }
    if (auto spacing = read("letterSpacing")) v[kLetterSpacing] = Value(integer(*spacing));
    for (const auto& [name, attr] :
         {std::pair{"marginLeft", kLeftMargin}, std::pair{"marginRight", kRightMargin}}) {
        if (auto margin = read(name)) {
            const double n = integer(*margin);
            // "-10px" and "auto" both give a margin of 0; "15px" gives 15.
            v[attr] = Value(std::isnan(n) ? 0.0 : std::max(0.0, n));
        }
    }
    // Same matching as the align setter: case is ignored and only the four names set the
    // attribute.
    if (auto align = read("textAlign")) {
        std::string name = m.ToString(*align);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == "left" || name == "right" || name == "center" || name == "justify") {
            v[kAlign] = Value(name);
        }
    }
    if (auto decoration = read("textDecoration")) {
        const std::string name = m.ToString(*decoration);
        if (name == "none" || name == "underline") v[kUnderline] = Value(name == "underline");
    }
    return Value(static_cast<Object*>(tf));
}

// StyleSheet is attached to the TextField constructor rather than the global object. Construction
// returns the prepared object, and transform is the only method provided.
void InstallStyleSheet(Machine& m, Object* textField) {
    NativeFunctionObject* ctor = m.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine&, const Value& self, std::span<const Value>) { return self; });
    textField->Define("StyleSheet", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    Object* proto = ctor->Get("prototype").GetObject();
    proto->DefineNative("transform", StyleTransform, PropFlag::DontEnum);
}

// ---- TextField --------------------------------------------------------------------------------

EditTextObject* FieldOf(const Value& self) {
    // Null unless self is a script object standing for an EditTextObject on the display list.
    Object* object = self.GetObject();
    display::DisplayObject* display = object ? object->AsDisplayObject() : nullptr;
    return dynamic_cast<EditTextObject*>(display);
}

// A range argument as an index into the text: negative and NaN give 0, clamped to the length.
size_t IndexArg(Machine& m, const Value& value, size_t length) {
    // With length 10: -2 gives 0, NaN gives 0, 3.7 gives 3 and 50 gives 10. Very large values are
    // capped at 2^32-1 before the cast, so the conversion stays in range.
    const double n = m.ToNumber(value);
    if (!(n > 0)) return 0;
    return std::min(size_t(std::min(n, 4294967295.0)), length);
}

// The variable a bound field shows: the object holding it and its name; null when its path
// names nothing.
std::pair<Object*, std::string> BoundVariable(Machine& m, EditTextObject& field) {
    // A name with no parent, or no name at all, binds to nothing.
    const std::string& name = field.Field().VariableName();
    display::DisplayObject* parent = field.Parent();
    if (name.empty() || !parent) return {nullptr, {}};
    std::string_view path = name;
    std::string_view variable = path;
    display::DisplayObject* holder = parent;
    // The last '.' or ':' splits the path from the variable. "_root.score" resolves "_root" from
    // the parent and binds "score"; "score" alone binds on the parent.
    const size_t split = path.find_last_of(":.");
    if (split != std::string_view::npos) {
        variable = path.substr(split + 1);
        const std::string_view target = path.substr(0, split);
        // A leading separator such as ".score" leaves an empty target, which means the parent
        // itself.
        holder = target.empty() ? parent : m.GetStage().Resolve(parent, target);
    }
    Object* object = holder ? m.GetStage().ObjectOf(*holder) : nullptr;
    // A path ending in a separator, such as "clip.", names no variable.
    if (!object || variable.empty()) return {nullptr, {}};
    return {object, std::string(variable)};
}

// Shows `text` in the field (as HTML in an HTML field).
void ShowText(Machine& m, EditTextObject& field, const std::string& text) {
    EditText& edit = field.Field();
    // An HTML field parses the text as markup; other fields take it as plain UTF-16 units.
    if (edit.Html()) {
        edit.SetHtmlText(text);
    } else {
        edit.SetUnits(ToUnits(m, text));
    }
    field.FieldChanged();
}

// A script set the text: the bound variable follows.
void TextSetByScript(Machine& m, EditTextObject& field) {
    // Fields with no variable skip the path resolution entirely.
    if (field.Field().VariableName().empty()) return;
    auto [object, variable] = BoundVariable(m, field);
    if (!object) return;
    // The variable receives the field's plain text even for an HTML field.
    const std::string text = FromUnits(m, field.Field().Units());
    object->Set(variable, Value(text));
    // A variable that refused the text (read-only) leaves the field showing it until the
    // variable changes.
    const Value now = object->Get(variable);
    // Records what the variable now holds, so the next SyncBoundField sees no change and does not
    // overwrite the field.
    field.boundValue = now.IsUndefined() ? text : m.ToString(now);
}

void Changed(EditTextObject& field) { field.FieldChanged(); }

// Shows the bound variable's value in the field when it changed since the field last showed it;
// a variable that does not exist yet starts as the field's text.
void SyncBoundField(Machine& machine, EditTextObject& field) {
    if (field.Field().VariableName().empty()) return;
    // Resolving the path and reading the variable can run script getters. A thrown script value is
    // dropped and the field keeps its text; an abort is logged.
    try {
        auto [holder, variable] = BoundVariable(machine, field);
        if (!holder) return;
        const Value value = holder->Get(variable);
        if (value.IsUndefined()) {
            // A field placed with text gives the variable its text; an empty one leaves it.
            if (!field.boundValue) {
                const std::string text = FromUnits(machine, field.Field().Units());
                field.boundValue = text;
                if (!text.empty()) holder->Set(variable, Value(text));
            }
            return;
        }
        std::string text = machine.ToString(value);
        // The field is rewritten only when the variable's string differs from the one last shown.
        if (field.boundValue && *field.boundValue == text) return;
        field.boundValue = text;
        ShowText(machine, field, text);
    } catch (const ScriptThrow&) {
    } catch (const ScriptAbort& abort) {
        machine.Log(abort.reason);
    }
}


// A Tag auto-size reads back as "left", so scripts cannot tell it from a Left set by script.
std::string AutoSizeName(display::AutoSize mode) {
    switch (mode) {
        case display::AutoSize::Left:
        case display::AutoSize::Tag:
            return "left";
        case display::AutoSize::Center:
            return "center";
        case display::AutoSize::Right:
            return "right";
        default:
            return "none";
    }
}

using FieldGetter = Value (*)(Machine&, EditTextObject&);
using FieldSetter = void (*)(Machine&, EditTextObject&, const Value&);

// One property row for the installer. `get` is never null; a null `set` makes writes do nothing.
struct FieldProperty {
    std::string_view name;
    FieldGetter get;
    FieldSetter set;  // null: read-only
};

// Each instantiation fixes the member-function pair at compile time, so the lambdas capture
// nothing and convert to plain function pointers.
template <bool (EditText::*Get)() const, void (EditText::*Set)(bool)>
FieldProperty BoolProperty(std::string_view name) {
    return FieldProperty{
        name, [](Machine&, EditTextObject& f) { return Value((f.Field().*Get)()); },
        [](Machine& m, EditTextObject& f, const Value& v) {
            (f.Field().*Set)(m.ToBoolean(v));
            Changed(f);
        }};
}

// Built once on first call. Each row becomes a prototype accessor in this order.
const std::vector<FieldProperty>& FieldProperties() {
    static const std::vector<FieldProperty> properties = {
        {"text",
         [](Machine& m, EditTextObject& f) {
             // Syncing before reading lets a script see the bound variable's current value rather
             // than stale text.
             SyncBoundField(m, f);
             return Value(FromUnits(m, f.Field().Units()));
         },
         [](Machine& m, EditTextObject& f, const Value& v) {
             // The field changes first, and only then is the variable set from the field's new
             // units.
             f.Field().SetUnits(ToUnits(m, m.ToString(v)));
             Changed(f);
             TextSetByScript(m, f);
         }},
        {"htmlText",
         [](Machine& m, EditTextObject& f) {
             SyncBoundField(m, f);
             const EditText& edit = f.Field();
             // A field that is not HTML returns its plain text here.
             return edit.Html() ? Value(edit.HtmlText()) : Value(FromUnits(m, edit.Units()));
         },
         [](Machine& m, EditTextObject& f, const Value& v) {
             f.Field().SetHtmlText(m.ToString(v));
             Changed(f);
             TextSetByScript(m, f);
         }},
        BoolProperty<&EditText::Html, &EditText::SetHtml>("html"),
        {"length",
         [](Machine&, EditTextObject& f) { return Value(double(f.Field().Units().size())); },
         nullptr},
        {"textColor",
         [](Machine&, EditTextObject& f) { return Value(double(f.Field().NewFormat().color)); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             // The new color goes through ToInt32 and is then read as unsigned, as
             // TextFormat.color is.
             f.Field().SetTextColor(uint32_t(m.ToInt32(v)));
             Changed(f);
         }},
        BoolProperty<&EditText::Background, &EditText::SetBackground>("background"),
        {"backgroundColor",
         [](Machine&, EditTextObject& f) { return Value(double(f.Field().BackgroundColor())); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             f.Field().SetBackgroundColor(uint32_t(m.ToInt32(v)));
             Changed(f);
         }},
        BoolProperty<&EditText::Border, &EditText::SetBorder>("border"),
        {"borderColor",
         [](Machine&, EditTextObject& f) { return Value(double(f.Field().BorderColor())); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             f.Field().SetBorderColor(uint32_t(m.ToInt32(v)));
             Changed(f);
         }},
        {"autoSize",
         [](Machine&, EditTextObject& f) { return Value(AutoSizeName(f.Field().GetAutoSize())); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             display::AutoSize mode = display::AutoSize::None;
             if (v.IsBoolean()) {
                 // true means "left" and false means "none".
                 mode = v.Boolean() ? display::AutoSize::Left : display::AutoSize::None;
             } else {
                 // Matching is case-sensitive: "LEFT" or any unknown string turns auto-sizing off.
                 const std::string name = m.ToString(v);
                 if (name == "left") mode = display::AutoSize::Left;
                 if (name == "center") mode = display::AutoSize::Center;
                 if (name == "right") mode = display::AutoSize::Right;
             }
             // The field keeps the size it has when auto-sizing ends.
             if (mode == display::AutoSize::None) f.Field().SetDefinedBounds(f.Field().Bounds());
             f.Field().SetAutoSize(mode);
             Changed(f);
         }},
        BoolProperty<&EditText::WordWrap, &EditText::SetWordWrap>("wordWrap"),
        BoolProperty<&EditText::Multiline, &EditText::SetMultiline>("multiline"),
        BoolProperty<&EditText::Selectable, &EditText::SetSelectable>("selectable"),
        BoolProperty<&EditText::EmbedFonts, &EditText::SetEmbedFonts>("embedFonts"),
        BoolProperty<&EditText::Password, &EditText::SetPassword>("password"),
        BoolProperty<&EditText::CondenseWhite, &EditText::SetCondenseWhite>("condenseWhite"),
        {"type",
         [](Machine&, EditTextObject& f) {
             return Value(f.Field().Editable() ? "input" : "dynamic");
         },
         [](Machine& m, EditTextObject& f, const Value& v) {
             std::string name = m.ToString(v);
             for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
             // Matching ignores case; any other string leaves the type unchanged.
             if (name == "input") f.Field().SetEditable(true);
             if (name == "dynamic") f.Field().SetEditable(false);
         }},
        {"variable",
         [](Machine&, EditTextObject& f) {
             const std::string& name = f.Field().VariableName();
             return name.empty() ? Value::Null() : Value(name);
         },
         [](Machine& m, EditTextObject& f, const Value& v) {
             // Null or undefined unbinds the field. Resetting boundValue makes the next sync treat
             // the new variable as never shown.
             f.Field().SetVariableName(v.IsNullish() ? std::string() : m.ToString(v));
             f.boundValue.reset();
         }},
        {"maxChars",
         [](Machine&, EditTextObject& f) {
             const int n = f.Field().MaxChars();
             // A stored 0 means no limit and reads back as null.
             return n == 0 ? Value::Null() : Value(n);
         },
         [](Machine& m, EditTextObject& f, const Value& v) {
             f.Field().SetMaxChars(v.IsNullish() ? 0 : m.ToInt32(v));
         }},
        {"restrict",
         [](Machine&, EditTextObject& f) {
             const auto& chars = f.Field().Restrict();
             return chars ? Value(*chars) : Value::Null();
         },
         [](Machine& m, EditTextObject& f, const Value& v) {
             // An empty string lets everything in, as null does.
             std::string chars = v.IsNullish() ? std::string() : m.ToString(v);
             if (chars.empty()) {
                 f.Field().SetRestrict(std::nullopt);
             } else {
                 f.Field().SetRestrict(std::move(chars));
             }
         }},
        {"textWidth",
         [](Machine&, EditTextObject& f) { return Value(std::floor(f.Field().TextWidth() / 20)); },
         nullptr},
        {"textHeight",
         [](Machine&, EditTextObject& f) {
             return Value(std::floor(f.Field().TextHeight() / 20));
         },
         nullptr},
        {"scroll", [](Machine&, EditTextObject& f) { return Value(f.Field().Scroll()); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             // The value passes through ToInt32 before reaching the field.
             f.Field().SetScroll(m.ToInt32(v));
             Changed(f);
         }},
        {"maxscroll", [](Machine&, EditTextObject& f) { return Value(f.Field().MaxScroll()); },
         nullptr},
        {"bottomScroll",
         [](Machine&, EditTextObject& f) { return Value(f.Field().BottomScroll()); }, nullptr},
        {"hscroll", [](Machine&, EditTextObject& f) { return Value(f.Field().HScroll()); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             f.Field().SetHScroll(m.ToInt32(v));
             Changed(f);
         }},
        {"maxhscroll", [](Machine&, EditTextObject& f) { return Value(f.Field().MaxHScroll()); },
         nullptr},
        {"antiAliasType",
         [](Machine&, EditTextObject& f) { return Value(f.antiAliasType); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             const std::string name = m.ToString(v);
             if (name == "normal" || name == "advanced") f.antiAliasType = name;
         }},
        {"gridFitType", [](Machine&, EditTextObject& f) { return Value(f.gridFitType); },
         [](Machine& m, EditTextObject& f, const Value& v) {
             const std::string name = m.ToString(v);
             if (name == "none" || name == "pixel" || name == "subpixel") f.gridFitType = name;
         }},
        {"thickness", [](Machine&, EditTextObject& f) { return Value(f.thickness); },
         [](Machine& m, EditTextObject& f, const Value& v) { f.thickness = m.ToNumber(v); }},
        {"sharpness", [](Machine&, EditTextObject& f) { return Value(f.sharpness); },
         [](Machine& m, EditTextObject& f, const Value& v) { f.sharpness = m.ToNumber(v); }},
    };
    return properties;
}

Value GetTextFormat(Machine& m, const Value& self, std::span<const Value> args) {
    EditTextObject* field = FieldOf(self);
    if (!field) return Value();
    const EditText& edit = field->Field();
    const size_t length = edit.Units().size();
    size_t begin = 0, end = length;
    // No arguments means the whole text. One argument means the single character there. Two mean
    // the range between them.
    if (!args.empty() && !args[0].IsUndefined()) {
        begin = IndexArg(m, args[0], length);
        end = args.size() >= 2 && !args[1].IsUndefined() ? IndexArg(m, args[1], length)
                                                         : std::min(begin + 1, length);
    }
    // Swaps a reversed range: with length 10, (7, 2) reads 2..7, (3) reads 3..4, and (12) reads
    // the empty range 10..10.
    if (end < begin) std::swap(begin, end);
    return FromPartial(m, edit.FormatOf(begin, end));
}

Value SetTextFormat(Machine& m, const Value& self, std::span<const Value> args) {
    EditTextObject* field = FieldOf(self);
    if (!field || args.empty()) return Value();
    const size_t length = field->Field().Units().size();
    // The format is always the last argument, whatever the count.
    const TextFormatObject* tf = FormatObjectOf(args.back());
    if (!tf) return Value();
    size_t begin = 0, end = length;
    // Two arguments format one character; three or more format a range; one formats the whole
    // text.
    if (args.size() == 2) {
        begin = IndexArg(m, args[0], length);
        end = std::min(begin + 1, length);
    } else if (args.size() >= 3) {
        begin = IndexArg(m, args[0], length);
        end = IndexArg(m, args[1], length);
    }
    // Empty and reversed ranges change nothing; they are not swapped as in getTextFormat.
    if (begin >= end) return Value();
    field->Field().ApplyFormat(begin, end, ToPartial(m, *tf));
    Changed(*field);
    return Value();
}

Value ReplaceText(Machine& m, const Value& self, std::span<const Value> args) {
    EditTextObject* field = FieldOf(self);
    // All three arguments are required; a reversed range is ignored.
    if (!field || args.size() < 3) return Value();
    const size_t length = field->Field().Units().size();
    const size_t begin = IndexArg(m, args[0], length);
    const size_t end = IndexArg(m, args[1], length);
    if (end < begin) return Value();
    field->Field().ReplaceText(begin, end, ToUnits(m, m.ToString(args[2])));
    Changed(*field);
    TextSetByScript(m, *field);
    return Value();
}

Value RemoveTextField(Machine&, const Value& self, std::span<const Value>) {
    EditTextObject* field = FieldOf(self);
    if (!field) return Value();
    const int depth = field->Depth();
    // Only fields at script depths, from kDepthBias up to but not including kMaxRemovableDepth,
    // can be removed; fields placed on the timeline stay.
    if (depth < kDepthBias || depth >= kMaxRemovableDepth) return Value();
    display::MovieClip* parent = field->Parent() ? field->Parent()->AsMovieClip() : nullptr;
    // Removes only if the field still occupies that depth in its parent, so a stale reference
    // cannot remove whatever replaced it.
    if (parent && parent->ChildAtDepth(depth) == field) parent->RemoveChild(depth);
    return Value();
}

// createTextField(name, depth, x, y, width, height): an empty dynamic field at the depth
// (replacing what is there). SWF 8 movies get the field back.
Value CreateTextField(Machine& m, const Value& self, std::span<const Value> args) {
    Object* object = self.GetObject();
    display::DisplayObject* display = object ? object->AsDisplayObject() : nullptr;
    display::MovieClip* clip = display ? display->AsMovieClip() : nullptr;
    display::MoviePlayer* player = m.Player();
    if (!clip || !player || args.size() < 6) return Value();
    const std::string name = m.ToString(args[0]);
    // The bias is added in unsigned arithmetic so the addition cannot overflow a signed integer.
    // Depths that wrap past the int32 range come out negative and are rejected next.
    const int32_t depth = int32_t(uint32_t(m.ToInt32(args[1])) + uint32_t(kDepthBias));
    if (depth < 0 || depth > kMaxScriptDepth) return Value();
    // Limits on the number of live objects and on clip nesting stop scripts from making fields
    // without bound; hitting one logs a message and returns undefined.
    if (player->LiveObjects() >= display::MoviePlayer::kMaxObjects ||
        clip->NestingLevel() >= display::MoviePlayer::kMaxNesting) {
        player->Log("too many display objects; a script's text field was not made");
        return Value();
    }
    // Whole pixels, the fraction dropped.
    auto twips = [&](const Value& v) { return double(m.ToInt32(v)) * 20; };
    const double x = twips(args[2]), y = twips(args[3]);
    // A negative width or height is made positive.
    const double width = std::abs(twips(args[4])), height = std::abs(twips(args[5]));
    auto field = std::make_shared<EditTextObject>(*player, render::Rect{0, 0, width, height});
    field->SetName(name);
    field->SetTranslation(x, y);
    display::DisplayObject* placed = clip->PlaceScripted(depth, std::move(field));
    // Movies before SWF 8 get undefined back even though the field was placed.
    if (m.SwfVersion() < 8 || !placed) return Value();
    Object* script = m.GetStage().ObjectOf(*placed);
    return script ? Value(script) : Value();
}

}  // namespace

// TextFormat is installed first. The TextField prototype is recorded for other code before
// StyleSheet is attached to the constructor.
void InstallTextField(Machine& m) {
    InstallTextFormat(m);
    NativeFunctionObject* ctor = m.NewClass(
        [](Machine&, const Value&, std::span<const Value>) { return Value(); },
        [](Machine&, const Value& self, std::span<const Value>) { return self; });
    m.Global()->Define("TextField", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    Object* proto = ctor->Get("prototype").GetObject();
    m.MutableProtos().textFieldProto = proto;
    InstallStyleSheet(m, ctor);

    // The properties are getters and setters on the prototype, hidden from for..in and delete.
    for (const FieldProperty& property : FieldProperties()) {
        const FieldGetter get = property.get;
        const FieldSetter set = property.set;
        Object* getter =
            m.NewNative([get](Machine& machine, const Value& self, std::span<const Value>) {
                EditTextObject* field = FieldOf(self);
                // Reading from a non-field self, such as the prototype itself, yields undefined.
                return field ? get(machine, *field) : Value();
            });
        Object* setter = m.NewNative(
            [set](Machine& machine, const Value& self, std::span<const Value> args) {
                EditTextObject* field = FieldOf(self);
                // Writing to a read-only property, or on a non-field self, is silently ignored.
                if (field && set) set(machine, *field, Arg(args, 0));
                return Value();
            });
        proto->DefineAccessor(property.name, getter, setter,
                              PropFlag::DontEnum | PropFlag::DontDelete);
    }
    auto method = [&](std::string_view name, NativeFunction f) {
        proto->DefineNative(name, std::move(f), PropFlag::DontEnum);
    };
    method("getDepth", [](Machine&, const Value& self, std::span<const Value>) {
        EditTextObject* field = FieldOf(self);
        // Reports the depth with the script bias removed, as createTextField received it.
        return field ? Value(double(field->Depth()) - kDepthBias) : Value();
    });
    method("removeTextField", RemoveTextField);
    method("getTextFormat", GetTextFormat);
    method("setTextFormat", SetTextFormat);
    method("getNewTextFormat", [](Machine& machine, const Value& self, std::span<const Value>) {
        EditTextObject* field = FieldOf(self);
        // Reads the format the field gives newly typed or inserted text and presents it as a full
        // TextFormat.
        return field ? FromPartial(machine, PartialFormat::From(field->Field().NewFormat()))
                     : Value();
    });
    method("setNewTextFormat",
           [](Machine& machine, const Value& self, std::span<const Value> args) {
               EditTextObject* field = FieldOf(self);
               const TextFormatObject* tf = FormatObjectOf(Arg(args, 0));
               // Only the attributes set in the argument change; an argument that is not a
               // TextFormat is ignored.
               if (field && tf) field->Field().SetNewFormat(ToPartial(machine, *tf));
               return Value();
           });
    method("replaceText", ReplaceText);
    method("replaceSel", [](Machine& machine, const Value& self, std::span<const Value> args) {
        // Without focus the selection is where the field's caret was left (the start at first).
        EditTextObject* field = FieldOf(self);
        if (!field || args.empty()) return Value();
        // Inserted text replaces the selection and is then pushed to the bound variable like any
        // script edit.
        field->Field().ReplaceSelection(ToUnits(machine, machine.ToString(args[0])));
        Changed(*field);
        TextSetByScript(machine, *field);
        return Value();
    });
    // Always reports this fixed list of six names; no installed fonts are consulted.
    ctor->DefineNative("getFontList", [](Machine& machine, const Value&, std::span<const Value>) {
        std::vector<Value> names;
        for (const char* name : {"_sans", "_serif", "_typewriter", "Arial", "Courier New",
                                 "Times New Roman"}) {
            names.emplace_back(name);
        }
        return Value(machine.NewArray(std::move(names)));
    });

    // Installed only when MovieClip's prototype exists, and visible to SWF 6 and later movies
    // only.
    if (Object* clipProto = m.Protos().movieClipProto) {
        clipProto->DefineNative("createTextField", CreateTextField,
                                PropFlag::DontEnum | PropFlag::OnlySwf6Up);
    }
    InstallTextSnapshot(m);
}

void UpdateBoundFields(Machine& machine) {
    display::MoviePlayer* player = machine.Player();
    if (!player || !player->Root()) return;
    // A depth-first walk from the root. Text fields are leaves, and clips contribute all their
    // children.
    std::vector<display::DisplayObject*> pending{player->Root()};
    // Held while scripts run: a getter may remove fields from the stage.
    std::vector<std::shared_ptr<EditTextObject>> fields;
    while (!pending.empty()) {
        display::DisplayObject* object = pending.back();
        pending.pop_back();
        if (auto* field = dynamic_cast<EditTextObject*>(object)) {
            if (!field->Field().VariableName().empty()) {
                // Shared ownership keeps each field alive even if a getter run during sync removes
                // it from its parent.
                fields.push_back(std::static_pointer_cast<EditTextObject>(field->shared_from_this()));
            }
            continue;
        }
        if (display::MovieClip* clip = object->AsMovieClip()) {
            for (const auto& [depth, child] : clip->Children()) pending.push_back(child.get());
        }
    }
    for (const auto& field : fields) {
        // Fields that left the stage during earlier syncs are skipped.
        if (field->OnStage()) SyncBoundField(machine, *field);
    }
}

void FieldTextEdited(Machine& machine, EditTextObject& field) {
    // A user's edit updates the bound variable the same way a script's edit does.
    TextSetByScript(machine, field);
}

void Machine::TextFieldPlaced(display::MoviePlayer& player, display::DisplayObject& field) {
    auto* edit = dynamic_cast<EditTextObject*>(&field);
    // Fields placed by another player, or objects that are not text fields, are ignored; a new
    // field syncs with its variable right away.
    if (!edit || player_ != &player) return;
    SyncBoundField(*this, *edit);
}

}  // namespace flash::avm1
