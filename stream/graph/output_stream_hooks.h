#pragma once
// What an output stream of the push source may be given from outside: a
// supplier that fills its samples instead of its own source, and an
// observer of the phase times of every sample it hands on. Set on the
// graph's thread, used on the output's streaming thread.

#include "stream/graph/media_sample.h"
#include "stream/graph/result_codes.h"

#include <chrono>
#include <functional>
#include <mutex>

namespace stream::graph {

class OutputStreamHooks {
public:
    // Waits until the time given; false when a command ended the wait.
    using Wait = std::function<bool(Clock::time_point until)>;
    // Fills `sample` with the next data and times it: kOk (an empty sample
    // delivers nothing), or kFalse when the stream has ended.
    using Supplier = std::function<Result(MediaSample& sample, const Wait& wait)>;
    // Told the three phase times (get buffer, fill, deliver) of a sample.
    using PhaseObserver =
        std::function<void(std::chrono::microseconds, std::chrono::microseconds, std::chrono::microseconds)>;

    void setSupplier(Supplier supplier)
    {
        std::lock_guard lock(mutex_);
        supplier_ = std::move(supplier);
    }
    Supplier supplier() const
    {
        std::lock_guard lock(mutex_);
        return supplier_;
    }

    void setPhaseObserver(PhaseObserver observer)
    {
        std::lock_guard lock(mutex_);
        phaseObserver_ = std::move(observer);
    }
    // Tells the observer, if there is one, outside the lock.
    void notePhaseTimes(std::chrono::microseconds getBuffer, std::chrono::microseconds fill,
                        std::chrono::microseconds deliver) const
    {
        PhaseObserver observer;
        {
            std::lock_guard lock(mutex_);
            observer = phaseObserver_;
        }
        if (observer)
            observer(getBuffer, fill, deliver);
    }

private:
    mutable std::mutex mutex_;
    Supplier supplier_;
    PhaseObserver phaseObserver_;
};

}  // namespace stream::graph
