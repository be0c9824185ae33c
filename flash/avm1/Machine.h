// The ActionScript 1 and 2 machine (AVM1) of one player: the heap of script objects and its
// collector, the global object with the built-in classes, the interpreter of action blocks, the
// timers of setInterval and setTimeout, and the script objects of the stage's display objects.
//
// The display library knows the machine only as a display::ScriptMachine (the seam in
// flash/display/ScriptMachine.h); the control makes one machine per player and hands it over.
//
// Memory: objects are collected by mark and sweep from the roots (the global object, the
// built-in prototypes, the display objects on the stage, the timers, and every value a running
// script holds). A collection runs only between scripts (CollectIfDue at the end of a frame), so
// native code may hold plain pointers while a script runs.
//
// Limits: a frame runs at most Limits::actionsPerFrame actions, calls nest at most
// Limits::maxCallDepth deep, and the heap holds at most Limits::maxObjects objects; past one of
// them the running script is stopped (ScriptAbort) with a log line and the movie goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flash/avm1/Function.h"
#include "flash/avm1/Object.h"
#include "flash/avm1/Value.h"
#include "flash/display/ScriptMachine.h"

namespace flash::display {
class DisplayObject;
class Library;
class MovieClip;
class MoviePlayer;
}  // namespace flash::display

namespace flash::avm1 {

class Interpreter;
class Loads;
class Sounds;
class Timers;
class Stage;

struct Limits {
    size_t actionsPerFrame = 5'000'000;
    int maxCallDepth = 256;
    size_t maxObjects = 2'000'000;
    // Elements of one array (a larger length is refused as if the memory ran out).
    size_t maxArrayLength = 16'000'000;
};

// A `throw` on its way to a catch block (or out of the script).
struct ScriptThrow {
    Value value;
};

// A script stopped by a limit; the reason goes to the log.
struct ScriptAbort {
    std::string reason;
};

// The built-in prototypes and constructors the machine's parts reach for.
struct Builtins {
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* dateProto = nullptr;
    Object* errorProto = nullptr;
    Object* movieClipProto = nullptr;
    Object* buttonProto = nullptr;
    Object* textFieldProto = nullptr;
    Object* objectCtor = nullptr;
    Object* functionCtor = nullptr;
    Object* arrayCtor = nullptr;
    Object* stringCtor = nullptr;
    Object* numberCtor = nullptr;
    Object* booleanCtor = nullptr;
    // The Mouse and Key objects as installed: the player's input reaches their listeners even
    // when a script replaced the globals.
    Object* mouse = nullptr;
    Object* key = nullptr;
    // ASnative's functions by "category,index" (NativeTable.cpp).
    Object* nativeTable = nullptr;
};

class Machine final : public display::ScriptMachine {
public:
    explicit Machine(Limits limits = {});
    ~Machine() override;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- the seam (flash/display/ScriptMachine.h) ----
    void RunFrameActions(display::MoviePlayer& player, display::MovieClip& clip,
                         std::span<const uint8_t> code) override;
    // Clip events, constructions and the movie's life (StageEvents.cpp).
    bool RunsClipEvents() const override { return true; }
    void RunEventMethod(display::MoviePlayer& player, display::DisplayObject& object,
                        display::ClipEventKind event) override;
    display::Interactivity InteractivityOf(display::MoviePlayer& player,
                                           display::DisplayObject& object) override;
    void Broadcast(display::MoviePlayer& player, display::ListenerEvent event,
                   double argument) override;
    void Construct(display::MoviePlayer& player, display::MovieClip& clip,
                   std::span<const std::span<const uint8_t>> constructEvents) override;
    bool HasUnloadMethod(display::MoviePlayer& player, display::MovieClip& clip) override;
    // A new movie starts on an empty heap with the built-in classes installed for its version.
    void MovieLoaded(display::MoviePlayer& player) override;
    void MovieUnloading(display::MoviePlayer& player) override;
    // Due timers, their queued actions, the next frame's budget, a collection when due.
    void AfterFrame(display::MoviePlayer& player) override;
    // A bound field's variable starts as the field's text (TextField.cpp).
    void TextFieldPlaced(display::MoviePlayer& player, display::DisplayObject& field) override;
    // The focus follows a click (Selection.cpp).
    void MouseFocus(display::MoviePlayer& player, display::DisplayObject* pressed,
                    display::DisplayObject* under) override;
    // The keyboard focus and Tab (KeyboardFocus.cpp), typing into input text fields
    // (TextTyping.cpp).
    display::DisplayObject* KeyboardFocus(display::MoviePlayer& player) override;
    void TabFocus(display::MoviePlayer& player, bool reverse) override;
    bool FocusRectShown(display::MoviePlayer& player) override;
    bool TypeCharacter(display::MoviePlayer& player, uint32_t character) override;
    bool EditFocusedText(display::MoviePlayer& player, display::TextCommand command,
                         std::u16string& clipboard) override;
    // Empties the heap, forgets timers and stage objects, and installs the built-in classes
    // again for the current version.
    void Reset();

