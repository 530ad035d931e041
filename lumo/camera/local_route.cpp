#include "lumo/camera/local_route.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumo {

std::optional<std::uint32_t> localAddressTowards(std::uint32_t destination)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // A broadcast destination needs the permission even for a route lookup.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);  // any port: connecting a UDP socket sends nothing
    to.sin_addr.s_addr = htonl(destination);
    std::optional<std::uint32_t> local;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in name{};
        socklen_t length = sizeof name;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&name), &length) == 0)
            local = ntohl(name.sin_addr.s_addr);
    }
    ::close(fd);
    return local;
}

}  // namespace lumo
