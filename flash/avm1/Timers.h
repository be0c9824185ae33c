// setInterval, setTimeout and their clears: timers on the player's clock, run at frame ends in
// the order they fall due.
#pragma once

#include <cstdint>
#include <vector>

#include "flash/avm1/Value.h"

namespace flash::avm1 {

class Machine;
class Marker;

class Timers {
public:
    explicit Timers(Machine& machine);
    ~Timers();

    // Calls every timer that is due at Machine::Now().
    void RunDue();
    void Clear();
    void MarkRoots(Marker& marker);

private:
    Machine& machine_;
};

}  // namespace flash::avm1
