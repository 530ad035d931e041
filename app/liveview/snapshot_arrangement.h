#pragma once
// Where a new snapshot window goes. The first one stands beside the live
// camera window, on the side that faces the screen's centre; every later one
// cascades from the snapshot window opened just before it, eight pixels
// lower and eight pixels further away from the camera window, held inside
// the screen at the far side and at the bottom. Nothing moves when a window
// closes. All lengths are twips; a position is the outer top-left corner.
//
// Pure functions of their arguments, so the rule can be checked against a
// table of screens without windows.

#include <cstdint>
#include <optional>

namespace app::liveview {

struct SnapshotScreen {
    double width = 0;    // the whole primary screen, twips
    double height = 0;
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
};

// The camera window's outer edges as it reports them, twips.
struct CameraWindowEdges {
    double left = 0;
    double top = 0;
    double width = 0;
};

struct SnapshotPlace {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const SnapshotPlace&, const SnapshotPlace&) = default;
};

// The first snapshot window (no other one open), `newWidth` its outer width:
// right of the camera window when the camera window's centre lies strictly
// left of the screen's centre, else left of it; its top at the camera
// window's top, or 0 when that is negative. No other limit applies.
SnapshotPlace firstSnapshotPlace(const CameraWindowEdges& camera, const SnapshotScreen& screen, double newWidth);

// A later snapshot window of outer size newWidth x newHeight, cascaded from
// `previous` (the outer top-left of the window listed before it; nullopt when
// that window is unknown, which leaves `place` as passed, the side and bottom
// limits still applying). The camera window's left edge and width are taken
// as signed 16-bit numbers of twips: when either does not fit, the cascade is
// given up and the window goes to (0, 0).
void ArrangeSnapshotWindows(std::optional<SnapshotPlace> previous, const CameraWindowEdges& camera,
                            const SnapshotScreen& screen, double newWidth, double newHeight,
                            SnapshotPlace& place);

}  // namespace app::liveview
