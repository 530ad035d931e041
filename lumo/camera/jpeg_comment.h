#pragma once
// Reading the comment segment of the JPEG frames the cameras and the control
// produce:
//   "size = %10d; reverse = %d; timestamp = YYYYMMDDhhmmssmmm; camera = ;"
// Cameras of types 11 and 20 may add a "motion" item and a "mask" item (two
// 300-cell grids of 20 x 15, one bit per cell). Recorded-file readers and the
// live picture both read it; the input comes from outside, so every read is
// checked against the span.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "lumo/camera/system_time.h"

namespace lumo {

// Motion items of a type-11 or type-20 camera's comment.
struct MotionFields {
    std::int16_t motionFlag = 0;
    std::array<std::uint8_t, 300> areaMask{};       // one byte per cell, 0/1; cell = row x 20 + column
    std::array<std::uint8_t, 300> detectionMask{};
};

// Reads the comment of a JPEG file (segments walked from byte 20); returns its
// time stamp (dayOfWeek always 0; all zero when there is none). motion (may be
// null) gets the motion flag and the masks when those items are present (the
// masks only when all their bytes are present), else stays unchanged.
SystemTime ParseJpegComment(std::span<const std::uint8_t> file, MotionFields* motion);

// The size field's value of a file (the number after "size ="), nullopt when
// there is none; recorded-file readers step frame to frame by it.
std::optional<std::uint32_t> commentSizeField(std::span<const std::uint8_t> file);

}  // namespace lumo
