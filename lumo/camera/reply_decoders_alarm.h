#pragma once
// Records and reply reading of the alarm commands. Every alarm command
// returns the camera's word as an unsigned 16-bit value.

#include "lumo/camera/reply_decoders.h"

#include <array>
#include <cstdint>
#include <span>

namespace lumo {

inline constexpr std::uint16_t kMaxAlarmCount = 10;
// The alarm initialisation block: nine 32-bit values, passed through.
using AlarmInit = std::array<std::uint32_t, 9>;
// One registered alarm receiver as the camera lists it (12 bytes).
using AlarmEntry = std::array<std::uint8_t, 12>;

// The word and the count (u16 at 6).
int decodeAlarmGetCount(wire::Reply reply, std::uint16_t& count);
// The word and the 36 bytes at 6.
int decodeAlarmGetInit(wire::Reply reply, AlarmInit& init);
// The word; when it is 0, the entries from 8. The camera's count (u16 at 6)
// is bounded by the entries the datagram holds and by `entries`; `copied`
// tells how many were written. Nothing is read or written past either.
int decodeAlarmGetList(wire::Reply reply, std::span<AlarmEntry> entries, std::size_t& copied);

}  // namespace lumo
