#pragma once
// The local IPv4 address this host sends from towards a destination, as the
// routing table picks it (no datagram is sent). Used to name the asking host
// in a discovery request and the interface a multicast group is joined on.

#include <cstdint>
#include <optional>

namespace lumo {

// Address in host byte order; nullopt when no route leads there.
std::optional<std::uint32_t> localAddressTowards(std::uint32_t destination);

}  // namespace lumo
