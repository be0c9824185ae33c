// The interpreter's operations: the stack, variables and target paths, the comparison and
// addition rules, calls, and the timeline actions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "common/text/CaseCompare.h"
#include "common/text/Utf.h"
#include "flash/avm1/ClipObject.h"
#include "flash/avm1/Convert.h"
#include "flash/avm1/InterpreterCore.h"
#include "flash/avm1/Stage.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/swf/Types.h"

namespace flash::avm1 {

namespace {

// The shared stack holds at most this many values.
constexpr size_t kMaxStack = 1'000'000;
// Strings made by scripts are at most this long (bytes).
constexpr size_t kMaxString = 64u << 20;
// Every walk up a scope chain or prototype chain in this file stops after this many links. A
// cyclic or very long chain therefore ends its loop instead of running on.
constexpr int kMaxChain = 256;

// Calls EnterCall when built and LeaveCall when destroyed, so the machine's call count comes back
// down even when the call throws, for example a ScriptAbort. It cannot be copied, so each enter is
// paired with exactly one leave.
class CallGuard {
public:
    explicit CallGuard(Machine& m) : m_(m) { m_.EnterCall(); }
    ~CallGuard() { m_.LeaveCall(); }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Machine& m_;
};

// "_level12" -> 12; -1 when the name is not a level.
int LevelNumber(std::string_view name, bool caseSensitive) {
    // The name needs at least one character after the six-character "_level", so "_level" alone
    // gives -1.
    if (name.size() < 7) return -1;
    const std::string_view prefix = name.substr(0, 6);
    if (caseSensitive ? prefix != "_level" : !text::EqualsIgnoreAsciiCase(prefix, "_level")) {
        return -1;
    }
    // For "_level12", n becomes 1 and then 12. Any non-digit, as in "_level1a", gives -1. Stopping
    // once n passes 1,000,000 keeps the int from overflowing on long digit strings.
    int n = 0;
    for (char c : name.substr(6)) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
        if (n > 1'000'000) return -1;
    }
    return n;
}

}  // namespace

// Maps a property index to its name in table order: 0 is "_x", 11 is "_target" and 21 is
// "_ymouse". A negative or too-large index gives an empty view.
std::string_view PropertyName(int index) {
    static constexpr std::string_view kNames[] = {
        "_x",         "_y",         "_xscale",  "_yscale",       "_currentframe", "_totalframes",
        "_alpha",     "_visible",   "_width",   "_height",       "_rotation",     "_target",
        "_framesloaded", "_name",   "_droptarget", "_url",       "_highquality",  "_focusrect",
        "_soundbuftime", "_quality", "_xmouse", "_ymouse",
    };
    if (index < 0 || size_t(index) >= std::size(kNames)) return {};
    return kNames[index];
}

