/*
 * Converts IPv4 addresses and ports to and from text. Endpoint's members build on parseAddress and
 * formatAddress, which share one layout: a host-order value with the first part in the top byte.
 * Malformed text gives an empty optional.
 */
#include "platform/net/endpoint.h"

#include <cstdio>

namespace platform::net {

std::optional<std::uint32_t> parseAddress(std::string_view text)
{
    std::uint32_t address = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        // Taking up to four digits lets the check below refuse an overlong part, while value stays
        // at most 9999 and cannot overflow.
        while (pos < text.size() && pos - start < 4 && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        const std::size_t digits = pos - start;
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        if (digits > 1 && text[start] == '0')
            return std::nullopt;
        address = (address << 8) | value;
    }
    if (pos != text.size())
        return std::nullopt;
    return address;
}

std::string formatAddress(std::uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

std::optional<Endpoint> Endpoint::parse(std::string_view dottedQuad, std::uint16_t port)
{
    const auto address = parseAddress(dottedQuad);
    if (!address)
        return std::nullopt;
    return Endpoint{*address, port};
}

std::string Endpoint::toString() const
{
    char text[24];
    std::snprintf(text, sizeof text, ":%u", static_cast<unsigned>(port));
    return addressText() + text;
}

}  // namespace platform::net
