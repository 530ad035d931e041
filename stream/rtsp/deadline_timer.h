#pragma once
// A one-shot deadline of the stream-server road, measured on a monotonic
// clock that tests can replace (a wall clock would jump with the system
// time).
//
// Arm() takes the period in tenths of a second (200 = 20 s), at most 6000
// (600 s; longer periods are cut to that). A period of 0 or less leaves the
// timer disarmed. Expired() is true once the period has passed since
// arming; it then disarms, so it reports each expiry once.

#include <atomic>
#include <chrono>

namespace stream::rtsp {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::nanoseconds now() const = 0;
    // The process's steady clock.
    static const MonotonicClock& steady();
};

// A clock that moves only when told to; any thread may read or move it.
class ManualClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const override { return std::chrono::nanoseconds(now_.load()); }
    void advance(std::chrono::nanoseconds by) { now_.fetch_add(by.count()); }

private:
    std::atomic<std::chrono::nanoseconds::rep> now_{1'000'000'000};
};

class DeadlineTimer {
public:
    static constexpr int kMaxTenths = 6000;

    explicit DeadlineTimer(const MonotonicClock& clock = MonotonicClock::steady()) : clock_(&clock) {}

    void Arm(int tenthsOfSecond);
    bool IsArmed() const { return period_.count() != 0; }
    bool Expired();
    void Disarm() { period_ = std::chrono::nanoseconds(0); }

    const MonotonicClock& clock() const { return *clock_; }

private:
    const MonotonicClock* clock_;
    std::chrono::nanoseconds start_{0};
    std::chrono::nanoseconds period_{0};
};

}  // namespace stream::rtsp
