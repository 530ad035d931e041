/*
 * Reads IPv4 address text in three ways that differ in how much they forgive. normalizeAddressText
 * accepts anything and gives four numbers; dottedQuadToAddress refuses whatever is not a plain
 * dotted quad, so a bad number passes the first and fails the second. addressTextToBytes stands
 * apart and takes the leading digits of each part.
 */
#include "lumo/camera/address_text.h"

#include <cstdio>

namespace lumo {

namespace {
// Larger than any valid octet, small enough never to overflow.
constexpr long kNumberCap = 100000;
}

std::string normalizeAddressText(std::string_view text)
{
    long numbers[4] = {0, 0, 0, 0};
    int index = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            long next = numbers[index] * 10 + (c - '0');
            // Capping after each digit keeps the next step at 100000 * 10 + 9 or less, which fits
            // a 32-bit long.
            numbers[index] = next > kNumberCap ? kNumberCap : next;
        } else {
            if (++index == 4)
                break;
        }
    }
    char out[64];
    std::snprintf(out, sizeof out, "%ld.%ld.%ld.%ld", numbers[0], numbers[1], numbers[2], numbers[3]);
    return out;
}

std::optional<std::uint32_t> dottedQuadToAddress(std::string_view text)
{
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;
        long value = 0;
        int digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            // The digit limit also refuses padded numbers: "0001" fails although its value is 1.
            if (++digits > 3 || value > 255)
                return std::nullopt;
            ++i;
        }
        address = (address << 8) | static_cast<std::uint32_t>(value);
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return std::nullopt;
            ++i;
        }
    }
    if (i != text.size())
        return std::nullopt;
    return address;
}

std::optional<std::array<std::uint8_t, 4>> addressTextToBytes(std::string_view text)
{
    // Longer text is cut, not refused: "192.168.100.1000" reads as 192.168.100.100.
    text = text.substr(0, 15);
    std::array<std::uint8_t, 4> bytes{};
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                break;
            value = value * 10 + (c - '0');
            if (value > 255)
                return std::nullopt;
        }
        // Tested before the store, so a fifth part cannot write past the array.
        if (parts == 4)
            return std::nullopt;
        bytes[parts++] = static_cast<std::uint8_t>(value);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts != 4)
        return std::nullopt;
    return bytes;
}

}  // namespace lumo
