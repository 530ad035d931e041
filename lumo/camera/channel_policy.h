#pragma once
// What sets one use of the command channel apart from another. Both controls
// compile the same channel; each hands it its record when it makes the
// channel, and the channel follows the record's fields instead of asking
// which control it serves.

#include <cstdint>

namespace lumo {

struct ChannelPolicy {
    // Read the settings file (LUMO.INI) at every opening: the resend window
    // ([udp] retry), the JPEG tables and scale, [Log], and [check] speed
    // once the opening has succeeded.
    bool readsSettingsFile = false;
    // The resend window in milliseconds when no settings file is read
    // (0: every request goes out once and waits one reply time-out).
    std::uint32_t fixedResendWindowMs = 0;
    // Hold the 3 MiB frame buffer while open, and tell the picture side
    // (onOpening, onClosing) when the channel opens and closes.
    bool servesPictures = false;
    // Send clear_start_flag after a reply whose flag word is negative.
    bool recoversStartFlag = false;
    // get_capt_size names the camera's native widths 176, 352 and 704 by
    // the standard sizes 160 x 120, 320 x 240 and 640 x 480; without it the
    // camera's width and height pass unchanged.
    bool mapsNativeCaptureWidths = false;
};

// The camera control's channel: everything the live picture needs.
inline constexpr ChannelPolicy kCameraControlChannel{
    .readsSettingsFile = true,
    .fixedResendWindowMs = 0,
    .servesPictures = true,
    .recoversStartFlag = true,
    .mapsNativeCaptureWidths = true,
};

// The streaming control's reduced channel: it only identifies the camera
// and asks its capture size and MPEG-4 settings, and keeps the RTSP session
// alive. Every command is resent for a fixed 1667 ms; no settings, no frame
// buffer, no start-flag recovery.
inline constexpr ChannelPolicy kStreamingControlChannel{
    .readsSettingsFile = false,
    .fixedResendWindowMs = 1667,
    .servesPictures = false,
    .recoversStartFlag = false,
    .mapsNativeCaptureWidths = false,
};

// Names for the two records, for callers that pick one of them.
enum class ChannelKind { CameraControl, StreamingControl };

constexpr const ChannelPolicy& channelPolicy(ChannelKind kind)
{
    return kind == ChannelKind::StreamingControl ? kStreamingControlChannel : kCameraControlChannel;
}

}  // namespace lumo
