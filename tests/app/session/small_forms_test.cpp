// The connecting notice, the About box and the control panel state.

#include "app/core/bitmaps.h"
#include "app/core/control_panel_state.h"
#include "app/workforms/frmHelp_LumoAbout.h"
#include "app/workforms/frmWork_ConnectMsg.h"
#include "session_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;

// Checks three small pieces of the interface by acting on the real forms and comparing widgets and
// session fields. The connecting notice is tied to ConnectCancel, the About box to its movie
// timer, and the control panel to CameraType and MpegMode. No simulated camera is started; the
// tests set the session fields themselves. `main` is null until showMainWindow() has run, so the
// tests that look at the main window call it first.
class SmallForms : public SessionTest {};

TEST_F(SmallForms, TheNoticeRaisesTheCancelFlagForCancelAndItsCloseBoxOnly)
{
    struct Case {
        const char* what;
        std::function<void(app::workforms::frmWork_ConnectMsg&)> close;
        bool cancelled;
    };
    // The first two rows act as the user would, the third unloads the form from the program's
    // side. Only the user's ways may raise the flag.
    const Case cases[] = {
        {"Cancel", [](app::workforms::frmWork_ConnectMsg& n) { n.cmdCancel->click(); }, true},
        {"the close box", [](app::workforms::frmWork_ConnectMsg& n) { n.close(); }, true},
        {"the connect", [](app::workforms::frmWork_ConnectMsg&) { app::core::forms::unload("frmWork_ConnectMsg"); }, false},
    };
    showMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to true beforehand so that the check after loading proves the notice clears it; a
        // flag already false would prove nothing.
        session().ConnectCancel = true;
        auto* notice = app::core::forms::get<app::workforms::frmWork_ConnectMsg>("frmWork_ConnectMsg");
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(session().ConnectCancel) << "loading clears it";
        EXPECT_EQ(notice->prgConnect->maximum(), 120);
        EXPECT_EQ(notice->lblConnect->text(), uiText("WORK_CONNECTMSG_A", "1"));
        EXPECT_EQ(notice->cmdCancel->text(), uiText("BUTTON_A", "2"));
        // Disabled by hand, so that finding it enabled after the notice has gone shows that
        // closing the notice did it.
        main->setEnabled(false);
        notice->show();
        c.close(*notice);
        EXPECT_EQ(session().ConnectCancel, c.cancelled);
        EXPECT_EQ(app::core::forms::loaded("frmWork_ConnectMsg"), nullptr);
        EXPECT_TRUE(main->isEnabled()) << "the active main window works again";
        // Lets events left over from the closed notice run before the next row loads a form of the
        // same name.
        kdtest::pumpEvents(100ms);
    }
}

TEST_F(SmallForms, TheAboutBoxPlaysItsAnimationOnceFromTheStartAtEachOpening)
{
    EXPECT_TRUE(app::workforms::aboutVersionLine({1, 0, 5}).endsWith("1.0.5"));
    // The second opening shows that nothing carries over: the picture is 1301 again, not the 1337
    // on which the first one ended.
    for (int opening = 0; opening < 2; ++opening) {
        auto* about = app::core::forms::get<app::workforms::frmHelp_LumoAbout>("frmHelp_LumoAbout");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->shownPicture(), 1301);
        EXPECT_EQ(about->windowTitle(), uiText("HELP_LUMOABOUT_A", "3"));
        // Ticks are given by hand, so no real time passes. Tick n shows picture 1320 + n: the
        // first gives 1321, the seventeenth 1337.
        about->tmrMovie.tick();
        EXPECT_EQ(about->shownPicture(), 1321);
        for (int tick = 2; tick <= 17; ++tick)
            about->tmrMovie.tick();
        EXPECT_EQ(about->shownPicture(), 1337);
        EXPECT_TRUE(about->tmrMovie.running());
        // The eighteenth tick finds no further picture: it stops the timer and leaves the last one
        // standing.
        about->tmrMovie.tick();
        EXPECT_FALSE(about->tmrMovie.running());
        EXPECT_EQ(about->shownPicture(), 1337);
        about->close();
        EXPECT_EQ(app::core::forms::loaded("frmHelp_LumoAbout"), nullptr);
    }
}

