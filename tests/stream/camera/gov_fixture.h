#pragma once
// GOV payloads and RTP datagrams as a type-11 camera sends them, for the
// camera road's tests.

#include <cstdint>
#include <vector>

namespace streamtest {

using Bytes = std::vector<std::uint8_t>;

// A GOV: the 26-byte configuration header with the given rate, width and
// height bytes, then one plane per entry of `planeSizes`, each beginning
// 00 00 01 B6 followed by the plane's index in every other byte.
inline Bytes makeGov(std::uint8_t rate, std::uint8_t width, std::uint8_t height,
                     const std::vector<std::size_t>& planeSizes = {40, 12})
{
    Bytes gov = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x08, 0xC8, 0x88, 0x80, 0x0F,
                 rate, width, 0x08, height, 0x23, 0x1F, 0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x00};
    for (std::size_t i = 0; i < planeSizes.size(); ++i) {
        Bytes plane = {0x00, 0x00, 0x01, 0xB6};
        plane.resize(std::max<std::size_t>(planeSizes[i], 4), static_cast<std::uint8_t>(0x40 + i));
        gov.insert(gov.end(), plane.begin(), plane.end());
    }
    return gov;
}

// The datagram of a GOV start (80 E2) or of continuation data (80 62).
inline Bytes rtpDatagram(const Bytes& payload, bool start = true, std::uint16_t sequence = 1)
{
    Bytes d = {0x80, static_cast<std::uint8_t>(start ? 0xE2 : 0x62), static_cast<std::uint8_t>(sequence >> 8),
               static_cast<std::uint8_t>(sequence), 0, 0, 0, 0, 0x4B, 0x44, 0x4D, 0x35};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

}  // namespace streamtest
