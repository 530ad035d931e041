/*
 * Turns a camera mode number into the decoder's media type: the mode picks a row of a constant
 * table, its three varying bytes go into an otherwise fixed 19-byte header, and picture size and
 * header together make the type.
 */
#include "stream/graph/camera_formats.h"

namespace stream::graph {

namespace {

using std::chrono::milliseconds;

constexpr std::array<CameraMode, 6> kModes{{
    {1, 320, 240, 0xF5, 0x0A, 0x1E, milliseconds(33)},
    {2, 320, 240, 0x7D, 0x0A, 0x1E, milliseconds(66)},
    {3, 320, 240, 0x3D, 0x0A, 0x1E, milliseconds(133)},
    {4, 160, 120, 0xF5, 0x05, 0x0F, milliseconds(33)},
    {5, 160, 120, 0x7D, 0x05, 0x0F, milliseconds(66)},
    {6, 160, 120, 0x3D, 0x05, 0x0F, milliseconds(133)},
}};

}  // namespace

CameraMode cameraMode(int mode)
{
    // The range check keeps the index inside the table: mode 4 reads entry 3.
    if (mode >= kFirstCameraMode && mode <= kLastCameraMode)
        return kModes[static_cast<std::size_t>(mode - kFirstCameraMode)];
    CameraMode fallback = kModes[0];
    // The caller's number is kept, so mode 9 gives 320 by 240 labelled 9.
    fallback.mode = mode;
    fallback.pacing = milliseconds(33);
    return fallback;
}

std::array<std::uint8_t, kCameraConfigurationSize> cameraConfiguration(const CameraMode& mode)
{
    return {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xC4,
            0x8D, 0x08, 0x00, mode.rateByte, mode.widthByte, 0x04, mode.heightByte, 0x14, 0x63};
}

MediaType cameraMediaType(int mode)
{
    const CameraMode m = cameraMode(mode);
    const auto config = cameraConfiguration(m);
    return mpeg4VideoType(m.width, m.height, config);
}

}  // namespace stream::graph
