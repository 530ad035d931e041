#pragma once
// Records and reply reading of the serial control port commands.

#include "lumo/camera/reply_decoders.h"

#include <array>
#include <cstdint>
#include <span>

namespace lumo {

// The port setting record: a 32-bit speed, then five 16-bit settings. The
// set command sends its first 12 bytes (the speed and the first four
// settings).
struct PortRecord {
    std::uint32_t speed = 0;
    std::array<std::uint16_t, 5> settings{};
};

// The i16 at 8 (set_port_config reads its result there, not from the word).
int decodeSetPortConfig(wire::Reply reply);
// The word; the device type (u16 at 10) and the record: the u16 at 12 times
// 100, then the five u16 at 14..22.
int decodeGetPortConfig(wire::Reply reply, std::uint16_t& deviceType, PortRecord& record);
// The word and the mode (u16 at 8).
int decodeGetPortMode(wire::Reply reply, std::uint16_t& mode);
// The pass-through answer: the byte at 5 (unsigned); the u16 at 7 as
// reportedSize and the bytes from 12 to the end of the datagram, copied only
// as far as `answer` holds (`copied`).
int decodePassThrough(wire::Reply reply, std::span<std::uint8_t> answer, std::uint16_t& reportedSize,
                      std::size_t& copied);

}  // namespace lumo
