// The compact control window against a simulated camera: its four-arrow pad
// (the direction table, the limits, the target kept whatever the camera
// answers), the position list, the angle entry, the saved position and the
// drag, and the switch back to the large window.

#include "app/core/hosted_control.h"
#include "app/core/settings_file.h"
#include "app/core/twips.h"
#include "app/liveview/frm_Main_ControlSmall.h"
#include "session_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frm_Main_ControlSmall;

// Each test goes through switchToCompact, which leaves a large window, hidden, and the bar in
// `small`, both working on the one session(). The tests then call the bar's handlers or send it
// events, and compare three places: the session, the simulated camera and the files under home.
// Tests with a table of cases call TearDown and SetUp between the cases, so `small` and `main`
// must be taken as new after each switch.
class CompactWindow : public SessionTest {
public:
    using SessionTest::main;
    using SessionTest::requests;

protected:
    // Not owned here: the form registry holds the window. The pointer is good from switchToCompact
    // until the bar is unloaded by the switch back or by TearDown.
    frm_Main_ControlSmall* small = nullptr;

    // Shows the large window, connects the camera of `type` when asked,
    // and switches to the compact window with a left click.
    void switchToCompact(bool connect, int type = 13)
    {
        // The camera and its file must be there before the large window is shown, because
        // choose(0) picks the first row of the list that window fills.
        startCamera(type);
        writeCameraFile(1, "Gate");
        showMainWindow();
        if (connect) {
            choose(0);
            ASSERT_TRUE(session().Connected) << "the camera connects";
            // No picture stream: no report of the camera changes the
            // session's position behind the test's back.
            app::core::Lumo1()->call("StopDownloading", {});
            // Runs the event loop for a moment, so whatever was queued when the stream stopped is
            // delivered before a test sets its own positions.
            kdtest::pumpEvents(100ms);
        }
        // Fixes the unit, so the labels can be compared with plain texts such as "45deg.".
        session().DegreeUnit = QStringLiteral("deg.");
        // The click handlers read the last pressed button from the session: 1 is left, 2 is right.
        // Calling a handler directly sends no mouse press, so the value has to be set by hand
        // first.
        session().MouseButton = 1;
        main->imgButton_ShowCtrlS_Click();
        small = app::core::forms::loaded<frm_Main_ControlSmall>();
        ASSERT_NE(small, nullptr);
        ASSERT_TRUE(session().SmallPanel);
        // Drops what the connect and the switch may have shown, so a later check for no messages
        // speaks of the test's own steps.
        prompts.clear();
    }

    // The event is delivered before this returns, so the result can be checked on the next line.
    // Key and text are separate in Qt: an edit box inserts the text, while handlers for Enter or
    // the arrows look at the key.
    void press(QWidget* box, int key, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &event);
    }

    // `button` is the one that caused the event and `held` the ones down after it: a press names
    // the button in both, a release has none held, a move has no causing button. The global point
    // is worked out at the call, so it follows a window that has moved in between.
    static void mouse(QWidget* control, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), control->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &event);
    }

    // Reads the camera file itself and not the session, which shows that the step was really
    // written. A missing key gives no value, and that equals no expected text.
    std::optional<std::string> stepInFile() { return iniValue(home / "lumo1.dat", "step", "pantil"); }

    // The screen in twips, and where the bar sits on it in twips.
    static QSize screenTwips()
    {
        const QSize pixels = QGuiApplication::primaryScreen()->geometry().size();
        return {app::core::pixelsToTwipsX(pixels.width()), app::core::pixelsToTwipsY(pixels.height())};
    }
    QPoint barTwips() const
    {
        return {app::core::pixelsToTwipsX(small->x()), app::core::pixelsToTwipsY(small->y())};
    }
};

