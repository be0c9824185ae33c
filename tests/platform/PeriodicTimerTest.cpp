#include "engine/platform/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <thread>

namespace mervane {
namespace {

TEST(PeriodicTimer, TicksAndCountsMissedPeriods) {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.valid());
    ASSERT_TRUE(timer.Start(2000));  // 2 ms
    EXPECT_GE(timer.Wait(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(timer.Wait(), 2u);  // the periods that passed meanwhile are reported together
}

TEST(PeriodicTimer, CancelReleasesAWaiter) {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(60'000'000));  // a minute: only Cancel can end the wait
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        timer.Cancel();
    });
    EXPECT_EQ(timer.Wait(), 0u);
    canceller.join();
}

TEST(PeriodicTimer, RefusesAZeroPeriod) {
    PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0));
}

}  // namespace
}  // namespace mervane
