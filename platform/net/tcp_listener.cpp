#include "platform/net/tcp_listener.h"

#include "platform/net/detail/socket_ops.h"
#include "platform/net/detail/wait.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace platform::net {

namespace {

// Errors that concern only the connection being taken (it died in the queue,
// or a network error was pending on it): the listener itself is fine and the
// next connection can be taken, as accept(2) advises for TCP.
bool isOneConnectionsFault(int error)
{
    switch (error) {
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool TcpListener::listen(const Endpoint& local, int backlog)
{
    fd_.reset(detail::openSocket(SOCK_STREAM));
    if (!fd_.valid())
        return false;
    if (!detail::setIntOption(fd_.get(), SOL_SOCKET, SO_REUSEADDR, 1) || !detail::bindTo(fd_.get(), local)
        || ::listen(fd_.get(), backlog) != 0) {
        fd_.reset();
        return false;
    }
    return true;
}

std::optional<Endpoint> TcpListener::localEndpoint() const
{
    return detail::localEndpointOf(fd_.get());
}

std::optional<TcpSocket> TcpListener::accept(std::chrono::milliseconds timeout)
{
    const detail::Deadline deadline(timeout);
    for (;;) {
        const int fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            return TcpSocket(fd);
        if (errno == EINTR || isOneConnectionsFault(errno))
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return std::nullopt;
        const int events = detail::waitForEvents(fd_.get(), POLLIN, deadline);
        if (events == 0) {
            errno = ETIMEDOUT;
            return std::nullopt;
        }
        if (events < 0)
            return std::nullopt;
    }
}

}  // namespace platform::net
