// (being written)
#include "flash/avm1/Timers.h"

namespace flash::avm1 {

Timers::Timers(Machine& machine) : machine_(machine) {}
Timers::~Timers() = default;
void Timers::RunDue() {}
void Timers::Clear() {}
void Timers::MarkRoots(Marker&) {}

}  // namespace flash::avm1