// With characters false, the length is the byte count. Otherwise each byte that is not a
// continuation byte (10xxxxxx) starts a character. A lead byte of 0xF0 or above counts 2, so "a",
// "é", "😀" counts 1 + 1 + 2 = 4.
size_t StringLength(std::string_view s, bool characters) {
    if (!characters) return s.size();
    // UTF-16 units: a character past the basic plane (a four-byte sequence) counts two.
    size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

std::string Substring(std::string_view s, double index1, double count, bool characters) {
    // 1-based index; both wrap to 32-bit integers; a start before 1 is 1; a negative count
    // takes the rest.
    index1 = double(DoubleToInt32(index1));
    count = double(DoubleToInt32(count));
    // For example, Substring("hello", 2, 3, false) gives start 1 and n 3, which is "ell". An index
    // of 0 or below starts at the first unit. The min with 1e15 keeps the size_t conversion in
    // range.
    size_t start = index1 < 1 ? 0 : size_t(std::min(index1 - 1, 1e15));
    if (!characters) {
        if (start >= s.size()) return {};
        // A count of 0 gives an empty string. substr shortens any count that runs past the end.
        const size_t n = count < 0 ? s.size() - start : size_t(std::min(count, 1e15));
        return std::string(s.substr(start, n));
    }
    // UTF-16 units, as the movie counts them.
    const std::u16string units = text::FromUtf8(s, text::InvalidUtf8::Latin1);
    if (start >= units.size()) return {};
    const size_t n = count < 0 ? units.size() - start
                               : std::min(size_t(std::min(count, 1e15)), units.size() - start);
    return text::ToUtf8(std::u16string_view(units).substr(start, n));
}

// ---- the stack ----

void Ops::Push(Value v) {
    // Reaching 1,000,000 values aborts the script rather than letting memory grow without bound.
    if (in.stack_.size() >= kMaxStack) throw ScriptAbort{"the stack grew past its limit"};
    in.stack_.push_back(std::move(v));
}

Value Ops::Pop(Frame& f) {
    // Values at or below the frame's stackBase belong to the callers. Popping past that point, or
    // popping an empty stack, gives undefined and leaves the caller's values in place.
    if (in.stack_.size() <= f.stackBase) return Value();
    Value v = std::move(in.stack_.back());
    in.stack_.pop_back();
    return v;
}

Value Ops::Top(Frame& f) {
    // Same boundary rule as Pop, but the value is copied and stays on the stack.
    if (in.stack_.size() <= f.stackBase) return Value();
    return in.stack_.back();
}

// ---- names ----

bool Ops::NameIs(std::string_view name, std::string_view keyword) const {
    // Whether case matters follows the machine's setting. The case-insensitive compare only folds
    // ASCII, so "THIS" matches "this" only when case does not matter.
    return m.CaseSensitive() ? name == keyword : text::EqualsIgnoreAsciiCase(name, keyword);
}

// Prefers the frame's `this` when it is a display object, then the frame's original target. It
// returns the stage root of that object. With no frame, or when neither is a display object, it
// falls back to level 0, which may be null.
Object* Ops::RootObject(Frame* f) {
    if (f) {
        display::DisplayObject* base = nullptr;
        if (Object* self = f->self.GetObject()) base = self->AsDisplayObject();
        if (!base && f->originalTarget) base = f->originalTarget->AsDisplayObject();
        if (base) return m.GetStage().RootOf(*base);
    }
    return m.GetStage().Level(0);
}

Object* Ops::LevelObject(int level) { return m.GetStage().Level(level); }

Object* Ops::ArgumentsOf(Frame& f) {
    // The array is built on first use and kept in f.arguments, so every read of `arguments` within
    // one call sees the same array, and changes to it persist. callee and caller are DontEnum, so
    // for..in skips them. caller is null when there is none.
    if (!f.arguments) {
        ArrayObject* arguments = m.NewArray(std::vector<Value>(f.args.begin(), f.args.end()));
        arguments->Define("callee", Value(static_cast<Object*>(f.callee)), PropFlag::DontEnum);
        arguments->Define("caller", f.caller ? Value(f.caller) : Value::Null(),
                          PropFlag::DontEnum);
        f.arguments = arguments;
    }
    return f.arguments;
}

Object* Ops::SuperOf(Frame& f) {
    // Gives null when `this` is not an object, so `super` then resolves to undefined.
    Object* self = f.self.GetObject();
    if (!self) return nullptr;
    // A method found on `this` itself has the super of one found on its prototype.
    if (!f.home || f.home == self) return m.New<SuperObject>(self, self->Proto());
    return m.New<SuperObject>(self, f.home, f.homeDepth);
}

// Lookup order: `this`; for functions, `arguments` and `super` unless a local of that name shadows
// them; the scope chain from the innermost link; then _global (SWF 6 and later), _root and
// _levelN. *found becomes false only when nothing matched. *holder is set only when a scope object
// supplied the value.
Value Ops::Resolve(Frame& f, std::string_view name, bool* found, Object** holder) {
    if (found) *found = true;
    if (NameIs(name, "this")) {
        if (f.thisVisible) return f.self;
        // When `this` is hidden, it is the original target, or undefined when there is none.
        return f.originalTarget ? Value(f.originalTarget) : Value();
    }
    if (f.isFunction) {
        if (f.argumentsVisible && NameIs(name, "arguments") &&
            !f.activation->HasOwnProperty(name)) {
            return Value(ArgumentsOf(f));
        }
        if (f.superVisible && NameIs(name, "super") && !f.activation->HasOwnProperty(name)) {
            Object* super = SuperOf(f);
            return super ? Value(super) : Value();
        }
    }
    int depth = 0;
    for (const Scope* s = f.scope.get(); s && depth < kMaxChain; s = s->parent.get(), ++depth) {
        Object* object = s->object;
        if (!object) continue;
        // The first scope object that reports the name wins, even when its value is undefined.
        if (object->HasProperty(name)) {
            if (holder) *holder = object;
            return object->Get(name);
        }
    }
    // Before SWF 6, "_global" is not special here. It reaches this point only when no scope object
    // has it, and then ends as not found.
    if (NameIs(name, "_global") && m.SwfVersion() >= 6) return Value(m.Global());
    if (NameIs(name, "_root")) {
        Object* root = RootObject(&f);
        return root ? Value(root) : Value();
    }
    // A level name counts as found even when the level is empty, giving undefined with *found
    // still true.
    const int level = LevelNumber(name, m.CaseSensitive());
    if (level >= 0) {
        Object* object = LevelObject(level);
        return object ? Value(object) : Value();
    }
    if (found) *found = false;
    return Value();
}

// Handles three forms. A path followed by a variable after the last ':' or '.' (for "_root.score":
// path "_root", variable "score"; for "a/b:c": path "a/b", variable "c"). A slash path that names
// a clip itself. A plain name.
Value Ops::GetVariable(Frame& f, const std::string& name, Object** holder) {
    const size_t split = name.find_last_of(":.");
    // "." and ".." (two characters or fewer, all dots) are not split, so they fall through to
    // Resolve as plain names.
    if (split != std::string::npos && !(name.size() <= 2 && name.find_first_not_of('.') ==
                                                                 std::string::npos)) {
        const std::string_view path = std::string_view(name).substr(0, split);
        const std::string_view variable = std::string_view(name).substr(split + 1);
        Object* first = nullptr;
        int depth = 0;
        for (const Scope* s = f.scope.get(); s && depth < kMaxChain;
             s = s->parent.get(), ++depth) {
            // Each scope object is tried as the start of the path. The first resolved object that
            // has the variable wins. If none has it, the first object the path reached at all is
            // read anyway and reported as the holder.
            Object* object = ResolvePath(&f, s->object, path);
            if (!object) continue;
            if (!first) first = object;
            if (object->HasProperty(variable)) {
                if (holder) *holder = object;
                return object->Get(variable);
            }
        }
        if (holder) *holder = first;
        return first ? first->Get(variable) : Value();
    }
    // A slash path with no ':' or '.' yields the clip itself: "/menu" gives the menu object, or
    // undefined when no scope start resolves it.
    if (name.find('/') != std::string::npos) {
        int depth = 0;
        for (const Scope* s = f.scope.get(); s && depth < kMaxChain;
             s = s->parent.get(), ++depth) {
            if (Object* object = ResolvePath(&f, s->object, name)) return Value(object);
        }
        return Value();
    }
    return Resolve(f, name);
}

void Ops::SetVariable(Frame& f, const std::string& name, const Value& value) {
    const size_t split = name.find_last_of(":.");
    // The write goes to the first scope start from which the path resolves. When none resolves,
    // the value is dropped without error.
    if (split != std::string::npos) {
        const std::string_view path = std::string_view(name).substr(0, split);
        const std::string_view variable = std::string_view(name).substr(split + 1);
        int depth = 0;
        for (const Scope* s = f.scope.get(); s && depth < kMaxChain;
             s = s->parent.get(), ++depth) {
            if (Object* object = ResolvePath(&f, s->object, path)) {
                object->Set(variable, value);
                return;
            }
        }
        return;
    }
    if (NameIs(name, "this")) {
        // Assigning `this` replaces it for the rest of the running block or call.
        f.self = value;
        f.thisVisible = true;
        return;
    }
    SetOnScope(f, name, value);
}

// A with scope takes the write only if HasProperty finds the name. A local scope takes it only if
// it owns the name. The first target or global scope takes it unconditionally. So an undeclared
// name assigned inside a function lands on the timeline, not the activation. A chain with no
// target or global link drops the write.
void Ops::SetOnScope(Frame& f, std::string_view name, const Value& value) {
    int depth = 0;
    for (const Scope* s = f.scope.get(); s && depth < kMaxChain; s = s->parent.get(), ++depth) {
        Object* object = s->object;
        if (!object) continue;
        switch (s->kind) {
            case Scope::Kind::With:
                if (object->HasProperty(name)) {
                    object->Set(name, value);
                    return;
                }
                break;
            case Scope::Kind::Local:
                if (object->HasOwnProperty(name)) {
                    object->Set(name, value);
                    return;
                }
                break;
            case Scope::Kind::Target:
            case Scope::Kind::Global:
                object->Set(name, value);
                return;
        }
    }
}

// Skips with scopes and empty links and acts on the first remaining scope only. If that scope is a
// local activation without the name, it gains a new DontDelete property. Otherwise `var x;`
// (declareOnly) creates x as undefined only when it is absent, keeping any existing value, while
// `var x = v` overwrites.
void Ops::DefineLocal(Frame& f, std::string_view name, const Value& value, bool declareOnly) {
    int depth = 0;
    for (const Scope* s = f.scope.get(); s && depth < kMaxChain; s = s->parent.get(), ++depth) {
        if (s->kind == Scope::Kind::With || !s->object) continue;
        if (s->kind == Scope::Kind::Local && !s->object->HasOwnProperty(name)) {
            // A function's `var` cannot be deleted.
            s->object->Define(name, declareOnly ? Value() : value, PropFlag::DontDelete);
        } else if (declareOnly) {
            if (!s->object->HasOwnProperty(name)) s->object->Set(name, Value());
        } else {
            s->object->Set(name, value);
        }
        return;
    }
}

// In path form, the delete goes to the first object the path resolves from. A plain name is
// deleted from the nearest scope object that owns it. Inherited properties and unknown names give
// false.
bool Ops::DeleteVariable(Frame& f, std::string_view name) {
    const size_t split = name.find_last_of(":.");
    if (split != std::string::npos) {
        const std::string_view path = name.substr(0, split);
        const std::string_view variable = name.substr(split + 1);
        int depth = 0;
        bool primitive = false;
        for (const Scope* s = f.scope.get(); s && depth < kMaxChain;
             s = s->parent.get(), ++depth) {
            if (Object* object = ResolvePath(&f, s->object, path, &primitive)) {
                return object->Delete(variable);
            }
        }
        // A path through a string, number or boolean: Flash Player names the refusal.
        if (primitive) {
            m.Trace("Parameters of primitive types are no longer coerced into the required "
                    "type - Object.");
        }
        return false;
    }
    int depth = 0;
    for (const Scope* s = f.scope.get(); s && depth < kMaxChain; s = s->parent.get(), ++depth) {
        // HasOwnProperty skips scopes that only inherit the name, so deleting a name never reaches
        // into a prototype.
        if (s->object && s->object->HasOwnProperty(name)) return s->object->Delete(name);
    }
    return false;
}

// Walks names separated by '/', ':' or '.', starting from start, or from the root when the path
// begins with '/'. An empty path gives start. It gives null for a null start, a step whose value
// is not an object, or more than 1000 steps. *primitive is set when the failing step held a
// string, number or boolean.
Object* Ops::ResolvePath(Frame* f, Object* start, std::string_view path, bool* primitive) {
    if (!start) return nullptr;
    if (path.empty()) return start;
    Object* object = start;
    size_t i = 0;
    // Once a slash has separated names, dots belong to the names ("a/b.c" names "b.c").
    bool slashes = false;
    if (path[0] == '/') {
        object = RootObject(f);
        i = 1;
        slashes = true;
        if (!object) return nullptr;
    }
    bool first = true;
    int steps = 0;
    while (i < path.size()) {
        // Each pass consumes at least one character, and the cap bounds the work on very long
        // paths.
        if (++steps > 1000) return nullptr;
        while (i < path.size() && path[i] == ':') ++i;
        if (i >= path.size()) break;
        Value next;
        // ".." means the parent only as a whole segment: at the end, or before '/' or ':'. "..x"
        // is read as an ordinary name.
        if (path.compare(i, 2, "..") == 0 &&
            (i + 2 == path.size() || path[i + 2] == '/' || path[i + 2] == ':')) {
            next = object->Get("_parent");
            i += 2;
            if (i < path.size() && path[i] == '/') {
                ++i;
                slashes = true;
            }
        } else {
            size_t j = i;
            while (j < path.size() && path[j] != '/' && path[j] != ':' &&
                   (slashes || path[j] != '.')) {
                ++j;
            }
            // For "a/b.c", the first segment is "a". The '/' sets slashes, so the next name is
            // "b.c" as a whole.
            const std::string_view name = path.substr(i, j - i);
            i = j;
            if (i < path.size() && path[i] == '/') slashes = true;
            if (i < path.size() && (path[i] == '/' || path[i] == '.')) ++i;
            // this, _global, _root and levels are keywords only in the first segment; later on
            // they are ordinary property names. `this` is the frame's self, or start when there is
            // no frame.
            if (first && NameIs(name, "this")) {
                next = f ? f->self : Value(object);
            } else if (first && NameIs(name, "_global") && m.SwfVersion() >= 6) {
                next = Value(m.Global());
            } else if (first && NameIs(name, "_root")) {
                Object* root = RootObject(f);
                // With no root available, the start object's own "_root" property is used instead.
                next = root ? Value(root) : object->Get(name);
            } else if (const int level = LevelNumber(name, m.CaseSensitive());
                       first && level >= 0) {
                Object* l = LevelObject(level);
                next = l ? Value(l) : Value();
            } else {
                next = object->Get(name);
            }
        }
        object = next.GetObject();
        if (!object) {
            if (primitive && (next.IsString() || next.IsNumber() || next.IsBoolean())) {
                *primitive = true;
            }
            return nullptr;
        }
        first = false;
    }
    return object;
}

// An object is used directly, and null or undefined gives null. Any other value becomes a string
// path resolved from the current target, such as "/clip" or "../sibling".
Object* Ops::TargetOf(Frame& f, const Value& target) {
    if (Object* object = target.GetObject()) return object;
    if (target.IsNullish()) return nullptr;
    const std::string path = m.ToString(target);
    return ResolvePath(&f, f.target, path);
}

// ---- values ----

Value Ops::Bool(bool b) const {
    // Before SWF 5 there is no boolean type, so comparison results are pushed as 1 or 0.
    if (m.SwfVersion() < 5) return Value(b ? 1 : 0);
    return Value(b);
}

std::string Ops::Concat(const std::string& a, const std::string& b) {
    // Concatenation past 64 MiB aborts the script.
    if (a.size() + b.size() > kMaxString) throw ScriptAbort{"a string grew past its limit"};
    return a + b;
}

// An object with a target path (a display object) becomes that path string. Other objects go
// through the machine's ToPrimitive. If that still yields an object, the original value is
// returned and later converted by ToString or ToNumber.
Value Ops::ToPrimitiveForAdd(const Value& v) {
    Object* object = v.GetObject();
    if (!object) return v;
    std::string path;
    if (object->TargetPath(path)) return Value(path);
    const Value result = m.ToPrimitive(v);
    return result.IsObject() ? v : result;
}

// Primitives and display objects pass through unchanged. Other objects give whatever their valueOf
// call returns, which may itself be an object or undefined.
Value Ops::ToPrimitiveNumberHint(const Value& v) {
    Object* object = v.GetObject();
    if (!object || object->AsDisplayObject()) return v;
    return m.CallMethod(v, "valueOf", {});
}

// If either side is a string after conversion, the result is concatenation: 1 + "2" gives "12".
// Otherwise both sides become numbers and are added.
Value Ops::Add2(const Value& a, const Value& b) {
    const Value pa = ToPrimitiveForAdd(a);
    const Value pb = ToPrimitiveForAdd(b);
    if (pa.IsString() || pb.IsString()) {
        const std::string sa = m.ToString(pa);
        const std::string sb = m.ToString(pb);
        return Value(Concat(sa, sb));
    }
    const double na = m.ToNumber(pa);
    const double nb = m.ToNumber(pb);
    return Value(na + nb);
}

Value Ops::Less(const Value& a, const Value& b) {
    const Value pa = ToPrimitiveNumberHint(a);
    // An object left after valueOf makes the comparison false, before the other side is even
    // converted.
    if (Object* o = pa.GetObject(); o && !o->AsDisplayObject()) return Value(false);
    const Value pb = ToPrimitiveNumberHint(b);
    if (Object* o = pb.GetObject(); o && !o->AsDisplayObject()) return Value(false);
    // Two strings compare by bytes, so "B" < "a" is true.
    if (pa.IsString() && pb.IsString()) return Value(pa.String() < pb.String());
    const double na = m.PrimitiveToNumber(pa);
    const double nb = m.PrimitiveToNumber(pb);
    // NaN on either side gives undefined, not false.
    if (std::isnan(na) || std::isnan(nb)) return Value();
    return Value(na < nb);
}

namespace {

// Each conversion adds one to depth, and more than 4 gives false, so repeated valueOf results
// cannot recurse without end. null == undefined is true. Same-type values compare directly; the
// default case covers two undefineds or two nulls.
bool PrimitiveEquals(Ops& o, const Value& a, const Value& b, int depth) {
    if (depth > 4) return false;
    if (a.IsNullish() && b.IsNullish()) return true;
    if (a.GetType() == b.GetType()) {
        switch (a.GetType()) {
            case Type::Boolean:
                return a.Boolean() == b.Boolean();
            case Type::Number:
                // NaNs are equal when their bits are (Convert.h).
                return a.Number() == b.Number() || SameNaN(a.Number(), b.Number());
            case Type::String:
                return a.String() == b.String();
            case Type::Object:
                return a.GetObject() == b.GetObject();
            default:
                return true;
        }
    }
    // A boolean becomes 1 or 0 and the compare is retried: true == "1" becomes 1 == "1", then 1 ==
    // 1.
    if (a.IsBoolean()) return PrimitiveEquals(o, Value(a.Boolean() ? 1 : 0), b, depth + 1);
    if (b.IsBoolean()) return PrimitiveEquals(o, a, Value(b.Boolean() ? 1 : 0), depth + 1);
    if (a.IsNumber() && b.IsString()) return a.Number() == o.m.PrimitiveToNumber(b);
    if (a.IsString() && b.IsNumber()) return o.m.PrimitiveToNumber(a) == b.Number();
    // An object converts by valueOf even against undefined or null: one without a valueOf
    // method becomes undefined.
    if (a.IsObject()) {
        const Value pa = o.ToPrimitiveNumberHint(a);
        return !pa.IsObject() && PrimitiveEquals(o, pa, b, depth + 1);
    }
    if (b.IsObject()) {
        const Value pb = o.ToPrimitiveNumberHint(b);
        return !pb.IsObject() && PrimitiveEquals(o, a, pb, depth + 1);
    }
    // Reached for pairs such as null == 0, which are unequal.
    return false;
}

}  // namespace

bool Ops::AbstractEquals(const Value& a, const Value& b) {
    // Here two distinct objects whose valueOf return equal numbers compare equal. From SWF 6 on,
    // two objects are equal only if they are the same object.
    if (m.SwfVersion() <= 5) {
        // SWF 5 calls valueOf on both sides first, even for two objects.
        const Value pa = ToPrimitiveNumberHint(a);
        const Value pb = ToPrimitiveNumberHint(b);
        return PrimitiveEquals(*this, pa, pb, 0);
    }
    return PrimitiveEquals(*this, a, b, 0);
}

// No conversions: values of different types are unequal, so 1 === "1" is false. Any NaN equals any
// NaN here, whereas PrimitiveEquals needs SameNaN.
bool Ops::StrictEquals(const Value& a, const Value& b) const {
    if (a.GetType() != b.GetType()) return false;
    switch (a.GetType()) {
        case Type::Undefined:
        case Type::Null:
            return true;
        case Type::Boolean:
            return a.Boolean() == b.Boolean();
        case Type::Number:
            return a.Number() == b.Number() || (std::isnan(a.Number()) && std::isnan(b.Number()));
        case Type::String:
            return a.String() == b.String();
        case Type::Object:
            return a.GetObject() == b.GetObject();
    }
    return false;
}

namespace {

// Looks through the interfaces listed on proto and, recursively, through each interface
// prototype's own interfaces, up to 32 levels deep. An interface whose "prototype" is not an
// object is skipped.
bool Implements(Object* proto, Object* wanted, int depth) {
    if (!proto || depth > 32) return false;
    for (Object* iface : proto->interfaces) {
        Object* ifaceProto = iface->Get("prototype").GetObject();
        if (!ifaceProto) continue;
        if (ifaceProto == wanted) return true;
        if (Implements(ifaceProto, wanted, depth + 1)) return true;
    }
    return false;
}

}  // namespace

// Primitives and non-object constructors give false. Each prototype in the object's chain, up to
// 256 links, matches if it is the constructor's prototype or implements it through interfaces.
bool Ops::InstanceOf(const Value& object, const Value& constructor) {
    Object* o = object.GetObject();
    Object* c = constructor.GetObject();
    if (!o || !c) return false;
    Object* proto = c->Get("prototype").GetObject();
    if (!proto) return false;
    Object* p = o->Proto();
    for (int depth = 0; p && depth < kMaxChain; ++depth, p = p->Proto()) {
        if (p == proto) return true;
        if (Implements(p, proto, 0)) return true;
    }
    return false;
}

std::string Ops::TypeOf(const Value& v) const {
    switch (v.GetType()) {
        case Type::Undefined:
            return "undefined";
        case Type::Null:
            return "null";
        case Type::Boolean:
            return "boolean";
        case Type::Number:
            return "number";
        case Type::String:
            return "string";
        case Type::Object:
            // An object names its own type through TypeOfName rather than always "object".
            return std::string(v.GetObject()->TypeOfName());
    }
    return "undefined";
}

void Ops::Enumerate(Object* object) {
    // The names go on the stack above a null: the object's own, oldest first, then each
    // prototype's that no nearer object has; for..in pops them from the top.
    Push(Value::Null());
    // For a null object only the null marker is pushed, so for..in ends at once.
    if (!object) return;
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    const int version = m.SwfVersion();
    int depth = 0;
    std::string buffer;
    for (Object* o = object; o && depth < kMaxChain; o = o->Proto(), ++depth) {
        std::vector<std::string> own;
        o->OwnKeys(own);
        for (std::string& name : own) {
            // Names are compared through PropertyKey with the SWF version, so two names that map
            // to the same key count once, and the one on the nearer object is kept.
            if (seen.emplace(PropertyKey(name, version, buffer)).second) {
                names.push_back(std::move(name));
            }
        }
    }
    for (std::string& name : names) Push(Value(std::move(name)));
}

// ---- calls ----

std::vector<Value> Ops::PopArgs(Frame& f) {
    // The count is popped first. A count of zero or below, or NaN, gives no arguments. It is
    // capped at 1e9 and at the values above the frame's stackBase, so a bad count cannot take the
    // caller's values. The first value popped becomes the first argument.
    const double n = m.ToNumber(Pop(f));
    const size_t available = in.stack_.size() - std::min(in.stack_.size(), f.stackBase);
    const size_t count = n > 0 ? std::min(size_t(std::min(n, 1e9)), available) : 0;
    std::vector<Value> args;
    args.reserve(count);
    for (size_t i = 0; i < count; ++i) args.push_back(Pop(f));
    return args;
}

Value Ops::CallValue(Frame&, const Value& function, const Value& self, Object* home,
                     std::span<const Value> args) {
    Object* fn = function.GetObject();
    // A value that is not callable gives undefined without calling anything.
    if (!fn || !fn->IsCallable()) return Value();
    // A script function runs directly under the call guard, with callFromAction_ set. Its home
    // defaults to the self object, which SuperOf treats as a method found on `this` itself. Any
    // other callable goes through the machine's Call.
    if (auto* script = dynamic_cast<ScriptFunction*>(fn)) {
        CallGuard guard(m);
        in.callFromAction_ = true;
        return script->Invoke(self, home ? home : self.GetObject(), args);
    }
    return m.Call(function, self, args);
}

// ---- the timeline ----

display::MovieClip* Ops::ClipOf(Object* object) const {
    // Gives null unless the object is a display object that is a movie clip.
    if (!object) return nullptr;
    display::DisplayObject* d = object->AsDisplayObject();
    return d ? d->AsMovieClip() : nullptr;
}

namespace {

// A frame named by a script: a number, or a label; "target:frame" names another clip's frame.
struct FrameRef {
    display::MovieClip* clip = nullptr;
    std::optional<uint32_t> number;
    std::string label;
};

// Only digits, '.', '-' and '+' are accepted, so "3" and "2.5" pass but " 3" and "1e2" do not. A
// NaN result also fails.
bool ParseFrameNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
    }
    out = StringToNumber(s, 7);
    return !std::isnan(out);
}

}  // namespace

