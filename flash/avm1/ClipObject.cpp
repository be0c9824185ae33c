/*
 * Gives a display object its script object, which answers reads and writes of the underscore
 * display properties (_x, _alpha, _quality and the rest), the path names _root, _parent, _global
 * and _levelN, and the names of its children, ahead of the ordinary properties. The property table
 * is searched by name ignoring ASCII case, and its order doubles as the GetProperty index order
 * that DisplayPropertyName exposes. A ClipObject holds its display object weakly, along with the
 * dot path where it last stood. Once the object leaves the stage, each access resolves that path
 * again, so the reference follows whatever object now stands there.
 */
#include "flash/avm1/ClipObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/text/CaseCompare.h"
#include "flash/avm1/Geometry.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/Stage.h"
#include "flash/display/Button.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/DisplayText.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {

using display::DisplayObject;
using text::EqualsIgnoreAsciiCase;

namespace {

// A number a display property accepts: undefined, null and NaN leave the property as it is.
std::optional<double> PropertyNumber(Machine& machine, const Value& value) {
    // Undefined, null and NaN give nullopt, so setters that use this leave the property unchanged
    // for them.
    if (value.IsNullish()) return std::nullopt;
    const double n = machine.ToNumber(value);
    if (std::isnan(n)) return std::nullopt;
    return n;
}

// Pixels to twips as Flash Player stores positions: whole twips, the fraction dropped; values
// past the 32-bit range (infinities too) become its lowest value.
double ToTwips(double pixels) {
    // Truncates toward zero: 10.07 pixels is 201.4 twips and stores 201, and -0.07 is -1.4 and
    // stores -1. The negated range test also catches NaN.
    const double twips = std::trunc(pixels * 20);
    if (!(twips >= double(std::numeric_limits<int32_t>::min()) &&
          twips <= double(std::numeric_limits<int32_t>::max()))) {
        return double(std::numeric_limits<int32_t>::min());
    }
    return twips;
}

display::MovieClip* AsClip(DisplayObject& object) { return object.AsMovieClip(); }

// A frame number or count as scripts read it: 0 for a timeline declaring no frames.
double ScriptFrameCount(const display::MovieClip& clip, uint32_t frames) {
    // Both the frame number and the frame counts read 0 for such a timeline.
    return clip.DeclaresNoFrames() ? 0.0 : double(frames);
}

// Sets the width (or height) the object shows in its parent by changing its scales; the other
// dimension keeps its size. Nothing happens to an object without content.
void SetSize(DisplayObject& object, double value, bool width) {
    // For a text field, a non-finite size is ignored and a negative one counts as 0; the far edge
    // moves to the near edge plus the truncated twips. A _width of 100.5 sets xMax to xMin + 2010.
    if (auto* field = dynamic_cast<display::EditTextObject*>(&object)) {
        // A text field changes its own bounds to the size given, whatever its scale.
        display::EditText& edit = field->Field();
        render::Rect bounds = edit.DefinedBounds();
        if (!std::isfinite(value)) return;
        const double twips = std::trunc(std::max(0.0, value) * 20);
        (width ? bounds.xMax : bounds.yMax) = (width ? bounds.xMin : bounds.yMin) + twips;
        edit.SetDefinedBounds(bounds);
        field->FieldChanged();
        return;
    }
    // The unscaled content size in pixels; the absolute cosine and sine below make the box formula
    // hold at any rotation.
    const render::Rect local = object.LocalBounds();
    const double w = local.Width() / 20;
    const double h = local.Height() / 20;
    display::TransformParts parts = object.Parts();
    const double radians = parts.rotation * std::numbers::pi / 180;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    // The parent-space box of the rotated content: W = c*sx*w + s*sy*h, H = s*sx*w + c*sy*h.
    if ((width ? w : h) == 0) {
        // Nothing to measure in that direction: Flash Player flattens the object both ways.
        parts.xScale = 0;
        parts.yScale = 0;
        object.SetParts(parts);
        object.SetTransformedByScript(true);
        return;
    }
    const double sx = parts.xScale, sy = parts.yScale;
    // Sets only the requested side of the box; the other keeps its current value, which is what
    // keeps that dimension's size.
    double targetW = c * sx * w + s * sy * h;
    double targetH = s * sx * w + c * sy * h;
    (width ? targetW : targetH) = value;
    // Solves the two box equations for both scales. With no rotation (c = 1, s = 0) this reduces
    // to xScale = targetW / w, so content 50 pixels wide set to _width 100 gets xScale 2.
    const double det = (c * c - s * s) * w * h;
    if (std::abs(det) > 1e-9) {
        parts.xScale = (c * h * targetW - s * h * targetH) / det;
        parts.yScale = (c * w * targetH - s * w * targetW) / det;
    } else if (width && w > 0) {
        parts.xScale = value / (w * std::max(c, s));
    } else if (!width && h > 0) {
        parts.yScale = value / (h * std::max(c, s));
    } else {
        return;
    }
    object.SetParts(parts);
    object.SetTransformedByScript(true);
}

Value Undefined() { return Value(); }

// The box the object covers in its parent (twips). A text field's corners land on whole twips
// first, as Flash Player places them.
render::Rect ParentBounds(DisplayObject& object) {
    // Other objects, and text fields with empty bounds, use the transformed rectangle as it is. A
    // text field rounds each transformed corner to a whole twip and takes the extremes.
    const render::Rect local = object.LocalBounds();
    if (!dynamic_cast<display::EditTextObject*>(&object) || local.Empty()) {
        return object.Matrix().Apply(local);
    }
    const render::Matrix& m = object.Matrix();
    render::Rect box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const double x : {local.xMin, local.xMax}) {
        for (const double y : {local.yMin, local.yMax}) {
            const double px = std::round(m.a * x + m.c * y + m.tx);
            const double py = std::round(m.b * x + m.d * y + m.ty);
            box.xMin = std::min(box.xMin, px);
            box.xMax = std::max(box.xMax, px);
            box.yMin = std::min(box.yMin, py);
            box.yMax = std::max(box.yMax, py);
        }
    }
    return box;
}

