// Saved window positions: placing from the settings text and the text saved.

#include "app/core/window_position.h"

#include <gtest/gtest.h>

namespace {

using app::core::placeFromSaved;
using app::core::positionToSave;

TEST(WindowPosition, OffScreenCoordinatesAreCentredAlongTheirAxisOnly)
{
    const QSize screen(15360, 11520);
    const QSize window(5000, 3870);
    const int centreX = (15360 - 5000) / 2;
    const int centreY = (11520 - 3870) / 2;
    struct Case {
        QString saved;
        QPoint placed;
    };
    for (const Case& c : std::vector<Case>{
             {"", {centreX, centreY}},
             {"1200,300", {1200, 300}},
             {"-6000,200", {centreX, 200}},     // wholly left of the screen
             {"-5000,200", {-5000, 200}},       // right edge exactly at 0: kept
             {"10361,200", {centreX, 200}},     // beyond the right edge
             {"10360,7650", {10360, 7650}},     // touching both far edges
             {"200,7651", {200, centreY}},      // beyond the bottom
             {"200,-3871", {200, centreY}},     // wholly above
             {"abc,def", {0, 0}},
             {"300", {centreX, centreY}},       // no comma: as if nothing were saved
             {"300;200", {centreX, centreY}},
         })
        EXPECT_EQ(placeFromSaved(c.saved, window, screen), c.placed) << c.saved.toStdString();
}

TEST(WindowPosition, TheCompactBarIsCentredAlongAnAxisItLeavesEvenPartly)
{
    // The compact bar, 4920 x 720 twips, on a 1024 x 768 screen.
    const QSize screen(15360, 11520);
    const QSize bar(4920, 720);
    const int centreX = (15360 - 4920) / 2;
    const int centreY = (11520 - 720) / 2;
    struct Case {
        QString saved;
        QPoint placed;
    };
    for (const Case& c : std::vector<Case>{
             {"", {centreX, centreY}},
             {"1695,720", {1695, 720}},
             {"-300,200", {centreX, 200}},       // partly left of the screen
             {"0,0", {0, 0}},
             {"10441,200", {centreX, 200}},      // right edge beyond the screen
             {"10440,10800", {10440, 10800}},    // touching both far edges
             {"200,-1", {200, centreY}},
             {"1695", {centreX, centreY}},       // no comma
         })
        EXPECT_EQ(placeFromSaved(c.saved, bar, screen, app::core::OffScreen::Partly), c.placed)
            << c.saved.toStdString();
}

TEST(WindowPosition, NegativeCoordinatesAreSavedCentred)
{
    const QSize screen(15360, 11520);
    const QSize window(5001, 3871);
    EXPECT_EQ(positionToSave({-15, 45}, window, screen), "5179,45");
    EXPECT_EQ(positionToSave({120, -1}, window, screen), "120,3824");
    EXPECT_EQ(positionToSave({0, 0}, window, screen), "0,0");
}

}  // namespace
