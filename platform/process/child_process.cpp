#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

namespace {

std::string errnoText(int err)
{
    return std::generic_category().message(err);
}

// Children whose objects were destroyed while they ran. They are reaped
// later so that none is left as a zombie. Never destroyed: objects may go
// away during exit.
struct DetachedChildren {
    std::mutex mutex;
    std::vector<pid_t> pids;
};

DetachedChildren& detached()
{
    static DetachedChildren* instance = new DetachedChildren;
    return *instance;
}

pid_t waitpidNoHang(pid_t pid, int* status)
{
    pid_t r;
    do {
        r = ::waitpid(pid, status, WNOHANG);
    } while (r == -1 && errno == EINTR);
    return r;
}

// A descriptor that becomes readable when the child ends, or -1 where the
// kernel has no pidfd. Opened while the child is not yet reaped, so the pid
// cannot have been reused. pidfds are close-on-exec.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Checks what exec would refuse, so that a bad program fails in start()
// with a clear reason. Returns 0 or an errno value.
int checkExecutable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EACCES;
    if (::access(path.c_str(), X_OK) != 0)
        return errno;
    return 0;
}

int checkDirectory(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (::access(path.c_str(), X_OK) != 0)
        return errno;
    return 0;
}

// posix_spawn attributes and file actions, released on every path.
class SpawnSetup {
public:
    SpawnSetup()
    {
        attrOk_ = ::posix_spawnattr_init(&attr_) == 0;
        actionsOk_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    }
    ~SpawnSetup()
    {
        if (attrOk_)
            ::posix_spawnattr_destroy(&attr_);
        if (actionsOk_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns 0 or an errno value.
    // `descriptor3`: a descriptor of this process the child gets as its
    // descriptor 3, or -1. It must not be 0 to 3 itself (the caller hands a
    // copy above them).
    int prepare(const std::string& workingDir, int descriptor3)
    {
        if (!attrOk_ || !actionsOk_)
            return ENOMEM;
        // No blocked signals, and every signal at its default action: the
        // child must not inherit what this process blocks or ignores.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        int rc = ::posix_spawnattr_setsigmask(&attr_, &none);
        if (rc == 0)
            rc = ::posix_spawnattr_setsigdefault(&attr_, &all);
        if (rc == 0)
            rc = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // Only stdin, stdout and stderr pass to the child, whatever other
        // descriptors lack close-on-exec.
        if (rc == 0 && descriptor3 >= 0)
            rc = ::posix_spawn_file_actions_adddup2(&actions_, descriptor3, 3);
        if (rc == 0)
            rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, descriptor3 >= 0 ? 4 : 3);
        if (rc == 0 && !workingDir.empty())
            rc = ::posix_spawn_file_actions_addchdir_np(&actions_, workingDir.c_str());
        return rc;
    }

    const posix_spawnattr_t* attr() const { return &attr_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
    bool attrOk_ = false;
    bool actionsOk_ = false;
};

}  // namespace

ChildProcess::~ChildProcess()
{
    reset();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      active_(other.active_),
      pidFd_(other.pidFd_),
      exitCode_(other.exitCode_),
      error_(std::move(other.error_)),
      killOnDestroy_(other.killOnDestroy_),
      descriptor3_(other.descriptor3_)
{
    other.active_ = false;
    other.pidFd_ = -1;
    other.pid_ = 0;
    other.exitCode_.reset();
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        reset();
        pid_ = other.pid_;
        active_ = other.active_;
        pidFd_ = other.pidFd_;
        exitCode_ = other.exitCode_;
        error_ = std::move(other.error_);
        killOnDestroy_ = other.killOnDestroy_;
        descriptor3_ = other.descriptor3_;
        other.active_ = false;
        other.pidFd_ = -1;
        other.pid_ = 0;
        other.exitCode_.reset();
    }
    return *this;
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir)
{
    if (running()) {
        error_ = "cannot start " + program + ": the previous child still runs";
        return false;
    }
    reapDetached();
    closePidFd();
    exitCode_.reset();
    error_.clear();

    auto fail = [&](int err) {
        error_ = "cannot start " + program + ": " + errnoText(err);
        return false;
    };

    if (program.empty() || program.find('\0') != std::string::npos)
        return fail(EINVAL);
    for (const std::string& a : args)
        if (a.find('\0') != std::string::npos)
            return fail(EINVAL);

    const bool searchPath = program.find('/') == std::string::npos;
    std::string path = program;
    if (!searchPath && path.front() != '/') {
        // A relative path means relative to our own current folder, not to
        // the child's working folder.
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return fail(errno);
        path = std::string(cwd) + "/" + path;
    }
    if (!searchPath) {
        if (int err = checkExecutable(path))
            return fail(err);
    }
    if (!workingDir.empty()) {
        if (int err = checkDirectory(workingDir)) {
            error_ = "cannot start " + program + " in " + workingDir + ": " + errnoText(err);
            return false;
        }
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The descriptor to hand over is copied above 3 first, so that dup2
    // always makes a fresh descriptor 3 without close-on-exec, whatever
    // number the caller's descriptor has.
    int handed = -1;
    if (descriptor3_ >= 0) {
        handed = ::fcntl(descriptor3_, F_DUPFD_CLOEXEC, 4);
        if (handed < 0)
            return fail(errno);
    }
    struct CloseHanded {
        int fd;
        ~CloseHanded()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeHanded{handed};

    SpawnSetup setup;
    if (int err = setup.prepare(workingDir, handed))
        return fail(err);

    pid_t child = 0;
    // glibc reports exec failures (missing file, no permission) as the
    // result of posix_spawn itself.
    const int rc = searchPath
                       ? ::posix_spawnp(&child, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ)
                       : ::posix_spawn(&child, path.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
    if (rc != 0)
        return fail(rc);

    pid_ = child;
    active_ = true;
    pidFd_ = openPidFd(child);
    return true;
}

bool ChildProcess::running()
{
    if (!active_)
        return false;
    int status = 0;
    const pid_t r = waitpidNoHang(pid_, &status);
    if (r == 0)
        return true;
    if (r == pid_) {
        markEnded(status);
    } else {
        // Someone else reaped it (for example SIGCHLD set to SIG_IGN).
        error_ = "lost track of child " + std::to_string(pid_) + ": " + errnoText(errno);
        active_ = false;
        closePidFd();
    }
    return false;
}

std::optional<int> ChildProcess::exitCode()
{
    running();
    return exitCode_;
}

bool ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds::zero());
    auto step = std::chrono::milliseconds(1);
    bool pidFdReady = false;
    while (running()) {
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                          std::chrono::milliseconds(1);
        if (pidFd_ >= 0 && !pidFdReady) {
            pollfd p{pidFd_, POLLIN, 0};
            const int ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30));
            const int r = ::poll(&p, 1, ms);
            if (r > 0)
                pidFdReady = true;  // ended; from now on only waitpid tells
            else if (r < 0 && errno != EINTR)
                closePidFd();  // fall back to polling waitpid
        } else {
            std::this_thread::sleep_for(std::min(step, left));
            step = std::min(step * 2, std::chrono::milliseconds(20));
        }
    }
    return true;
}

