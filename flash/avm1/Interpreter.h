// The interpreter of action blocks: the SWF 3 to 8 action set, the stack, the scope chain,
// registers, constant pools, functions, with, try/catch/finally, and the variable and target
// path rules of Flash Player.
//
// The stack is shared by every block run in one movie frame (a block may leave values that the
// next one pops); NewFrame drops it. A block that is not in a DefineFunction2 has four registers
// of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm1/Value.h"

namespace flash::display {
class DisplayObject;
class MovieClip;
}  // namespace flash::display

namespace flash::avm1 {

class Machine;
class Marker;
class Object;
class ScriptFunction;
struct Frame;

class Interpreter {
public:
    explicit Interpreter(Machine& machine);
    ~Interpreter();

    // Runs a block with `target` (a display object's script object) as the current clip and
    // `this`; `clip` is the clip its timeline actions act on (the target's own display object
    // when null). ScriptThrow and ScriptAbort leave it.
    void Run(Object* target, std::span<const uint8_t> code, display::MovieClip* clip = nullptr);
    // Runs a script function's body (the caller has entered the call).
    Value RunFunction(ScriptFunction& function, const Value& self, Object* home,
                      std::span<const Value> args);
    // What a running script holds (stacks, scopes, registers) for the collector.
    void MarkRoots(Marker& marker);
    // True while a block or function runs.
    bool Running() const { return !frames_.empty(); }
    // The clip the running code belongs to (a function's: the clip that defined it); null when
    // no code runs or it belongs to none.
    display::MovieClip* CurrentClip() const;
    // A new movie frame: the shared stack starts empty.
    void NewFrame();

    // Target paths ("/a/b", "_root.a", "../b", "_level1") resolved from `start` as a script
    // would; null when the path leads nowhere.
    Object* ResolveTargetPath(Object* start, std::string_view path);

private:
    friend struct Ops;
    Machine& machine_;
    std::vector<Value> stack_;
    std::vector<Frame*> frames_;
    // The four registers of calls made while no block runs.
    Value sharedRegisters_[4];
    // The next function run is called by a call action of the running code: what its body
    // leaves on the stack stays there, under its result.
    bool callFromAction_ = false;
};

}  // namespace flash::avm1
