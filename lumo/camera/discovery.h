#pragma once
// Finding cameras by broadcast before their addresses are known: a request
// of 8 bytes (u16 sequence, u16 command 15 or 14, the asking host's IPv4
// address in network byte order) goes to the cameras' command port on the
// broadcast address, and every camera answers with a reply that echoes the
// sequence and carries, from offset 4, its IPv4 address (command 15) or its
// three 32-bit multicast values (command 14, kept as one 12-byte entry).
//
// A search runs ten passes, each with a socket of its own and the control
// instance's command lock held while it collects for its window; the
// entries of all passes go into the caller's list once each (two entries
// are the same when their first 4 bytes are), in the order of their first
// answers, as many as the list holds. A reply shorter than its record, one
// that does not echo the pass's sequence, and one whose entry starts with
// four zero bytes are no answer.
//
// The destination is 255.255.255.255:4000. The environment variable
// LUMO_DISCOVERY_TARGET ("a.b.c.d:port") points it elsewhere: tests keep
// discovery on a loopback broadcast address with it.

#include "lumo/camera/command_channel.h"
#include "platform/net/endpoint.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lumo {

enum class DiscoveryKind {
    Cameras,    // command 15: 4-byte addresses
    Multicast,  // command 14: 12-byte multicast entries
};

inline constexpr int kDiscoveryPasses = 10;
inline constexpr std::uint16_t kDiscoveryPort = 4000;
inline constexpr const char* kDiscoveryTargetVariable = "LUMO_DISCOVERY_TARGET";

std::uint16_t discoveryCommand(DiscoveryKind kind);
std::size_t discoveryEntrySize(DiscoveryKind kind);

// The destination of the requests (see above); the default when the
// variable is unset or does not name an address and port.
platform::net::Endpoint discoveryTarget();

// The entry a reply carries (4 or 12 bytes from offset 4), when the reply
// holds it whole, echoes `sequence` and the entry is not all zero in its
// first 4 bytes; otherwise none.
std::optional<std::span<const std::uint8_t>> discoveryEntry(std::span<const std::uint8_t> reply,
                                                            std::uint16_t sequence, DiscoveryKind kind);

// Merges the entries of one pass buffer into the list: each new one into
// the first free slot while the list has room. The list's entries count up
// to its first zero entry.
void mergeDiscoveryEntries(std::span<const std::uint8_t> pass, std::span<std::uint8_t> list, DiscoveryKind kind);
std::size_t countDiscoveryEntries(std::span<const std::uint8_t> list, DiscoveryKind kind);

// One pass into `pass` (zeroed by the caller): 0, or -1 the request could
// not be sent, -6 no socket, -7 the socket could not be set up. lockOwner
// gives the command lock held while the pass collects.
int discoveryPass(CommandChannel& lockOwner, DiscoveryKind kind, std::span<std::uint8_t> pass, int windowMs,
                  const platform::net::Endpoint& target);

// A whole search into `list` (zeroed first); `count` gets the number of
// entries. timeoutUnits is the window of each pass in units of 100 ms.
// Always 0: a failed pass adds no entries.
int searchDiscovery(CommandChannel& lockOwner, DiscoveryKind kind, std::span<std::uint8_t> list, int& count,
                    int timeoutUnits);

}  // namespace lumo
