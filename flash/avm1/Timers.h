// setInterval, setTimeout and their clears: timers on the player's clock (Machine::Now), run at
// frame ends in the order they fall due.
//
// Flash Player runs intervals by the clock, not by the frame: an interval shorter than a frame
// fires several times in one frame end, each time its due time has come. Ids count from 1 and
// are never reused. Intervals below 10 ms run every 10 ms. A timer that falls far behind fires
// at most kMaxCatchUp times in one frame end and then starts again from the present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flash/avm1/Value.h"

namespace flash::avm1 {

class Machine;
class Marker;
class Object;

class Timers {
public:
    static constexpr double kMinInterval = 10;
    static constexpr int kMaxCatchUp = 10;
    // Timers alive at once; setInterval past it is refused (gives undefined) with a log line.
    static constexpr size_t kMaxTimers = 100'000;

    explicit Timers(Machine& machine);
    ~Timers();

    // A timer that calls `function` (with `this` undefined), or, with `function` null, the
    // method `method` of `object`, with `args`, every `interval` milliseconds from now (once
    // with `once`). Gives its id, or 0 when refused.
    int32_t Add(Object* function, Object* object, std::string method, double interval,
                std::vector<Value> args, bool once);
    // clearInterval and clearTimeout: false when no timer has the id.
    bool Remove(int32_t id);
    size_t Count() const { return timers_.size(); }

    // Calls every timer that is due at Machine::Now(), earliest first (equal times by id). A
    // script error in one callback ends that callback alone, with a log line. `afterEach`, when
    // given, runs after every callback (the player runs the actions a callback queued).
    void RunDue(const std::function<void()>& afterEach = {});
    void Clear();
    void MarkRoots(Marker& marker);

private:
    struct Timer {
        int32_t id = 0;
        Object* function = nullptr;
        Object* object = nullptr;
        std::string method;
        double interval = 0;
        double due = 0;
        std::vector<Value> args;
        bool once = false;
        int firedThisRun = 0;
    };

    // The index of the earliest due timer at `now`, or the size when none is due.
    size_t NextDue(double now) const;
    void Fire(const Timer& timer);

    Machine& machine_;
    std::vector<Timer> timers_;
    int32_t nextId_ = 1;
};

}  // namespace flash::avm1
