#pragma once
// A thread-safe list of message targets: the client windows that a worker's
// owner posts its notices to. Any thread may add, remove or take a snapshot.

#include "platform/window/message_target.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

class TargetList {
public:
    // Refuses 0 and a target already listed.
    bool add(TargetId target)
    {
        std::lock_guard lock(mutex_);
        if (target == 0 || std::find(targets_.begin(), targets_.end(), target) != targets_.end())
            return false;
        targets_.push_back(target);
        return true;
    }
    // False for a target that is not listed.
    bool remove(TargetId target)
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find(targets_.begin(), targets_.end(), target);
        if (it == targets_.end())
            return false;
        targets_.erase(it);
        return true;
    }
    // The targets in the order they were added.
    std::vector<TargetId> snapshot() const
    {
        std::lock_guard lock(mutex_);
        return targets_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<TargetId> targets_;
};

}  // namespace platform
