#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

constexpr std::uint32_t kAny = 0;                // 0.0.0.0
constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kBroadcast = 0xFFFFFFFF; // 255.255.255.255

// Reads a strict dotted quad "a.b.c.d": exactly four decimal parts of one to
// three digits, each 0..255, nothing before or after. A part with a leading
// zero ("010") is refused, as inet_pton does, because other parsers read it
// as octal. Returns the address in host byte order.
std::optional<std::uint32_t> parseAddress(std::string_view dottedQuad);

// "a.b.c.d" for an address in host byte order.
std::string formatAddress(std::uint32_t address);

// An IPv4 address and port, both in host byte order.
struct Endpoint {
    std::uint32_t address = kAny;
    std::uint16_t port = 0;

    // parseAddress() plus the given port.
    static std::optional<Endpoint> parse(std::string_view dottedQuad, std::uint16_t port);

    std::string addressText() const { return formatAddress(address); }  // "a.b.c.d"
    std::string toString() const;                                         // "a.b.c.d:port"

    bool operator==(const Endpoint&) const = default;
};

}  // namespace platform::net
