// The seam between the display library and a script machine. The player hands every script it
// meets to the machine it was given; the machine reaches back into clips through the display
// library's own classes. The display library never depends on a machine's library: a machine
// (flash/avm1) is built on top of the display library and given to the player by whoever
// assembles one (the control). Without one, the player runs the timeline subset of
// FrameActions.h.
#pragma once

#include <cstdint>
#include <span>

namespace flash::display {

class MovieClip;
class MoviePlayer;

class ScriptMachine {
public:
    virtual ~ScriptMachine() = default;
    // A frame's DoAction block for `clip`, run after every clip has advanced, in queue order.
    virtual void RunFrameActions(MoviePlayer& player, MovieClip& clip,
                                 std::span<const uint8_t> code) = 0;
};

// The machine the display library carries: stop, play, the gotos and tellTarget.
ScriptMachine& TimelineActions();

}  // namespace flash::display
