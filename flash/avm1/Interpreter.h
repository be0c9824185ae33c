// The interpreter of action blocks: the SWF 3 to 8 action set, the stack, the scope chain,
// registers, constant pools, functions, with, try/catch/finally, and the variable and target
// path rules of Flash Player.
#pragma once

#include <cstdint>
#include <span>

#include "flash/avm1/Value.h"

namespace flash::display {
class DisplayObject;
}

namespace flash::avm1 {

class Machine;
class Marker;
class Object;

class Interpreter {
public:
    explicit Interpreter(Machine& machine);
    ~Interpreter();

    // Runs a block with `target` (a display object's script object) as the current clip and
    // `this`. ScriptThrow and ScriptAbort leave it.
    void Run(Object* target, std::span<const uint8_t> code);
    // What a running script holds (stacks, scopes, registers) for the collector.
    void MarkRoots(Marker& marker);

private:
    Machine& machine_;
};

}  // namespace flash::avm1
