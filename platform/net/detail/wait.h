#pragma once

#include <chrono>

namespace platform::net::detail {

// A point in time a wait must not pass, measured on the steady clock.
class Deadline {
public:
    // A negative time-out counts as zero.
    explicit Deadline(std::chrono::milliseconds timeout);

    // Milliseconds left, rounded up so that a wait never wakes early and
    // spins, capped to what poll() takes; 0 once the deadline has passed.
    int remainingMs() const;

private:
    std::chrono::steady_clock::time_point end_;
};

// Waits with poll() until fd reports one of events (POLLIN / POLLOUT) or an
// error condition, or the deadline passes. Interrupted waits are resumed with
// the time that is left. Returns the reported events, 0 on time-out, or -1
// with errno (EBADF for a descriptor poll() calls invalid).
int waitForEvents(int fd, short events, const Deadline& deadline);

}  // namespace platform::net::detail
