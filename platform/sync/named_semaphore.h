#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace platform {

// A counting semaphore with a maximum, known by name inside this process.
//
// A NamedSemaphore is a handle. Copies share the same semaphore; the named
// semaphore lives while any handle to it exists, and its name is free again
// once the last handle is closed or destroyed. Names compare exactly (case
// matters).
//
// Waiting and releasing are thread-safe on the shared semaphore. One handle
// object is like a std::shared_ptr: do not close() or assign it while another
// thread is using that same object; give each thread its own copy instead.
class NamedSemaphore {
public:
    NamedSemaphore() = default;  // an invalid handle

    // Creates the semaphore, or opens the live one of that name (the counts
    // are then ignored). Invalid counts (maximumCount < 1, initialCount < 0
    // or > maximumCount) give an invalid handle.
    static NamedSemaphore create(const std::string& name, int initialCount, int maximumCount);

    // The live semaphore of that name, or an invalid handle when there is none.
    static NamedSemaphore open(const std::string& name);

    bool valid() const { return state_ != nullptr; }
    const std::string& name() const;  // empty for an invalid handle

    // Takes one unit, waiting as long as needed. False for an invalid handle.
    bool wait();
    // Takes one unit; false when none came within the time-out (a negative
    // time-out counts as zero) or the handle is invalid.
    bool wait(std::chrono::milliseconds timeout);
    // Takes one unit when one is there, without waiting.
    bool tryWait();

    // Adds count units and wakes waiters. Refused (false, count unchanged)
    // when count <= 0, when the count would pass the maximum, or for an
    // invalid handle. On success *previousCount, when given, receives the
    // count before the release.
    bool release(int count = 1, int* previousCount = nullptr);

    // The current count (0 for an invalid handle); for tests and diagnostics.
    int count() const;
    int maximumCount() const;

    // Drops this handle; it becomes invalid.
    void close() { state_.reset(); }

    struct State;  // shared by every handle of one name

private:
    explicit NamedSemaphore(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace platform
