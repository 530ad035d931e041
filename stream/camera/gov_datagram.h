#pragma once
// The camera's MPEG-4 stream on the wire: RTP datagrams whose payload is a
// group of pictures (GOV) behind a 26-byte configuration header, and the
// checks the control applies before it hands a GOV's planes to the graph.
//
// Pure bytes-in, bytes-out code: no sockets, no clocks.
//
// A datagram that begins 80 E2 (RTP version 2, marker bit, payload type 98)
// starts a GOV; it must hold the 12-byte RTP header and the whole 26-byte
// configuration header. Any other datagram of at least a 12-byte RTP header
// continues the GOV in progress.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace stream::camera {

inline constexpr std::size_t kRtpHeaderLength = 12;
inline constexpr std::size_t kGovHeaderLength = 26;
inline constexpr std::size_t kMinGovStartDatagram = kRtpHeaderLength + kGovHeaderLength;
inline constexpr std::size_t kGovBufferSize = 65536;

// Byte 13 of the configuration header for 30, 15 and 7.5 pictures a second.
inline constexpr std::uint8_t kRateByte30 = 0xF5;
inline constexpr std::uint8_t kRateByte15 = 0x7D;
inline constexpr std::uint8_t kRateByte7 = 0x3D;

enum class DatagramKind {
    GovStart,      // begins a GOV
    Continuation,  // more data of the GOV in progress
    Dropped,       // too short to be either
};

DatagramKind classifyDatagram(std::span<const std::uint8_t> datagram);

// The stream configuration a GOV's header announces: bytes 13, 14 and 16.
struct GovFormat {
    std::uint8_t rate = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    bool operator==(const GovFormat&) const = default;
};

enum class GovCheck {
    Accepted,
    BadStartCodes,  // bytes 0-2 or 4-6 are not 00 00 01 (or the GOV is too short)
    BadRate,        // byte 13 is none of the three rate bytes
    BadSize,        // bytes 14 and 16 are neither 10 and 30 nor 5 and 15
};

// The rate check runs before the size check, as the handler acts on a new
// rate before it looks at the size.
GovCheck checkGovRate(std::span<const std::uint8_t> gov);
GovCheck checkGovSize(std::span<const std::uint8_t> gov);
// Bytes 13, 14 and 16; zeros for a GOV shorter than the header.
GovFormat govFormat(std::span<const std::uint8_t> gov);

// The picture size of a width byte: (320, 240) for 10, (160, 120) for 5.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize pictureSizeOf(std::uint8_t widthByte);

// The graph mode of a GOV that passed both checks: 1, 2, 3 for 320 x 240 at
// 30, 15 and 7.5 pictures a second; 4, 5, 6 for 160 x 120. 0 for any other
// format.
int graphModeOf(const GovFormat& format);

// The video object planes after the configuration header: each cut ends
// where the next 00 00 01 B6 begins (searched from the cut's second byte
// on) or at the end. Empty for a GOV no longer than the header.
std::vector<std::span<const std::uint8_t>> splitVops(std::span<const std::uint8_t> gov);

}  // namespace stream::camera
