#pragma once
// What the capture writes around the copied data packets: the header in
// front (in its finished form, or in the live form that a cast serves) and
// the simple index at the end.
//
// Pure bytes-in, bytes-out code: no sockets, no clocks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "stream/asf/asf_header.h"

namespace stream::asf {

inline constexpr std::size_t kCaptureHeaderRoom = 2048;
inline constexpr std::uint32_t kIndexIntervalMs = 1000;

enum class HeaderForm {
    Finished,  // packet count, durations, seekable
    Live,      // unbounded: counts 0xFFFFFFFF, durations 0, broadcast
};

// The room the header takes in front of the packets: 2048 bytes, or more
// when the kept objects with the smallest padding object do not fit.
std::size_t captureHeaderRoom(const AsfHeaderInfo& info);

// The header for `room` bytes: the preamble, the file properties, the
// header extension's fixed part (written with no data), the stream
// properties, the codec list, a padding object up to room - 50, and the
// data object's 50 bytes. `packets`, `durationMs` and `fileSize` count for
// the finished form only (the live form keeps the received file size).
std::vector<std::uint8_t> buildCaptureHeader(const AsfHeaderInfo& info, HeaderForm form, std::size_t room,
                                             std::uint64_t packets, std::uint64_t durationMs,
                                             std::uint64_t fileSize);

struct IndexEntry {
    std::uint32_t packet = 0;
    std::uint16_t packetCount = 0;
    bool operator==(const IndexEntry&) const = default;
};

// The simple index object: one entry per index interval.
std::vector<std::uint8_t> buildSimpleIndex(std::span<const IndexEntry> entries, std::uint32_t maxPacketCount);

}  // namespace stream::asf
