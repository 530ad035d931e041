#pragma once
// One 1400-byte ASF data packet read in the multiple-payload layout: the
// optional error-correction data, the length-type and property flags, the
// variable-size packet length, sequence and padding length, the send time
// and duration, then the payload-flags byte and each payload with its
// replicated data (object size and presentation time).
//
// Every field, payload, replicated data and the padding must lie within
// the packet; a packet that breaks this is refused whole.
//
// Pure bytes-in, bytes-out code: no sockets, no clocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/asf/asf_format.h"

namespace stream::asf {

inline constexpr std::size_t kMaxPayloads = 63;
inline constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

struct PayloadView {
    int stream = 0;  // low seven bits of the stream-number byte
    bool keyFrame = false;
    std::uint32_t objectNumber = 0;
    std::uint32_t offset = 0;      // of these bytes inside the media object
    std::uint32_t objectSize = 0;  // 0 without replicated data
    std::uint32_t presentationMs = 0;
    std::size_t timeAt = kNoField;  // where the presentation time lies in the packet
    std::size_t dataAt = 0;
    std::size_t length = 0;
};

struct PacketView {
    std::uint32_t sendTimeMs = 0;
    std::size_t sendTimeAt = 0;
    std::size_t payloadCount = 0;
    std::array<PayloadView, kMaxPayloads> payloads;
};

enum class PacketParse {
    Ok,
    NoPayloads,  // a payload count of 0
    Malformed,   // a field, payload or the padding passes the packet's end
};

PacketParse parseDataPacket(std::span<const std::uint8_t, kPacketSize> packet, PacketView& view);

// Rewrites the packet's send time and every payload's presentation time t
// (as `view` found them) to t - min(base, t).
void rebaseTimes(std::span<std::uint8_t, kPacketSize> packet, const PacketView& view, std::uint32_t base);

}  // namespace stream::asf