// play keeps the clip playing after the jump; GotoFrame receives !play as its second argument.
void Ops::GotoFrameValue(Frame& f, const Value& frame, bool play, uint16_t bias) {
    display::MovieClip* clip = f.clip;
    // A frame number goes `bias` frames further (a scene's offset); frames before 1 name
    // nothing.
    auto gotoNumber = [&](display::MovieClip* target, double n) {
        if (!target || !(n >= 1)) return;
        // The bias is added after the check and the sum is capped at the largest 32-bit value. For
        // example, frame 3 with bias 10 goes to 13.
        target->GotoFrame(uint32_t(std::min(n + bias, 4294967295.0)), !play);
    };
    // A label counts from its frame by the same bias.
    auto gotoLabel = [&](display::MovieClip* target, std::string_view label) {
        if (!target) return;
        if (auto labelled = target->GetTimeline().FrameOfLabel(label)) {
            gotoNumber(target, double(*labelled));
        }
    };
    // Whole numbers are frame numbers, wrapped to 32 bits; everything else (fractions, NaN,
    // undefined, booleans) is read as a string: a frame number when it is one, else a label.
    if (frame.IsNumber() && std::trunc(frame.Number()) == frame.Number()) {
        gotoNumber(clip, double(DoubleToInt32(frame.Number())));
        return;
    }
    std::string s = m.ToString(frame);
    // Only a real string may be read as a frame number below. A fractional number such as 2.5
    // becomes "2.5" and is looked up as a label.
    const bool fromString = frame.IsString();
    // The last colon splits the value, so "a:b:c" has target "a:b" and frame "c".
    const size_t colon = s.rfind(':');
    if (colon != std::string::npos) {
        const std::string targetPart = s.substr(0, colon);
        const std::string framePart = s.substr(colon + 1);
        if (Object* t = ResolvePath(&f, f.target, targetPart)) {
            // A path that resolves to an object that is not a clip leaves clip null, so nothing
            // happens.
            clip = ClipOf(t);
        } else if (clip) {
            // "scene:frame" on this clip's scenes.
            const auto& scenes = clip->GetTimeline().scenes;
            const auto scene = std::find_if(scenes.begin(), scenes.end(), [&](const auto& sc) {
                return text::EqualsIgnoreAsciiCase(sc.first, targetPart);
            });
            if (scene == scenes.end()) return;
            double n = 0;
            if (ParseFrameNumber(framePart, n)) {
                // The frame is the scene's stored number plus the truncated n, minus 1, and at
                // least 1. The bias is not applied here. A scene stored as 20 with frame "3" goes
                // to 22.
                clip->GotoFrame(uint32_t(std::max(1.0, scene->second + std::trunc(n) - 1)), !play);
            } else {
                // A label inside a scene goes through GotoLabel directly, without the bias.
                clip->GotoLabel(framePart, !play);
            }
            return;
        }
        s = framePart;
    }
    if (!clip) return;
    double n = 0;
    if (fromString && ParseFrameNumber(s, n)) {
        gotoNumber(clip, std::trunc(n));
    } else {
        gotoLabel(clip, s);
    }
}

