/*
 * Wraps a listening socket and an accepted connection, each owning one descriptor that moves with
 * the object and is closed once. Both sockets are non-blocking: calls wait in waitFor(), then make
 * a system call that returns at once. A listener hands out connections through accept(), and the
 * caller drives each with receive() and sendAll().
 */
#include "tools/camsim/rtsp/tcp_connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace camsim {

namespace {

using Clock = std::chrono::steady_clock;

bool waitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    // The deadline is fixed once, so a poll() restarted after a signal waits only for what is
    // left. A zero time-out still polls once.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        pollfd p{fd, events, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int n = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        // Errors and hang-ups count as ready too; the recv() or send() that follows reports them.
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

Endpoint endpointOf(const sockaddr_in& addr) { return {ntohl(addr.sin_addr.s_addr), ntohs(addr.sin_port)}; }

}  // namespace

TcpConnection::TcpConnection(int fd) : fd_(fd) {}

TcpConnection::~TcpConnection() { close(); }

// Leaving -1 behind keeps the source's destructor from closing the descriptor that moved here.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void TcpConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

Endpoint TcpConnection::peer() const
{
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return {};
    return endpointOf(addr);
}

TcpConnection::Received TcpConnection::receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                                               std::size_t& count)
{
    count = 0;
    if (fd_ < 0)
        return Received::Error;
    if (!waitFor(fd_, POLLIN, timeout))
        return Received::Timeout;
    // The buffer must not be empty: a zero-length recv() returns 0, which would read as Closed.
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) {
        count = static_cast<std::size_t>(n);
        return Received::Data;
    }
    if (n == 0)
        return Received::Closed;
    // Readiness without data is reported as Timeout, so the caller may simply try again.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Received::Timeout : Received::Error;
}

// Repeats partial writes until the deadline: if 3000 of 5000 bytes go out first, the next send()
// starts at offset 3000. After false, part of the bytes may already have been sent.
bool TcpConnection::sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the process by default.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !waitFor(fd_, POLLOUT, left))
            return false;
    }
    return done == bytes.size();
}

TcpListenSocket::~TcpListenSocket() { close(); }

TcpListenSocket::TcpListenSocket(TcpListenSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), local_(other.local_)
{
}

TcpListenSocket& TcpListenSocket::operator=(TcpListenSocket&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        local_ = other.local_;
    }
    return *this;
}

void TcpListenSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

TcpListenSocket TcpListenSocket::listen(Endpoint local, std::string* error)
{
    // errno is read here, before the half-made socket is destroyed and its close() can change it.
    auto fail = [error](const char* what) {
        if (error != nullptr)
            *error = std::string(what) + ": " + std::strerror(errno);
        return TcpListenSocket();
    };
    TcpListenSocket socket;
    socket.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket.fd_ < 0)
        return fail("socket");
    // Lets a restart bind the same port while old connections are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(socket.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(local.port);
    addr.sin_addr.s_addr = htonl(local.address);
    if (::bind(socket.fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail("bind");
    if (::listen(socket.fd_, 4) != 0)
        return fail("listen");
    // Asks the kernel for the bound address, since port 0 becomes a real port only in bind().
    socklen_t length = sizeof addr;
    if (::getsockname(socket.fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return fail("getsockname");
    socket.local_ = endpointOf(addr);
    return socket;
}

std::optional<TcpConnection> TcpListenSocket::accept(std::chrono::milliseconds timeout)
{
    if (fd_ < 0 || !waitFor(fd_, POLLIN, timeout))
        return std::nullopt;
    // The flags are given again because on Linux an accepted socket does not inherit them from the
    // listener.
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Small replies leave at once instead of waiting for earlier data to be acknowledged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return TcpConnection(fd);
}

}  // namespace camsim
