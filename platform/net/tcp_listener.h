#pragma once

#include "platform/net/detail/socket_fd.h"
#include "platform/net/endpoint.h"
#include "platform/net/tcp_socket.h"

#include <chrono>
#include <optional>

namespace platform::net {

// A listening IPv4 TCP socket. Movable; the destructor closes it.
// Non-blocking and close-on-exec; accept() waits with poll().
class TcpListener {
public:
    TcpListener() = default;
    TcpListener(TcpListener&&) noexcept = default;
    TcpListener& operator=(TcpListener&&) noexcept = default;

    // Opens a fresh socket (closing any held one) with SO_REUSEADDR, binds it
    // to local (port 0: the system chooses) and listens. On false, errno
    // tells why and the listener is closed.
    bool listen(const Endpoint& local, int backlog = 8);
    std::optional<Endpoint> localEndpoint() const;

    // The next connection, waiting up to timeout for one. Connections that
    // were aborted before they could be taken are skipped. Nothing on
    // time-out (errno ETIMEDOUT) or error (errno tells why, e.g. EMFILE).
    std::optional<TcpSocket> accept(std::chrono::milliseconds timeout);

    void close() { fd_.reset(); }
    int fd() const { return fd_.get(); }
    bool isOpen() const { return fd_.valid(); }

private:
    detail::SocketFd fd_;
};

}  // namespace platform::net
