// End to end on a real X server: the program's windows connect to the
// camera simulator, the operator presses a pad arrow and a position button
// with the pointer (real input through the server), the simulated camera
// moves, and the position the picture stream reports comes back into the
// main control window. The screen is kept as a picture in the build tree.

#include "app/core/hosted_control.h"
#include "x_session.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace apptest {
namespace {

using app::core::session;

class EndToEnd : public XSessionTest {
protected:
    QString position() const { return main->lblCamCurrentPos->text(); }
};

TEST_F(EndToEnd, APadArrowAndAPositionButtonMoveTheCameraAndThePictureReportFollows)
{
    ASSERT_TRUE(xInputAvailable()) << "the X test extension is needed for pointer input";
    startCamera(3, [](camsim::CameraState& st) {
        // Position 3: pan 200 and tilt -100 motor pulses.
        st.exMotorTable[2 * 20] = 200;
        st.exMotorTable[2 * 20 + 2] = static_cast<std::uint8_t>(-100 & 0xff);
        st.exMotorTable[2 * 20 + 3] = 0xff;
    });
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    auto* window = app::core::forms::loaded<app::liveview::frmCamW_P8>("frmCamW_P8");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    // Side by side on the screen, the control window below the picture.
    window->move(0, 0);
    main->move(0, window->frameGeometry().bottom() + 40);
    main->raise();
    main->activateWindow();
    ASSERT_TRUE(kdtest::waitFor([&] { return main->isActiveWindow() || main->isVisible(); }, 5000ms));
    kdtest::pumpEvents(500ms);
    ASSERT_TRUE(kdtest::waitFor([&] { return position().startsWith("PAN 0/ TILT 0/"); }))
        << position().toStdString();
    EXPECT_EQ(session().PanTiltStep, 15) << "the step of the camera file";

    // The right arrow: the camera turns 15 degrees (-49 motor pulses), and
    // the stream's report shows it.
    press(main->imgButton_Cur[5]);
    ASSERT_TRUE(kdtest::waitFor([&] { return sim->state().pan != 0; }, 5000ms)) << "the camera moved";
    EXPECT_EQ(sim->state().pan, -49);
    EXPECT_EQ(sim->state().tilt, 0);
    EXPECT_TRUE(kdtest::waitFor([&] { return position().startsWith("PAN 15/ TILT 0/"); }))
        << position().toStdString();
    EXPECT_EQ(session().PanPos, -15);

    // Position button 3: the camera goes to its stored position, the button
    // is lit, and the report follows again.
    press(main->imgButton_Pos[2]);
    ASSERT_TRUE(kdtest::waitFor([&] { return sim->state().lastTableIndex == 2; }, 5000ms));
    EXPECT_EQ(sim->state().pan, 200);
    EXPECT_EQ(sim->state().tilt, -100);
    EXPECT_EQ(main->imgButton_Pos[2]->property("pictureNumber").toInt(), 1403);
    EXPECT_TRUE(kdtest::waitFor([&] { return position().startsWith("PAN -61/ TILT -31/"); }))
        << position().toStdString();
    EXPECT_EQ(session().PanPos, 61);
    EXPECT_EQ(session().TiltPos, -31);
    EXPECT_TRUE(messages().empty());

    // The screen as the operator sees it.
    kdtest::pumpEvents(300ms);
    const QImage shot = screen("steering_end_to_end.png");
    ASSERT_FALSE(shot.isNull());
    // The live picture is on the screen where its window is.
    const QRect picture(window->Lumo1->widget()->mapToGlobal(QPoint(0, 0)), window->Lumo1->widget()->size());
    EXPECT_NE(shot.pixelColor(picture.center()), QColor(Qt::black));
}

}  // namespace
}  // namespace apptest
