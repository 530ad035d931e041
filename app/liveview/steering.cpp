/*
 * Turns pad buttons, double clicks, angle steps and stream end codes into numbers and actions,
 * without touching widgets or session state. Pad moves share one path: the compact pad maps its
 * arrow to a large-pad index, then the direction is looked up, multiplied by the step and clamped
 * on each axis. The end-code functions only choose an action; carrying it out is left to the
 * caller.
 */
#include "app/liveview/steering.h"

#include <QSize>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace app::liveview {

namespace {

// Normal mounting, index 0 to 7.
constexpr std::array<PadDirection, 8> kPad{{
    {+1, -1}, {+1, 0}, {+1, +1}, {0, +1}, {-1, +1}, {-1, 0}, {-1, -1}, {0, -1},
}};

}  // namespace

PadDirection padDirection(int index, bool upsideDown)
{
    if (index < 0 || index >= static_cast<int>(kPad.size()))
        return {};
    const PadDirection d = kPad[static_cast<std::size_t>(index)];
    return upsideDown ? PadDirection{-d.pan, -d.tilt} : d;
}

std::int32_t clampToLimits(std::int32_t value, std::int32_t low, std::int32_t high)
{
    // The maximum is tested first, so the result is defined even when low lies above high, where
    // std::clamp would not be.
    if (value >= high)
        return high;
    if (value <= low)
        return low;
    return value;
}

PanTilt padTarget(PanTilt from, int index, bool upsideDown, int step, const PanTiltLimits& limits)
{
    const PadDirection d = padDirection(index, upsideDown);
    // The sums are 16-bit numbers, as the position variables are.
    const auto sum = [](std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(static_cast<std::int16_t>(a + b)); };
    // Pan 100 with the right button (-1) and step 30 gives 70; a panMin of 80 turns that into 80.
    return {clampToLimits(sum(from.pan, d.pan * step), limits.panMin, limits.panMax),
            clampToLimits(sum(from.tilt, d.tilt * step), limits.tiltMin, limits.tiltMax)};
}

PanTilt compactPadTarget(PanTilt from, int arrow, bool upsideDown, int step, const PanTiltLimits& limits)
{
    // The large pad's left, up, right and down buttons.
    constexpr int kLargeIndex[] = {1, 3, 5, 7};
    // Arrow 2 becomes index 5, the right button. The -1 for an unknown arrow yields direction {0,
    // 0}, so padTarget still clamps the position.
    const int index = arrow >= 0 && arrow < 4 ? kLargeIndex[arrow] : -1;
    return padTarget(from, index, upsideDown, step, limits);
}

int boundedAngleStep(std::int64_t value)
{
    // The comparison is made on the 64-bit value, so a huge input is bounded before it is narrowed
    // to int.
    if (value >= kMaxAngleStep)
        return kMaxAngleStep;
    if (value < kMinAngleStep)
        return kMinAngleStep;
    return static_cast<int>(value);
}

PanTilt doubleClickShift(std::int32_t pressX, std::int32_t pressY, const QSize& controlTwips, int frameSizeIndex,
                         int zoomPos)
{
    // Stays 0 for an unknown frame-size index, which makes both shifts 0.
    double perTwip = 0.0;
    switch (frameSizeIndex) {
    case 0: perTwip = 1.0 / 50; break;
    case 1: perTwip = 1.0 / 120; break;
    case 2: perTwip = 1.0 / 200; break;
    default: break;
    }
    const double zoom = zoomPos / 100.0 + 0.1;
    const auto axis = [&](std::int32_t press, int length) {
        // A press at 6000 on a 4800 wide control lies 3600 past the centre. At index 1 that is 30
        // degrees, and zoom position 0 scales it by 0.1 to 3. A press before the centre gives a
        // negative shift.
        const std::int32_t shift = roundHalfEven((press - length / 2.0) * perTwip * zoom);
        // A 16-bit whole number, as the shift variables are.
        return std::clamp<std::int32_t>(shift, std::numeric_limits<std::int16_t>::min(),
                                        std::numeric_limits<std::int16_t>::max());
    };
    return {axis(pressX, controlTwips.width()), axis(pressY, controlTwips.height())};
}

bool isCameraPictureSize(int width, int height)
{
    return (width == 160 && height == 120) || (width == 320 && height == 240) || (width == 640 && height == 480);
}

RetryStep retryStepFor(std::int32_t endCode, std::int16_t cameraType)
{
    switch (endCode) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 7:
    case 10:
    case 100:
        return {RetryAction::Restart, 0};
    case 3:
        return {RetryAction::PasswordSteps, 0};
    case 4:
        // Code 4 ends the retry only for these two camera types; for others the picture is started
        // again.
        if (cameraType == 20 || cameraType == 11)
            return {RetryAction::RejectThenGiveUp, 323};
        return {RetryAction::Restart, 0};
    case 6:
        // Type 11 gives up without a message here, while other types show 315 first.
        if (cameraType == 11)
            return {RetryAction::GiveUp, 0};
        return {RetryAction::RejectThenGiveUp, 315};
    default:
        return {RetryAction::Wait, 0};
    }
}

MpegEndAction mpegEndActionFor(std::int32_t endCode)
{
    switch (endCode) {
    case 0:
        return MpegEndAction::AsSilence;
    case 1:
    case 2:
        return MpegEndAction::Reopen;
    case 3:
        return MpegEndAction::GiveUp;
    default:
        return MpegEndAction::Wait;
    }
}

}  // namespace app::liveview
