/*
 * Wraps the POSIX socket calls in small functions that keep no state and report through return
 * codes. A connection takes resolve, then startConnect, then checkConnect for as long as it
 * returns 0; after that wait, sendSome and receiveSome move the data. A returned descriptor
 * belongs to the caller, who must also close it when checkConnect fails.
 */
#include "stream/rtsp/rtsp_comm_socket.h"

#include "stream/rtsp/socket_error_codes.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stream::rtsp::comm_socket {

int resolve(const std::string& host, std::uint16_t port, sockaddr_in& out)
{
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1)
        return 0;
    // Asking for AF_INET only is what makes the cast to sockaddr_in below valid. The lookup may
    // block, unlike the numeric path above.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    // Success with an empty list counts as an unknown name. errno is passed along because the
    // resolver's EAI_SYSTEM leaves the real cause there.
    if (rc != 0 || found == nullptr)
        return socketErrorFromResolver(rc == 0 ? EAI_NONAME : rc, errno);
    out.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

int startConnect(const sockaddr_in& to, std::uint16_t localPort, bool& connected, int& error)
{
    connected = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = socketErrorFromErrno(errno);
        return -1;
    }
    // Port 0 skips the bind, and the system picks a port during connect.
    if (localPort != 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(localPort);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        (void)::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        connected = true;
        return fd;
    }
    // The normal outcome for a non-blocking socket: the handshake goes on and checkConnect reports
    // its end.
    if (errno == EINPROGRESS)
        return fd;
    // errno is converted before the close, which could overwrite it.
    error = socketErrorFromErrno(errno);
    ::close(fd);
    return -1;
}

int checkConnect(int fd, int timeoutMs, int& error)
{
    pollfd p{fd, POLLOUT, 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    // An interrupted poll says nothing about the connection, so it counts as still connecting.
    if (rc == 0 || (rc < 0 && errno == EINTR))
        return 0;
    if (rc < 0) {
        error = socketErrorFromErrno(errno);
        return -1;
    }
    // poll also wakes for a failed connect, so only SO_ERROR tells success from failure.
    int soError = 0;
    socklen_t length = sizeof soError;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
        soError = errno;
    if (soError != 0) {
        error = socketErrorFromErrno(soError);
        return -1;
    }
    return 1;
}

int openUdp(std::uint16_t localPort, int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(localPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // If port 5004 is taken, for example, the second bind with port 0 lets the system choose;
        // localPort then tells which one it became.
        local.sin_port = 0;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    return fd;
}

int localPort(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return -1;
    return ntohs(local.sin_port);
}

Readiness wait(int fd, bool wantWrite, int timeoutMs)
{
    Readiness r;
    pollfd p{fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    // A time-out and a failed or interrupted poll look alike here: all flags stay false.
    if (rc <= 0)
        return r;
    // Hang-up and error count as readable, so that the next receive is attempted and returns the
    // end or the error.
    r.readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    r.writable = (p.revents & POLLOUT) != 0;
    r.failed = (p.revents & POLLNVAL) != 0;
    return r;
}

ssize_t sendSome(int fd, std::string_view data)
{
    // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which ends the
    // process by default.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0)
        return n;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

ssize_t receiveSome(int fd, char* buffer, std::size_t size)
{
    // Zero bytes mean the end of the stream, hence the separate -2 for nothing yet. The size must
    // not be 0, or recv's 0 would look like a closed peer.
    const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
    if (n >= 0)
        return n;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -2 : -1;
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

}  // namespace stream::rtsp::comm_socket
