#pragma once
// Records and reply reading of the motion-detection commands.

#include "lumo/camera/reply_decoders.h"

#include <array>
#include <cstdint>

namespace lumo {

struct MotionDetectInfo {
    std::uint16_t motionDetect = 0, updateSec = 0, detectSec = 0, mask = 0;
};
struct AreaDetail {
    std::uint16_t y = 0, percent = 0, diffAverage = 0;  // one byte each on the wire
};
struct MotionAction {
    std::uint16_t alarmOut = 0, position = 0, startFtp = 0;
};

// The detection area: 300 cells, eight to a byte, lowest bit first; cells
// 296..299 in bits 0..3 of byte 37; bytes 38 and 39 zero.
inline constexpr std::size_t kAreaCells = 300;
using AreaBitmap = std::array<std::uint8_t, 40>;
using AreaCells = std::array<std::uint8_t, kAreaCells>;  // one byte (0 or 1) per cell
AreaCells unpackArea(const AreaBitmap& bitmap);
AreaBitmap packArea(const AreaCells& cells);

// The word and the four u16 at 8..14.
int decodeGetMotionDetectInfo(wire::Reply reply, MotionDetectInfo& info);
// The word and the 40 bytes at 12.
int decodeGetAreaInfo(wire::Reply reply, AreaBitmap& area);
// The word (unsigned) and the three bytes at 12..14.
int decodeGetAreaDetailInfo(wire::Reply reply, AreaDetail& detail);
// The word and the three u16 at 6..10.
int decodeGetMotionDetectAction(wire::Reply reply, MotionAction& action);

}  // namespace lumo
