/*
 * Carries the core of the AVM1 machine: an owning heap of script objects, the call counter, the
 * version-dependent conversions and the entry points that run action blocks. Objects enter through
 * New and Adopt, which enforce the object cap. They leave only through Collect, a mark and sweep
 * from the built-ins, registered classes, pins and each part's roots, and CollectIfDue allows it
 * only while no call or interpreter run is active. Each call goes through CallGuard, so call depth
 * is counted against maxCallDepth, which AttachPlayer may lower from the movie's ScriptLimits tag.
 * RunCodeOn turns a ScriptAbort into a log line and an uncaught ScriptThrow into a trace line.
 */
#include "flash/avm1/Machine.h"

#include "flash/avm1/Loading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Convert.h"
#include "flash/avm1/Interpreter.h"
#include "flash/avm1/Loading.h"
#include "flash/avm1/ScriptFunction.h"
#include "flash/avm1/Sound.h"
#include "flash/avm1/Stage.h"
#include "flash/avm1/Timers.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/swf/Movie.h"

namespace flash::avm1 {

namespace {

// A collection runs once the heap has grown by this many objects, or doubled, since the last.
constexpr size_t kCollectionSlack = 20000;

// Leaves a call on every way out.
class CallGuard {
public:
    // If EnterCall throws, the guard is never constructed and its destructor never runs, so
    // LeaveCall is paired only with calls that were counted.
    explicit CallGuard(Machine& machine) : machine_(machine) { machine_.EnterCall(); }
    ~CallGuard() { machine_.LeaveCall(); }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Machine& machine_;
};

}  // namespace

// configuredCallDepth_ keeps the starting depth so that each movie's ScriptLimits is applied from
// it, not from a limit an earlier movie already lowered.
Machine::Machine(Limits limits)
    : limits_(limits),
      configuredCallDepth_(limits.maxCallDepth),
      interpreter_(std::make_unique<Interpreter>(*this)),
      timers_(std::make_unique<Timers>(*this)),
      stage_(std::make_unique<Stage>(*this)),
      loads_(std::make_unique<Loads>(*this)),
      sounds_(std::make_unique<Sounds>(*this)) {
    InstallBuiltins();
}

Machine::~Machine() {
    // Parts first (they may hold objects), then the heap in one go.
    sounds_.reset();
    loads_.reset();
    stage_.reset();
    timers_.reset();
    interpreter_.reset();
    heap_.clear();
}

void Machine::InstallBuiltins() {
    // Every pointer goes back to null before the installers run, so NewClass sees no functionCtor
    // until the Function constructor has been installed.
    builtins_ = Builtins{};
    InstallObjectAndFunction(*this);
    InstallArray(*this);
    InstallString(*this);
    InstallNumberAndBoolean(*this);
    InstallMath(*this);
    InstallDate(*this);
    InstallErrorAndGlobals(*this);
    InstallDisplayClasses(*this);
    InstallClipTransform(*this);
    InstallLoading(*this);
    InstallClipDrawing(*this);
    InstallOfflineClasses(*this);
    InstallMedia(*this);
    InstallNativeTable(*this);
    // The first collection threshold is measured from the built-ins: with 3000 objects installed
    // it is max(6000, 23000) = 23000.
    liveAfterLastCollection_ = heap_.size();
}

void Machine::SetGlobal(Object* global) { global_ = global; }

// ---- the seam ----

void Machine::RunFrameActions(display::MoviePlayer& player, display::MovieClip& clip,
                              std::span<const uint8_t> code) {
    AttachPlayer(player);
    RunCode(clip, code);
}

void Machine::AttachPlayer(display::MoviePlayer& player) {
    player_ = &player;
    if (player.Loaded()) SetSwfVersion(player.SwfVersion());
    const swf::Movie* movie = player.GetMovie();
    // Tags are read only when the movie pointer changes, so attaching the same player every frame
    // costs nothing.
    if (movie && movie != limitsReadFrom_) {
        limitsReadFrom_ = movie;
        // ScriptLimits counts the timeline's code as the first level of recursion; it can
        // only lower the machine's own limit.
        limits_.maxCallDepth = configuredCallDepth_;
        for (const swf::Tag& tag : movie->tags) {
            const auto* scriptLimits = std::get_if<swf::ScriptLimits>(&tag.body);
            if (!scriptLimits || scriptLimits->maxRecursionDepth == 0) continue;
            limits_.maxCallDepth =
                std::min(configuredCallDepth_, int(scriptLimits->maxRecursionDepth) - 1);
        }
    }
}

void Machine::SetSwfVersion(int version) {
    // Names are filed by three rules: SWF 7 and later, SWF 6, older (see PropertyKey).
    auto rules = [](int v) { return v >= 7 ? 2 : v >= 6 ? 1 : 0; };
    const int before = rules(swfVersion_);
    swfVersion_ = version;
    if (rules(version) != before) {
        // The cost grows with the whole heap, live and dead objects alike.
        for (const auto& object : heap_) object->Reindex();
    }
}

// ---- the heap ----

void Machine::Adopt(std::unique_ptr<Object> object) {
    // The object is owned by the heap before the check, so it stays owned even when ScriptAbort is
    // thrown. overCap_ makes the abort happen once: allocations after it succeed until a
    // collection brings the heap back under the cap.
    heap_.push_back(std::move(object));
    if (heap_.size() > limits_.maxObjects && !overCap_) {
        overCap_ = true;
        throw ScriptAbort{"the script made more than " + std::to_string(limits_.maxObjects) +
                          " objects"};
    }
}

Object* Machine::NewObject() { return New<Object>(builtins_.objectProto); }

ArrayObject* Machine::NewArray(std::vector<Value> elements) {
    return New<ArrayObject>(std::move(elements));
}

NativeFunctionObject* Machine::NewNative(NativeFunction call, NativeFunction construct) {
    NativeFunctionObject* f = New<NativeFunctionObject>(std::move(call), std::move(construct));
    return f;
}

NativeFunctionObject* Machine::NewClass(NativeFunction call, NativeFunction construct,
                                        Object* prototype) {
    NativeFunctionObject* f = NewNative(std::move(call), std::move(construct));
    // Both links are DontEnum, and only the class's `prototype` is also DontDelete.
    if (!prototype) prototype = NewObject();
    f->Define("prototype", Value(prototype), PropFlag::DontEnum | PropFlag::DontDelete);
    prototype->Define("constructor", Value(f), PropFlag::DontEnum);
    // A built-in class has its own `constructor` (Function) as a script's function has.
    if (builtins_.functionCtor) f->Define("constructor", Value(builtins_.functionCtor),
                                          PropFlag::DontEnum);
    return f;
}

void Machine::CollectIfDue() {
    // Native code may hold plain pointers that no root reaches while a call or run is in progress.
    // Example thresholds: 10000 live objects give max(20000, 30000) = 30000, and 50000 live give
    // max(100000, 70000) = 100000.
    if (callDepth_ > 0 || interpreter_->Running()) return;
    const size_t threshold = std::max(liveAfterLastCollection_ * 2,
                                      liveAfterLastCollection_ + kCollectionSlack);
    if (heap_.size() >= threshold || overCap_) Collect();
}

void Machine::Collect() {
    // Marks persist from the previous collection, so every flag is cleared before marking.
    for (const auto& object : heap_) object->marked = false;
    Marker marker;
    MarkRoots(marker);
    // Every root is marked and the marker drained before any `marked` flag is tested.
    marker.Drain();
    // Unmarked objects go; destructors touch no other object, so the order does not matter.
    auto live = std::partition(heap_.begin(), heap_.end(),
                               [](const std::unique_ptr<Object>& o) { return o->marked; });
    // std::partition is not stable, so the surviving objects keep no particular order in heap_.
    heap_.erase(live, heap_.end());
    liveAfterLastCollection_ = heap_.size();
    // If the sweep leaves the heap over the cap, overCap_ stays set: further allocations do not
    // abort again, and CollectIfDue collects at every chance.
    if (heap_.size() <= limits_.maxObjects) overCap_ = false;
}

void Machine::MarkRoots(Marker& marker) {
    marker.Mark(global_);
    for (Object* o : {builtins_.objectProto, builtins_.functionProto, builtins_.arrayProto,
                      builtins_.stringProto, builtins_.numberProto, builtins_.booleanProto,
                      builtins_.dateProto, builtins_.errorProto, builtins_.movieClipProto,
                      builtins_.buttonProto, builtins_.textFieldProto, builtins_.objectCtor,
                      builtins_.functionCtor, builtins_.arrayCtor, builtins_.stringCtor,
                      builtins_.numberCtor, builtins_.booleanCtor, builtins_.mouse,
                      builtins_.key, builtins_.nativeTable}) {
        marker.Mark(o);
    }
    // A registered constructor lives as long as its registration, even when no script refers to
    // it.
    for (const auto& [name, ctor] : registeredClasses_) marker.Mark(ctor);
    for (Object* o : pinned_) marker.Mark(o);
    interpreter_->MarkRoots(marker);
    timers_->MarkRoots(marker);
    stage_->MarkRoots(marker);
    loads_->MarkRoots(marker);
    sounds_->MarkRoots(marker);
}

void Machine::Pin(Object* object) {
    // The same object may be pinned several times, and it takes as many Unpin calls to release it.
    if (object) pinned_.push_back(object);
}

void Machine::Unpin(Object* object) {
    // The search runs from the back so the most recent pin is removed. std::next(it).base() is the
    // forward iterator to that same element. Unpinning an object that is not pinned does nothing.
    const auto it = std::find(pinned_.rbegin(), pinned_.rend(), object);
    if (it != pinned_.rend()) pinned_.erase(std::next(it).base());
}

// ---- Object.registerClass ----

namespace {
std::string FoldedSymbol(std::string_view symbol) {
    std::string folded(symbol);
    // Only ASCII letters fold, so "MyClip" and "MYCLIP" share a key, while other bytes are
    // compared as they are.
    for (char& c : folded) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return folded;
}
}  // namespace

void Machine::RegisterClass(const display::Library* library, const std::string& symbol,
                            Object* constructor) {
    // The library pointer is part of the key, so the same symbol in two libraries keeps two
    // entries.
    auto key = std::make_pair(library, FoldedSymbol(symbol));
    if (constructor) {
        registeredClasses_[std::move(key)] = constructor;
    } else {
        // Removing a symbol that was never registered leaves the map unchanged.
        registeredClasses_.erase(key);
    }
}

Object* Machine::RegisteredClass(const display::Library* library,
                                 const std::string& symbol) const {
    const auto it = registeredClasses_.find(std::make_pair(library, FoldedSymbol(symbol)));
    return it == registeredClasses_.end() ? nullptr : it->second;
}

// ---- calls ----

void Machine::EnterCall() {
    // The check comes before the increment: with a limit of 256, calls 1 to 256 nest and the 257th
    // throws.
    if (callDepth_ >= limits_.maxCallDepth) {
        throw ScriptAbort{"calls nested more than " + std::to_string(limits_.maxCallDepth) +
                          " levels deep"};
    }
    ++callDepth_;
}

Value Machine::Call(const Value& function, const Value& self, std::span<const Value> args) {
    Object* f = function.GetObject();
    // A value that cannot be called gives undefined without counting a call or raising an error.
    if (!f || !f->IsCallable()) return Value();
    CallGuard guard(*this);
    return f->Call(self, args);
}

Value Machine::CallFrom(const Value& function, const Value& self, Object* home,
                        std::span<const Value> args) {
    // Script functions get `home` (or `self`'s object when `home` is null) for `super`. Other
    // values go to Call, which sets its own guard, so the depth is counted once.
    if (auto* script = dynamic_cast<ScriptFunction*>(function.GetObject())) {
        CallGuard guard(*this);
        return script->Invoke(self, home ? home : self.GetObject(), args);
    }
    return Call(function, self, args);
}

Value Machine::CallMethod(const Value& object, std::string_view name,
                          std::span<const Value> args) {
    Object* o = ToObject(object);
    if (!o) return Value();
    Object* holder = nullptr;
    // Find reports the object in the chain that holds `name`; that holder becomes the script
    // method's home, so `super` starts above the prototype the method came from.
    o->Find(name, &holder);
    const Value method = o->Get(name);
    if (auto* script = dynamic_cast<ScriptFunction*>(method.GetObject())) {
        CallGuard guard(*this);
        return script->Invoke(Value(o), holder ? holder : o, args);
    }
    return Call(method, Value(o), args);
}

Value Machine::Construct(const Value& constructor, std::span<const Value> args) {
    // Any FunctionObject is accepted, and anything else gives undefined without counting a call.
    auto* f = dynamic_cast<FunctionObject*>(constructor.GetObject());
    if (!f) return Value();
    CallGuard guard(*this);
    return f->Construct(args);
}

// ---- conversions ----

bool Machine::ToBoolean(const Value& value) const {
    switch (value.GetType()) {
        case Type::Undefined:
        case Type::Null:
            return false;
        case Type::Boolean:
            return value.Boolean();
        case Type::Number:
            return !std::isnan(value.Number()) && value.Number() != 0;
        case Type::String: {
            // Before SWF 7 a string is tested as a number: "0" and "abc" (NaN) are false. From SWF
            // 7, "0" is true because it is not empty.
            if (swfVersion_ >= 7) return !value.String().empty();
            const double n = StringToNumber(value.String(), swfVersion_);
            return !std::isnan(n) && n != 0;
        }
        case Type::Object:
            return true;
    }
    return false;
}

double Machine::PrimitiveToNumber(const Value& value) const {
    switch (value.GetType()) {
        case Type::Undefined:
        case Type::Null:
            // Example: Number(undefined) is 0 in SWF 6 and NaN in SWF 7.
            return swfVersion_ < 7 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
        case Type::Boolean:
            return value.Boolean() ? 1 : 0;
        case Type::Number:
            return value.Number();
        case Type::String:
            return StringToNumber(value.String(), swfVersion_);
        case Type::Object:
            return swfVersion_ < 5 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    }
    return 0;
}

double Machine::ToNumber(const Value& value) {
    if (!value.IsObject()) return PrimitiveToNumber(value);
    // An object that is no number gives a NaN of its own, even one holding the NaN constant:
    // it does not equal the constant (Convert.h).
    const double n = PrimitiveToNumber(ToPrimitive(value));
    return std::isnan(n) ? std::numeric_limits<double>::quiet_NaN() : n;
}

Value Machine::ToPrimitive(const Value& value, bool preferString) {
    Object* o = value.GetObject();
    if (!o) return value;
    // A display object stays an object, so ToNumber gives NaN for it (0 before SWF 5).
    if (o->AsDisplayObject()) return value;
    const bool stringFirst = preferString || (o->Kind() == ObjectKind::Date && swfVersion_ > 5);
    // Conversions call only methods the object has: __resolve is not asked for them.
    const char* method = stringFirst ? "toString" : "valueOf";
    // When HasProperty finds no such method the result is undefined, not the object, so ToNumber
    // then follows the undefined rule of the version.
    if (!o->HasProperty(method)) return Value();
    return CallMethod(value, method, {});
}

std::string Machine::ToString(const Value& value) {
    switch (value.GetType()) {
        case Type::Undefined:
            // Example: "" + undefined is "" in SWF 6 and "undefined" in SWF 7.
            return swfVersion_ < 7 ? "" : "undefined";
        case Type::Null:
            return "null";
        case Type::Boolean:
            if (swfVersion_ < 5) return value.Boolean() ? "1" : "0";
            return value.Boolean() ? "true" : "false";
        case Type::Number:
            return NumberToString(value.Number());
        case Type::String:
            return value.String();
        case Type::Object: {
            Object* o = value.GetObject();
            std::string path;
            // An object that reports a target path converts to that path without calling toString.
            if (o->TargetPath(path)) return path;
            const Value s = o->HasProperty("toString") ? CallMethod(value, "toString", {}) : Value();
            if (s.IsString()) return s.String();
            // The fallback applies both when there is no toString and when it returns something
            // other than a string.
            return dynamic_cast<FunctionObject*>(o) ? "[type Function]" : "[type Object]";
        }
    }
    return "";
}

Object* Machine::ToObject(const Value& value) {
    switch (value.GetType()) {
        case Type::Undefined:
        case Type::Null:
            return nullptr;
        case Type::Object:
            return value.GetObject();
        case Type::String:
        case Type::Number:
        case Type::Boolean:
            break;
    }
    // Wrapping goes through the current built-in constructor, which counts as a call and may throw
    // ScriptAbort. The hand-built wrapper below is used only when there is no constructor or it
    // produces no object.
    Object* ctor = value.IsString()   ? builtins_.stringCtor
                   : value.IsNumber() ? builtins_.numberCtor
                                      : builtins_.booleanCtor;
    if (ctor) {
        const Value args[] = {value};
        if (Object* wrapped = Construct(Value(ctor), args).GetObject()) return wrapped;
    }
    Object* proto = value.IsString()   ? builtins_.stringProto
                    : value.IsNumber() ? builtins_.numberProto
                                       : builtins_.booleanProto;
    const ObjectKind kind = value.IsString()   ? ObjectKind::String
                            : value.IsNumber() ? ObjectKind::Number
                                               : ObjectKind::Boolean;
    // If the matching prototype is unset, the wrapper falls back to Object.prototype.
    Object* wrapper = New<Object>(proto ? proto : builtins_.objectProto, kind);
    wrapper->primitive = value;
    return wrapper;
}

int32_t Machine::ToInt32(const Value& value) { return DoubleToInt32(ToNumber(value)); }

int32_t DoubleToInt32(double n) {
    if (!std::isfinite(n)) return 0;
    // In range, the cast truncates toward zero: -1.7 gives -1.
    if (n >= -2147483648.0 && n <= 2147483647.0) return int32_t(n);
    // Out of range, the value wraps modulo 2^32: 4294967297 gives 1, 3000000000 gives -1294967296,
    // and -2147483649 gives 2147483648 after the fmod and becomes 2147483647.
    double m = std::fmod(std::trunc(n), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return int32_t(uint32_t(m));
}

// ---- running code ----

void Machine::RunCode(display::DisplayObject& target, std::span<const uint8_t> code) {
    // The stage may have no script object for the display object.
    Object* object = stage_->ObjectOf(target);
    if (!object) {
        if (display::MovieClip* clip = target.AsMovieClip()) {
            // No script object for the clip (the stage part is not there): the timeline
            // actions still run against the global object.
            RunCodeOn(global_, code, clip);
            return;
        }
        // A target that is neither a clip nor backed by a script object runs nothing.
        return;
    }
    RunCodeOn(object, code, target.AsMovieClip());
}

void Machine::RunCodeOn(Object* target, std::span<const uint8_t> code,
                        display::MovieClip* clip) {
    try {
        interpreter_->Run(target, code, clip);
    } catch (const ScriptAbort& abort) {
        Log("script stopped: " + abort.reason);
    } catch (const ScriptThrow& thrown) {
        std::string text;
        // Converting the thrown value may run script through toString. An abort or throw during
        // that conversion is swallowed, and the warning goes out with empty text.
        try {
            text = ToString(thrown.value);
        } catch (const ScriptAbort&) {
        } catch (const ScriptThrow&) {
        }
        Trace("Warning: Uncaught exception, " + text);
    }
}

void Machine::AbortOverBudget() {
    throw ScriptAbort{"a frame ran more than " + std::to_string(limits_.actionsPerFrame) +
                      " actions"};
}

void Machine::NewFrame() {
    // The interpreter's frame state is reset together with the budget, so a later frame starts
    // from a count of zero.
    actionsThisFrame_ = 0;
    interpreter_->NewFrame();
}

// ---- output ----

void Machine::Trace(std::string_view line) {
    // Flash Player's trace log ends lines at CR as at LF (text fields' paragraphs end in CR).
    std::string converted;
    // The line is copied only when it contains CR, and it then points into `converted`, which
    // lives until the function returns. "a\r\nb" becomes "a\n\nb".
    if (line.find('\r') != std::string_view::npos) {
        converted.assign(line);
        std::replace(converted.begin(), converted.end(), '\r', '\n');
        line = converted;
    }
    // A set sink wins over the player, and with neither the line is dropped.
    if (trace_) {
        trace_(line);
    } else if (player_) {
        player_->Trace(line);
    }
}

void Machine::Log(std::string_view message) {
    if (log_) {
        log_(message);
    } else if (player_) {
        player_->Log(message);
    }
}

// Without a clock the time is 0.
double Machine::Now() const { return clock_ ? clock_() : 0.0; }

double Machine::ScriptTime() {
    // Example: a clock at 1000 after 20000 actions gives 1000 + 20000 * 0.0001 = 1002 ms. The max
    // keeps the answer at 1002 when the next frame starts its count at 0 while the clock still
    // reads 1000.
    const double time = Now() + double(actionsThisFrame_) * kActionTime;
    lastScriptTime_ = std::max(lastScriptTime_, time);
    return lastScriptTime_;
}

}  // namespace flash::avm1
