/*
 * Owns one non-blocking IPv4 UDP descriptor and sends and receives datagrams with it. Endpoints
 * hold address and port in host byte order; conversion to and from network order happens only at
 * the system calls. A descriptor of -1 marks a closed, moved-from or failed socket, on which
 * sending, receiving and setting options simply report failure.
 */
#include "tools/camsim/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace camsim {
namespace {

sockaddr_in toSockaddr(Endpoint endpoint)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(endpoint.port);
    addr.sin_addr.s_addr = htonl(endpoint.address);
    return addr;
}

}  // namespace

std::optional<std::uint32_t> parseIPv4(const std::string& text)
{
    in_addr addr{};
    if (inet_pton(AF_INET, text.c_str(), &addr) != 1)
        return std::nullopt;
    return ntohl(addr.s_addr);
}

std::string formatIPv4(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr addr{};
    addr.s_addr = htonl(address);
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return text;
}

UdpSocket::~UdpSocket() { close(); }

// Leaves -1 in the source, so that the descriptor is closed once, by its new owner.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), local_(other.local_)
{
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        local_ = other.local_;
    }
    return *this;
}

void UdpSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

UdpSocket UdpSocket::bind(Endpoint local, std::string* error, bool shared)
{
    // Builds the message from errno before the half-made socket in bind is destroyed, as its close
    // could change errno.
    auto fail = [error](const char* what) {
        if (error != nullptr)
            *error = std::string(what) + ": " + std::strerror(errno);
        return UdpSocket();
    };
    UdpSocket socket;
    socket.fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket.fd_ < 0)
        return fail("socket");
    const int on = 1;
    // Must come before ::bind, since the option is looked at when the address is claimed.
    if (shared && ::setsockopt(socket.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return fail("SO_REUSEADDR");
    sockaddr_in addr = toSockaddr(local);
    if (::bind(socket.fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail("bind");
    // Reads the address back because port 0 lets the system choose; local_ then holds the real
    // port.
    socklen_t length = sizeof addr;
    if (::getsockname(socket.fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return fail("getsockname");
    socket.local_ = {ntohl(addr.sin_addr.s_addr), ntohs(addr.sin_port)};
    return socket;
}

// TTL 0 keeps multicast datagrams on this host, and loopback lets its own receivers get them. The
// calls stop at the first failure, and options set before it stay set.
bool UdpSocket::keepMulticastLocal(std::uint32_t interfaceAddress) const
{
    if (fd_ < 0)
        return false;
    in_addr outgoing{};
    outgoing.s_addr = htonl(interfaceAddress);
    const unsigned char ttl = 0;
    const unsigned char loop = 1;
    return ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing) == 0 &&
           ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0 &&
           ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0;
}

// Without this option the system refuses a send to a broadcast address.
bool UdpSocket::allowBroadcast() const
{
    const int on = 1;
    return fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

// Does not wait or retry: a full send buffer gives false, and the datagram is not sent.
bool UdpSocket::sendTo(std::span<const std::uint8_t> bytes, Endpoint to) const
{
    if (fd_ < 0)
        return false;
    const sockaddr_in addr = toSockaddr(to);
    const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT,
                                  reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    return sent == static_cast<ssize_t>(bytes.size());
}

// nullopt means nothing is waiting as well as a real error, and leaves from untouched. An empty
// datagram gives 0 instead. A datagram longer than the buffer is cut to fit and its rest is lost.
std::optional<std::size_t> UdpSocket::receive(std::span<std::uint8_t> buffer, Endpoint& from) const
{
    if (fd_ < 0)
        return std::nullopt;
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&addr), &length);
    if (got < 0)
        return std::nullopt;
    from = {ntohl(addr.sin_addr.s_addr), ntohs(addr.sin_port)};
    return static_cast<std::size_t>(got);
}

}  // namespace camsim
