// A periodic timer on a timerfd: Wait() returns once per period (the number of periods that
// elapsed since the last Wait, at least 1), or 0 when Cancel() was called from another thread.
#pragma once

#include <cstdint>

#include "engine/platform/UniqueFd.h"

namespace mervane {

class PeriodicTimer {
public:
    PeriodicTimer();
    bool valid() const { return static_cast<bool>(timer_) && static_cast<bool>(cancel_); }

    // Starts (or restarts) ticking every periodMicroseconds, the first tick after
    // firstDelayMicroseconds (one period when 0).
    bool Start(uint64_t periodMicroseconds, uint64_t firstDelayMicroseconds = 0);
    void Stop();
    uint64_t Wait();
    // Makes a current or the next Wait return 0; safe from any thread.
    void Cancel();

private:
    UniqueFd timer_;
    UniqueFd cancel_;
};

}  // namespace mervane
