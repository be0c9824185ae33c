// (being written)
#include "flash/avm1/Stage.h"

namespace flash::avm1 {

Stage::Stage(Machine& machine) : machine_(machine) {}
Stage::~Stage() = default;
Object* Stage::ObjectOf(display::DisplayObject&) { return nullptr; }
Object* Stage::Level(int) { return nullptr; }
void Stage::MarkRoots(Marker&) {}
void Stage::Clear() {}

}  // namespace flash::avm1
