#pragma once

#include "platform/net/detail/socket_fd.h"
#include "platform/net/endpoint.h"
#include "platform/net/io_result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace platform::net {

// An IPv4 UDP socket. Movable; the destructor closes it.
//
// The descriptor is non-blocking and close-on-exec; every wait is a poll()
// with the caller's time-out. Calls that return bool leave the reason for a
// failure in errno. One object is used by one thread at a time (the kernel
// allows a send on one thread while another receives, but open/bind/close
// must not race with anything).
class UdpSocket {
public:
    UdpSocket() = default;
    UdpSocket(UdpSocket&&) noexcept = default;
    UdpSocket& operator=(UdpSocket&&) noexcept = default;

    // Opens a fresh socket (closing any held one). The socket receives
    // multicast only for the groups it joined itself (IP_MULTICAST_ALL off),
    // not for every group some other socket of the host joined.
    bool open();

    // Binds to a local address; port 0 lets the system choose one.
    bool bind(const Endpoint& local = {});
    // The bound address and port (after bind(), or after the first send).
    std::optional<Endpoint> localEndpoint() const;

    bool setBroadcast(bool enabled);     // needed to send to a broadcast address
    bool setReuseAddress(bool enabled);  // SO_REUSEADDR, before bind()

    // Kernel buffer sizes in bytes; a value <= 0 leaves that buffer as it is.
    // The kernel caps requests at net.core.wmem_max / rmem_max; read the
    // getters for what it granted (Linux reports twice the granted size,
    // the second half being its bookkeeping overhead).
    bool setBufferSizes(int sendBytes, int receiveBytes);
    int sendBufferSize() const;     // -1 on failure
    int receiveBufferSize() const;  // -1 on failure

    // Multicast membership on the interface that owns interfaceAddress
    // (kAny: the kernel picks one by route). Addresses in host byte order.
    bool joinMulticast(std::uint32_t group, std::uint32_t interfaceAddress = kAny);
    bool leaveMulticast(std::uint32_t group, std::uint32_t interfaceAddress = kAny);
    // The interface multicast sends leave by, given by one of its addresses.
    bool setMulticastInterface(std::uint32_t interfaceAddress);
    bool setMulticastLoopback(bool enabled);
    bool setMulticastTtl(int ttl);  // 0..255

    // Sends one datagram, whole or not at all. Waits up to timeout only when
    // the send buffer is full. Ok, Timeout, or Error with errno (EMSGSIZE for
    // a datagram too long, EACCES for a broadcast without setBroadcast()).
    IoResult sendTo(const Endpoint& to, std::span<const std::uint8_t> data,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

    // Takes one datagram, waiting up to timeout (0: only what is already
    // there). Ok with the bytes stored and the sender; Timeout; Error.
    // A datagram longer than buffer is never cut silently: it is consumed
    // and reported as Oversize with size = its full length (and from = its
    // sender), so the caller can count it and go on with the next one.
    ReceiveResult receiveFrom(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

    // True when a datagram (or a pending error) can be read within timeout.
    bool waitReadable(std::chrono::milliseconds timeout) const;

    int fd() const { return fd_.get(); }
    bool isOpen() const { return fd_.valid(); }
    void close() { fd_.reset(); }

private:
    bool setOption(int level, int name, int value);
    bool changeMembership(int option, std::uint32_t group, std::uint32_t interfaceAddress);

    detail::SocketFd fd_;
};

}  // namespace platform::net
