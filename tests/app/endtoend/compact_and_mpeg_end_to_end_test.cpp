// End to end on a real X server: the operator switches to the compact bar
// and back with the pointer, and the bar's arrow turns the simulated
// camera; the MPEG-4 camera window shows the picture of the simulated
// type-11 camera's stream, opens the camera again when the stream's picture
// size changes, and gives a silent stream up with message 326 (its timers
// run by themselves here). The screens are kept as pictures in the build
// tree.

#include "app/core/hosted_control.h"
#include "app/liveview/frmCamW_Mpeg4.h"
#include "app/liveview/frm_Main_ControlSmall.h"
#include "x_session.h"

#include <QLabel>
#include <QPointer>

namespace apptest {
namespace {

using app::core::session;

using CompactAndMpegEndToEnd = XSessionTest;

int describes(const camsim::RtspResponder& server)
{
    int n = 0;
    for (const std::string& request : server.requests())
        n += request.rfind("DESCRIBE", 0) == 0 ? 1 : 0;
    return n;
}

// True when the picture of `widget` on the screen is not one flat colour.
bool showsAPicture(QWidget* widget)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QColor first = shot.pixelColor(area.topLeft() + QPoint(area.width() / 4, area.height() / 4));
    for (int y = area.top() + 2; y < area.bottom() - 2; y += 7)
        for (int x = area.left() + 2; x < area.right() - 2; x += 7)
            if (shot.pixelColor(x, y) != first)
                return true;
    return false;
}

TEST_F(CompactAndMpegEndToEnd, TheCompactBarsArrowTurnsTheCameraAndTheSwitchesGoBothWays)
{
    ASSERT_TRUE(xInputAvailable()) << "the X test extension is needed for pointer input";
    startCamera(3);
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    // No picture: the simulator's position is all the test looks at.
    app::core::Lumo1()->call("StopDownloading", {});
    main->move(0, 0);
    main->raise();
    kdtest::pumpEvents(500ms);

    press(main->imgButton_ShowCtrlS);
    QPointer<app::liveview::frm_Main_ControlSmall> small;
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            small = app::core::forms::loaded<app::liveview::frm_Main_ControlSmall>();
            return small && small->isVisible();
        },
        5000ms));
    EXPECT_TRUE(session().SmallPanel);
    EXPECT_FALSE(main->isVisible());
    small->move(40, 40);
    small->raise();
    kdtest::pumpEvents(500ms);
    EXPECT_EQ(small->imgButton_Cur[0]->property("pictureNumber").toInt(), 1071) << "the pad is usable";

    // The left arrow: the step of the camera file (15 degrees) to the left,
    // 49 motor pulses.
    session().PanPos = 0;
    session().TiltPos = 0;
    press(small->imgButton_Cur[0]);
    ASSERT_TRUE(kdtest::waitFor([&] { return sim->state().pan != 0; }, 5000ms)) << "the camera moved";
    EXPECT_EQ(sim->state().pan, 49);
    EXPECT_EQ(session().PanPos, 15);
    kdtest::pumpEvents(300ms);
    screen("compact_bar.png");

    // Back to the large window with the bar's button.
    press(small->imgButton_ShowCtrlB);
    ASSERT_TRUE(kdtest::waitFor([&] { return main->isVisible(); }, 5000ms));
    EXPECT_FALSE(session().SmallPanel);
    EXPECT_EQ(app::core::forms::loaded("frm_Main_ControlSmall"), nullptr);
    EXPECT_TRUE(session().Connected);
    kdtest::pumpEvents(300ms);
    screen("large_panel_after_compact.png");
    EXPECT_TRUE(messages().empty());
}

TEST_F(CompactAndMpegEndToEnd, TheMpegWindowShowsTheStreamReopensOnANewSizeAndGivesSilenceUp)
{
    startCamera(11, [](camsim::CameraState& st) { st.imageMode = 1; });
    startRtsp();
    writeCameraFile(1, "Yard");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    ASSERT_EQ(session().MpegMode, 1);
    QPointer<app::liveview::frmCamW_Mpeg4> window = app::core::forms::loaded<app::liveview::frmCamW_Mpeg4>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(kdtest::waitFor([&] { return window->isVisible() && rtsp->streaming(); }, 10000ms));
    main->move(0, 400);
    EXPECT_TRUE(kdtest::waitFor([&] { return showsAPicture(window->Quimbrel1->widget()); }, 10000ms))
        << "the stream's picture is on the screen";
    screen("mpeg_window.png");

    // The stream's picture size changes: the window goes and the camera is
    // opened again, which describes the stream anew.
    const int before = describes(*rtsp);
    camsim::StreamFormat smaller;
    smaller.width = 160;
    smaller.height = 120;
    smaller.govFrames = 2;
    ASSERT_TRUE(rtsp->switchStreamFormat(smaller));
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        },
        15000ms))
        << "the window of the old stream is unloaded; end code " << (window ? window->lastEndCode() : -99)
        << " timer " << (window ? window->tmrCheck.enabled() : false) << " connected " << session().Connected
        << " describes " << describes(*rtsp) << " streaming " << rtsp->streaming();
    ASSERT_TRUE(kdtest::waitFor([&] { return describes(*rtsp) > before; }, 15000ms));
    QPointer<app::liveview::frmCamW_Mpeg4> reopened;
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            reopened = app::core::forms::loaded<app::liveview::frmCamW_Mpeg4>();
            return reopened && reopened->isVisible() && session().Connected && rtsp->streaming();
        },
        15000ms))
        << "a fresh window shows the stream again";
    EXPECT_TRUE(messages().empty());

    // The stream falls silent: the control ends it, the retry gives up.
    ASSERT_TRUE(rtsp->setStreamSilent(true));
    ASSERT_TRUE(kdtest::waitFor([&] { return !messages().empty(); }, 20000ms)) << "the silence is noticed";
    EXPECT_EQ(messages(), std::vector<int>{326});
    EXPECT_FALSE(session().Connected);
    EXPECT_EQ(app::core::forms::loaded("frmCamW_Mpeg4"), nullptr);
    EXPECT_EQ(app::core::forms::loaded("frmCamW_P8"), nullptr);
}

}  // namespace
}  // namespace apptest
