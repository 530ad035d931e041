#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Owns one started child program. Never uses a shell: the program gets the
// argument vector as given. Movable, not copyable, not thread-safe (one
// owner at a time).
//
// The child starts with stdin, stdout and stderr of this process and no
// other descriptor (but one handed over by setDescriptor3), with no blocked signals and every signal at its default
// action.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program; the child sees argv = {program, args...}. A program
    // name without '/' is looked up in PATH. workingDir, when not empty, is
    // the child's current directory. Returns false, with the reason in
    // error(), when the program cannot be started (missing, not executable,
    // bad working folder) or a child of this object still runs.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::string& workingDir = {});

    // True while the child runs; reaps it once it has ended.
    bool running();
    // The started child's process id; 0 before the first start.
    pid_t pid() const { return pid_; }
    // The exit status once the child has ended and was reaped; a child ended
    // by a signal gives 128 + the signal number.
    std::optional<int> exitCode();
    // True when the child has ended (or was never started) within timeout.
    bool waitFor(std::chrono::milliseconds timeout);
    // Asks the child to end (SIGTERM), waits up to grace, then kills it
    // (SIGKILL) and reaps it. Does nothing when no child runs.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

    // Why the last start failed, or what went wrong while watching the child.
    std::string error() const { return error_; }

    // By default a child outlives its object (alarm programs must keep
    // running); such a child is reaped later by reapDetached(). With
    // setKillOnDestroy(true) the destructor terminates it instead.
    void setKillOnDestroy(bool kill) { killOnDestroy_ = kill; }

    // Hands `fd` to the children started from now on as their descriptor 3
    // (the only descriptor besides stdin, stdout and stderr); -1, the
    // default, hands none over. The descriptor stays this object's caller's:
    // start() neither closes it nor keeps it.
    void setDescriptor3(int fd) { descriptor3_ = fd; }

    // Reaps detached children (left running by destroyed objects) that have
    // ended; returns how many are still running. start() calls it too.
    static int reapDetached();

private:
    void reset();  // what the destructor does: terminate or detach
    void markEnded(int status);
    void closePidFd();

    pid_t pid_ = 0;
    bool active_ = false;  // started and not yet reaped
    int pidFd_ = -1;       // a pidfd for the child where the kernel has them
    std::optional<int> exitCode_;
    std::string error_;
    bool killOnDestroy_ = false;
    int descriptor3_ = -1;
};

}  // namespace platform
