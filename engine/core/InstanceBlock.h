// Two 32-bit words shared by every process of the user that registered with the engine: the
// number of registrations and the first instance's main window. The words start at zero whenever
// no registered process is alive.
#pragma once

#include <cstdint>

namespace mervane {

struct InstanceWords {
    int32_t instanceCount;  // registrations since the block came into existence
    uint32_t mainWindow;    // low 32 bits of the window stored by SetMainWindow
};

// Maps the block (once per process) and joins the set of live processes; null when the
// runtime folder cannot be used. The process stays a member until it ends.
InstanceWords* AttachInstanceBlock();

}  // namespace mervane
