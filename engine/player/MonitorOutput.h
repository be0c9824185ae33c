// Where the audio monitor's sound goes: the system's sound device through SDL, or, when no device
// opens, a clock that consumes the sound at the device's rate so the movie keeps its real-time
// pace without being heard.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/player/AudioEndpoint.h"

namespace mervane {

// An output consumes what is written to it in real time. Played() never passes Written(); an
// output that ran dry waits for the next write instead of counting silence as played.
class MonitorOutput {
public:
    virtual ~MonitorOutput() = default;
    // data null: silence. False when the output refused the bytes.
    virtual bool Write(const uint8_t* data, uint32_t bytes) = 0;
    virtual uint64_t Played() = 0;
    virtual AudioMonitorOutput Kind() const = 0;
    uint64_t Written() const { return written_; }

protected:
    uint64_t written_ = 0;
};

// The system's sound device; when none opens (logged), the clock.
std::unique_ptr<MonitorOutput> OpenMonitorOutput();
// Lets go of what the sound library keeps for the calling thread (its error text, for threads it
// did not create). Last thing on a thread that opened an output, after the output is gone.
void EndMonitorOutputThread();

}  // namespace mervane
