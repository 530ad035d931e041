#pragma once
// The single-instance rule: the running program holds an exclusive lock on a
// lock file for as long as it runs. The kernel drops the lock when the
// process ends, however it ends, so a crash leaves no stale lock behind.
//
// The lock file lives in the user's runtime folder, not in the program
// folder, so the rule holds when the program folder is read-only; its name
// is made from the program folder's full path, so each program folder has
// a lock of its own (another user's program folder is another lock).

#include <filesystem>
#include <optional>
#include <string>

namespace app::core {

// The folder of the user's instance locks: $XDG_RUNTIME_DIR when it names a
// folder of this user that only this user can enter, else
// <temp folder>/kd-m5u-<uid>, made 0700 when missing and used only when it
// is this user's and no link. nullopt when neither can be used.
std::optional<std::filesystem::path> instanceLockFolder();

// The lock file's name for `programFolder`: kd-m5u-<hash>.lock, the hash
// taken over the folder's absolute path with links resolved as far as the
// folder exists.
std::string instanceLockName(const std::filesystem::path& programFolder);

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Outcome {
        Acquired,      // this is the only instance
        HeldElsewhere, // another instance holds the lock
        Unavailable,   // the lock folder cannot be used: not known
    };

    // Takes the lock of `programFolder` in instanceLockFolder() (the file
    // is created private, 0600).
    Outcome acquire(const std::filesystem::path& programFolder);
    // The same in `lockFolder`.
    Outcome acquire(const std::filesystem::path& programFolder, const std::filesystem::path& lockFolder);
    // Gives the lock up; acquire() may be called again.
    void release();

private:
    int fd_ = -1;
};

}  // namespace app::core
