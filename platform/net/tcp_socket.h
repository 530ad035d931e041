#pragma once

#include "platform/net/detail/socket_fd.h"
#include "platform/net/endpoint.h"
#include "platform/net/io_result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace platform::net {

class TcpListener;

// One IPv4 TCP connection, made by connect() or handed out by
// TcpListener::accept(). Movable; the destructor closes it.
//
// The descriptor is non-blocking and close-on-exec; every wait is a poll()
// with the caller's time-out, resumed with the time left when a signal
// interrupts it. Writes never raise SIGPIPE. One object is used by one
// thread at a time, except that one thread may send while another receives.
class TcpSocket {
public:
    TcpSocket() = default;
    TcpSocket(TcpSocket&&) noexcept = default;
    TcpSocket& operator=(TcpSocket&&) noexcept = default;

    // Connects a fresh socket (closing any held one), waiting up to timeout.
    // Ok; Timeout when no answer came in time; Error with errno otherwise
    // (ECONNREFUSED when nothing listens there). On anything but Ok the
    // socket is left closed.
    IoResult connect(const Endpoint& to, std::chrono::milliseconds timeout);

    // Sends all of data, writing again after partial writes, within one
    // overall time-out. Ok; Timeout or Error (errno; EPIPE or ECONNRESET when
    // the peer is gone) with size = the bytes that did go out.
    IoResult sendAll(std::span<const std::uint8_t> data, std::chrono::milliseconds timeout);

    // Receives what is there, waiting up to timeout for at least one byte.
    // Ok with size > 0; Closed once the peer has shut its side down in order
    // and everything before was read; Timeout; Error (ECONNRESET after a
    // reset). An empty buffer gives Ok with size 0 at once.
    IoResult receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

    // Fills the whole buffer within one overall time-out. Ok; otherwise
    // Timeout, Closed or Error with size = the bytes stored so far.
    IoResult receiveAll(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

    std::optional<Endpoint> peerEndpoint() const;
    std::optional<Endpoint> localEndpoint() const;

    bool setNoDelay(bool enabled);  // TCP_NODELAY: send small writes at once

    // Tells the peer no more data follows; receiving still works.
    void shutdownWrite();
    void close() { fd_.reset(); }
    int fd() const { return fd_.get(); }
    bool isOpen() const { return fd_.valid(); }

private:
    friend class TcpListener;
    explicit TcpSocket(int connectedFd) : fd_(connectedFd) {}

    detail::SocketFd fd_;
};

}  // namespace platform::net
