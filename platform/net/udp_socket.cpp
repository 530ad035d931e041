/*
 * Wraps an IPv4 datagram socket: open() must come first, since the other calls work on the
 * descriptor it stores. Options and group membership are thin layers over setsockopt() that leave
 * failures in errno. sendTo() and receiveFrom() try the system call at once, poll when it would
 * block and then try again, all under one deadline per call. Each successful attempt moves exactly
 * one datagram, so there is no progress to carry over between attempts.
 */
#include "platform/net/udp_socket.h"

#include "platform/net/detail/socket_ops.h"
#include "platform/net/detail/wait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace platform::net {

bool UdpSocket::open()
{
    fd_.reset(detail::openSocket(SOCK_DGRAM));
    if (!fd_.valid())
        return false;
#ifdef IP_MULTICAST_ALL
    // Linux otherwise hands a socket bound to a wildcard address the traffic
    // of every group joined anywhere on the host for its port. Best effort.
    const int saved = errno;
    detail::setIntOption(fd_.get(), IPPROTO_IP, IP_MULTICAST_ALL, 0);
    // Restored because a refusal of this option is ignored: a call that returns true should not
    // leave a misleading errno.
    errno = saved;
#endif
    return true;
}

bool UdpSocket::bind(const Endpoint& local)
{
    return detail::bindTo(fd_.get(), local);
}

std::optional<Endpoint> UdpSocket::localEndpoint() const
{
    return detail::localEndpointOf(fd_.get());
}

bool UdpSocket::setOption(int level, int name, int value)
{
    return detail::setIntOption(fd_.get(), level, name, value);
}

bool UdpSocket::setBroadcast(bool enabled)
{
    return setOption(SOL_SOCKET, SO_BROADCAST, enabled ? 1 : 0);
}

bool UdpSocket::setReuseAddress(bool enabled)
{
    return setOption(SOL_SOCKET, SO_REUSEADDR, enabled ? 1 : 0);
}

bool UdpSocket::setBufferSizes(int sendBytes, int receiveBytes)
{
    bool ok = true;
    if (sendBytes > 0)
        ok = setOption(SOL_SOCKET, SO_SNDBUF, sendBytes) && ok;
    // The call stands to the left of ok, so the receive size is still requested when the send size
    // failed, and the earlier failure is kept in the result.
    if (receiveBytes > 0)
        ok = setOption(SOL_SOCKET, SO_RCVBUF, receiveBytes) && ok;
    return ok;
}

int UdpSocket::sendBufferSize() const
{
    return detail::intOption(fd_.get(), SOL_SOCKET, SO_SNDBUF);
}

int UdpSocket::receiveBufferSize() const
{
    return detail::intOption(fd_.get(), SOL_SOCKET, SO_RCVBUF);
}

bool UdpSocket::changeMembership(int option, std::uint32_t group, std::uint32_t interfaceAddress)
{
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(interfaceAddress);
    return ::setsockopt(fd_.get(), IPPROTO_IP, option, &request, sizeof request) == 0;
}

bool UdpSocket::joinMulticast(std::uint32_t group, std::uint32_t interfaceAddress)
{
    return changeMembership(IP_ADD_MEMBERSHIP, group, interfaceAddress);
}

bool UdpSocket::leaveMulticast(std::uint32_t group, std::uint32_t interfaceAddress)
{
    return changeMembership(IP_DROP_MEMBERSHIP, group, interfaceAddress);
}

bool UdpSocket::setMulticastInterface(std::uint32_t interfaceAddress)
{
    in_addr address{};
    address.s_addr = htonl(interfaceAddress);
    return ::setsockopt(fd_.get(), IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0;
}

bool UdpSocket::setMulticastLoopback(bool enabled)
{
    return setOption(IPPROTO_IP, IP_MULTICAST_LOOP, enabled ? 1 : 0);
}

bool UdpSocket::setMulticastTtl(int ttl)
{
    // Checked before the system call, with errno set by hand because callers look there for the
    // reason. Linux would otherwise accept -1 as a request for the default TTL.
    if (ttl < 0 || ttl > 255) {
        errno = EINVAL;
        return false;
    }
    return setOption(IPPROTO_IP, IP_MULTICAST_TTL, ttl);
}

IoResult UdpSocket::sendTo(const Endpoint& to, std::span<const std::uint8_t> data, std::chrono::milliseconds timeout)
{
    const detail::Deadline deadline(timeout);
    const sockaddr_in address = detail::toSockaddr(to);
    for (;;) {
        const ssize_t sent = ::sendto(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent >= 0) {
            // A short count cannot be resumed as in a stream: a second sendto() would start
            // another datagram. It is therefore reported as an error. An empty datagram is valid,
            // as 0 then equals data.size().
            if (static_cast<std::size_t>(sent) != data.size())
                return {IoStatus::Error, static_cast<std::size_t>(sent), EMSGSIZE};
            return {IoStatus::Ok, data.size(), 0};
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return {IoStatus::Error, 0, errno};
        const int events = detail::waitForEvents(fd_.get(), POLLOUT, deadline);
        if (events == 0)
            return {IoStatus::Timeout, 0, 0};
        if (events < 0)
            return {IoStatus::Error, 0, errno};
    }
}

ReceiveResult UdpSocket::receiveFrom(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    const detail::Deadline deadline(timeout);
    // The status starts as Error, so the failure paths below fill in only the errno value.
    ReceiveResult result;
    for (;;) {
        // The kernel overwrites fromLength with the length it stored, so both are set up afresh
        // for each attempt.
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC makes the call return the datagram's real length even
        // when only the buffer's worth was stored.
        const ssize_t length = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length >= 0) {
            result.size = static_cast<std::size_t>(length);
            // With a 1500-byte buffer, a datagram of 2000 bytes gives Oversize with size 2000,
            // while one of exactly 1500 is Ok. A length of 0 is an empty datagram and also Ok, not
            // an end of stream as in TCP.
            result.status = result.size > buffer.size() ? IoStatus::Oversize : IoStatus::Ok;
            result.from = detail::fromSockaddr(from);
            return result;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            result.error = errno;
            return result;
        }
        const int events = detail::waitForEvents(fd_.get(), POLLIN, deadline);
        if (events == 0) {
            result.status = IoStatus::Timeout;
            return result;
        }
        if (events < 0) {
            result.error = errno;
            return result;
        }
    }
}

bool UdpSocket::waitReadable(std::chrono::milliseconds timeout) const
{
    // A time-out (0) and a failed wait (negative) both come out as false.
    return detail::waitForEvents(fd_.get(), POLLIN, detail::Deadline(timeout)) > 0;
}

}  // namespace platform::net
