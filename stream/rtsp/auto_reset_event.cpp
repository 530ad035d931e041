/*
 * A flag under the mutex holds the signal, and the condition variable only wakes waiters to look
 * at it. A set() before the wait is therefore kept, while several before one take count as one.
 * Successful takes clear the flag under the same lock.
 */
#include "stream/rtsp/auto_reset_event.h"

namespace stream::rtsp {

void AutoResetEvent::set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_one();
}

void AutoResetEvent::reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool AutoResetEvent::tryWait()
{
    std::lock_guard lock(mutex_);
    const bool taken = signalled_;
    signalled_ = false;
    return taken;
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds timeout, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // The result is the flag's last state, so a signal already there is taken even when stop is
    // requested.
    if (!changed_.wait_for(lock, stop, timeout, [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}

bool AutoResetEvent::wait(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait(lock, stop, [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}

}  // namespace stream::rtsp