// With no current clip, every frame counts as loaded.
bool Ops::FrameLoaded(Frame& f, const Value& frame) {
    display::MovieClip* clip = f.clip;
    if (!clip) return true;
    // A whole number (wrapped to 32 bits), a string of digits or a label names a frame; what
    // names none counts as loaded.
    std::optional<int32_t> number;
    if (frame.IsNumber() && std::trunc(frame.Number()) == frame.Number()) {
        number = DoubleToInt32(frame.Number());
    } else {
        const std::string s = m.ToString(frame);
        // One leading '-' and up to ten digits are read as a number, so "-5" and "123" qualify,
        // while "1.0" is looked up as a label.
        const size_t digits = s.starts_with('-') ? 1 : 0;
        if (s.size() > digits && s.size() <= digits + 10 &&
            s.find_first_not_of("0123456789", digits) == std::string::npos) {
            number = DoubleToInt32(StringToNumber(s, 7));
        } else if (auto labelled = clip->GetTimeline().FrameOfLabel(s)) {
            // A label's frame is capped to the largest int32 so it fits number.
            number = int32_t(std::min<uint32_t>(*labelled, 0x7FFFFFFF));
        }
    }
    if (!number) return true;
    // This player has the whole movie: every frame a timeline can hold (16000, counted from
    // 0) is loaded. The frame number wraps as Flash Player's 32-bit arithmetic does.
    constexpr int32_t kLastFrameIndex = 16000;
    // Subtracting 1 in unsigned arithmetic and reading back as int32 turns 1 into 0 and 16001 into
    // 16000, both loaded, while 16002 is not. 0 wraps to -1 and -5 becomes -6, so those also count
    // as loaded.
    return int32_t(uint32_t(*number) - 1u) <= kLastFrameIndex;
}