    // ---- the movie ----
    // The player whose movie runs; null before the first movie.
    display::MoviePlayer* Player() const { return player_; }
    // The SWF version of the movie: it decides conversions and case sensitivity.
    int SwfVersion() const { return swfVersion_; }
    // Property names are filed again when case sensitivity changes (SWF 7).
    void SetSwfVersion(int version);
    // The player whose movie runs from now on (its version decides the rules).
    void AttachPlayer(display::MoviePlayer& player);
    bool CaseSensitive() const { return swfVersion_ >= 7; }
    const Limits& GetLimits() const { return limits_; }

    // ---- the heap ----
    template <typename T, typename... Args>
    T* New(Args&&... args) {
        auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = object.get();
        Adopt(std::move(object));
        return raw;
    }
    // A plain object (Object.prototype), an array, a native function with its own `prototype`
    // object.
    Object* NewObject();
    ArrayObject* NewArray(std::vector<Value> elements = {});
    NativeFunctionObject* NewNative(NativeFunction call, NativeFunction construct = {});
    // A native constructor with its `prototype` (a new plain object when null), the prototype's
    // `constructor` naming it; both DontEnum.
    NativeFunctionObject* NewClass(NativeFunction call, NativeFunction construct = {},
                                   Object* prototype = nullptr);
    size_t LiveObjects() const { return heap_.size(); }
    // Collects when enough was allocated since the last collection; only between scripts.
    void CollectIfDue();
    void Collect();

    Object* Global() const { return global_; }
    // Set once by InstallObjectAndFunction.
    void SetGlobal(Object* global);
    // Objects kept alive by native code across scripts (released by Unpin, last pin first).
    void Pin(Object* object);
    void Unpin(Object* object);
    // Object.registerClass: the constructor of a library symbol's clips (null removes it).
    // Each movie's dictionary (`library`) keeps its own; names compare ignoring ASCII case.
    void RegisterClass(const display::Library* library, const std::string& symbol,
                       Object* constructor);
    Object* RegisteredClass(const display::Library* library, const std::string& symbol) const;
    const Builtins& Protos() const { return builtins_; }
    Builtins& MutableProtos() { return builtins_; }

    // ---- calls ----
    Value Call(const Value& function, const Value& self, std::span<const Value> args);
    Value CallMethod(const Value& object, std::string_view name, std::span<const Value> args);
    // A call of a function found on `home` (an accessor or method taken from a prototype):
    // `super` inside a script function refers to the prototype above `home`.
    Value CallFrom(const Value& function, const Value& self, Object* home,
                   std::span<const Value> args);
    Value Construct(const Value& constructor, std::span<const Value> args);
    // True inside a native function called by `new`.
    bool Constructing() const { return constructing_; }
    void SetConstructing(bool constructing) { constructing_ = constructing; }
    // The calls in progress; ScriptAbort past Limits::maxCallDepth.
    void EnterCall();
    void LeaveCall() { --callDepth_; }
    int CallDepth() const { return callDepth_; }

