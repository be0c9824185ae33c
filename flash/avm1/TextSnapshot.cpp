// TextSnapshot: the static text (DefineText) a movie clip shows directly, as scripts read it, and
// MovieClip.getTextSnapshot. A snapshot refers to its clip weakly and reads the text when asked.
//
// Flash Player's methods answer only when called with the arguments they take: getCount with
// none, getText with two or three, findText with exactly three, getSelected with two,
// getSelectedText with at most one, hitTestTextNearPos with two or three. Other calls give
// undefined, as do all calls on a snapshot made from anything but exactly one movie clip.
#include <algorithm>
#include <memory>
#include <string>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/avm1/TextField.h"
#include "flash/display/DisplayText.h"
#include "flash/display/MovieClip.h"

namespace flash::avm1 {

namespace {

// Characters of static text read at most (hostile movies may place a great deal).
constexpr size_t kMaxSnapshotUnits = 1 << 20;

class TextSnapshotObject final : public Object {
public:
    TextSnapshotObject(Machine& machine, Object* proto)
        : Object(machine, proto, ObjectKind::Other) {}

    std::weak_ptr<display::DisplayObject> clip;
    bool valid = false;
};

TextSnapshotObject* SnapshotOf(const Value& self) {
    return dynamic_cast<TextSnapshotObject*>(self.GetObject());
}

// The clip's static text: its static text children in depth order, each record's glyphs by the
// character code their font gives them. With `lineEndings`, a CR starts each new line.
std::u16string SnapshotUnits(const TextSnapshotObject& snapshot, bool lineEndings) {
    std::u16string units;
    const auto clip = snapshot.clip.lock();
    display::MovieClip* movie = clip ? clip->AsMovieClip() : nullptr;
    if (!movie) return units;
    bool first = true;
    double lineY = 0;
    for (const auto& [depth, child] : movie->Children()) {
        const auto* text = dynamic_cast<const display::StaticTextObject*>(child.get());
        if (!text) continue;
        for (const display::TextRun& run : text->Text().Runs()) {
            for (const display::PlacedGlyph& placed : run.glyphs) {
                if (units.size() >= kMaxSnapshotUnits) return units;
                if (lineEndings && !first && placed.y != lineY) units.push_back(u'\r');
                first = false;
                lineY = placed.y;
                const uint32_t code = placed.glyph ? placed.glyph->code : 0;
                if (code == 0) continue;
                if (code < 0x10000) {
                    units.push_back(char16_t(code));
                } else {
                    units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
                    units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
                }
            }
        }
    }
    return units;
}

// An index argument: NaN and negatives give 0, the rest is clamped to `length`.
size_t IndexOf(Machine& m, const Value& value, size_t length) {
    const int32_t n = ClampToInt32(m.ToNumber(value));
    return n <= 0 ? 0 : std::min(size_t(n), length);
}

Value Construct(Machine& m, const Value& self, std::span<const Value> args) {
    Object* base = self.GetObject();
    Object* proto = base ? base->Proto() : m.Protos().objectProto;
    auto* snapshot = m.New<TextSnapshotObject>(proto);
    if (base) {
        for (const char* name : {"__constructor__", "constructor"}) {
            if (Property* c = base->FindOwn(name)) {
                snapshot->Define(name, c->value, PropFlag::DontEnum);
            }
        }
    }
    if (args.size() == 1) {
        Object* target = args[0].GetObject();
        display::DisplayObject* display = target ? target->AsDisplayObject() : nullptr;
        if (display && display->AsMovieClip()) {
            snapshot->clip = display->shared_from_this();
            snapshot->valid = true;
        }
    }
    return Value(static_cast<Object*>(snapshot));
}

// A method that answers for a valid snapshot called with `min` to `max` arguments.
template <size_t Min, size_t Max>
NativeFunction Method(Value (*body)(Machine&, TextSnapshotObject&, std::span<const Value>)) {
    return [body](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        TextSnapshotObject* snapshot = SnapshotOf(self);
        if (!snapshot || !snapshot->valid || args.size() < Min || args.size() > Max) {
            return Value();
        }
        return body(m, *snapshot, args);
    };
}

Value GetCount(Machine&, TextSnapshotObject& s, std::span<const Value>) {
    return Value(double(SnapshotUnits(s, false).size()));
}

Value GetText(Machine& m, TextSnapshotObject& s, std::span<const Value> args) {
    const bool lineEndings = args.size() >= 3 && m.ToBoolean(args[2]);
    const std::u16string units = SnapshotUnits(s, lineEndings);
    const size_t begin = IndexOf(m, args[0], units.size());
    // The end is exclusive; an end at or before the start reads one character.
    size_t end = IndexOf(m, args[1], units.size());
    if (end <= begin) end = std::min(begin + 1, units.size());
    return Value(FromUnits(m, std::u16string_view(units).substr(begin, end - begin)));
}

Value FindText(Machine& m, TextSnapshotObject& s, std::span<const Value> args) {
    const std::u16string units = SnapshotUnits(s, false);
    const std::u16string needle = ToUnits(m, m.ToString(args[1]));
    const bool caseSensitive = m.ToBoolean(args[2]);
    const size_t start = IndexOf(m, args[0], units.size());
    if (needle.empty() || needle.size() > units.size()) return Value(-1.0);
    for (size_t i = start; i + needle.size() <= units.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < needle.size() && match; ++k) {
            const char16_t a = units[i + k], b = needle[k];
            match = caseSensitive ? a == b : ToLowerUnit(a) == ToLowerUnit(b);
        }
        if (match) return Value(double(i));
    }
    return Value(-1.0);
}

Value GetSelected(Machine&, TextSnapshotObject&, std::span<const Value>) { return Value(false); }

Value GetSelectedText(Machine&, TextSnapshotObject&, std::span<const Value>) {
    return Value(std::string());
}

Value HitTestTextNearPos(Machine&, TextSnapshotObject&, std::span<const Value>) {
    return Value(-1.0);
}

Value Nothing(Machine&, TextSnapshotObject&, std::span<const Value>) { return Value(); }

}  // namespace

void InstallTextSnapshot(Machine& m) {
    NativeFunctionObject* ctor =
        m.NewClass([](Machine&, const Value&, std::span<const Value>) { return Value(); },
                   Construct);
    m.Global()->Define("TextSnapshot", Value(static_cast<Object*>(ctor)), PropFlag::DontEnum);
    Object* proto = ctor->Get("prototype").GetObject();
    auto method = [&](std::string_view name, NativeFunction f) {
        proto->DefineNative(name, std::move(f), PropFlag::DontEnum);
    };
    method("findText", Method<3, 3>(FindText));
    method("getCount", Method<0, 0>(GetCount));
    method("getSelected", Method<2, 2>(GetSelected));
    method("getSelectedText", Method<0, 1>(GetSelectedText));
    method("getText", Method<2, 3>(GetText));
    method("setSelectColor", Method<0, 3>(Nothing));
    method("hitTestTextNearPos", Method<2, 3>(HitTestTextNearPos));
    method("setSelected", Method<0, 3>(Nothing));

    if (Object* clipProto = m.Protos().movieClipProto) {
        clipProto->DefineNative(
            "getTextSnapshot",
            [](Machine& machine, const Value& self, std::span<const Value>) -> Value {
                const Value args[] = {self};
                Object* ctorObject = machine.Global()->Get("TextSnapshot").GetObject();
                if (!ctorObject) return Value();
                return machine.Construct(Value(ctorObject), args);
            },
            PropFlag::DontEnum | PropFlag::OnlySwf6Up);
    }
}

}  // namespace flash::avm1
