// (being written)
#include "flash/avm1/Builtins.h"

namespace flash::avm1 {

void InstallMath(Machine&) {}

}  // namespace flash::avm1
