// The JPEG camera window against a simulated camera: the control's events
// and the displays they drive, the stream retry's ticks for each end code,
// the time stamp placed by Shift-click, the right-button menu, steering by
// double-click, and the alarm-recording stop timer.

#include "app/core/camera_passwords.h"
#include "app/workforms/frmHide_MsgBox.h"
#include "app/core/hosted_control.h"
#include "session_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frmCamW_P8;
using platform::automation::Variant;

class CameraWindow : public SessionTest {
public:
    // Reached by the checks of table-driven tests.
    using SessionTest::main;
    using SessionTest::requests;
    QPointer<frmCamW_P8> window;

    // Connects the simulated camera of `type` through the camera list.
    void connectCamera(int type, std::function<void(camsim::CameraState&)> change = {})
    {
        startCamera(type, std::move(change));
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "the camera connects";
        window = app::core::forms::loaded<frmCamW_P8>("frmCamW_P8");
        ASSERT_NE(window, nullptr);
        prompts.clear();
    }

    // Fires the control's event `name`, as the control does.
    void fire(const char* name, std::vector<Variant> args = {})
    {
        emit window->Lumo1->control()->eventFired(0, QString::fromLatin1(name), args);
    }

    QSize pictureSize() const { return window->Lumo1->widget()->size(); }

    // Stops the picture, so that a restart has to start it for real.
    void stopPicture()
    {
        window->Lumo1->call("StopDownloading", {});
        kdtest::pumpEvents(100ms);
    }

    bool pictureComesAgain()
    {
        const std::uint64_t before = sim->framesServed();
        return kdtest::waitFor([&] { return sim->framesServed() > before + 2; }, 5000ms);
    }