// A text field's _x and _y are those of its rectangle's top-left corner, which may lie off its
// origin (DefineEditText bounds, auto-size growing left); zero for every other object.
render::Point FieldOrigin(DisplayObject& object) {
    // Uses the field's current bounds, so the offset follows auto-size changes.
    auto* field = dynamic_cast<display::EditTextObject*>(&object);
    if (!field) return {0, 0};
    const render::Rect bounds = field->Field().Bounds();
    return {bounds.xMin, bounds.yMin};
}

// The pointer in an object's own twips.
render::Point MouseIn(const DisplayObject& object) {
    // Maps the player's pointer position into the object's own space.
    return GlobalToLocal(object, object.GetPlayer().Input().MousePosition());
}

using Getter = Value (*)(Machine&, DisplayObject&);
using Setter = void (*)(Machine&, DisplayObject&, const Value&);

// One display property; a null setter makes assignments to it silently do nothing.
struct DisplayProperty {
    std::string_view name;
    Getter get;
    Setter set;  // null: read-only
};

// In GetProperty/SetProperty index order.
const std::array<DisplayProperty, 22> kProperties = {{
    {"_x", [](Machine&, DisplayObject& o) { return Value((o.Matrix().tx + FieldOrigin(o).x) / 20); },
     [](Machine& m, DisplayObject& o, const Value& v) {
         // Subtracts the field's origin so _x reads back as set. With a field origin of -40 twips,
         // _x = 10 stores tx 240, which reads back as (240 - 40) / 20 = 10.
         if (auto n = PropertyNumber(m, v)) {
             o.SetTranslation(ToTwips(*n) - FieldOrigin(o).x, o.Matrix().ty);
             o.SetTransformedByScript(true);
         }
     }},
    {"_y", [](Machine&, DisplayObject& o) { return Value((o.Matrix().ty + FieldOrigin(o).y) / 20); },
     [](Machine& m, DisplayObject& o, const Value& v) {
         if (auto n = PropertyNumber(m, v)) {
             o.SetTranslation(o.Matrix().tx, ToTwips(*n) - FieldOrigin(o).y);
             o.SetTransformedByScript(true);
         }
     }},
    {"_xscale", [](Machine&, DisplayObject& o) { return Value(o.Parts().xScale * 100); },
     [](Machine& m, DisplayObject& o, const Value& v) {
         // A percent becomes a factor, so 50 stores 0.5; negative values mirror and are kept.
         if (auto n = PropertyNumber(m, v)) {
             display::TransformParts parts = o.Parts();
             parts.xScale = *n / 100;
             o.SetParts(parts);
             o.SetTransformedByScript(true);
         }
     }},
    {"_yscale", [](Machine&, DisplayObject& o) { return Value(o.Parts().yScale * 100); },
     [](Machine& m, DisplayObject& o, const Value& v) {
         if (auto n = PropertyNumber(m, v)) {
             display::TransformParts parts = o.Parts();
             parts.yScale = *n / 100;
             o.SetParts(parts);
             o.SetTransformedByScript(true);
         }
     }},
    {"_currentframe",
     [](Machine&, DisplayObject& o) {
         // Reads as undefined for anything other than a movie clip.
         return AsClip(o) ? Value(ScriptFrameCount(*AsClip(o), AsClip(o)->CurrentFrame()))
                          : Undefined();
     },
     nullptr},
    {"_totalframes",
     [](Machine&, DisplayObject& o) {
         return AsClip(o) ? Value(ScriptFrameCount(*AsClip(o), AsClip(o)->TotalFrames()))
                          : Undefined();
     },
     nullptr},
    {"_alpha", [](Machine&, DisplayObject& o) { return Value(o.ColorTransform().mulA * 100); },
     [](Machine& m, DisplayObject& o, const Value& v) {
         // Goes through PropertyNumber, so undefined, null and NaN leave the alpha unchanged.
         if (auto n = PropertyNumber(m, v)) {
             // The multiplier is kept in 8.8 fixed point, as Flash Player keeps it.
             const double fixed = std::clamp(std::trunc(*n / 100 * 256), -32768.0, 32767.0);
             render::ColorTransform transform = o.ColorTransform();
             transform.mulA = fixed / 256;
             o.SetColorTransform(transform);
             o.SetTransformedByScript(true);
         }
     }},
    {"_visible", [](Machine&, DisplayObject& o) { return Value(o.Visible()); },
     [](Machine& m, DisplayObject& o, const Value& v) {
         // Null and undefined leave the visibility alone; any other value counts by ToBoolean.
         if (v.IsNullish()) return;
         o.SetVisible(m.ToBoolean(v));
     }},
    {"_width",
     [](Machine&, DisplayObject& o) {
         // Measured from the box in the parent, so rotation and scale are included.
         return Value(ParentBounds(o).Width() / 20);
     },
     [](Machine& m, DisplayObject& o, const Value& v) {
         if (auto n = PropertyNumber(m, v)) SetSize(o, *n, true);
     }},
    {"_height",
     [](Machine&, DisplayObject& o) {
         return Value(ParentBounds(o).Height() / 20);
     },
     [](Machine& m, DisplayObject& o, const Value& v) {
         if (auto n = PropertyNumber(m, v)) SetSize(o, *n, false);
     }},
    {"_rotation", [](Machine&, DisplayObject& o) { return Value(o.Parts().rotation); },
     [](Machine& m, DisplayObject& o, const Value& v) {
         // Infinite values are ignored, and the rest wraps into -180..180: 270 becomes -90, -190
         // becomes 170, and 540 becomes 180.
         if (auto n = PropertyNumber(m, v); n && std::isfinite(*n)) {
             double degrees = std::fmod(*n, 360.0);
             if (degrees < -180) {
                 degrees += 360;
             } else if (degrees > 180) {
                 degrees -= 360;
             }
             display::TransformParts parts = o.Parts();
             parts.rotation = degrees;
             o.SetParts(parts);
             o.SetTransformedByScript(true);
         }
     }},
    {"_target", [](Machine&, DisplayObject& o) { return Value(Stage::SlashPath(o)); }, nullptr},
    {"_framesloaded",
     [](Machine&, DisplayObject& o) {
         // Reports every frame as loaded by reusing the total.
         return AsClip(o) ? Value(ScriptFrameCount(*AsClip(o), AsClip(o)->TotalFrames()))
                          : Undefined();
     },
     nullptr},
    {"_name",
     [](Machine&, DisplayObject& o) {
         // Reads empty for an object without a parent, while the setter renames it anyway.
         return Value(o.Parent() ? o.Name() : std::string());
     },
     [](Machine& m, DisplayObject& o, const Value& v) { o.SetName(m.ToString(v)); }},
    {"_droptarget",
     [](Machine&, DisplayObject& o) {
         // Empty when the input side reports no drop target for the object.
         DisplayObject* target = o.GetPlayer().Input().DropTargetOf(o);
         return Value(target ? Stage::SlashPath(*target) : std::string());
     },
     nullptr},
    {"_url",
     [](Machine&, DisplayObject& o) {
         // The URL of the movie the object belongs to (a loaded movie has its own).
         for (DisplayObject* at = &o; at; at = at->Parent()) {
             // Only the nearest movie clip, starting from the object itself, is consulted; an
             // empty library URL falls back to the player's.
             if (display::MovieClip* clip = at->AsMovieClip()) {
                 const std::string& url = clip->GetLibrary().Url();
                 return Value(url.empty() ? o.GetPlayer().Url() : url);
             }
         }
         return Value(o.GetPlayer().Url());
     },
     nullptr},
    {"_highquality",
     [](Machine& m, DisplayObject&) {
         // BEST reads 2, LOW reads 0, and MEDIUM and HIGH read 1. Writing maps 2 and above to
         // BEST, 1 up to 2 to HIGH, and anything lower, negatives included, to LOW.
         const std::string& q = m.GetStage().settings.quality;
         return Value(q == "BEST" ? 2 : q == "LOW" ? 0 : 1);
     },
     [](Machine& m, DisplayObject&, const Value& v) {
         if (auto n = PropertyNumber(m, v)) {
             m.GetStage().settings.quality = *n >= 2 ? "BEST" : *n >= 1 ? "HIGH" : "LOW";
         }
     }},
    {"_focusrect",
     [](Machine& m, DisplayObject&) {
         // SWF 5 movies read the number 1 or 0 (1 until set).
         const StageSettings& s = m.GetStage().settings;
         // SWF 6 and later movies read null until a script sets the property, then the boolean.
         if (m.SwfVersion() <= 5) return Value(s.focusRect ? 1 : 0);
         return s.focusRectSet ? Value(s.focusRect) : Value::Null();
     },
     [](Machine& m, DisplayObject&, const Value& v) {
         if (v.IsNullish()) return;
         StageSettings& s = m.GetStage().settings;
         if (m.SwfVersion() <= 5) {
             // A number: zero or not; values that are no number change nothing.
             const double n = v.IsObject() ? 0 : m.ToNumber(v);
             if (std::isnan(n)) return;
             s.focusRectSet = true;
             s.focusRect = n != 0;
             return;
         }
         s.focusRectSet = true;
         s.focusRect = m.ToBoolean(v);
     }},
    {"_soundbuftime", [](Machine& m, DisplayObject&) {
         return Value(m.GetStage().settings.soundBufTime);
     },
     [](Machine& m, DisplayObject&, const Value& v) {
         // Stored truncated toward zero, so 2.9 becomes 2.
         if (auto n = PropertyNumber(m, v)) m.GetStage().settings.soundBufTime = std::trunc(*n);
     }},
    {"_quality", [](Machine& m, DisplayObject&) { return Value(m.GetStage().settings.quality); },
     [](Machine& m, DisplayObject&, const Value& v) {
         std::string q = m.ToString(v);
         // Uppercases ASCII letters so "best" matches BEST; unknown names leave the quality as it
         // was.
         for (char& c : q) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
         if (q == "LOW" || q == "MEDIUM" || q == "HIGH" || q == "BEST") {
             m.GetStage().settings.quality = q;
         }
     }},
    {"_xmouse", [](Machine&, DisplayObject& o) { return Value(MouseIn(o).x / 20); }, nullptr},
    {"_ymouse", [](Machine&, DisplayObject& o) { return Value(MouseIn(o).y / 20); }, nullptr},
}};

