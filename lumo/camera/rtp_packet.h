#pragma once
// What the camera control keeps of an RTP datagram of the camera's MPEG-4
// stream. Pure bytes: no socket, no file.
//
// The camera sends one whole GOV per datagram behind a 12-byte RTP header
// that begins with the bytes 80 E2 (version 2, no padding, no extension, no
// contributing sources, marker bit set, payload type 98).

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumo {

inline constexpr std::size_t kRtpHeaderSize = 12;
inline constexpr std::uint8_t kRtpMarkedFirstByte = 0x80;
inline constexpr std::uint8_t kRtpMarkedSecondByte = 0xE2;

struct RtpPayload {
    bool marked = false;              // a marked header was found
    std::size_t headerOffset = 0;     // where it begins (0 when not found)
    std::span<const std::uint8_t> bytes;  // the part to keep
};

// The payload behind the first marked header at offsets 0 to n - 12 (so that
// a whole header fits); the whole datagram when there is none. A datagram
// whose marked header ends it yields an empty payload.
RtpPayload rtpPayload(std::span<const std::uint8_t> datagram);

}  // namespace lumo
