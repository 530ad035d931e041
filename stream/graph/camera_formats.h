#pragma once
// The six video formats of the camera road (graph mode 1 to 6): picture size,
// the three bytes of the video object layer that differ between them (the
// frame-rate byte and the two size bytes) and the pacing interval at which
// the video output hands pictures on.
//
// The camera strips the stream's configuration header from every group of
// pictures before the planes reach the graph, so the decoder gets the 19
// bytes of video object and video object layer header below as its
// configuration:
//   00 00 01 01 00 00 01 21 00 C4 8D 08 00 R W 04 H 14 63
//
// Mode 1 (320x240 at 30 pictures a second) paces at 33 ms: at the 40 ms once
// given for it the output hands on 25 pictures a second while the camera
// sends 30, so the queue filled in about 12 seconds and the picture fell 2.4
// seconds behind.

#include "stream/graph/media_type.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace stream::graph {

struct CameraMode {
    int mode;
    int width;
    int height;
    std::uint8_t rateByte;
    std::uint8_t widthByte;
    std::uint8_t heightByte;
    std::chrono::milliseconds pacing;
};

constexpr int kFirstCameraMode = 1;
constexpr int kLastCameraMode = 6;
constexpr std::size_t kCameraConfigurationSize = 19;

// The mode's format; any other mode value gives mode 1's format with a
// pacing interval of 33 ms.
CameraMode cameraMode(int mode);
std::array<std::uint8_t, kCameraConfigurationSize> cameraConfiguration(const CameraMode& mode);
MediaType cameraMediaType(int mode);

}  // namespace stream::graph
