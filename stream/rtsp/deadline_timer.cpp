/*
 * The timer is polled: Arm() notes a start and a period, and Expired() compares the elapsed time
 * with them. A zero period means disarmed.
 */
#include "stream/rtsp/deadline_timer.h"

#include <algorithm>

namespace stream::rtsp {

namespace {

class SteadyClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace

const MonotonicClock& MonotonicClock::steady()
{
    static const SteadyClock clock;
    return clock;
}

void DeadlineTimer::Arm(int tenthsOfSecond)
{
    if (tenthsOfSecond <= 0) {
        Disarm();
        return;
    }
    // Arming a running timer starts it afresh from now.
    start_ = clock_->now();
    period_ = std::chrono::milliseconds(100) * std::min(tenthsOfSecond, kMaxTenths);
}

bool DeadlineTimer::Expired()
{
    // Elapsed time equal to the period already counts as expired.
    if (!IsArmed() || clock_->now() - start_ < period_)
        return false;
    Disarm();
    return true;
}

}  // namespace stream::rtsp