void ChildProcess::terminate(std::chrono::milliseconds grace)
{
    if (!running())
        return;
    // The child is not yet reaped, so its pid still names it.
    ::kill(pid_, SIGTERM);
    if (waitFor(grace))
        return;
    ::kill(pid_, SIGKILL);
    if (!waitFor(std::chrono::seconds(10)))
        error_ = "child " + std::to_string(pid_) + " did not end after SIGKILL";
}

int ChildProcess::reapDetached()
{
    DetachedChildren& d = detached();
    std::lock_guard lock(d.mutex);
    std::erase_if(d.pids, [](pid_t pid) {
        int status = 0;
        return waitpidNoHang(pid, &status) != 0;  // reaped, or no longer ours
    });
    return static_cast<int>(d.pids.size());
}

void ChildProcess::reset()
{
    if (killOnDestroy_)
        terminate();
    if (running()) {
        DetachedChildren& d = detached();
        std::lock_guard lock(d.mutex);
        d.pids.push_back(pid_);
        active_ = false;
    }
    closePidFd();
}

void ChildProcess::markEnded(int status)
{
    if (WIFEXITED(status))
        exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode_ = 128 + WTERMSIG(status);
    active_ = false;
    closePidFd();
}

void ChildProcess::closePidFd()
{
    if (pidFd_ >= 0) {
        ::close(pidFd_);
        pidFd_ = -1;
    }
}

}  // namespace platform
