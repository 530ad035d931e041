#pragma once
// A real write error for the recording tests: while a FileSizeLimit lives,
// this process may not make any file longer than `bytes` (the soft
// RLIMIT_FSIZE), and SIGXFSZ is ignored, so a write that reaches the limit
// lands in part and the next one fails with EFBIG, as writes fail on a full
// disk. Both are put back when it goes. Only the soft limit is lowered, so
// the old one can always be restored; every test runs in its own process
// under ctest, and nothing else in it writes files meanwhile.

#include <signal.h>
#include <sys/resource.h>

namespace recordingtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0 || ::sigaction(SIGXFSZ, &ignore, &savedAction_) != 0)
            return;
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = (saved_.rlim_max == RLIM_INFINITY || bytes <= saved_.rlim_max) &&
                  ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        if (!active_)
            ::sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    ~FileSizeLimit()
    {
        if (!active_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set (the test cannot run).
    bool active() const { return active_; }

private:
    rlimit saved_{};
    struct sigaction savedAction_ {};
    bool active_ = false;
};

}  // namespace recordingtest
