/*
 * Translates between Endpoint, which holds host byte order, and the network-order sockaddr_in that
 * the kernel takes, and wraps the socket calls that need it. Failures come back as false, -1 or an
 * empty optional. Descriptors are only borrowed: nothing here closes one, so that stays with the
 * caller.
 */
#include "platform/net/detail/socket_ops.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace platform::net::detail {

sockaddr_in toSockaddr(const Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

Endpoint fromSockaddr(const sockaddr_in& address)
{
    return Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

int openSocket(int type)
{
    // Passing both flags to socket() itself leaves no gap in which another thread's fork and exec
    // could inherit the descriptor.
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool bindTo(int fd, const Endpoint& local)
{
    const sockaddr_in address = toSockaddr(local);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool setIntOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

int intOption(int fd, int level, int name)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, level, name, &value, &length) != 0)
        return -1;
    return value;
}

namespace {

std::optional<Endpoint> endpointFrom(int (*query)(int, sockaddr*, socklen_t*), int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Another family's address, such as IPv6, would be misread as a sockaddr_in, so it gives
    // nothing.
    if (query(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return std::nullopt;
    return fromSockaddr(address);
}

}  // namespace

std::optional<Endpoint> localEndpointOf(int fd)
{
    return endpointFrom(::getsockname, fd);
}

std::optional<Endpoint> peerEndpointOf(int fd)
{
    return endpointFrom(::getpeername, fd);
}

}  // namespace platform::net::detail
