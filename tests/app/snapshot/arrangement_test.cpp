// The arrangement of the snapshot windows over a table of screens: the first
// window beside the camera window on the side facing the screen's centre,
// the cascade of eight pixels, the limits at the far side and the bottom,
// and the camera window whose edges do not fit 16 bits.

#include "app/liveview/snapshot_arrangement.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using app::liveview::ArrangeSnapshotWindows;
using app::liveview::CameraWindowEdges;
using app::liveview::firstSnapshotPlace;
using app::liveview::SnapshotPlace;
using app::liveview::SnapshotScreen;

// The outer size of a snapshot window in these cases, twips.
constexpr double kW = 2460;
constexpr double kH = 2250;

// Places `count` windows as loading does: the first beside the camera
// window, each later one from the one before it.
std::vector<SnapshotPlace> cascade(const CameraWindowEdges& camera, const SnapshotScreen& screen, int count)
{
    std::vector<SnapshotPlace> places{firstSnapshotPlace(camera, screen, kW)};
    while (static_cast<int>(places.size()) < count) {
        SnapshotPlace next;
        ArrangeSnapshotWindows(places.back(), camera, screen, kW, kH, next);
        places.push_back(next);
    }
    return places;
}

SnapshotScreen screenOf(int widthPixels, int heightPixels, double twipsPerPixel = 15)
{
    return {widthPixels * twipsPerPixel, heightPixels * twipsPerPixel, twipsPerPixel, twipsPerPixel};
}

TEST(SnapshotArrangement, CascadesOverATableOfScreens)
{
    struct Case {
        const char* what;
        SnapshotScreen screen;
        CameraWindowEdges camera;
        int count;
        std::map<int, SnapshotPlace> expected;  // window number (1 = first) -> place
    };
    const Case cases[] = {
        {"1024 x 768, camera in the left half: right of it, down and right",
         screenOf(1024, 768), {1500, 1500, 5000}, 3,
         {{1, {6500, 1500}}, {2, {6620, 1620}}, {3, {6740, 1740}}}},
        {"1024 x 768, camera in the right half: left of it, down and left",
         screenOf(1024, 768), {9000, 1500, 5000}, 3,
         {{1, {6540, 1500}}, {2, {6420, 1620}}, {3, {6300, 1740}}}},
        {"the camera's centre on the screen's centre counts as the right half",
         screenOf(1024, 768), {5180, 0, 5000}, 2,
         {{1, {5180 - 2460, 0}}, {2, {2600, 120}}}},
        {"a camera window above the screen: the first top is 0, the cascade goes on from 0",
         screenOf(1024, 768), {1500, -300, 5000}, 3,
         {{1, {6500, 0}}, {2, {6620, 120}}, {3, {6740, 240}}}},
        {"right half near the left edge: held at 0, never left of it",
         screenOf(1024, 768), {2600, 1000, 12000}, 5,
         {{1, {140, 1000}}, {2, {20, 1120}}, {3, {0, 1240}}, {4, {0, 1360}}, {5, {0, 1480}}}},
        {"640 x 480: held at the bottom first, then at the right; the rest pile up in the corner",
         screenOf(640, 480), {0, 4000, 6000}, 16,
         {{1, {6000, 4000}}, {8, {6840, 4840}}, {9, {6960, 4950}}, {10, {7080, 4950}},
          {11, {7140, 4950}}, {12, {7140, 4950}}, {16, {7140, 4950}}}},
        {"800 x 600, right half at the bottom: held at the bottom, moving left to 0",
         screenOf(800, 600), {9000, 8000, 3000}, 16,
         {{1, {6540, 8000}}, {2, {6420, 6750}}, {16, {4740, 6750}}}},
        {"1280 x 1024 at 12 twips per pixel: the step is 96 twips",
         screenOf(1280, 1024, 12), {1000, 500, 3000}, 3,
         {{1, {4000, 500}}, {2, {4096, 596}}, {3, {4192, 692}}}},
        {"a camera window at left 33000: later windows at (0, 0)",
         screenOf(3840, 1080), {33000, 100, 5000}, 3,
         {{1, {33000 - 2460, 100}}, {2, {0, 0}}, {3, {0, 0}}}},
        {"a camera window left of -32768: later windows at (0, 0)",
         screenOf(1024, 768), {-33000, 100, 5000}, 2,
         {{1, {-28000, 100}}, {2, {0, 0}}}},
        {"a camera window wider than 32767 twips: later windows at (0, 0)",
         screenOf(3840, 2160), {0, 100, 40000}, 2,
         {{1, {40000, 100}}, {2, {0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SnapshotPlace> places = cascade(c.camera, c.screen, c.count);
        for (const auto& [number, place] : c.expected) {
            SCOPED_TRACE(number);
            EXPECT_EQ(places[static_cast<std::size_t>(number - 1)], place);
        }
    }
}

TEST(SnapshotArrangement, AnUnknownPreviousWindowKeepsThePassedPlaceWithinTheLimits)
{
    const SnapshotScreen screen = screenOf(800, 600);
    struct Case {
        const char* what;
        CameraWindowEdges camera;
        SnapshotPlace passed;
        SnapshotPlace expected;
    };
    const Case cases[] = {
        {"left half, inside", {0, 0, 3000}, {0, 0}, {0, 0}},
        {"left half, beyond the right and bottom edges", {0, 0, 3000}, {11000, 8000}, {12000 - 2460, 9000 - 2250}},
        {"right half, left of the screen", {9000, 0, 3000}, {-500, 100}, {0, 100}},
        {"right half, beyond the right edge stays", {9000, 0, 3000}, {11000, 100}, {11000, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnapshotPlace place = c.passed;
        ArrangeSnapshotWindows(std::nullopt, c.camera, screen, kW, kH, place);
        EXPECT_EQ(place, c.expected);
    }
}

}  // namespace
