// Scripted input during a recording: the events of an input script (flash/control/InputScript.h)
// replayed into the control on the player thread, the events up to the k-th "Wait" after the k-th
// recorded frame, counted from the first one. A batch can so press a movie's "Play" button.
#pragma once

#include <cstdint>
#include <string>

#include "mervane/Records.h"

namespace mervane {

// Reads the script for the next recording of this process; an empty path forgets it. False with
// the reason when the file cannot be read or is not an input script.
bool LoadInputScript(const std::string& path, std::string* error);
// The recording starts: the script plays from its first event (player thread).
void ArmInputScript();
// After each recorded clock step (player thread): the events of that frame. True when events
// were sent.
bool ReplayInputStep();
// The recording ended.
void DisarmInputScript();

}  // namespace mervane

// Ordinal 84 (mervane/Exports.h: PFN_SetInputScript).
extern "C" BOOL32 SetInputScript(const char* path, char* reason, int32_t capacity);
