// (being written)
#include "flash/avm1/Builtins.h"

namespace flash::avm1 {

void InstallString(Machine&) {}

}  // namespace flash::avm1