// Display properties without a GetProperty index.
const std::array<DisplayProperty, 1> kNamedProperties = {{
    {"_lockroot",
     [](Machine&, DisplayObject& o) {
         // Undefined for anything but a movie clip, and setting it on other objects does nothing.
         const display::MovieClip* clip = o.AsMovieClip();
         return clip ? Value(clip->LockRoot()) : Value();
     },
     [](Machine& m, DisplayObject& o, const Value& v) {
         if (display::MovieClip* clip = o.AsMovieClip()) clip->SetLockRoot(m.ToBoolean(v));
     }},
}};

const DisplayProperty* FindProperty(std::string_view name) {
    // Names shorter than two characters or not starting with '_' are rejected at once. Otherwise
    // the tables are searched ignoring case whatever the SWF version, so "_X" finds _x.
    if (name.size() < 2 || name[0] != '_') return nullptr;
    for (const auto& property : kProperties) {
        if (EqualsIgnoreAsciiCase(property.name, name)) return &property;
    }
    for (const auto& property : kNamedProperties) {
        if (EqualsIgnoreAsciiCase(property.name, name)) return &property;
    }
    return nullptr;
}

// "_levelN" with N decimal digits; -1 otherwise.
int LevelNumber(std::string_view name, bool caseSensitive) {
    // "_level0" gives 0 and "_level12" gives 12, while "_level" and "_level1a" give -1. A level
    // already above 100000 rejects any further digit, so the largest accepted value is 1000009 and
    // the int cannot overflow.
    constexpr std::string_view prefix = "_level";
    if (name.size() <= prefix.size()) return -1;
    const std::string_view head = name.substr(0, prefix.size());
    if (caseSensitive ? head != prefix : !EqualsIgnoreAsciiCase(head, prefix)) return -1;
    int level = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || level > 100000) return -1;
        level = level * 10 + (c - '0');
    }
    return level;
}

