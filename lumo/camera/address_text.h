#pragma once
// The two ways the camera control reads an IPv4 address text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// Channel opening: every run of digits is one number, any other character
// moves to the next number, the fourth such character ends the reading; the
// numbers are formatted "%d.%d.%d.%d". Numbers are not limited to 255 here
// (such a text fails later when it is converted); a long digit run is capped
// so that it cannot overflow and still fails that conversion.
std::string normalizeAddressText(std::string_view text);

// Strict conversion of a normalised text; nullopt when a number exceeds 255.
std::optional<std::uint32_t> dottedQuadToAddress(std::string_view text);

// The set-address commands: the first 15 characters, split at '.', each part's
// leading decimal number (empty or non-numeric reads 0); a number above 255
// or a part count other than four gives nullopt.
std::optional<std::array<std::uint8_t, 4>> addressTextToBytes(std::string_view text);

}  // namespace lumo
