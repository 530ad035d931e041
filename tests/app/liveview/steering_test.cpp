// The steering arithmetic of the control and camera windows: the pad's
// direction table and limits, the double-click move, the angle step's
// bounds, the picture sizes a camera can have and the stream retry's
// choice by end code.

#include "app/liveview/steering.h"

#include <QSize>
#include <gtest/gtest.h>

namespace {

using namespace app::liveview;

// Feeds tables of cases to functions that work on their arguments alone, so no window, camera or
// session is needed. The limits here are input to the pad cases, where a step is added in the
// direction of the pad index and the sum is then held within the range. The remaining tests pin
// down the double-click shift, the bounds of the angle step, the accepted picture sizes and the
// action and message chosen for an end code.
const PanTiltLimits kWide{-160, 160, -90, 0};   // types 3, 13 and others
// The order is lowest pan, highest pan, lowest tilt, highest tilt.
const PanTiltLimits kSmall{-50, 50, -75, 5};    // types 0 and 2
const PanTiltLimits kNone{0, 0, 0, 0};          // types 1, 11 and 20

TEST(Steering, PadTargetsFollowTheDirectionTableAndTheLimits)
{
    // The indexes run clockwise from down-left at 0 to down at 7. Left raises pan and up raises
    // tilt; upside down turns both signs. Each axis is limited separately: from 45, 0 a step of 15
    // up-left gives 60, 15, which the small range cuts to 50, 5.
    struct Case {
        const char* what;
        PanTilt from;
        int index;
        bool upsideDown;
        int step;
        PanTiltLimits limits;
        PanTilt expected;
    } const cases[] = {
        {"down-left", {0, -40}, 0, false, 10, kWide, {10, -50}},
        {"left", {0, -40}, 1, false, 10, kWide, {10, -40}},
        {"up-left", {0, -40}, 2, false, 10, kWide, {10, -30}},
        {"up", {0, -40}, 3, false, 10, kWide, {0, -30}},
        {"up-right decreases pan and increases tilt", {0, -40}, 4, false, 10, kWide, {-10, -30}},
        {"right", {0, -40}, 5, false, 10, kWide, {-10, -40}},
        {"down-right", {0, -40}, 6, false, 10, kWide, {-10, -50}},
        {"down", {0, -40}, 7, false, 10, kWide, {0, -50}},
        {"upside down, up decreases tilt", {0, -40}, 3, true, 10, kWide, {0, -50}},
        {"upside down, every direction negated", {0, -40}, 0, true, 10, kWide, {-10, -30}},
        {"pan 150 step 20 left stops at 160", {150, -10}, 1, false, 20, kWide, {160, -10}},
        {"tilt at its top stays there", {0, 0}, 3, false, 5, kWide, {0, 0}},
        {"the small range of types 0 and 2", {45, 0}, 2, false, 15, kSmall, {50, 5}},
        {"no range: everything goes to 0", {0, 0}, 5, false, 30, kNone, {0, 0}},
        {"step 300 from the far end", {-160, -90}, 4, false, 300, kWide, {-160, 0}},
        {"an index outside the pad changes nothing", {12, -7}, 8, false, 10, kWide, {12, -7}},
    };
    // The target is compared as an absolute position, not as a shift from the start.
    for (const Case& c : cases)
        EXPECT_EQ(padTarget(c.from, c.index, c.upsideDown, c.step, c.limits), c.expected) << c.what;
}

TEST(Steering, DoubleClickShiftComesFromFrameSizeZoomAndDistanceToTheCentre)
{
    // Presses are in twips from the control's corner, and the centre of 4810 x 3610 is 2405, 1805.
    // The result is a shift, not a target: a press to the right gives a positive pan, the opposite
    // of the pad's right, and a press above the centre a negative tilt. For the same press the
    // shift grows with the zoom value, from 1 at 0 through 5 at 30 to 14 at 100.
    struct Case {
        const char* what;
        int pressX, pressY;
        QSize control;
        int frameSizeIndex, zoom;
        PanTilt expected;
    } const cases[] = {
        {"middle size, zoom 0, 1500 twips right", 2405 + 1500, 1805, {4810, 3610}, 1, 0, {1, 0}},
        {"middle size, wide end, 1500 twips right", 2405 + 1500, 1805, {4810, 3610}, 1, 100, {14, 0}},
        {"small size is coarser", 1205 + 500, 905 - 500, {2410, 1810}, 0, 100, {11, -11}},
        {"large size is finer", 4805 + 2000, 3605, {9610, 7210}, 2, 100, {11, 0}},
        {"the centre moves nothing", 2405, 1805, {4810, 3610}, 1, 50, {0, 0}},
        {"the zoom scales the shift", 2405 + 1500, 1805, {4810, 3610}, 1, 30, {5, 0}},
        {"an unknown size index moves nothing", 0, 0, {4810, 3610}, 7, 100, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doubleClickShift(c.pressX, c.pressY, c.control, c.frameSizeIndex, c.zoom), c.expected) << c.what;
}

TEST(Steering, AngleStepStaysWithinOneToThreeHundred)
{
    // The last case needs the 64-bit parameter: 1LL << 40 cut to 32 bits would be 0 and give a
    // step of 1 instead of 300.
    const std::pair<std::int64_t, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {15, 15}, {299, 299},
                                                  {300, 300}, {301, 300}, {999, 300}, {1LL << 40, 300}};
    for (const auto& [typed, step] : cases)
        EXPECT_EQ(boundedAngleStep(typed), step) << typed;
}

TEST(Steering, OnlyTheThreeCameraPictureSizesCount)
{
    EXPECT_TRUE(isCameraPictureSize(160, 120));
    EXPECT_TRUE(isCameraPictureSize(320, 240));
    EXPECT_TRUE(isCameraPictureSize(640, 480));
    // Width and height must match as a pair: 640 and 240 each occur in a valid size, but not
    // together. The negative case makes sure that signs are not dropped.
    for (const QSize bad : {QSize(0, 0), QSize(176, 112), QSize(640, 240), QSize(-320, -240), QSize(32767, 32767)})
        EXPECT_FALSE(isCameraPictureSize(bad.width(), bad.height())) << bad.width() << "x" << bad.height();
}

TEST(Steering, RetryActsOnTheEndCodeAndTheCameraType)
{
    // The camera type matters for some codes: code 4 restarts type 3 but makes types 11 and 20
    // give up with message 323, and code 6 gives up silently for type 11 but with message 315 for
    // type 3. Message 0 means that there is nothing to show. Codes without a rule, such as -1 and
    // 65535, only wait.
    struct Case {
        std::int32_t code;
        std::int16_t type;
        RetryAction action;
        int message;
    } const cases[] = {
        {0, 3, RetryAction::Restart, 0},        {1, 3, RetryAction::Restart, 0},
        {2, 20, RetryAction::Restart, 0},       {5, 0, RetryAction::Restart, 0},
        {7, 3, RetryAction::Restart, 0},        {10, 3, RetryAction::Restart, 0},
        {100, 11, RetryAction::Restart, 0},     {3, 3, RetryAction::PasswordSteps, 0},
        {4, 3, RetryAction::Restart, 0},        {4, 20, RetryAction::RejectThenGiveUp, 323},
        {4, 11, RetryAction::RejectThenGiveUp, 323}, {6, 11, RetryAction::GiveUp, 0},
        {6, 3, RetryAction::RejectThenGiveUp, 315},  {8, 3, RetryAction::Wait, 0},
        {101, 3, RetryAction::Wait, 0},         {-1, 3, RetryAction::Wait, 0},
        {65535, 3, RetryAction::Wait, 0},
    };
    for (const Case& c : cases) {
        // The code is passed as 32 bits, so 65535 arrives as itself and not as -1.
        const RetryStep step = retryStepFor(c.code, c.type);
        EXPECT_EQ(step.action, c.action) << "code " << c.code << " type " << c.type;
        EXPECT_EQ(step.message, c.message) << "code " << c.code << " type " << c.type;
    }
}

}  // namespace