bool NameIs(std::string_view name, std::string_view what, bool caseSensitive) {
    return caseSensitive ? name == what : EqualsIgnoreAsciiCase(name, what);
}

}  // namespace

std::optional<Value> GetDisplayProperty(Machine& machine, DisplayObject& object,
                                        std::string_view name) {
    // Nullopt tells the caller the name is not a display property, so it can fall through to
    // ordinary lookup.
    const DisplayProperty* property = FindProperty(name);
    if (!property) return std::nullopt;
    return property->get(machine, object);
}

bool SetDisplayProperty(Machine& machine, DisplayObject& object, std::string_view name,
                        const Value& value) {
    const DisplayProperty* property = FindProperty(name);
    if (!property) return false;
    // Still returns true for a read-only property, so a write to _target is dropped instead of
    // being stored as an ordinary property.
    if (property->set) property->set(machine, object, value);
    return true;
}

std::string_view DisplayPropertyName(int index) {
    // Indexes kProperties in its GetProperty order; an index out of range gives an empty name.
    if (index < 0 || index >= int(kProperties.size())) return {};
    return kProperties[size_t(index)].name;
}

// Holds the object weakly, so the script object does not keep a removed display object alive; the
// path and epoch seed the fallback in AsDisplayObject.
ClipObject::ClipObject(Machine& machine, DisplayObject& object, Object* proto, ObjectKind kind)
    : Object(machine, proto, kind),
      object_(object.weak_from_this()),
      path_(Stage::DotPath(object)),
      pathEpoch_(object.GetPlayer().PathEpoch()) {}

