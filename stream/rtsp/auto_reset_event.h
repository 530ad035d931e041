#pragma once
// An event that wakes one waiter and then clears itself, as the threads of
// the stream link hand work to each other: set() leaves it signalled until
// one wait takes it. Waits without a limit take a stop token, so that they
// also end when the thread that waits is being stopped.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace stream::rtsp {

class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void set();
    // Clears a signal nobody took.
    void reset();

    // Takes the signal if it is there, without waiting.
    bool tryWait();
    // Waits up to timeout; true when the signal was taken.
    bool waitFor(std::chrono::milliseconds timeout);
    // The same, also ending (false) when stop is requested.
    bool waitFor(std::chrono::milliseconds timeout, std::stop_token stop);
    // Waits until the signal comes (true) or stop is requested (false).
    bool wait(std::stop_token stop);

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool signalled_ = false;
};

}  // namespace stream::rtsp