    // Steps the retry timer tick by tick while it runs (at most 25 ticks);
    // the ticks taken.
    int tickWhileRunning()
    {
        int ticks = 0;
        while (window && window->tmrCheck.enabled() && ticks < 25) {
            window->tmrCheck.tick();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(CameraWindow, TheConnectSizesThePictureToTheCamerasSize)
{
    connectCamera(3, [](camsim::CameraState& st) { st.frameSize = {640, 480}; });
    // 640 x 15 + 10 twips by 480 x 15 + 10 twips at 15 twips per pixel.
    EXPECT_EQ(pictureSize(), QSize(641, 481));
    EXPECT_EQ(window->controlTwips(), QSize(9610, 7210));
    EXPECT_EQ(session().FrameSizeIndex, 2);
}

TEST_F(CameraWindow, EventsDriveTheDisplays)
{
    connectCamera(3);
    app::core::SessionState& s = session();
    struct Case {
        const char* what;
        std::function<void(CameraWindow&)> before;
        const char* event;
        std::vector<Variant> args;
        std::function<void(CameraWindow&)> check;
    } const cases[] = {
        {"a pan/tilt report becomes the position in degrees", {}, "ChangePanTilt",
         {Variant(std::int16_t(-327)), Variant(std::int16_t(-98))},
         [](CameraWindow& t) {
             EXPECT_TRUE(t.main->lblCamCurrentPos->text().startsWith("PAN 100/ TILT -30/ Zoom"))
                 << t.main->lblCamCurrentPos->text().toStdString();
             EXPECT_EQ(session().PanPos, -100);
             EXPECT_EQ(session().TiltPos, -30);
         }},
        {"a zoom report moves the slider and sends nothing", [](CameraWindow& t) { t.sim->clearLog(); },
         "ChangeZoomPosition", {Variant(std::int16_t(40))},
         [](CameraWindow& t) {
             EXPECT_EQ(t.main->VScrollZoom->value(), 40);
             EXPECT_EQ(session().ZoomPos, 40);
             EXPECT_TRUE(t.main->lblCamCurrentPos->text().endsWith("Zoom 40"));
             EXPECT_EQ(t.requests(camsim::code::kSetZfi), 0);
         }},
        {"upside down", {}, "ChangeUpsideDown", {Variant(std::int16_t(1))},
         [](CameraWindow&) { EXPECT_TRUE(session().UpsideDown); }},
        {"upright again", {}, "ChangeUpsideDown", {Variant(std::int16_t(0))},
         [](CameraWindow&) { EXPECT_FALSE(session().UpsideDown); }},
        {"a new picture size", {}, "ChangeFrameSize", {Variant(std::int16_t(160)), Variant(std::int16_t(120))},
         [](CameraWindow& t) { EXPECT_EQ(t.pictureSize(), QSize(161, 121)); }},
        {"a size no camera has changes nothing", {}, "ChangeFrameSize",
         {Variant(std::int16_t(30000)), Variant(std::int16_t(2))},
         [](CameraWindow& t) { EXPECT_EQ(t.pictureSize(), QSize(161, 121)); }},
        {"a size during a connect changes nothing", [](CameraWindow&) { session().CamComboGuard = true; },
         "ChangeFrameSize", {Variant(std::int16_t(640)), Variant(std::int16_t(480))},
         [](CameraWindow& t) {
             EXPECT_EQ(t.pictureSize(), QSize(161, 121));
             session().CamComboGuard = false;
         }},
        {"motion detection switched off clears the grid display",
         [](CameraWindow&) { session().MotionDisplayOn = true; }, "ChangeMotionDetection", {Variant(std::int16_t(0))},
         [](CameraWindow&) { EXPECT_FALSE(session().MotionDisplayOn); }},
        {"motion detection switched on changes nothing", [](CameraWindow&) { session().MotionDisplayOn = true; },
         "ChangeMotionDetection", {Variant(std::int16_t(1))},
         [](CameraWindow&) { EXPECT_TRUE(session().MotionDisplayOn); }},
        {"a new picture is noted", [](CameraWindow&) { session().NewImageReceived = false; }, "NewImage", {},
         [](CameraWindow&) { EXPECT_TRUE(session().NewImageReceived); }},
        {"the end of the stream starts the retry timer and nothing else",
         [](CameraWindow&) { session().RetryCount = 7; }, "EndDownloading", {Variant(std::int16_t(8))},
         [](CameraWindow& t) {
             EXPECT_TRUE(t.window->tmrCheck.enabled());
             EXPECT_EQ(t.window->lastEndCode(), 8);
             EXPECT_EQ(session().RetryCount, 0);
             EXPECT_TRUE(session().Connected);
             t.window->tmrCheck.setEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before(*this);
        fire(c.event, c.args);
        c.check(*this);
    }
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(s.Connected);
}

TEST_F(CameraWindow, EventsThatEndOrInterruptTheSession)
{
    struct Case {
        const char* what;
        int type;
        const char* event;
        std::vector<Variant> args;
        std::vector<int> messages;
        bool connected;
        bool windowStays;
    } const cases[] = {
        {"a lost connection", 3, "ConnectionLost", {}, {301}, false, true},
        {"MPEG-4 mode on a type-3 camera", 3, "MpegMode", {}, {315}, false, false},
        {"MPEG-4 mode on a type-11 camera", 11, "MpegMode", {}, {}, true, true},
        {"a recording that ended with code 0", 3, "StopRec", {Variant(std::int32_t(0)), Variant(std::int32_t(0))},
         {318}, true, true},
        {"a recording that ended with code 5", 3, "StopRec", {Variant(std::int32_t(5)), Variant(std::int32_t(0))},
         {318}, true, true},
        {"a recording that ended with another code", 3, "StopRec",
         {Variant(std::int32_t(4)), Variant(std::int32_t(0))}, {319}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type);
        // The timers that must not prompt behind these messages.
        window->tmrCheck.setEnabled(true);
        window->Timer1.setInterval(60000);
        window->Timer1.setEnabled(true);
        fire(c.event, c.args);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(session().Connected, c.connected);
        EXPECT_EQ(app::core::forms::loaded("frmCamW_P8") != nullptr, c.windowStays);
        if (QString(c.event) == "StopRec") {
            EXPECT_FALSE(window->Timer1.enabled()) << "the stop timer ends with its recording";
            EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "1"));
            EXPECT_TRUE(main->imgButton_RecStart->isEnabled());
        }
        if (c.messages == std::vector<int>{315}) {
            EXPECT_EQ(main->cmbCam->currentIndex(), -1);
        }
        if (window && !c.connected) {
            EXPECT_FALSE(window->tmrCheck.enabled());
        }
        TearDown();
        SetUp();
    }
}

struct RetryCase {
    const char* what;
    int type;
    int endCode;
    std::function<void(SessionTest&)> script;  // after the picture was stopped
    std::deque<QString> typed;
    std::vector<int> messages;
    int ticks;                 // ticks until the timer stopped
    bool pictureAgain;         // the stream runs again afterwards
    bool connected;
    int passwordDialogs = 0;
};

TEST_F(CameraWindow, RetryTicksActOnEachEndCode)
{
    const auto silent = [](SessionTest& t) { t.sim->dropReplies(camsim::kAlways); };
    const auto password = [](SessionTest& t) { t.sim->setPassword(camsim::kAdministratorLevel, "secret"); };
    const RetryCase cases[] = {
        {"code 0: the first tick restarts", 3, 0, {}, {}, {}, 1, true, true},
        {"code 7: restart", 3, 7, {}, {}, {}, 1, true, true},
        {"code 4 on a type-3 camera: restart", 3, 4, {}, {}, {}, 1, true, true},
        {"code 0 and a camera that never answers: 19 tries, then 301", 3, 0, silent, {}, {301}, 20, false, false},
        {"code 8: nothing until the give-up", 3, 8, {}, {}, {301}, 20, false, false},
        {"code -1: nothing until the give-up", 3, -1, {}, {}, {301}, 20, false, false},
        {"code 101 on a type-11 camera: the give-up says 326", 11, 101, {}, {}, {326}, 20, false, false},
        {"code 4 on a type-20 camera", 20, 4, {}, {}, {323, 301}, 1, false, false},
        {"code 4 on a type-11 camera", 11, 4, {}, {}, {323, 326}, 1, false, false},
        {"code 6 on a type-3 camera", 3, 6, {}, {}, {315, 301}, 1, false, false},
        {"code 6 on a type-11 camera", 11, 6, {}, {}, {326}, 1, false, false},
        {"code 3, the stored password is good: the stream comes back", 3, 3, {}, {}, {207}, 1, true, true},
        {"code 3, a typed password is accepted", 3, 3, password, {"secret"}, {207}, 1, true, true, 1},
        {"code 3, a wrong then a right password", 3, 3, password, {"nope", "secret"}, {207, 206}, 1, true, true, 2},
        {"code 3, the password box cancelled", 3, 3, password, {}, {207, 301}, 1, false, false, 1},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type);
        stopPicture();
        if (c.script)
            c.script(*this);
        typed = c.typed;
        sim->clearLog();
        fire("EndDownloading", {Variant(std::int16_t(c.endCode))});
        ASSERT_TRUE(window->tmrCheck.enabled());
        const bool waits = c.ticks == 20 && !c.script;
        EXPECT_EQ(tickWhileRunning(), c.ticks);
        if (waits) {
            EXPECT_TRUE(sim->log().empty()) << "codes the retry does not know send nothing before the give-up";
        }
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), c.passwordDialogs);
        EXPECT_EQ(session().Connected, c.connected);
        EXPECT_EQ(app::core::forms::loaded("frmCamW_P8") != nullptr, c.connected) << "given up: the window goes";
        if (c.pictureAgain) {
            EXPECT_TRUE(pictureComesAgain());
            EXPECT_EQ(session().RetryCount, 1);
        }
        if (!c.typed.empty() && c.connected) {
            EXPECT_EQ(app::core::storedPassword(), app::core::fixedText("secret", 8));
        }
        if (c.messages == std::vector<int>{207, 301}) {
            EXPECT_TRUE(session().ConnectCancel);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(CameraWindow, AnEndDuringTheRetryStartsTheCountAgain)
{
    connectCamera(3);
    fire("EndDownloading", {Variant(std::int16_t(8))});
    for (int i = 0; i < 15; ++i)
        window->tmrCheck.tick();
    EXPECT_EQ(session().RetryCount, 15);
    fire("EndDownloading", {Variant(std::int16_t(8))});
    for (int i = 0; i < 15; ++i)
        window->tmrCheck.tick();
    EXPECT_TRUE(session().Connected) << "fifteen ticks after the second end are not yet twenty";
    EXPECT_TRUE(messages().empty());
    window->tmrCheck.setEnabled(false);
}

TEST_F(CameraWindow, AStreamTheProgramStoppedIsNotGivenUp)
{
    // A lost connection closes the session; the end of the stream that the
    // close stopped comes afterwards and starts no retry.
    connectCamera(3);
    int endsBefore = window->endsReported();
    fire("ConnectionLost");
    ASSERT_TRUE(kdtest::waitFor([&] { return window->endsReported() > endsBefore; }, 10s))
        << "the control reports the end of the stream it stopped";
    kdtest::pumpEvents(0ms);
    EXPECT_EQ(window->lastEndCode(), 0);
    EXPECT_FALSE(window->tmrCheck.enabled());
    EXPECT_EQ(messages(), std::vector<int>{301}) << "301 once, not again for the stopped stream";
    TearDown();
    SetUp();

    // A reopen (the frame-size dialog's reconnect) stops the stream and
    // starts it again; its stop's end arrives while the session is being
    // opened again, and the window that stays is not handed a retry.
    connectCamera(3);
    endsBefore = window->endsReported();
    app::workforms::postToMailbox("txtRecvEvent", "RECV_REOPEN");
    ASSERT_TRUE(session().Connected);
    ASSERT_TRUE(kdtest::waitFor([&] { return window && window->endsReported() > endsBefore; }, 10s))
        << "the control reports the end of the stream the reopen stopped";
    kdtest::pumpEvents(0ms);
    ASSERT_EQ(app::core::forms::loaded("frmCamW_P8"), window.data());
    EXPECT_FALSE(window->tmrCheck.enabled());
    EXPECT_EQ(window->lastEndCode(), 0) << "no end code for a retry to act on";
    EXPECT_EQ(session().RetryCount, 0);
    EXPECT_TRUE(session().Connected);
    EXPECT_TRUE(messages().empty());
}

TEST_F(CameraWindow, ShiftClickPlacesTheTimeStamp)
{
    connectCamera(3);
    struct Case {
        const char* what;
        int button, shift, x, y;
        bool places;
    } const cases[] = {
        {"left with Shift", 1, 1, 100, 50, true},
        {"left with Shift and Ctrl", 1, 3, 30, 40, false},
        {"left alone", 1, 0, 60, 70, false},
        {"middle with Shift", 4, 1, 80, 90, false},
        {"left with Shift again", 1, 1, 7, 200, true},
    };
    QPoint placed(session().TsLeftPos, session().TsTopPos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fire("MouseDown", {Variant(std::int16_t(c.button)), Variant(std::int16_t(c.shift)), Variant(std::int32_t(c.x)),
                           Variant(std::int32_t(c.y))});
        EXPECT_EQ(window->pressTwips(), QPoint(c.x * 15, c.y * 15)) << "every press is noted, in twips";
        if (c.places)
            placed = QPoint(c.x, c.y);
        EXPECT_EQ(QPoint(session().TsLeftPos, session().TsTopPos), placed);
        EXPECT_EQ(iniValue(home / "Lumo.ini", "TimeStamp", "TimeStampLeftPos"), std::to_string(placed.x()));
        EXPECT_EQ(iniValue(home / "Lumo.ini", "TimeStamp", "TimeStampTopPos"), std::to_string(placed.y()));
    }
}

TEST_F(CameraWindow, TheRightButtonPreparesTheMenuFromTheCamera)
{
    connectCamera(20, [](camsim::CameraState& st) {
        st.frameSize = {640, 480};
        st.motionInfo[0] = 1;
    });
    session().MotionDisplayOn = true;
    fire("MouseDown", {Variant(std::int16_t(2)), Variant(std::int16_t(0)), Variant(std::int32_t(5)),
                       Variant(std::int32_t(5))});
    EXPECT_TRUE(window->menu_640x480->isEnabled());
    EXPECT_TRUE(window->menu_640x480->isChecked());
    EXPECT_FALSE(window->menu_320x240->isChecked());
    EXPECT_TRUE(window->Mn_MotionDetect->isEnabled()) << "the camera's motion detection is on";
    EXPECT_TRUE(window->Mn_MotionDetect->isChecked());

    // The grid item switches the overlay off and on again.
    window->Mn_MotionDetect->trigger();
    EXPECT_FALSE(session().MotionDisplayOn);
    EXPECT_FALSE(window->Mn_MotionDetect->isChecked());
    window->Mn_MotionDetect->trigger();
    EXPECT_TRUE(session().MotionDisplayOn);

    // The control cannot ask the camera (no address): the sizes cannot be
    // chosen.
    window->Lumo1->put("RemoteIPAddress", std::string());
    fire("MouseDown", {Variant(std::int16_t(2)), Variant(std::int16_t(0)), Variant(std::int32_t(5)),
                       Variant(std::int32_t(5))});
    for (QAction* size : {window->menu_640x480, window->menu_320x240, window->menu_160x120}) {
        EXPECT_FALSE(size->isEnabled());
        EXPECT_FALSE(size->isChecked());
    }
}

TEST_F(CameraWindow, AFrameSizeItemAsksTheCameraAndTheWindowFollowsItsReport)
{
    connectCamera(3);
    window->menu_640x480->trigger();
    EXPECT_EQ(session().FrameSizeIndex, 2);
    EXPECT_TRUE(kdtest::waitFor([&] { return sim->state().frameSize == camsim::FrameSize{640, 480}; }));
    EXPECT_TRUE(kdtest::waitFor([&] { return pictureSize() == QSize(641, 481); }, 5000ms))
        << "the stream reports the new size and the window follows";
}

TEST_F(CameraWindow, DoubleClickSteersThePressedPointTowardsTheCentre)
{
    struct Case {
        const char* what;
        int type;
        std::int16_t frameSizeIndex;
        std::int16_t zoom;
        bool upsideDown;
        QPoint press;  // pixels on the 320 x 240 picture
        QPoint expected;  // pan and tilt afterwards, degrees (from 0, -10)
        bool sent;
    } const cases[] = {
        {"type 3, middle size, zoom 0, right of the centre", 3, 1, 0, false, {260, 120}, {-1, -10}, true},
        {"the same upside down", 3, 1, 0, true, {260, 120}, {1, -10}, true},
        {"small size at the wide end, top-left corner", 3, 0, 100, false, {0, 0}, {53, 0}, true},
        {"type 0 zooms to the wide end first; limits of types 0 and 2", 0, 0, 0, false, {320, 240}, {-50, -49}, true},
        {"type 20 is not steered", 20, 1, 0, false, {0, 0}, {0, -10}, false},
        {"type 1 is not steered", 1, 1, 0, false, {0, 0}, {0, -10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type);
        app::core::SessionState& s = session();
        s.FrameSizeIndex = c.frameSizeIndex;
        s.ZoomPos = c.zoom;
        s.UpsideDown = c.upsideDown;
        s.PanPos = 0;
        s.TiltPos = -10;
        sim->clearLog();
        fire("MouseDown", {Variant(std::int16_t(1)), Variant(std::int16_t(0)), Variant(std::int32_t(c.press.x())),
                           Variant(std::int32_t(c.press.y()))});
        fire("DblClick");
        EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), c.expected);
        EXPECT_EQ(requests(camsim::code::kMoveMotorPos), c.sent ? 1 : 0);
        if (c.sent) {
            // The camera stands where the move sent it.
            std::vector<Variant> at{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
            ASSERT_EQ(window->Lumo1->call("GetMotorPos", at), 0);
            Variant pan, tilt;
            at[0].convertTo(platform::automation::VarType::I2, pan);
            at[1].convertTo(platform::automation::VarType::I2, tilt);
            EXPECT_NEAR(pan.asI2(), c.expected.x(), 1);
            EXPECT_NEAR(tilt.asI2(), c.expected.y(), 1);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(CameraWindow, TheAlarmRecordingStopTimerStopsWithItsRecording)
{
    connectCamera(3);
    app::core::SessionState& s = session();
    s.RecStopMinute = 2;
    s.AlarmRecMinutes = 0;
    s.LocalRecState = 1;
    window->Timer1.setInterval(60000);
    window->Timer1.setEnabled(true);
    window->Timer1.tick();
    EXPECT_EQ(s.AlarmRecMinutes, 1);
    EXPECT_TRUE(window->Timer1.enabled()) << "one minute of two: the recording goes on";
    window->Timer1.tick();
    EXPECT_FALSE(window->Timer1.enabled()) << "two minutes: the recording is stopped";
    EXPECT_EQ(s.LocalRecState, 0);

    // A recording that stopped by other means stops the timer at its next
    // tick, and the minutes never wrap round.
    s.AlarmRecMinutes = 32767;
    s.LocalRecState = 0;
    window->Timer1.setEnabled(true);
    window->Timer1.tick();
    EXPECT_EQ(s.AlarmRecMinutes, 32767);
    EXPECT_FALSE(window->Timer1.enabled());
}

}  // namespace
}  // namespace apptest
