#pragma once
// What the "Cast" dialog asks the system: the computer's name with its IPv4
// addresses (the URLs at which a cast can be reached), and a free TCP port.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stream::control {

struct HostAddresses {
    std::string hostName;
    std::vector<std::string> ipv4;  // dotted form, in the resolver's order, no repeats
};

// The seam the dialog takes its addresses through (tests give fixed ones).
using HostResolver = std::function<HostAddresses()>;

// gethostname, then every IPv4 address getaddrinfo gives for that name.
HostAddresses resolveThisHost();

// Binds a TCP socket to port 0 on any address, reads the port the system
// gave it and closes the socket; nothing when a step fails.
std::optional<std::uint16_t> findFreeTcpPort();

}  // namespace stream::control
