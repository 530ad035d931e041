#pragma once
// The RTP datagrams of the stream-server road: the checks each datagram
// passes before it goes into the packet ring, and the fields the RTP
// receiver reads. Pure bytes: no sockets, no clocks.
//
// A datagram carries a 12-byte RTP header (version 2, payload type 101, no
// contributing sources), optionally a header extension (bit 0x10 of byte 0:
// a 4-byte extension header whose bytes 2-3 count the 32-bit words that
// follow), then the payload: the next bytes of the ASF stream. An extension
// of one word with bit 0 set marks the end of the stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace stream::rtsp {

inline constexpr std::size_t kRtpHeaderLength = 12;
inline constexpr std::size_t kRtpExtensionHeaderLength = 4;
// The longest datagram read; a longer one fails the read.
inline constexpr std::size_t kMaxStreamDatagram = 2048;
inline constexpr std::uint8_t kStreamPayloadType = 101;

// Outcome of the checks of one datagram, as the UDP receiver acts on it.
enum DatagramOutcome : int {
    kDatagramEndOfStream = 1,  // in the ring; the last one of the stream
    kDatagramAccepted = 0,     // in the ring
    kDatagramReadFailed = -1,  // the read failed or the datagram was longer than 2048 bytes
    kDatagramMalformed = -2,   // shorter than its header, or its extension runs past its end
    kDatagramWrongType = -3,   // payload type other than 101
    kDatagramHasCsrc = -4,     // contributing sources listed
    kDatagramRingFull = -5,    // the packet ring refused it
};

// The checks that need only the bytes: kDatagramAccepted,
// kDatagramEndOfStream, or -2, -3, -4. The read and the ring are the
// caller's (-1, -5). An extension must lie within the datagram whole before
// anything reads it.
int checkDatagram(std::span<const std::uint8_t> datagram);

// The RTP sequence number (bytes 2-3, network order); 0 when too short.
std::uint16_t sequenceNumber(std::span<const std::uint8_t> datagram);

// The extension's length in bytes with its own 4-byte header; 0 without an
// extension; nothing when it does not lie within the datagram.
std::optional<std::size_t> extensionLength(std::span<const std::uint8_t> datagram);

// The payload behind the header and the extension; empty when the datagram
// is too short for them.
std::span<const std::uint8_t> datagramPayload(std::span<const std::uint8_t> datagram);

}  // namespace stream::rtsp
