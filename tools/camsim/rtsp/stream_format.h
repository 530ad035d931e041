#pragma once

// The simulated camera's MPEG-4 stream: a picture of 320 x 240 or 160 x 120
// at frame-rate mode 0, 1 or 2 (30, 15 or 7.5 pictures per second), cut
// into groups of pictures (GOVs) of a fixed number of frames, the first an
// intra picture.
//
// Each GOV goes out whole, behind a 26-byte configuration header:
//   0  00 00 01 00          video object start code
//   4  00 00 01 20          video object layer start code
//   8  11 bytes             layer header: object type 1 (simple), layer
//                           verid 1, priority 1, square pixels, 4:2:0, low
//                           delay, rectangular; the VOP time resolution 30,
//                           15 or 7 ends in byte 13 (the rate byte F5, 7D or
//                           3D); the width's top 8 of 13 bits are byte 14
//                           (10 for 320, 5 for 160); the height's bits 2 to
//                           9 are byte 16 (30 for 240, 15 for 120)
//   19 00 00 01 B3 + 3      the group-of-VOP header
//   26 00 00 01 B6 ...      the VOPs, one per frame

#include <chrono>
#include <cstdint>

#include "tools/camsim/camera_state.h"

namespace camsim {

inline constexpr std::size_t kGovConfigHeaderLength = 26;

struct StreamFormat {
    int width = 320;
    int height = 240;
    int rateMode = 0;    // 0: 30, 1: 15, 2: 7.5 pictures per second
    int govFrames = 15;  // frames per GOV (1..60)
    int quantiser = 8;   // fixed quantiser of every VOP (2..31)
};

// The format the camera state asks for: its MPEG-4 frame-rate mode (other
// modes count as 0) and 160 x 120 for a frame width up to 160, else
// 320 x 240.
StreamFormat streamFormatOf(const CameraState& state);

// The same format with sizes, rate mode, GOV length and quantiser brought
// into their ranges.
StreamFormat normalised(StreamFormat format);

// The VOP time resolution of the layer header: 30, 15, 7.
int timeResolution(int rateMode);
// Byte 13 of the configuration header: 0xF5, 0x7D, 0x3D.
std::uint8_t rateByte(int rateMode);
// Byte 14 and byte 16 of the configuration header for a width or height.
std::uint8_t widthByte(int width);
std::uint8_t heightByte(int height);
// The time between two pictures: 1/30, 1/15, 2/15 of a second.
std::chrono::microseconds framePeriod(int rateMode);
// RTP clock (90 kHz) ticks per picture: 3000, 6000, 12000.
std::uint32_t rtpTicksPerFrame(int rateMode);

}  // namespace camsim
