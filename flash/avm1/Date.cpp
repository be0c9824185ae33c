// (being written)
#include "flash/avm1/Builtins.h"

namespace flash::avm1 {

void InstallDate(Machine&) {}

}  // namespace flash::avm1
