#include "engine/platform/PeriodicTimer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <cerrno>

namespace mervane {

PeriodicTimer::PeriodicTimer()
    : timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      cancel_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool PeriodicTimer::Start(uint64_t periodMicroseconds, uint64_t firstDelayMicroseconds) {
    if (!valid() || periodMicroseconds == 0) return false;
    if (firstDelayMicroseconds == 0) firstDelayMicroseconds = periodMicroseconds;
    itimerspec timing{};
    timing.it_interval.tv_sec = static_cast<time_t>(periodMicroseconds / 1000000);
    timing.it_interval.tv_nsec = static_cast<long>((periodMicroseconds % 1000000) * 1000);
    timing.it_value.tv_sec = static_cast<time_t>(firstDelayMicroseconds / 1000000);
    timing.it_value.tv_nsec = static_cast<long>((firstDelayMicroseconds % 1000000) * 1000);
    return ::timerfd_settime(timer_.get(), 0, &timing, nullptr) == 0;
}

void PeriodicTimer::Stop() {
    if (!valid()) return;
    itimerspec timing{};
    ::timerfd_settime(timer_.get(), 0, &timing, nullptr);
}

uint64_t PeriodicTimer::Wait() {
    if (!valid()) return 0;
    for (;;) {
        pollfd fds[2] = {{timer_.get(), POLLIN, 0}, {cancel_.get(), POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] ssize_t n = ::read(cancel_.get(), &value, sizeof(value));
            return 0;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t expirations = 0;
            if (::read(timer_.get(), &expirations, sizeof(expirations)) == sizeof(expirations) &&
                expirations > 0) {
                return expirations;
            }
        }
    }
}

void PeriodicTimer::Cancel() {
    if (!cancel_) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(cancel_.get(), &one, sizeof(one));
}

}  // namespace mervane