void Ops::SetInvalidTarget(Frame& f) {
    // A target that could not be resolved falls back to the root, or to the original target when
    // there is no root. targetInvalid records the failure.
    Object* root = RootObject(&f);
    SetTarget(f, root ? root : f.originalTarget);
    f.targetInvalid = true;
}

void Ops::SetTarget(Frame& f, Object* target) {
    f.targetInvalid = false;
    // A null target returns to the frame's original target and clip.
    if (!target) {
        f.target = f.originalTarget;
        f.clip = f.originalClip;
    } else {
        f.target = target;
        f.clip = ClipOf(target);
    }
    // The target link of the scope chain follows; with and local links above it stay.
    std::vector<const Scope*> above;
    const Scope* s = f.scope.get();
    // The links above the target link are rebuilt as new links rather than edited, so any other
    // holder of the old chain keeps it unchanged. For example, with, local, target, global becomes
    // copies of with and local, then the new target link, then the same global link.
    for (; s && s->kind != Scope::Kind::Target; s = s->parent.get()) above.push_back(s);
    // A chain without a target link only changes f.target and f.clip.
    if (!s) return;
    ScopePtr rebuilt = std::make_shared<Scope>(Scope{Scope::Kind::Target, f.target, s->parent});
    for (size_t i = above.size(); i-- > 0;) {
        rebuilt = std::make_shared<Scope>(Scope{above[i]->kind, above[i]->object, rebuilt});
    }
    f.scope = std::move(rebuilt);
}

