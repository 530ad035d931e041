/*
 * Asks the system for this computer's name and IPv4 addresses, and for a TCP port that is
 * currently unused. The two functions share no state and report failure through what they return:
 * a partly filled HostAddresses or an empty optional.
 */
#include "stream/control/host_addresses.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace stream::control {

HostAddresses resolveThisHost()
{
    HostAddresses host;
    char name[HOST_NAME_MAX + 1] = {};
    // A cut-off name may come without a terminator, so the last byte of the zeroed buffer is held
    // back.
    if (::gethostname(name, sizeof name - 1) != 0)
        return host;
    host.hostName = name;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A name that does not resolve is still returned, with no addresses.
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return host;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        char dotted[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted))
            continue;
        if (std::find(host.ipv4.begin(), host.ipv4.end(), dotted) == host.ipv4.end())
            host.ipv4.emplace_back(dotted);
    }
    ::freeaddrinfo(found);
    return host;
}

std::optional<std::uint16_t> findFreeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = 0;
    std::optional<std::uint16_t> port;
    socklen_t length = sizeof address;
    // getsockname overwrites address with the port that bind chose, in network byte order.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_port != 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace stream::control
