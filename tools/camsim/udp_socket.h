#pragma once

// A minimal IPv4 UDP socket on POSIX calls, for the simulator's own use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace camsim {

// An IPv4 address and port, both in host byte order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// "a.b.c.d" -> host-order address; nothing for anything else.
std::optional<std::uint32_t> parseIPv4(const std::string& text);
std::string formatIPv4(std::uint32_t address);
inline bool isLoopback(std::uint32_t address) { return (address >> 24) == 127; }

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // A non-blocking socket bound to `local` (port 0: any free port).
    // On failure returns an invalid socket and sets `error`.
    // With shared, other sockets may bind the same address and port (each
    // of them gets every broadcast sent there).
    static UdpSocket bind(Endpoint local, std::string* error, bool shared = false);
    // Multicast sends leave by the interface that owns interfaceAddress
    // (a loopback address keeps them on this host), with time-to-live 0 and
    // looped back to local receivers.
    bool keepMulticastLocal(std::uint32_t interfaceAddress) const;
    // Permission to send to a broadcast address.
    bool allowBroadcast() const;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    Endpoint local() const { return local_; }

    bool sendTo(std::span<const std::uint8_t> bytes, Endpoint to) const;
    // One datagram into `buffer`: its length (at most buffer.size()), or
    // nothing when no datagram is waiting or the call failed.
    std::optional<std::size_t> receive(std::span<std::uint8_t> buffer, Endpoint& from) const;
    void close();

private:
    int fd_ = -1;
    Endpoint local_;
};

}  // namespace camsim
