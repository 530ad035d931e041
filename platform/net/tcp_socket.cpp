/*
 * Runs one TCP connection over a non-blocking descriptor. Sends and receives try the system call
 * first and poll only when the kernel says it would block. Each timed call builds its deadline
 * once, so retries share one time budget instead of restarting it. receive() and receiveAll() both
 * go through receiveSome(), which turns recv() results into statuses.
 */
#include "platform/net/tcp_socket.h"

#include "platform/net/detail/socket_ops.h"
#include "platform/net/detail/wait.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace platform::net {

IoResult TcpSocket::connect(const Endpoint& to, std::chrono::milliseconds timeout)
{
    const detail::Deadline deadline(timeout);
    fd_.reset(detail::openSocket(SOCK_STREAM));
    if (!fd_.valid())
        return {IoStatus::Error, 0, errno};

    const sockaddr_in address = detail::toSockaddr(to);
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return {IoStatus::Ok, 0, 0};
    // EINTR: the connection goes on in the background, as with EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) {
        // Saved before reset(), since closing the descriptor may overwrite errno.
        const int error = errno;
        fd_.reset();
        return {IoStatus::Error, 0, error};
    }

    const int events = detail::waitForEvents(fd_.get(), POLLOUT, deadline);
    if (events == 0) {
        // Closing drops the pending attempt, so it cannot complete after Timeout was reported.
        fd_.reset();
        return {IoStatus::Timeout, 0, 0};
    }
    // Becoming writable says only that the attempt has ended, not how. SO_ERROR then holds 0 for
    // success or the errno of the failure, e.g. ECONNREFUSED. A negative value means the option
    // could not be read, and errno tells why.
    int error = events < 0 ? errno : detail::intOption(fd_.get(), SOL_SOCKET, SO_ERROR);
    if (error < 0)
        error = errno;
    if (error != 0) {
        fd_.reset();
        return {IoStatus::Error, 0, error};
    }
    return {IoStatus::Ok, 0, 0};
}

IoResult TcpSocket::sendAll(std::span<const std::uint8_t> data, std::chrono::milliseconds timeout)
{
    const detail::Deadline deadline(timeout);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t sent = ::send(fd_.get(), data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (sent > 0) {
            // After a partial write the rest is offered again: of 1000 bytes with 600 accepted,
            // the next send() starts at offset 600 with 400 left.
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return {IoStatus::Error, done, errno};
        const int events = detail::waitForEvents(fd_.get(), POLLOUT, deadline);
        if (events == 0)
            return {IoStatus::Timeout, done, 0};
        if (events < 0)
            return {IoStatus::Error, done, errno};
    }
    return {IoStatus::Ok, done, 0};
}

namespace {

// One recv() attempt after another until some bytes, the end of the stream,
// an error, or the deadline.
IoResult receiveSome(int fd, std::span<std::uint8_t> buffer, const detail::Deadline& deadline)
{
    for (;;) {
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (received > 0)
            return {IoStatus::Ok, static_cast<std::size_t>(received), 0};
        // Both callers pass a non-empty buffer, so 0 can only mean the end of the stream.
        if (received == 0)
            return {IoStatus::Closed, 0, 0};
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return {IoStatus::Error, 0, errno};
        const int events = detail::waitForEvents(fd, POLLIN, deadline);
        if (events == 0)
            return {IoStatus::Timeout, 0, 0};
        if (events < 0)
            return {IoStatus::Error, 0, errno};
    }
}

}  // namespace

IoResult TcpSocket::receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    // recv() into zero bytes returns 0, which would read as the end of the
    // stream.
    if (buffer.empty())
        return {IoStatus::Ok, 0, 0};
    return receiveSome(fd_.get(), buffer, detail::Deadline(timeout));
}

IoResult TcpSocket::receiveAll(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    const detail::Deadline deadline(timeout);
    std::size_t done = 0;
    while (done < buffer.size()) {
        // The loop condition keeps subspan(done) non-empty, as receiveSome() needs. For 10 bytes
        // arriving as 4 and 6, done goes 0, 4, 10. An empty buffer skips the loop and gives Ok
        // with size 0.
        const IoResult part = receiveSome(fd_.get(), buffer.subspan(done), deadline);
        if (!part.ok())
            return {part.status, done, part.error};
        done += part.size;
    }
    return {IoStatus::Ok, done, 0};
}

std::optional<Endpoint> TcpSocket::peerEndpoint() const
{
    return detail::peerEndpointOf(fd_.get());
}

std::optional<Endpoint> TcpSocket::localEndpoint() const
{
    return detail::localEndpointOf(fd_.get());
}

bool TcpSocket::setNoDelay(bool enabled)
{
    return detail::setIntOption(fd_.get(), IPPROTO_TCP, TCP_NODELAY, enabled ? 1 : 0);
}

void TcpSocket::shutdownWrite()
{
    if (fd_.valid())
        ::shutdown(fd_.get(), SHUT_WR);
}

}  // namespace platform::net