TEST_F(CompactWindow, TheArrowsMoveTheCameraByTheStepWithinItsLimits)
{
    switchToCompact(true);
    app::core::SessionState& s = session();
    ASSERT_EQ(s.PanMax, 160);
    ASSERT_EQ(s.TiltMin, -90);
    // Arrows 0 to 3 are left, up, right and down; left and up add the step, right and down
    // subtract it, and an upside-down camera swaps the signs. The result is held within the
    // limits: 150 + 20 = 170 becomes 160, and -85 - 10 = -95 becomes -90. The pulses fit about
    // 3.267 to the degree, cut toward zero: 40 degrees give 130.7, so 130.
    struct Case {
        const char* what;
        int arrow;
        bool upsideDown;
        QPoint from;
        int step;
        QPoint expected;  // degrees
        QPoint pulses;    // where the simulated camera stands
    } const cases[] = {
        {"left raises the pan", 0, false, {0, -40}, 15, {15, -40}, {49, -130}},
        {"up raises the tilt", 1, false, {15, -40}, 15, {15, -25}, {49, -81}},
        {"right lowers the pan", 2, false, {15, -25}, 20, {-5, -25}, {-16, -81}},
        {"down lowers the tilt", 3, false, {-5, -25}, 10, {-5, -35}, {-16, -114}},
        {"upside down, left lowers the pan", 0, true, {-5, -35}, 10, {-15, -35}, {-49, -114}},
        {"upside down, up lowers the tilt", 1, true, {-15, -35}, 10, {-15, -45}, {-49, -147}},
        {"upside down, right stops at the pan limit", 2, true, {150, -45}, 20, {160, -45}, {522, -147}},
        {"down stops at the lowest tilt", 3, false, {160, -85}, 10, {160, -90}, {522, -294}},
        {"up stops at the highest tilt", 1, false, {160, -5}, 30, {160, 0}, {522, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the session is placed at `from`; the camera stays where the case before left it. In
        // the seventh case it stands at -49 pulses while the session says 150 degrees, and still
        // ends at 522: the target is sent as an absolute position reckoned from the session.
        s.PanPos = static_cast<std::int16_t>(c.from.x());
        s.TiltPos = static_cast<std::int16_t>(c.from.y());
        s.UpsideDown = c.upsideDown;
        s.PanTiltStep = static_cast<std::int16_t>(c.step);
        // A stored position chosen, as the list shows it (without a move).
        s.MouseButton = 0;
        // Any row but -1 will do: the later check for -1 proves something only if a row was chosen
        // before the click.
        small->cmbPosTbl->setCurrentIndex(2);
        s.MouseButton = 1;
        // Counted after the row is chosen and with the left button set again, so a position
        // request caused by clearing the list would show as one more.
        const int moves = requests(camsim::code::kMoveMotorTable);
        small->imgButton_Cur_Click(c.arrow);
        EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), c.expected);
        EXPECT_EQ(QPoint(sim->state().pan, sim->state().tilt), c.pulses);
        EXPECT_EQ(small->cmbPosTbl->currentIndex(), -1) << "the camera left the stored position";
        EXPECT_EQ(requests(camsim::code::kMoveMotorTable), moves) << "clearing the list sends no position";
    }
    EXPECT_TRUE(messages().empty());

    // Pressed with the mouse: the press keeps the button and shows the
    // pressed arrow, the release the normal one, and the click moves.
    s.UpsideDown = false;
    s.MouseButton = 0;
    // Index 3 is the down arrow, as in the table. The last case left the session at (160, 0) with
    // a step of 30, so one click gives a tilt of -30, which is 98 pulses below zero.
    QLabel* up = small->imgButton_Cur[3];
    mouse(up, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(up->property("pictureNumber").toInt(), 1078);
    mouse(up, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(up->property("pictureNumber").toInt(), 1074);
    EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), QPoint(160, -30));
    EXPECT_EQ(sim->state().tilt, -98);

    // A right-button press leaves the click without effect.
    mouse(up, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    mouse(up, QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    // The press has stored the right button in the session, and the click that follows the release
    // reads it there and leaves the position alone.
    EXPECT_EQ(s.MouseButton, 2);
    EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), QPoint(160, -30));
}

