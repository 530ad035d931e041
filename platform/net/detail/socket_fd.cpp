#include "platform/net/detail/socket_fd.h"

#include <cerrno>
#include <unistd.h>

namespace platform::net::detail {

void SocketFd::reset(int fd)
{
    if (fd_ >= 0 && fd_ != fd) {
        // close() is not retried on EINTR: on Linux the descriptor is gone
        // either way, and a retry could close one another thread just got.
        // errno is kept so that a failure reported before the clean-up
        // still reads right.
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

}  // namespace platform::net::detail
