// The players' arithmetic: the time and frame label texts, and the fitting
// of the window to a picture.

#include "app/recording/player_layout.h"

#include <gtest/gtest.h>

namespace {

using app::recording::FitInput;
using app::recording::FitResult;

TEST(PlayerTexts, TimeAndFrameLabels)
{
    struct Case {
        const char* frameTime;
        const char* label;
    };
    const Case cases[] = {
        {"20051231235959123", "2005/12/31 - 23:59:59:12"},
        {"20260101000000000", "2026/01/01 - 00:00:00:00"},
        {"", "// - :::"},
        {"2005123", "2005/12/3 - :::"},                   // cut short: what is there, then separators
        {"200512312359591234567", "2005/12/31 - 23:59:59:12"},  // digits past 16 are not shown
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::recording::playTimeText(QString::fromLatin1(c.frameTime)), QString::fromLatin1(c.label))
            << c.frameTime;

    EXPECT_EQ(app::recording::frameNumberText(7, 120), "7/120");
    EXPECT_EQ(app::recording::frameNumberText(1, 0), "1/0");
    EXPECT_EQ(app::recording::frameNumberText(108000, 2147483647), "108000/2147483647");
}

TEST(PlayerFit, WindowFollowsThePicture)
{
    // The JPEG player's control area as loaded: left 0, 5300 wide, 2175 high.
    struct Case {
        const char* what;
        int width, height;            // pixels
        int tpp, caption, frame;      // twips per pixel, caption and frame in pixels
        int marginH, marginW;
        FitResult expected;
    };
    const Case cases[] = {
        // 640 x 480 at 15: 9600 x 7200 twips, wider than the control area.
        {"a wide picture fills the area", 640, 480, 15, 0, 0, 0, 0,
         {9600, 7200, 0, 0, 9600, 7200, 7200, 9600, 7200 + 2175}},
        {"margins and window borders count", 640, 480, 15, 20, 4, 400, 150,
         {9600, 7200, 0, 0, 9600, 7200, 7200, 9600 + 15 * 8 + 150, 7200 + 2175 + 15 * 28 + 400}},
        // 160 x 120: 2400 x 1800; d = 2900: height 1450 + 1800, top 725, left (5300 - 2400) / 2.
        {"a narrow picture sits centred", 160, 120, 15, 0, 0, 0, 0,
         {2400, 1800, 1450, 725, 5300, 3250, 3250, 5300, 3250 + 2175}},
        // 353 x 10: 5295 x 150; d = 5: half 2.5, quarter 1.25, left (5300 - 5295) / 2 truncated.
        {"odd differences keep their fractions", 353, 10, 15, 0, 0, 0, 0,
         {5295, 150, 2, 1.25, 5300, 152.5, 152.5, 5300, 152.5 + 2175}},
        {"as wide as the control area counts as wide", 265, 100, 20, 0, 0, 0, 0,
         {5300, 2000, 0, 0, 5300, 2000, 2000, 5300, 2000 + 2175}},
        {"other twips per pixel", 160, 120, 12, 10, 2, 0, 0,
         {1920, 1440, 1690, 845, 5300, 3130, 3130, 5300 + 12 * 4, 3130 + 2175 + 12 * 14}},
    };
    for (const Case& c : cases) {
        FitInput in;
        in.picturePixelWidth = c.width;
        in.picturePixelHeight = c.height;
        in.twipsPerPixelX = in.twipsPerPixelY = c.tpp;
        in.captionHeight = c.caption;
        in.frameWidth = c.frame;
        in.controlWidth = 5300;
        in.controlHeight = 2175;
        in.marginHeight = c.marginH;
        in.marginWidth = c.marginW;
        const FitResult r = app::recording::fitPlayerToPicture(in);
        const FitResult& e = c.expected;
        EXPECT_EQ(r.pictureWidth, e.pictureWidth) << c.what;
        EXPECT_EQ(r.pictureHeight, e.pictureHeight) << c.what;
        EXPECT_EQ(r.pictureLeft, e.pictureLeft) << c.what;
        EXPECT_DOUBLE_EQ(r.pictureTop, e.pictureTop) << c.what;
        EXPECT_EQ(r.boxWidth, e.boxWidth) << c.what;
        EXPECT_DOUBLE_EQ(r.boxHeight, e.boxHeight) << c.what;
        EXPECT_DOUBLE_EQ(r.controlTop, e.controlTop) << c.what;
        EXPECT_DOUBLE_EQ(r.windowWidth, e.windowWidth) << c.what;
        EXPECT_DOUBLE_EQ(r.windowHeight, e.windowHeight) << c.what;
    }
}

}  // namespace