void Ops::FollowRemovedClips(Frame& f) {
    // If the original clip's display object is gone or off the stage, the original target and clip
    // move to the root, when one exists.
    if (f.originalClip) {
        const auto base = f.base.lock();
        if (!base || !base->OnStage()) {
            Object* root = RootObject(&f);
            if (root) {
                f.originalTarget = root;
                f.originalClip = ClipOf(root);
            }
        }
    }
    // A target that is not a ClipObject is left as it is.
    if (!dynamic_cast<ClipObject*>(f.target)) return;
    if (display::DisplayObject* object = f.target->AsDisplayObject()) {
        // The same path may lead to a clip placed anew.
        f.clip = object->AsMovieClip();
        return;
    }
    // A clip object that no longer leads to a display object sends the target back to the
    // original.
    SetTarget(f, nullptr);
}

void Ops::GetUrl(std::string_view url, std::string_view target) {
    constexpr std::string_view kCommand = "fscommand:";
    // Only "fscommand:quit", in any case, does anything, and only when a player exists. Other
    // fscommands are ignored without a log.
    if (url.size() >= kCommand.size() &&
        text::EqualsIgnoreAsciiCase(url.substr(0, kCommand.size()), kCommand)) {
        const std::string_view command = url.substr(kCommand.size());
        if (text::EqualsIgnoreAsciiCase(command, "quit") && m.Player()) m.Player()->Quit();
        return;
    }
    m.Log("getURL(\"" + std::string(url) + "\", \"" + std::string(target) +
          "\") is not supported");
}

