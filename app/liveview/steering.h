#pragma once
// The arithmetic of steering the camera from the program's windows, kept
// apart from the widgets so that it can be checked on its own: the pad's
// direction table and limits, the double-click move of the camera window,
// the angle step's bounds, the picture sizes a camera can have, and the
// stream retry's choice of action by end code.

#include "app/core/rounding.h"

#include <cstdint>
#include <optional>

class QSize;

namespace app::liveview {

// The change of pan and tilt, in angle steps, of pad button `index` (0 to 7:
// down-left, left, up-left, up, up-right, right, down-right, down); the
// exact negation when the camera is mounted upside down. {0, 0} outside.
struct PadDirection {
    int pan = 0;
    int tilt = 0;
};
PadDirection padDirection(int index, bool upsideDown);

// `value` clamped to the axis limits the way the pad does it: at or above
// the maximum gives the maximum, else at or below the minimum the minimum.
std::int32_t clampToLimits(std::int32_t value, std::int32_t low, std::int32_t high);

// The pad's target from the current position: one step in the button's
// direction, each axis clamped.
struct PanTilt {
    std::int32_t pan = 0;
    std::int32_t tilt = 0;
    friend bool operator==(const PanTilt&, const PanTilt&) = default;
};
struct PanTiltLimits {
    std::int32_t panMin = 0, panMax = 0, tiltMin = 0, tiltMax = 0;
};
PanTilt padTarget(PanTilt from, int index, bool upsideDown, int step, const PanTiltLimits& limits);

// The compact window's pad: arrow 0 left, 1 up, 2 right, 3 down, each
// moving as the large pad's button of the same direction; any other arrow
// leaves the position (clamped) where it is.
PanTilt compactPadTarget(PanTilt from, int arrow, bool upsideDown, int step, const PanTiltLimits& limits);

// The angle step is 1 to 300 degrees.
inline constexpr int kMinAngleStep = 1;
inline constexpr int kMaxAngleStep = 300;
int boundedAngleStep(std::int64_t value);

// The double-click move of the camera window: the pointer's last press
// (twips, relative to the picture) comes towards the centre of a control of
// `controlTwips`. Degrees per twip by frame-size index (0 small, 1 middle,
// 2 large), scaled by the zoom (zoom / 100 + 0.1); each axis rounded to a
// whole degree, halves to the even neighbour.
PanTilt doubleClickShift(std::int32_t pressX, std::int32_t pressY, const QSize& controlTwips, int frameSizeIndex,
                         int zoomPos);

using core::roundHalfEven;

// True for the picture sizes a camera can have: 160 x 120, 320 x 240 and
// 640 x 480.
bool isCameraPictureSize(int width, int height);

// What the stream retry does with an end code on a tick that acts.
enum class RetryAction {
    Restart,          // start the picture again
    PasswordSteps,    // the camera refused the stream's password
    RejectThenGiveUp, // show the code's message, then give up
    GiveUp,           // give up at once
    Wait,             // nothing: the count runs on to the give-up
};
struct RetryStep {
    RetryAction action = RetryAction::Wait;
    int message = 0;  // shown before giving up (RejectThenGiveUp)
};
RetryStep retryStepFor(std::int32_t endCode, std::int16_t cameraType);

// What the MPEG-4 window's stream retry does with an end code on a tick
// that acts: 0 is taken as silence (the next tick gives up), 1 and 2 (the
// picture size or compression changed) open the camera again, 3 (no data)
// gives up, any other code waits for the give-up.
enum class MpegEndAction { AsSilence, Reopen, GiveUp, Wait };
MpegEndAction mpegEndActionFor(std::int32_t endCode);

// The retry's ticks: the tick that reaches this count gives up.
inline constexpr std::int32_t kRetryGiveUpTick = 20;

}  // namespace app::liveview
