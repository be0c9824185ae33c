// (being written)
#include "flash/avm1/Builtins.h"

namespace flash::avm1 {

void InstallErrorAndGlobals(Machine&) {}

}  // namespace flash::avm1