// Runs the DoAction tags of a frame without moving the playhead. "clip:frame" picks the clip by
// the last colon. A number outside 1 to TotalFrames is ignored, a fraction is truncated ("2.7"
// runs frame 2), and an unknown label is ignored.
void Ops::CallFrame(Frame& f, const Value& frame) {
    display::MovieClip* clip = f.clip;
    Object* target = f.target;
    std::string s = m.ToString(frame);
    const size_t colon = s.rfind(':');
    if (colon != std::string::npos) {
        // A path that does not resolve leaves target and clip null, so the call does nothing.
        target = ResolvePath(&f, f.target, s.substr(0, colon));
        clip = ClipOf(target);
        s = s.substr(colon + 1);
    }
    if (!clip) return;
    uint32_t number = 0;
    double n = 0;
    if (ParseFrameNumber(s, n)) {
        if (n < 1 || n > clip->TotalFrames()) return;
        number = uint32_t(n);
    } else if (auto labelled = clip->GetTimeline().FrameOfLabel(s)) {
        number = *labelled;
    } else {
        return;
    }
    for (const swf::Tag& tag : clip->GetTimeline().FrameTags(number)) {
        if (const auto* action = std::get_if<swf::DoAction>(&tag.body)) {
            // Each DoAction block in the frame runs in tag order, with the resolved target and
            // that clip.
            in.Run(target, action->actions, clip);
        }
    }
}

}  // namespace flash::avm1
