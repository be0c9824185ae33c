// Scripted input (common/input/InputScript.h) replayed into a control as the window messages a
// host would send.
#pragma once

#include <functional>

#include "common/input/InputScript.h"

namespace flash {

class IOleInPlaceObjectWindowless;

// Sends one event to the control. `toClient` maps stage pixels to the control's client pixels.
void SendInputEvent(IOleInPlaceObjectWindowless& control, const input::Event& event,
                    const std::function<void(double&, double&)>& toClient);

}  // namespace flash
