// setInterval and setTimeout on a fake clock: firing order, catching up within one frame end,
// clears from inside callbacks, the method form and the arguments.
#include "flash/avm1/Timers.h"
#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

class TimersLib : public LibTest {
protected:
    void SetUp() override {
        // The clock reads `now`, so time moves only when a test calls RunUntil.
        machine.SetClock([this] { return now; });
    }
    // A function that logs `name` and its first argument when called.
    Value Logger(std::string name) {
        return Value(machine.NewNative(
            [this, name](Machine& m, const Value&, std::span<const Value> args) -> Value {
                log.push_back(name + (args.empty() ? "" : ":" + m.ToString(args[0])));
                return Value();
            }));
    }
    // Sets the fake time, then runs in one RunDue pass every timer due by then, as at one frame
    // end.
    void RunUntil(double time) {
        now = time;
        machine.GetTimers().RunDue();
    }

    double now = 0;
    std::vector<std::string> log;
};

TEST_F(TimersLib, IdsCountFromOneAndTimersFireInTheOrderTheyFallDue) {
    EXPECT_EQ(Num(CallGlobal("setInterval", {Logger("a"), Value(100)})), 1);
    EXPECT_EQ(Num(CallGlobal("setTimeout", {Logger("b"), Value(50), Value("x")})), 2);
    EXPECT_EQ(Num(CallGlobal("setInterval", {Logger("c"), Value(100)})), 3);
    RunUntil(40);
    EXPECT_TRUE(log.empty());
    RunUntil(100);
    // At 100 the timeout b (due at 50) fires first. a and c, both due at 100, follow in creation
    // order, and the timeout is then gone.
    EXPECT_EQ(log, (std::vector<std::string>{"b:x", "a", "c"}));
    log.clear();
    RunUntil(300);
    // Between 100 and 300 each interval falls due at 200 and 300, interleaved by due time. Only
    // the two intervals remain.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "a", "c"}));
    EXPECT_EQ(machine.GetTimers().Count(), 2u);
}

TEST_F(TimersLib, ShortIntervalsCatchUpWithinOneFrameEndUpToALimit) {
    CallGlobal("setInterval", {Logger("fast"), Value(20)});
    RunUntil(83);
    // A 20 ms interval is due at 20, 40, 60 and 80 by time 83, so four calls come out of one
    // RunDue.
    EXPECT_EQ(log.size(), 4u);
    log.clear();
    // Far behind: at most kMaxCatchUp calls, then it starts again from the present.
    RunUntil(10'000);
    EXPECT_EQ(log.size(), static_cast<size_t>(flash::avm1::Timers::kMaxCatchUp));
    log.clear();
    RunUntil(10'019);
    // After the capped catch-up the next due time counts from 10'000, so nothing fires at 10'019
    // and one call fires at 10'020.
    EXPECT_TRUE(log.empty());
    RunUntil(10'020);
    EXPECT_EQ(log.size(), 1u);
    // Below the smallest interval.
    log.clear();
    machine.GetTimers().Clear();
    CallGlobal("setInterval", {Logger("tiny"), Value(1)});
    RunUntil(10'029);
    // The 1 ms interval, created at 10'020, does nothing by 10'029 and fires once at 10'030, so
    // here it runs as if it were 10 ms.
    EXPECT_TRUE(log.empty());
    RunUntil(10'030);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TimersLib, ClearsFromInsideACallbackAndTheMethodForm) {
    const Value target = Obj({});
    target.GetObject()->Set("tick", Logger("tick"));
    // The method form takes the object, the method name, the interval 10, and then 7, which is
    // passed to each call and gives "tick:7".
    const double methodId = Num(CallGlobal("setInterval", {target, Value("tick"), Value(10), Value(7)}));
    const Value clearer(machine.NewNative([this, methodId](Machine& m, const Value&, std::span<const Value>) {
        log.push_back("clear");
        m.Call(m.Global()->Get("clearInterval"), Value(), std::vector<Value>{Value(methodId)});
        return Value();
    }));
    // The timeout at 15 clears the interval between its call at 10 and its next one due at 20.
    // tick therefore runs once, although RunUntil(30) covers three periods.
    CallGlobal("setTimeout", {clearer, Value(15)});
    RunUntil(30);
    EXPECT_EQ(log, (std::vector<std::string>{"tick:7", "clear"}));
    EXPECT_EQ(machine.GetTimers().Count(), 0u);
    // clearTimeout and clearInterval are one function.
    EXPECT_EQ(Global("clearTimeout").GetObject(), Global("clearInterval").GetObject());
}

TEST_F(TimersLib, RefusedForms) {
    // A string in the function's place with no method name, a missing interval and an undefined
    // interval each give undefined and register nothing.
    EXPECT_TRUE(CallGlobal("setInterval", {Value("notAFunction"), Value(10)}).IsUndefined());
    EXPECT_TRUE(CallGlobal("setInterval", {Logger("x")}).IsUndefined());
    EXPECT_TRUE(CallGlobal("setInterval", {Logger("x"), Value()}).IsUndefined());
    EXPECT_EQ(machine.GetTimers().Count(), 0u);
}

TEST_F(TimersLib, AThrowingCallbackEndsAloneAndTheOthersRun) {
    const Value thrower(machine.NewNative([](Machine&, const Value&, std::span<const Value>) -> Value {
        throw flash::avm1::ScriptThrow{Value("boom")};
    }));
    std::vector<std::string> logged;
    machine.SetLogOutput([&logged](std::string_view line) { logged.emplace_back(line); });
    CallGlobal("setInterval", {thrower, Value(10)});
    CallGlobal("setInterval", {Logger("after"), Value(10)});
    RunUntil(10);
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    // The throw is written to the log output instead of leaving RunDue, and the second interval
    // still runs.
    EXPECT_FALSE(logged.empty());
}

}  // namespace
}  // namespace avm1_lib_test