    // ---- conversions, by the rules of the movie's version (Convert.cpp) ----
    bool ToBoolean(const Value& value) const;
    double ToNumber(const Value& value);
    // ToNumber of a value that is not an object (an object gives NaN, 0 before SWF 5).
    double PrimitiveToNumber(const Value& value) const;
    std::string ToString(const Value& value);
    // valueOf first, or toString first with preferString (Date objects prefer strings).
    Value ToPrimitive(const Value& value, bool preferString = false);
    // Wraps primitives (String, Number, Boolean objects); null for undefined and null.
    Object* ToObject(const Value& value);
    int32_t ToInt32(const Value& value);

    // ---- running code ----
    // Runs one block of actions with `target` as the current clip: frame actions, clip events,
    // init actions. A script stopped by a limit, or an uncaught throw, ends with a log line.
    void RunCode(display::DisplayObject& target, std::span<const uint8_t> code);
    // The same with a script object as the target (`this` and the scope); `clip` is the clip
    // timeline actions act on, when there is one.
    void RunCodeOn(Object* target, std::span<const uint8_t> code,
                   display::MovieClip* clip = nullptr);
    // Counts actions against the frame's budget; ScriptAbort past it.
    void CountAction() {
        if (++actionsThisFrame_ > limits_.actionsPerFrame) AbortOverBudget();
    }
    // A new movie frame: the action budget starts again and the stack of the previous frame's
    // scripts is dropped.
    void NewFrame();

    // ---- output ----
    void Trace(std::string_view line);
    void Log(std::string_view message);
    void SetTraceOutput(std::function<void(std::string_view)> sink) { trace_ = std::move(sink); }
    void SetLogOutput(std::function<void(std::string_view)> sink) { log_ = std::move(sink); }

    // ---- time: milliseconds on the player's clock since the movie started ----
    double Now() const;
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // getTimer: the clock plus the time the frame's scripts have taken so far, at kActionTime
    // milliseconds an action, never less than it answered before. The player's clock stands
    // still during a frame; with script time a loop that waits for getTimer to pass a mark
    // ends, as it does in Flash Player, and the answer stays the same run after run. 0.1 us an
    // action: the pace of the machines these movies were made for, and within the action budget
    // a frame's scripts may wait up to half a second, as interfaces that pause between building
    // steps do.
    static constexpr double kActionTime = 0.0001;
    double ScriptTime();

    // ---- the parts ----
    Interpreter& GetInterpreter() { return *interpreter_; }
    Timers& GetTimers() { return *timers_; }
    Stage& GetStage() { return *stage_; }
    // The loads scripts asked for (Loading.h).
    Loads& GetLoads() { return *loads_; }
    // The Sound objects' sounds, loads and transforms (Sound.h).
    Sounds& GetSounds() { return *sounds_; }

private:
    void Adopt(std::unique_ptr<Object> object);
    void InstallBuiltins();
    [[noreturn]] void AbortOverBudget();
    void MarkRoots(Marker& marker);

    Limits limits_;
    // The call depth the machine was made with; a movie's ScriptLimits tag may lower it.
    int configuredCallDepth_ = 0;
    display::MoviePlayer* player_ = nullptr;
    const void* limitsReadFrom_ = nullptr;
    int swfVersion_ = 8;
    std::vector<std::unique_ptr<Object>> heap_;
    size_t liveAfterLastCollection_ = 0;
    bool overCap_ = false;
    std::map<std::pair<const display::Library*, std::string>, Object*> registeredClasses_;
    std::vector<Object*> pinned_;
    Object* global_ = nullptr;
    Builtins builtins_;
    bool constructing_ = false;
    int callDepth_ = 0;
    size_t actionsThisFrame_ = 0;
    double lastScriptTime_ = 0;
    std::function<void(std::string_view)> trace_;
    std::function<void(std::string_view)> log_;
    std::function<double()> clock_;
    std::unique_ptr<Interpreter> interpreter_;
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<Loads> loads_;
    std::unique_ptr<Sounds> sounds_;
};

// ToInt32: a number wrapped to 32 bits (NaN and infinities give 0).
int32_t DoubleToInt32(double number);

}  // namespace flash::avm1
