// Thread priorities, best effort: a lack of permission is not an error.
#pragma once

#include <cstdint>

namespace mervane {

// Raises (negative) or lowers (positive) the scheduling priority of one thread, given by its
// system thread id, by `niceDelta` steps. Does nothing when the system does not allow it.
void AdjustThreadPriority(uint32_t threadId, int niceDelta);

}  // namespace mervane