TEST_F(SmallForms, TheControlPanelFollowsTheCameraType)
{
    showMainWindow();
    struct Case {
        int type;
        int pan, tilt;           // max pan, min tilt
        double factor;
        int usablePositions;
        bool pad, zoom, alarms;
    };
    // Type 99 expects the same values as 3 and 13, so an unlisted type gets the full panel. The
    // row order also makes the usable positions go 0, 6, 0, 10, so buttons must be switched off
    // again as well as on.
    const Case cases[] = {
        {1, 0, 0, 0.225, 0, false, false, false},   {0, 50, -75, 0.225, 6, true, false, false},
        {2, 50, -75, 0.225, 6, true, false, false}, {11, 0, 0, 0.225, 0, false, false, true},
        {20, 0, 0, 0.225, 0, false, false, true},   {3, 160, -90, 0.306, 10, true, true, true},
        {13, 160, -90, 0.306, 10, true, true, true}, {99, 160, -90, 0.306, 10, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        session().CameraType = static_cast<std::int16_t>(c.type);
        app::core::SetControlPanelState();
        EXPECT_EQ(session().PanMax, c.pan);
        EXPECT_EQ(session().TiltMin, c.tilt);
        EXPECT_DOUBLE_EQ(session().PulseToDegree, c.factor);
        for (int i = 0; i < 10; ++i) {
            // Usable positions come first and have their own picture range. With 6 usable, index 5
            // is enabled with picture 1006 and index 6 is disabled with 1097.
            const bool usable = i < c.usablePositions;
            EXPECT_EQ(main->imgButton_Pos[i]->isEnabled(), usable) << i;
            EXPECT_EQ(main->imgButton_Pos[i]->property("pictureNumber").toInt(), (usable ? 1001 : 1091) + i);
        }
        // The eight pictures run in step with the buttons, so index 7 shows 1048 with a pad and
        // 1218 without.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(main->imgButton_Cur[i]->property("pictureNumber").toInt(), (c.pad ? 1041 : 1211) + i);
        EXPECT_EQ(main->imgCurCenter->property("pictureNumber").toInt(), c.pad ? 1229 : 1230);
        EXPECT_EQ(main->imgZoomIn->isEnabled(), c.zoom);
        // isVisibleTo() asks about the scroll bar's own state relative to the main window, whether
        // or not that window is really on screen.
        EXPECT_EQ(main->VScrollZoom->isVisibleTo(main), c.zoom);
        EXPECT_EQ(main->pictZoomPos->property("pictureNumber").toInt(), c.zoom ? 1069 : 1068);
        EXPECT_EQ(main->Mn_Pos->isEnabled(), c.pad);
        EXPECT_EQ(main->Mn_Alarm->isEnabled(), c.alarms);
        EXPECT_EQ(main->Mn_AlarmReg->isEnabled(), c.alarms);
        EXPECT_TRUE(main->Mn_Quality->isEnabled());
    }
    // The frame-rate dialog of types 11 and 20 only for JPEG pictures.
    for (const auto& [type, mpeg, enabled] : {std::tuple{11, 1, false}, std::tuple{20, 0, true}, std::tuple{3, 1, true}}) {
        // MpegMode 1 disables the entry for type 11 but not for type 3, so the mode must be set
        // together with the type before the panel is updated.
        session().CameraType = static_cast<std::int16_t>(type);
        session().MpegMode = static_cast<std::int16_t>(mpeg);
        app::core::SetControlPanelState();
        EXPECT_EQ(main->Mn_CaptSpeed->isEnabled(), enabled) << type << " " << mpeg;
    }
    // Other values than 0 and 1 leave the zoom bar as it is.
    const int before = main->pictZoomPos->property("pictureNumber").toInt();
    app::core::SetImageButtons(2);
    app::core::SetImageButtons(-1);
    EXPECT_EQ(main->pictZoomPos->property("pictureNumber").toInt(), before);
    // The checks above compare picture numbers only; this one makes sure that bitmaps exist behind
    // a sample of them, such as both ends of the 1211 to 1218 range.
    for (int number : {1211, 1218, 1229, 1230, 1068, 1069, 1071, 1086, 1087, 1088})
        EXPECT_FALSE(app::core::bitmapResource(number).isNull()) << number;
}

}  // namespace
}  // namespace apptest
