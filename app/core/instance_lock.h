#pragma once
// The single-instance rule: the running program holds an exclusive lock on a
// lock file in its program folder for as long as it runs. The kernel drops
// the lock when the process ends, however it ends, so a crash leaves no
// stale lock behind; another user's program folder is another lock.

#include <filesystem>

namespace app::core {

inline constexpr const char* kInstanceLockFileName = "kd-m5u.lock";

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Outcome {
        Acquired,      // this is the only instance
        HeldElsewhere, // another instance holds the lock
        Unavailable,   // the lock file cannot be made (read-only folder): not known
    };

    // Takes the lock of `programFolder` (the file is created private, 0600).
    Outcome acquire(const std::filesystem::path& programFolder);
    // Gives the lock up; acquire() may be called again.
    void release();

private:
    int fd_ = -1;
};

}  // namespace app::core
