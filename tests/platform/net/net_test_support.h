#pragma once

#include "platform/net/endpoint.h"
#include "platform/net/io_result.h"
#include "platform/net/udp_socket.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace platform::net {

// Readable gtest output for our types.
inline void PrintTo(IoStatus status, std::ostream* out)
{
    *out << statusName(status);
}

inline void PrintTo(const Endpoint& endpoint, std::ostream* out)
{
    *out << endpoint.toString();
}

}  // namespace platform::net

namespace nettest {

using namespace std::chrono_literals;

// Bytes that differ from one position and one seed to the next, so a cut,
// shifted or mixed-up payload shows.
inline std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// An open UDP socket bound to address with a system-chosen port; check
// isOpen() on the result.
inline platform::net::UdpSocket boundUdp(std::uint32_t address = platform::net::kLoopback)
{
    platform::net::UdpSocket socket;
    if (!socket.open() || !socket.bind({address, 0}))
        socket.close();
    return socket;
}

}  // namespace nettest