TEST_F(CompactWindow, ARefusedMoveKeepsTheTargetWithoutAWord)
{
    switchToCompact(true);
    // Set after the connect on purpose: the session is already open, so the next command is the
    // first to meet the new password. Set earlier, it would bring up the password dialog during
    // the connect.
    sim->setPassword(camsim::kAdministratorLevel, "secret");
    app::core::SessionState& s = session();
    s.PanPos = 0;
    s.TiltPos = -20;
    s.PanTiltStep = 10;
    s.UpsideDown = false;
    s.MouseButton = 1;
    small->imgButton_Cur_Click(0);
    EXPECT_NE(s.Result, 0) << "the camera refused the move";
    // From here the session and the camera differ: the session holds 0 + 10 = 10 degrees while the
    // camera is still at 0.
    EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), QPoint(10, -20)) << "the target is kept";
    EXPECT_EQ(sim->state().pan, 0) << "the camera stands where it was";
    EXPECT_TRUE(prompts.empty()) << "no message, no password dialog";
}

TEST_F(CompactWindow, ThePositionListSendsTheCameraToTheChosenPosition)
{
    // A position is sent when three things hold together: left button, connected, and a type other
    // than 1. Each of the later rows breaks just one of them, so a failure points to the condition
    // that was lost.
    struct Case {
        const char* what;
        int mouseButton;
        int type;  // the session's camera type at the choice
        bool connected;
        bool sent;
    } const cases[] = {
        {"after a left press", 1, 13, true, true},
        {"after a right press", 2, 13, true, false},
        {"a type-1 camera", 1, 1, true, false},
        {"not connected", 1, 13, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switchToCompact(true);
        ASSERT_EQ(small->cmbPosTbl->count(), 10);
        ASSERT_TRUE(small->cmbPosTbl->isEnabled());
        app::core::SessionState& s = session();
        // A mark that differs from the 1000 a sent position sets, so an interval of 3000
        // afterwards means that the timer was not touched.
        main->tmrLamp.setInterval(3000);
        // Forgets the requests of the connect, so the count below can be compared with 1 or 0
        // outright.
        sim->clearLog();
        s.MouseButton = static_cast<std::int16_t>(c.mouseButton);
        // Type and connection are changed in the session alone, after a real connect as type 13;
        // the simulated camera knows nothing of it. They are put back after the checks so that
        // TearDown meets a session that matches the camera.
        s.CameraType = static_cast<std::int16_t>(c.type);
        s.Connected = c.connected;
        small->cmbPosTbl->setCurrentIndex(4);
        EXPECT_EQ(requests(camsim::code::kMoveMotorTable), c.sent ? 1 : 0);
        EXPECT_EQ(main->tmrLamp.interval(), c.sent ? 1000 : 3000) << "the large window's lamp timer";
        EXPECT_TRUE(messages().empty());
        s.CameraType = 13;
        s.Connected = true;
        // The framework calls SetUp and TearDown once for a whole test, so a fresh start for each
        // case has to be made by hand. The order matters: the last SetUp is paired with the
        // TearDown that the framework runs after the body.
        TearDown();
        SetUp();
    }
}

TEST_F(CompactWindow, TheTypedAngleStepKeepsWithinOneToThreeHundred)
{
    switchToCompact(true);
    app::core::SessionState& s = session();
    // The box takes four digits at most, and Enter then brings the number into 1 to 300. So
    // "12345" stands as 1234 and ends as 300, while an empty box counts as too small and ends as
    // 1.
    struct Case {
        const char* what;
        QString typed;
        QString label;
        std::string file;
        int step;
    } const cases[] = {
        {"0 gives 1", "0", "1deg.", "1", 1},
        {"9999 gives 300", "9999", "300deg.", "300", 300},
        {"a fifth digit is not taken", "12345", "300deg.", "300", 300},
        {"45 stays", "45", "45deg.", "45", 45},
        {"nothing typed gives 1", "", "1deg.", "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from the same label, which differs from all the expected results.
        small->lblAngle->setText(QStringLiteral("15deg."));
        small->lblAngle_Click();
        ASSERT_TRUE(small->txtAngle->isVisible());
        EXPECT_EQ(small->txtAngle->text(), "15") << "the box starts with the label's number";
        small->txtAngle->clear();
        // Works for digits only: Qt numbers the digit keys in a row from Key_0, so '4' becomes
        // Key_0 + 4.
        for (const QChar ch : c.typed)
            press(small->txtAngle, Qt::Key_0 + (ch.unicode() - '0'), QString(ch));
        press(small->txtAngle, Qt::Key_A, QStringLiteral("a"));  // dropped
        // In the last case nothing is typed, so an empty label here shows that clearing the box
        // reaches the label too.
        EXPECT_EQ(small->lblAngle->text(), c.typed.left(4)) << "the label follows the typing";
        press(small->txtAngle, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_FALSE(small->txtAngle->isVisible());
        EXPECT_EQ(small->lblAngle->text(), c.label);
        EXPECT_EQ(s.PanTiltStep, c.step);
        EXPECT_EQ(stepInFile(), c.file);
    }

    // Enter while no camera is connected leaves the box open and the step
    // as it was.
    small->lblAngle_Click();
    small->txtAngle->setText(QStringLiteral("77"));
    s.Connected = false;
    press(small->txtAngle, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(small->txtAngle->isVisible());
    // The 1 is left over from the last case. 77 lies within the range, so it would have been taken
    // had the session been connected.
    EXPECT_EQ(s.PanTiltStep, 1);
    EXPECT_EQ(stepInFile(), "1");
    s.Connected = true;
}

TEST_F(CompactWindow, TheCameraListReadsTheIndexAndKeysNeverChangeTheCamera)
{
    struct Case {
        const char* what;
        bool commandLine;
        QStringList listed;
    } const cases[] = {
        {"the index as the large window left it", false, {"Gate", "Yard"}},
        {"the camera of the command line alone", true, {"Yard"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera(3);
        writeCameraFile(1, "Gate");
        const fs::path yard = writeCameraFile(2, "Yard");
        showMainWindow();
        // A file that comes later is not listed: the bar reads the index,
        // it does not rebuild it.
        writeCameraFile(3, "Shed");
        // Set only after the large window is up: that window connects the camera of the command
        // line while it loads, and here the compact window alone is to see the value.
        if (c.commandLine)
            session().CommandLine = QString::fromStdString(yard.string());
        session().MouseButton = 1;
        main->imgButton_ShowCtrlS_Click();
        small = app::core::forms::loaded<frm_Main_ControlSmall>();
        ASSERT_NE(small, nullptr);
        QStringList listed;
        for (int i = 0; i < small->cmbCam->count(); ++i)
            listed << small->cmbCam->itemText(i);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(small->cmbCam->currentIndex(), -1);
        if (!c.commandLine) {
            // List rows count from 0 and camera files from 1, so row 1 belongs to lumo2.dat.
            EXPECT_EQ(session().CameraFiles[1], "lumo2.dat");
            // An arrow key in the list: the choice it makes is undone and
            // no camera is opened; a key that chooses nothing leaves the
            // next choice to be undone.
            press(small->cmbCam, Qt::Key_Down);
            EXPECT_EQ(small->cmbCam->currentIndex(), -1);
            EXPECT_FALSE(session().CamComboKeyDown);
            press(small->cmbCam, Qt::Key_Shift);
            small->cmbCam->setCurrentIndex(1);
            EXPECT_EQ(small->cmbCam->currentIndex(), -1);
            EXPECT_FALSE(session().CamComboKeyDown);
            EXPECT_FALSE(session().Connected);
            // The next choice opens the camera.
            small->cmbCam->setCurrentIndex(0);
            EXPECT_TRUE(session().Connected);
            EXPECT_EQ(session().CameraName, "Gate");
            EXPECT_EQ(session().CamListIndex, 0);
        }
        session().CommandLine.clear();
        TearDown();
        SetUp();
    }
}

TEST_F(CompactWindow, TheSavedPlaceIsTakenUnlessItLeavesTheScreen)
{
    const QSize screen = screenTwips();
    // The bar's size in twips, 328 by 48 pixels at 15 twips to the pixel. On a screen of 1920 by
    // 1080 pixels, 28800 by 16200 twips, the centre place is (11940, 7740).
    const QSize bar(4920, 720);
    const QPoint centred((screen.width() - bar.width()) / 2, (screen.height() - bar.height()) / 2);
    // Each axis is judged by itself: "-300,210" has its left edge off the screen, so x is centred
    // and 210 is kept. The right-edge case puts the bar 15 twips too far, the smallest step at 15
    // twips to the pixel. Text without a comma gives neither number, and both axes are centred.
    struct Case {
        const char* what;
        std::optional<QString> saved;
        QPoint placed;
    } const cases[] = {
        {"nothing saved", std::nullopt, centred},
        {"on the screen", "1695,720", {1695, 720}},
        {"partly left of the screen", "-300,210", {centred.x(), 210}},
        {"beyond the right edge",
         QStringLiteral("%1,300").arg(screen.width() - bar.width() + 15),
         {centred.x(), 300}},
        {"no comma", "1695", centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be written before the switch, since the bar takes its place from the file when it
        // is loaded.
        if (c.saved)
            app::core::settings::writeValue(home / "Lumo.ini", "app", "CtlS", *c.saved);
        switchToCompact(false);
        EXPECT_EQ(barTwips(), c.placed);
        // The window system's close key does not take the bar away: the
        // large window is hidden.
        EXPECT_FALSE(small->close());
        EXPECT_TRUE(small->isVisible());
        EXPECT_EQ(app::core::forms::loaded("frm_Main_ControlSmall"), small);
        // The switch back saves where the bar stands.
        session().MouseButton = 1;
        small->imgButton_ShowCtrlB_Click();
        // What is saved is the place actually taken, so a value that left the screen is replaced
        // by the corrected one.
        EXPECT_EQ(iniValue(home / "Lumo.ini", "app", "CtlS"),
                  QStringLiteral("%1,%2").arg(c.placed.x()).arg(c.placed.y()).toStdString());
        TearDown();
        SetUp();
    }
}

TEST_F(CompactWindow, ADragMovesTheBarByThePointersTravel)
{
    // Leaves room to the left and above, so the moves below, (40, 25) in all, are not mixed up
    // with the edge of the screen.
    app::core::settings::writeValue(home / "Lumo.ini", "app", "CtlS", QStringLiteral("1500,1500"));
    switchToCompact(false);
    const QPoint start = small->pos();
    // `moved` is `to` less `from`, both in the control's own coordinates: (40, 25) - (10, 10) =
    // (30, 15).
    struct Case {
        const char* what;
        QWidget* control;
        Qt::MouseButton button;
        QPoint from;
        QPoint to;
        QPoint moved;
    } const cases[] = {
        {"the control area", small->fraPos, Qt::LeftButton, {10, 10}, {40, 25}, {30, 15}},
        {"the information area", small->fraCurrentInfo, Qt::LeftButton, {100, 20}, {90, 30}, {-10, 10}},
        {"the divider", small->Picture1, Qt::LeftButton, {5, 5}, {25, 5}, {20, 0}},
    };
    // Kept across the cases, because the bar is not put back between them. A release that moved
    // the bar would therefore show in the next case, or in the last check of the test.
    QPoint expected = start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mouse(c.control, QEvent::MouseButtonPress, c.from, c.button, c.button);
        // One move for each press: the control travels with the bar, so the same local point sent
        // again would mean a pointer that has gone further.
        mouse(c.control, QEvent::MouseMove, c.to, Qt::NoButton, c.button);
        expected += c.moved;
        EXPECT_EQ(small->pos(), expected);
        mouse(c.control, QEvent::MouseButtonRelease, c.to, c.button, Qt::NoButton);
    }
    // Without the left button held nothing moves, nor on the background.
    mouse(small->fraPos, QEvent::MouseMove, {80, 80}, Qt::NoButton, Qt::NoButton);
    mouse(small->fraPos, QEvent::MouseMove, {80, 80}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(small->pos(), expected);
}

TEST_F(CompactWindow, TheSwitchBackHandsTheLargeWindowTheSession)
{
    struct Case {
        const char* what;
        bool connected;
        int localRecState;
    } const cases[] = {
        {"not connected", false, 0},
        {"connected", true, 0},
        {"connected and recording", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switchToCompact(c.connected, 3);
        app::core::SessionState& s = session();
        const int cameraIndex = main->cmbCam->currentIndex();
        // Marks the large window's labels, so a label that was handed over, one that was emptied
        // and one that was forgotten can be told apart.
        main->lblAngle->setText(QStringLiteral("old"));
        main->lblCamCurrentPos->setText(QStringLiteral("old"));
        small->setWindowTitle(QStringLiteral("Bar title"));
        small->lblAngle->setText(QStringLiteral("20deg."));
        // The status travels as a property of the bar and must come out in the large window's
        // lblCamStatus.
        small->setProperty("ConnectStatus", QStringLiteral("Status kept"));
        small->lblCurrentPictMode->setText(QStringLiteral("JPEG"));
        small->lblCamCurrentPos->setText(QStringLiteral("P 10 T -20"));
        small->txtZoom->setText(QStringLiteral("37"));
        s.LocalRecState = static_cast<std::int16_t>(c.localRecState);
        // A right click does nothing.
        s.MouseButton = 2;
        small->imgButton_ShowCtrlB_Click();
        ASSERT_TRUE(s.SmallPanel);
        s.MouseButton = 1;
        small->imgButton_ShowCtrlB_Click();
        EXPECT_FALSE(s.SmallPanel);
        // The bar is unloaded now, so `small` must not be used again in this case.
        EXPECT_EQ(app::core::forms::loaded("frm_Main_ControlSmall"), nullptr);
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->windowTitle(), "Bar title");
        // Without a camera the bar's texts are not taken over, although they were filled above:
        // the large window's labels are emptied and its list shows no choice. The window title is
        // handed over either way.
        if (!c.connected) {
            EXPECT_EQ(main->lblAngle->text(), "");
            EXPECT_EQ(main->cmbCam->currentIndex(), -1);
            EXPECT_EQ(main->lblCurrentPictMode->text(), "");
            EXPECT_EQ(main->lblCamCurrentPos->text(), "");
            for (QAction* item : {main->Mn_Pos, main->Mn_Quality, main->Mn_CaptSpeed})
                EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
        } else {
            EXPECT_EQ(main->lblAngle->text(), "20deg.");
            EXPECT_EQ(main->lblCamStatus->text(), "Status kept");
            EXPECT_EQ(main->cmbCam->currentIndex(), cameraIndex);
            EXPECT_EQ(main->lblCurrentPictMode->text(), "JPEG");
            EXPECT_EQ(main->lblCamCurrentPos->text(), "P 10 T -20");
            EXPECT_EQ(main->VScrollZoom->value(), 37);
            // Start and stop are opposites: with recording on, only stop can be pressed.
            EXPECT_EQ(main->imgButton_RecStart->isEnabled(), c.localRecState == 0);
            EXPECT_EQ(main->imgButton_RecStop->isEnabled(), c.localRecState != 0);
            for (QAction* item : {main->Mn_Pos, main->Mn_Quality, main->Mn_CaptSpeed, main->Mn_Alarm})
                EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
            EXPECT_TRUE(main->imgButton_Cur[3]->isEnabled()) << "the large pad for a type-3 camera";
            EXPECT_TRUE(s.Connected) << "the same camera, not connected again";
        }
        EXPECT_TRUE(messages().empty());
        // No recording was ever started, just the flag was set, so it is cleared before the
        // session is taken down.
        s.LocalRecState = 0;
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest
