/*
 * Keeps the script timers in one vector and runs them from RunDue. Add appends a timer with a
 * fresh id and its first due time, and Remove erases one by id. RunDue keeps asking NextDue for
 * the earliest due timer, then erases or reschedules it and fires a copy. Fire turns script throws
 * and aborts into log lines, so the loop goes on after a failing callback. MarkRoots marks every
 * timer's function, object and arguments for the collector.
 */
#include "flash/avm1/Timers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "flash/avm1/Machine.h"
#include "flash/display/DisplayObject.h"

namespace flash::avm1 {

namespace {
bool OnStage(const display::DisplayObject* object) { return object && object->OnStage(); }
}  // namespace

Timers::Timers(Machine& machine) : machine_(machine) {}
Timers::~Timers() = default;

int32_t Timers::Add(Object* function, Object* object, std::string method, double interval,
                    std::vector<Value> args, bool once) {
    if (timers_.size() >= kMaxTimers) {
        machine_.Log("setInterval: too many timers at once; this one is refused");
        return 0;
    }
    // Ids stop at INT32_MAX so nextId_ cannot overflow; from then on every Add is refused with 0.
    if (nextId_ == INT32_MAX) return 0;
    // For example, an interval of 3 becomes kMinInterval, 10.
    if (!(interval >= kMinInterval)) interval = kMinInterval;  // also NaN
    Timer timer;
    timer.id = nextId_++;
    timer.function = function;
    timer.object = object;
    timer.method = std::move(method);
    timer.interval = interval;
    timer.due = machine_.Now() + interval;
    timer.args = std::move(args);
    timer.once = once;
    timers_.push_back(std::move(timer));
    return timers_.back().id;
}

bool Timers::Remove(int32_t id) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [id](const Timer& timer) { return timer.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

size_t Timers::NextDue(double now) const {
    size_t best = timers_.size();
    for (size_t i = 0; i < timers_.size(); ++i) {
        const Timer& timer = timers_[i];
        // A timer is skipped if it is not yet due or has already fired kMaxCatchUp times in this
        // run. Equal due times go to the lower id, which is the older timer.
        if (timer.due > now || timer.firedThisRun >= kMaxCatchUp) continue;
        if (best == timers_.size() || timer.due < timers_[best].due ||
            (timer.due == timers_[best].due && timer.id < timers_[best].id)) {
            best = i;
        }
    }
    return best;
}

void Timers::RunDue(const std::function<void()>& afterEach) {
    const double now = machine_.Now();
    // The counts are reset on each call, so the catch-up cap applies per frame end. `now` is read
    // once, so the loop ends when no timer is due by it or every due timer has hit the cap.
    for (Timer& timer : timers_) timer.firedThisRun = 0;
    for (;;) {
        const size_t index = NextDue(now);
        if (index == timers_.size()) break;
        Timer& timer = timers_[index];
        // A method timer on a movie clip that has left the stage ends without firing.
        if (!timer.function && timer.object && timer.object->Kind() == ObjectKind::MovieClip &&
            !OnStage(timer.object->AsDisplayObject())) {
            timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        ++timer.firedThisRun;
        // The timer's next time is set before the callback, which may clear the timer or add
        // others (the vector may move: the callback works on a copy).
        const Timer copy = timer;
        if (timer.once) {
            timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            timer.due += timer.interval;
            // Example: interval 10, due 0, now 200. After the tenth firing, due is 100, which is
            // still not after now, so the timer starts again at 210 instead of staying behind.
            if (timer.firedThisRun >= kMaxCatchUp && timer.due <= now) {
                timer.due = now + timer.interval;
            }
        }
        Fire(copy);
        if (afterEach) afterEach();
    }
}

void Timers::Fire(const Timer& timer) {
    try {
        if (timer.function) {
            machine_.Call(Value(timer.function), Value(), timer.args);
        } else if (timer.object) {
            machine_.CallMethod(Value(timer.object), timer.method, timer.args);
        }
    } catch (const ScriptThrow& thrown) {
        // Converting the thrown value can itself throw or abort; in that case the placeholder text
        // is logged.
        std::string text = "(not printable)";
        try {
            text = machine_.ToString(thrown.value);
        } catch (const ScriptThrow&) {
        } catch (const ScriptAbort&) {
        }
        machine_.Log("uncaught exception in a timer: " + text);
    } catch (const ScriptAbort& abort) {
        machine_.Log("timer script stopped: " + abort.reason);
    }
}

void Timers::Clear() {
    timers_.clear();
}

void Timers::MarkRoots(Marker& marker) {
    for (const Timer& timer : timers_) {
        if (timer.function) marker.Mark(timer.function);
        if (timer.object) marker.Mark(timer.object);
        for (const Value& arg : timer.args) marker.Mark(arg);
    }
}

}  // namespace flash::avm1
