#include "platform/net/detail/wait.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>

namespace platform::net::detail {

namespace {

// Longest wait one Deadline accepts (about 24 days): keeps the time point
// arithmetic clear of overflow for absurd time-outs.
constexpr std::chrono::milliseconds kLongestWait{INT_MAX};

}  // namespace

Deadline::Deadline(std::chrono::milliseconds timeout)
    : end_(std::chrono::steady_clock::now() + std::clamp(timeout, std::chrono::milliseconds::zero(), kLongestWait))
{
}

int Deadline::remainingMs() const
{
    const auto left = end_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

int waitForEvents(int fd, short events, const Deadline& deadline)
{
    if (fd < 0) {
        // poll() would skip a negative descriptor and sleep the whole time.
        errno = EBADF;
        return -1;
    }
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, deadline.remainingMs());
        if (ready > 0) {
            if (entry.revents & POLLNVAL) {
                errno = EBADF;
                return -1;
            }
            return entry.revents;
        }
        if (ready == 0)
            return 0;
        if (errno != EINTR)
            return -1;
        // Interrupted: go round again with the time that is left.
    }
}

}  // namespace platform::net::detail