DisplayObject* ClipObject::AsDisplayObject() {
    std::shared_ptr<DisplayObject> object = object_.lock();
    // While the object is live and on stage, the cached path is rebuilt whenever the player's path
    // epoch has moved, so the fallback uses where the object stands now.
    if (object && object->OnStage()) {
        if (const uint64_t epoch = object->GetPlayer().PathEpoch(); epoch != pathEpoch_) {
            path_ = Stage::DotPath(*object);
            pathEpoch_ = epoch;
        }
        return object.get();
    }
    // Gone from the stage: whatever now stands at the same path takes its place; with nothing
    // there the reference is dangling.
    Machine& machine = GetMachine();
    if (machine.Player() && machine.Player()->Root()) {
        // Resolves the last known path from the root; an object found there counts only if scripts
        // can reach it.
        if (DisplayObject* found = machine.GetStage().Resolve(nullptr, path_)) {
            if (found->Scriptable()) return found;
        }
    }
    return nullptr;
}

bool ClipObject::TargetPath(std::string& out) {
    DisplayObject* object = AsDisplayObject();
    // A dangling reference gives the empty path, and the result is true in every case.
    out = object ? Stage::DotPath(*object) : std::string();
    return true;
}

std::optional<Value> ClipObject::PathOrChild(DisplayObject& object, std::string_view name) {
    Machine& machine = GetMachine();
    Stage& stage = machine.GetStage();
    const bool caseSensitive = machine.CaseSensitive();
    // The special names are tried only for names starting with '_', matched with the machine's
    // case sensitivity. _global is recognised only from SWF 6 on, and a level that does not exist
    // falls through to the child lookup.
    if (!name.empty() && name[0] == '_') {
        if (NameIs(name, "_root", caseSensitive)) {
            return Value(stage.RootOf(object));
        }
        if (NameIs(name, "_parent", caseSensitive)) {
            DisplayObject* parent = object.Parent();
            Object* script = parent ? stage.ObjectOf(*parent) : nullptr;
            return script ? Value(script) : Value();
        }
        if (NameIs(name, "_global", caseSensitive) && machine.SwfVersion() >= 6) {
            return Value(machine.Global());
        }
        if (const int level = LevelNumber(name, caseSensitive); level >= 0) {
            Object* script = stage.Level(level);
            if (script) return Value(script);
        }
    }
    if (DisplayObject* child = stage.Child(object, name)) {
        // A named child scripts cannot reach (a shape) answers with its parent.
        Object* script = stage.ObjectOf(*child);
        // Falls back to this object's own script object when the child has none.
        return Value(script ? script : stage.ObjectOf(object));
    }
    return std::nullopt;
}

