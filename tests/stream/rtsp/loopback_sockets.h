#pragma once
// Plain sockets on 127.0.0.1 that the RTSP tests stand in for a peer or hold
// a port with, and the port a socket is bound to.

#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rtsptest {

inline constexpr std::uint32_t kLoopback = 0x7F000001;

// 127.0.0.1:port (port 0: the system chooses one at bind).
inline sockaddr_in loopbackAddress(std::uint16_t port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    address.sin_port = htons(port);
    return address;
}

// A TCP socket bound to 127.0.0.1 on a port the system chose, not yet
// listening; -1 when the bind fails.
inline int loopbackTcpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in local = loopbackAddress();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A UDP socket on 127.0.0.1 with a port the system chose, with the receive
// buffer the engine asks for.
inline int loopbackUdpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in local = loopbackAddress();
    const int buffer = 307200;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The local port a socket is bound to; 0 when it has none.
inline std::uint16_t localPortOf(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

}  // namespace rtsptest
