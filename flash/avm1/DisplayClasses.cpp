// (being written)
#include "flash/avm1/Builtins.h"

namespace flash::avm1 {

void InstallDisplayClasses(Machine&) {}

}  // namespace flash::avm1
