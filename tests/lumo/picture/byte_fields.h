#pragma once

// Little-endian 16-bit fields written into a test's packet bytes, which
// grow to hold the field.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picturetest {

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, int v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, 0);
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

}  // namespace picturetest