Value ClipObject::Get(std::string_view name) {
    // Own properties come first, then path names and children, then display properties, then the
    // prototype chain. A child named like a display property therefore hides that property.
    if (FindOwn(name)) return Object::Get(name);
    if (DisplayObject* object = AsDisplayObject()) {
        if (auto found = PathOrChild(*object, name)) return *found;
        if (auto property = GetDisplayProperty(GetMachine(), *object, name)) return *property;
    }
    return Object::Get(name);
}

void ClipObject::Set(std::string_view name, const Value& value) {
    // Display properties take a write only when no own property of that name exists. Child names
    // are not intercepted, so assigning to one creates an ordinary property.
    if (!FindOwn(name)) {
        if (DisplayObject* object = AsDisplayObject()) {
            if (SetDisplayProperty(GetMachine(), *object, name, value)) return;
        }
    }
    Object::Set(name, value);
}

bool ClipObject::HasOwnProperty(std::string_view name) {
    if (Object::HasOwnProperty(name)) return true;
    DisplayObject* object = AsDisplayObject();
    if (!object) return false;
    // Every display property name, read-only ones included, counts as an own property while the
    // object can be found.
    return FindProperty(name) || PathOrChild(*object, name).has_value();
}

// Lists the ordinary own keys and the names of reachable children of clips and buttons, but not
// the display property names.
void ClipObject::OwnKeys(std::vector<std::string>& out) {
    Object::OwnKeys(out);
    DisplayObject* object = AsDisplayObject();
    if (!object) return;
    const std::map<int, display::DisplayObjectPtr>* children = nullptr;
    if (display::MovieClip* clip = object->AsMovieClip()) {
        children = &clip->Children();
    } else if (auto* button = dynamic_cast<display::Button*>(object)) {
        children = &button->Children();
    }
    if (!children) return;
    // Named children a script can reach, highest depth first.
    for (auto it = children->rbegin(); it != children->rend(); ++it) {
        if (it->second->Scriptable() && !it->second->Name().empty()) {
            out.push_back(it->second->Name());
        }
    }
}

}  // namespace flash::avm1
