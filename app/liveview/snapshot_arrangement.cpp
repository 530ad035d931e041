/*
 * Computes the twip position of a new snapshot window from the camera window's edges and the
 * screen. Both entry points pick the side with the same centre test and round to whole twips; the
 * first placement starts at the camera window, the cascade at the previous snapshot window. No
 * state is kept, so the caller passes the previous place in.
 */
#include "app/liveview/snapshot_arrangement.h"

#include <cmath>
#include <limits>

namespace app::liveview {

namespace {

// The cascade step: eight pixels, in twips through the screen's factors.
constexpr double kCascadePixels = 8;

bool leftHalf(double left, double width, const SnapshotScreen& screen)
{
    // Strict, so a centred camera window counts as the right half. Left 3000 and width 6000 on a
    // 15360 screen give 6000 < 7680: the left half.
    return left + width / 2 < screen.width / 2;
}

std::optional<std::int16_t> asShortTwips(double value)
{
    const double rounded = std::nearbyint(value);
    // NaN passes both range comparisons, so it needs the finite test before the cast.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int16_t>::min()
        || rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

std::int32_t wholeTwips(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace

SnapshotPlace firstSnapshotPlace(const CameraWindowEdges& camera, const SnapshotScreen& screen, double newWidth)
{
    SnapshotPlace place;
    place.x = leftHalf(camera.left, camera.width, screen) ? wholeTwips(camera.left + camera.width)
                                                          : wholeTwips(camera.left - newWidth);
    place.y = camera.top < 0 ? 0 : wholeTwips(camera.top);
    return place;
}

void ArrangeSnapshotWindows(std::optional<SnapshotPlace> previous, const CameraWindowEdges& camera,
                            const SnapshotScreen& screen, double newWidth, double newHeight,
                            SnapshotPlace& place)
{
    // At 15 twips per pixel the 16-bit range ends at 2184 pixels.
    const std::optional<std::int16_t> left = asShortTwips(camera.left);
    const std::optional<std::int16_t> width = asShortTwips(camera.width);
    if (!left || !width) {
        place = {};
        return;
    }
    const bool towardsRight = leftHalf(*left, *width, screen);
    if (previous) {
        // At 15 twips per pixel the step is 120 twips.
        const double stepX = screen.twipsPerPixelX * kCascadePixels;
        const double stepY = screen.twipsPerPixelY * kCascadePixels;
        place.x = wholeTwips(towardsRight ? previous->x + stepX : previous->x - stepX);
        place.y = wholeTwips(previous->y + stepY);
    }
    if (towardsRight) {
        if (place.x + newWidth > screen.width)
            place.x = wholeTwips(screen.width - newWidth);
    } else if (place.x < 0) {
        place.x = 0;
    }
    if (place.y + newHeight > screen.height)
        place.y = wholeTwips(screen.height - newHeight);
}

}  // namespace app::liveview
