// Where the picture goes in the video window for each zoom rate.
#include "stream/graph/video_placement.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace stream::graph;

// Each row is checked on its own, so a change to the placement rules shows up as the named rows
// that no longer hold.
TEST(VideoPlacement, ZoomRatesPlaceThePicture)
{
    struct Case {
        const char* what;
        // The rate is a percentage, or one of the special values kFitToWindow and kCustom; the
        // custom rectangles matter just for kCustom.
        int clientW, clientH, pictureW, pictureH, rate;
        CustomRectangles custom;
        Rect destination;
        Rect source;
    };
    const CustomRectangles none;
    // The fallback takes the smaller whole percentage of the two sides. For 350x300 that is
    // min(350 * 100 / 320, 300 * 100 / 240) = min(109, 125) = 109, giving 348x261, centred at (1,
    // 19). In custom rectangles a size of -1 means the whole extent and other negative sizes
    // become 0; sizes are clamped before positions, so a source x of 300 with width 40 moves to
    // 320 - 40 = 280.
    const Case cases[] = {
        {"real size, centred", 400, 300, 320, 240, 100, none, {40, 30, 320, 240}, {0, 0, 320, 240}},
        {"half size, centred", 400, 300, 320, 240, 50, none, {120, 90, 160, 120}, {0, 0, 320, 240}},
        {"double size fits", 700, 500, 320, 240, 200, none, {30, 10, 640, 480}, {0, 0, 320, 240}},
        {"double size falls back to the largest fit", 400, 300, 320, 240, 200, none, {0, 0, 400, 300},
         {0, 0, 320, 240}},
        {"fallback takes the narrower side, centred", 500, 300, 320, 240, 200, none, {50, 0, 400, 300},
         {0, 0, 320, 240}},
        {"fallback rounds the percentage down", 350, 300, 320, 240, 200, none, {1, 19, 348, 261},
         {0, 0, 320, 240}},
        {"real size in a smaller area shrinks", 160, 240, 320, 240, 100, none, {0, 60, 160, 120}, {0, 0, 320, 240}},
        {"a huge rate does not overflow", 400, 300, 320, 240, INT_MAX, none, {0, 0, 400, 300}, {0, 0, 320, 240}},
        {"fit to window stretches", 400, 200, 320, 240, kFitToWindow, none, {0, 0, 400, 200}, {0, 0, 320, 240}},
        {"custom defaults cover everything", 400, 300, 320, 240, kCustom, none, {0, 0, 400, 300},
         {0, 0, 320, 240}},
        {"custom rectangles as given", 400, 300, 320, 240, kCustom,
         {{10, 20, 100, 50}, {5, 6, 70, 80}}, {10, 20, 100, 50}, {5, 6, 70, 80}},
        {"custom sizes clamped, positions kept inside", 400, 300, 320, 240, kCustom,
         {{390, -1, 500, 10}, {300, 230, 40, 999}}, {0, 0, 400, 10}, {280, 0, 40, 240}},
        {"custom negative sizes become empty", 400, 300, 320, 240, kCustom,
         {{10, 10, -5, -1}, {-1, -1, -1, -1}}, {10, 0, 0, 300}, {0, 0, 320, 240}},
        {"an invalid rate counts as 100", 400, 300, 320, 240, 0, none, {40, 30, 320, 240}, {0, 0, 320, 240}},
        {"no picture yet", 400, 300, 0, 0, 100, none, {200, 150, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Placement p = placeVideo(c.clientW, c.clientH, c.pictureW, c.pictureH, c.rate, c.custom);
        // The window is one pixel wider and higher than the client area for every rate, even
        // without a picture: 400x300 gives 401x301.
        EXPECT_EQ(p.window, (Rect{0, 0, c.clientW + 1, c.clientH + 1})) << c.what;
        EXPECT_EQ(p.destination, c.destination) << c.what << ": destination " << p.destination.x << ","
                                                << p.destination.y << " " << p.destination.width << "x"
                                                << p.destination.height;
        EXPECT_EQ(p.source, c.source) << c.what;
    }
}

// The two special values pass although they are not percentages. A rate that fails here is the
// kind placeVideo treats as 100.
TEST(VideoPlacement, ValidRates)
{
    EXPECT_TRUE(validZoomRate(50));
    EXPECT_TRUE(validZoomRate(kFitToWindow));
    EXPECT_TRUE(validZoomRate(kCustom));
    EXPECT_FALSE(validZoomRate(0));
    EXPECT_FALSE(validZoomRate(-3));
}

}  // namespace
