// The main control window's steering against a simulated camera: the
// pan/tilt pad with its direction table, limits and password path; the
// angle step and its bounds in the camera file; the ten position buttons
// with their lamp; the zoom buttons, ramp, slider and bar.

#include "app/core/hosted_control.h"
#include "session_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;
using platform::automation::Variant;

// Drives the main window's handlers directly and compares three things: the session's own numbers,
// what the control answers when asked for the camera's position or zoom, and the simulator's state
// and request log. Each test starts with connectCamera; those that set positions themselves then
// call stopPicture. The using declarations make the inherited members public because the tables'
// lambdas reach them through a PanelSteering reference, which protected access would not allow
// from the test classes derived from it.
class PanelSteering : public SessionTest {
public:
    using SessionTest::main;
    using SessionTest::requests;

protected:
    // Set by connectCamera and fetched again at each connect, so the helpers that call it need a
    // connected camera. The fixture doesn't own it.
    app::core::HostedControl* lumo = nullptr;

    // The change function adjusts the simulated camera's state before the connect, for settings
    // that have to be in place by then.
    void connectCamera(int type, std::function<void(camsim::CameraState&)> change = {})
    {
        startCamera(type, std::move(change));
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "the camera connects";
        lumo = app::core::Lumo1();
        ASSERT_NE(lumo, nullptr);
        // A fixed unit lets the tests compare the angle labels literally, as in "15deg.".
        session().DegreeUnit = QStringLiteral("deg.");
        prompts.clear();
    }

    // No picture stream: no report of the camera changes the session's
    // position or zoom behind the test's back.
    void stopPicture()
    {
        lumo->call("StopDownloading", {});
        // Gives events already under way time to arrive before the test writes its own positions
        // into the session.
        kdtest::pumpEvents(100ms);
    }

    // The control writes its answer back into the two variants of the argument list. The check is
    // an EXPECT because ASSERT macros can't be used in a function that returns a value.
    QPoint cameraDegrees()
    {
        std::vector<Variant> at{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
        EXPECT_EQ(lumo->call("GetMotorPos", at), 0);
        return {value(at[0]), value(at[1])};
    }

    int cameraZoom()
    {
        // Starts at -1, outside the zoom range of 0 to 100, so that a value the control left
        // untouched can't pass for a position.
        std::vector<Variant> zoom{Variant(std::int16_t(-1))};
        EXPECT_EQ(lumo->call("GetZoomPositon", zoom), 0);
        return value(zoom[0]);
    }

    // Converts to a 16-bit integer first, so the read doesn't depend on the numeric type the
    // variant holds after the call.
    static int value(const Variant& v)
    {
        Variant converted;
        v.convertTo(platform::automation::VarType::I2, converted);
        return converted.asI2();
    }

    static int picture(QWidget* control) { return control->property("pictureNumber").toInt(); }

    // A left click with the mouse: press and release over the control.
    static void click(QWidget* control)
    {
        const QPointF at(control->width() / 2.0, control->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
        // Qt reports the buttons still held after the event, so the release names the left button
        // as its cause but has no button in its state. Both events are sent, not posted, so their
        // effects are there when click returns.
        QMouseEvent release(QEvent::MouseButtonRelease, at, control->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(control, &release);
    }

    // Reads the step back from the file on disk, so that a check of it covers the write and not
    // just the session's value.
    std::optional<std::string> stepInFile() { return iniValue(home / "lumo1.dat", "step", "pantil"); }
};

TEST_F(PanelSteering, PadButtonsMoveTheCameraByTheStepWithinItsLimits)
{
    connectCamera(13);
    stopPicture();
    // Left raises the pan and right lowers it; up raises the tilt and down lowers it; upside down
    // reverses these. With step 15, left takes the pan from 0 to 15. At a limit the move is cut
    // short and not refused: 150 + 20 would be 170 and stops at 160, and -10 + 30 would be 20 and
    // stops at 0.
    struct Case {
        const char* what;
        int index;
        bool upsideDown;
        QPoint from;
        int step;
        QPoint expected;
    } const cases[] = {
        {"left", 1, false, {0, -40}, 15, {15, -40}},
        {"up-right", 4, false, {15, -40}, 15, {0, -25}},
        {"down", 7, false, {0, -25}, 10, {0, -35}},
        {"down-left", 0, false, {0, -35}, 10, {10, -45}},
        {"upside down, up lowers the tilt", 3, true, {10, -45}, 10, {10, -55}},
        {"upside down, right raises the pan", 5, true, {10, -55}, 10, {20, -55}},
        {"pan 150 step 20 left stops at 160", 1, false, {150, -55}, 20, {160, -55}},
        {"tilt stops at 0", 2, false, {160, -10}, 30, {160, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::core::SessionState& s = session();
        s.PanPos = static_cast<std::int16_t>(c.from.x());
        s.TiltPos = static_cast<std::int16_t>(c.from.y());
        s.UpsideDown = c.upsideDown;
        s.PanTiltStep = static_cast<std::int16_t>(c.step);
        // The handler is called without a mouse press here, so the test itself stores the left
        // button that the press would have stored.
        s.MouseButton = 1;
        main->imgButton_Cur_Click(c.index);
        EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), c.expected);
        const QPoint camera = cameraDegrees();
        // The camera's answer may be off by one degree, while the session's own numbers have to
        // match exactly.
        EXPECT_NEAR(camera.x(), c.expected.x(), 1);
        EXPECT_NEAR(camera.y(), c.expected.y(), 1);
    }
    EXPECT_TRUE(messages().empty());

    // Pressed with the mouse: the press stores the left button and shows the
    // pressed picture, the release the normal one, and the click moves.
    session().UpsideDown = false;
    // Cleared so that the click below can work only if the press itself stores the button.
    session().MouseButton = 0;
    click(main->imgButton_Cur[5]);
    // The last row left pan 160, tilt 0 and step 30, so one step to the right gives 160 - 30 =
    // 130.
    EXPECT_EQ(QPoint(session().PanPos, session().TiltPos), QPoint(130, 0));
    EXPECT_EQ(picture(main->imgButton_Cur[5]), 1046);
    EXPECT_NEAR(cameraDegrees().x(), 130, 1);

    // A right-button press leaves the click without effect.
    session().MouseButton = 2;
    // A left click here would take the pan on to 100.
    main->imgButton_Cur_Click(5);
    EXPECT_EQ(session().PanPos, 130);
}

TEST_F(PanelSteering, APadMoveTheCameraRefusesFollowsThePasswordOrStops)
{
    // The typed queue answers the password dialog, and an empty queue stands for Cancel. The
    // refused move shows 207 before the dialog, and a cancel adds 312. The type-2 camera is turned
    // down with 215 and no dialog.
    struct Case {
        const char* what;
        int type;
        bool password;
        std::deque<QString> typed;
        std::vector<int> messages;
        bool moved;
    } const cases[] = {
        {"refused, then the typed password: the move is sent again", 3, true, {"secret"}, {207}, true},
        {"refused and the password box cancelled", 3, true, {}, {207, 312}, false},
        {"a type-2 camera is not moved by the control", 2, false, {}, {215}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type);
        stopPicture();
        // Set after the connect, so that the connect needs no password and the pad move is the
        // first command to be refused.
        if (c.password)
            sim->setPassword(camsim::kAdministratorLevel, "secret");
        typed = c.typed;
        app::core::SessionState& s = session();
        s.PanPos = 0;
        s.TiltPos = -20;
        s.PanTiltStep = 10;
        s.MouseButton = 1;
        sim->clearLog();
        main->imgButton_Cur_Click(1);
        EXPECT_EQ(messages(), c.messages);
        // A refused move has to leave the session at its old position too, or the next pad click
        // would count from a place the camera never reached.
        EXPECT_EQ(QPoint(s.PanPos, s.TiltPos), c.moved ? QPoint(10, -20) : QPoint(0, -20));
        // Just the pan is read from the simulator: the tilt of -20 was written into the session
        // without moving the camera there.
        EXPECT_EQ(sim->state().pan != 0, c.moved) << "the camera stands where it was unless the move went";
        TearDown();
        SetUp();
    }
}

TEST_F(PanelSteering, TheAngleStepKeepsWithinOneToThreeHundredInTheCameraFile)
{
    connectCamera(3);
    stopPicture();
    app::core::SessionState& s = session();
    // Sends the key straight to the box, whichever widget has the focus. The text matters besides
    // the key, since a line edit inserts the text of the event.
    const auto press = [&](QWidget* box, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &event);
    };
    // The expected labels differ in form: the step buttons write a blank before the number, as in
    // " 16deg.", while a value confirmed with Enter has none, as in "1deg.".
    struct Case {
        const char* what;
        QString label;  // the label before
        std::function<void(PanelSteering&)> act;
        QString expectedLabel;
        std::optional<std::string> expectedFile;  // nullopt: as before
        int expectedStep;                         // -1: as before
    } const cases[] = {
        {"step up from the connect's label", "15deg.",
         [](PanelSteering& t) { t.main->imgButton_AngleNext_Click(); }, " 16deg.", "16", 16},
        {"step down", " 16deg.", [](PanelSteering& t) { t.main->imgButton_AnglePre_Click(); }, " 15deg.", "15", 15},
        {"no step up from 300", "300deg.", [](PanelSteering& t) { t.main->imgButton_AngleNext_Click(); }, "300deg.",
         std::nullopt, -1},
        {"no step down from 1", "1deg.", [](PanelSteering& t) { t.main->imgButton_AnglePre_Click(); }, "1deg.",
         std::nullopt, -1},
        {"0 typed and Enter gives 1", "15deg.",
         [&](PanelSteering& t) {
             // The click on the label opens the box. Enter then brings the 0 up to the lower
             // bound, and label, file and session all end at 1.
             t.main->lblAngle_Click();
             t.main->txtAngle->setText("0");
             press(t.main->txtAngle, Qt::Key_Return, "\r");
         },
         "1deg.", "1", 1},
        {"999 typed and Enter gives 300", "15deg.",
         [&](PanelSteering& t) {
             t.main->lblAngle_Click();
             t.main->txtAngle->setText("999");
             press(t.main->txtAngle, Qt::Key_Return, "\r");
         },
         "300deg.", "300", 300},
        {"an empty box confirmed gives 1", "15deg.",
         [&](PanelSteering& t) {
             t.main->lblAngle_Click();
             t.main->txtAngle->clear();
             press(t.main->txtAngle, Qt::Key_Return, "\r");
         },
         "1deg.", "1", 1},
        {"999 typed and not confirmed: the file keeps 300", "15deg.",
         [](PanelSteering& t) {
             // Without Enter the label stays at 15, yet file and session already hold 300. The
             // limits are thus applied as the text changes, while the label waits for the
             // confirmation.
             t.main->lblAngle_Click();
             t.main->txtAngle->setText("999");
         },
         "15deg.", "300", 300},
        {"0 typed and not confirmed: the file keeps 1", "15deg.",
         [](PanelSteering& t) {
             t.main->lblAngle_Click();
             t.main->txtAngle->setText("0");
         },
         "15deg.", "1", 1},
        {"the step buttons confirm an open box first", "15deg.",
         [](PanelSteering& t) {
             // The open box counts before the step: 40 is confirmed first and then raised to 41.
             // Stepping from the old label would have given 16.
             t.main->lblAngle_Click();
             t.main->txtAngle->setText("40");
             t.main->imgButton_AngleNext_Click();
         },
         " 41deg.", "41", 41},
        {"letters pasted into the box empty it", "15deg.",
         [](PanelSteering& t) {
             // A text set as a whole is dropped as a whole when it holds a letter, even the valid
             // 2, and neither file nor step changes.
             t.main->lblAngle_Click();
             t.main->txtAngle->setText("2x");
         },
         "15deg.", std::nullopt, -1},
        {"letters typed are discarded", "15deg.",
         [&](PanelSteering& t) {
             // The 2 has reached the file by the time the letter arrives; the letter alone is
             // discarded and the box keeps its 2.
             t.main->lblAngle_Click();
             t.main->txtAngle->setText("2");
             press(t.main->txtAngle, Qt::Key_A, "a");
         },
         "15deg.", "2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows without Enter may leave the box open, and an open box changes what the step buttons
        // of a later row do.
        main->txtAngle->setVisible(false);
        // Just the label is set, not the session's step. In the row at 300 the session still holds
        // 15 from the row before, and the step up is blocked all the same, so the buttons count
        // from the label.
        main->lblAngle->setText(c.label);
        const std::optional<std::string> fileBefore = stepInFile();
        const int stepBefore = s.PanTiltStep;
        s.MouseButton = 1;
        c.act(*this);
        EXPECT_EQ(main->lblAngle->text(), c.expectedLabel);
        EXPECT_EQ(stepInFile(), c.expectedFile ? c.expectedFile : fileBefore);
        EXPECT_EQ(s.PanTiltStep, c.expectedStep < 0 ? stepBefore : c.expectedStep);
        // Comparing through std::string compares the characters; two plain character pointers
        // would be compared by address.
        if (c.what == std::string("letters typed are discarded"))
            EXPECT_EQ(main->txtAngle->text(), "2");
        if (c.what == std::string("letters pasted into the box empty it"))
            EXPECT_TRUE(main->txtAngle->text().isEmpty());
    }
}

TEST_F(PanelSteering, APositionButtonSendsTheCameraToItsStoredPositionAndLightsItsLamp)
{
    connectCamera(3, [](camsim::CameraState& st) {
        // Position 3: pan 100 and tilt -50 motor pulses.
        st.exMotorTable[2 * 20] = 100;
        // Entries are 20 bytes long, so position 3 starts at byte 40. The tilt is a 16-bit value
        // with its low byte first: -50 is 0xFFCE, stored as 0xCE and then 0xFF.
        st.exMotorTable[2 * 20 + 2] = static_cast<std::uint8_t>(-50);
        st.exMotorTable[2 * 20 + 3] = 0xff;
    });
    app::core::SessionState& s = session();
    main->LoadImage_ControlB(1064, 2);
    s.MouseButton = 1;
    main->imgButton_Pos_Click(2);
    EXPECT_EQ(sim->state().lastTableIndex, 2);
    EXPECT_EQ(sim->state().pan, 100);
    EXPECT_EQ(sim->state().tilt, -50);
    // A lit button shows picture 1401 plus its index, an unlit one 1001 plus its index, so button
    // 2 goes between 1403 and 1003.
    EXPECT_EQ(picture(main->imgButton_Pos[2]), 1403) << "lit";
    // The selected position is counted from 1 while the button index counts from 0; 0 is what
    // remains once the lamp has gone out.
    EXPECT_EQ(s.SelectedPreset, 3);
    EXPECT_EQ(main->tmrLamp.interval(), 1000);
    // The picture's position report follows the camera.
    EXPECT_TRUE(kdtest::waitFor([&] { return main->lblCamCurrentPos->text().startsWith("PAN -31/ TILT -15/"); }))
        << main->lblCamCurrentPos->text().toStdString();

    // A pad move leaves the stored position: its lamp goes off.
    s.MouseButton = 1;
    s.PanTiltStep = 5;
    main->imgButton_Cur_Click(3);
    EXPECT_EQ(picture(main->led[2]), 1063);

    // A second click restarts the lamp and resets the first button.
    s.MouseButton = 1;
    main->imgButton_Pos_Click(0);
    // The earlier button goes back to its normal picture at the new click, without waiting for a
    // tick of the lamp timer.
    EXPECT_EQ(picture(main->imgButton_Pos[2]), 1003);
    EXPECT_EQ(picture(main->imgButton_Pos[0]), 1401);
    // Ticked by hand, so the test doesn't wait out the interval of 1000. This one tick puts the
    // lamp out, clears the selection and sets the interval to 0.
    main->tmrLamp.tick();
    EXPECT_EQ(picture(main->imgButton_Pos[0]), 1001);
    EXPECT_EQ(s.SelectedPreset, 0);
    EXPECT_EQ(main->tmrLamp.interval(), 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PanelSteering, PositionButtonsOfCamerasWithoutThem)
{
    // Lit and sent are separate outcomes: on a type-0 camera button 7 lights up although no move
    // request reaches the camera. None of the rows shows a message.
    struct Case {
        const char* what;
        int type;
        int index;
        bool lit;
        int sent;
    } const cases[] = {
        {"type 1: nothing at all", 1, 0, false, 0},
        {"type 0, button 7: lit, refused by the control", 0, 6, true, 0},
        {"type 0, button 6: sent", 0, 5, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type);
        // Drops the requests of the connect, so the count below covers the click alone.
        sim->clearLog();
        session().MouseButton = 1;
        main->imgButton_Pos_Click(c.index);
        EXPECT_EQ(picture(main->imgButton_Pos[static_cast<std::size_t>(c.index)]) == 1401 + c.index, c.lit);
        EXPECT_EQ(requests(camsim::code::kMoveMotorTable), c.sent);
        EXPECT_TRUE(messages().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(PanelSteering, ZoomButtonsSliderAndBar)
{
    connectCamera(3);
    stopPicture();
    app::core::SessionState& s = session();
    // Zoom 0 is the tele end and 100 the wide end, and a click moves by 1. A click at either end
    // still sends its command, with the position unchanged.
    struct Case {
        const char* what;
        int from;
        std::function<void(PanelSteering&)> act;
        int expected;
        bool sends;
        const char* label;  // end of the position label, or null
    } const cases[] = {
        {"tele click", 40, [](PanelSteering& t) { t.main->imgZoomIn_Click(); }, 39, true, nullptr},
        {"wide click", 40, [](PanelSteering& t) { t.main->imgZoomOut_Click(); }, 41, true, nullptr},
        {"tele click at the tele end sends 0 again", 0, [](PanelSteering& t) { t.main->imgZoomIn_Click(); }, 0, true,
         "Zoom 0"},
        {"wide click at the wide end", 100, [](PanelSteering& t) { t.main->imgZoomOut_Click(); }, 100, true,
         "Zoom 100"},
        {"the slider sends its value", 10, [](PanelSteering& t) { t.main->VScrollZoom->setValue(70); }, 70, true,
         nullptr},
        {"a camera report on the slider sends nothing", 10,
         [](PanelSteering& t) {
             // While this flag is set a slider change counts as news from the camera: the slider
             // goes to 30, nothing is sent, and ZoomPos keeps its 10. It has to be cleared again,
             // or the slider changes of later rows would send nothing either.
             session().ZoomReported = true;
             t.main->VScrollZoom->setValue(30);
             session().ZoomReported = false;
         },
         10, false, nullptr},
        {"the knob dragged far below the bar gives the wide end", 10,
         [](PanelSteering& t) {
             // The knob moves in a full press, drag and release. The drag distance is held to the
             // bar, so 99999 gives 100 and, in the next row, -500 gives 0.
             t.main->imgZoomBack_MouseDown();
             t.main->imgZoomBack_MouseMove(true, 99999);
             t.main->imgZoomBack_MouseUp();
         },
         100, true, nullptr},
        {"the knob dragged above the bar gives the tele end", 60,
         [](PanelSteering& t) {
             t.main->imgZoomBack_MouseDown();
             t.main->imgZoomBack_MouseMove(true, -500);
             t.main->imgZoomBack_MouseUp();
         },
         0, true, "Zoom 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Places the slider without its change signal, which would itself send a zoom command.
            // The blocker ends with this block, so the row's own action is heard again.
            const QSignalBlocker quiet(main->VScrollZoom);
            main->VScrollZoom->setValue(c.from);
        }
        s.ZoomPos = static_cast<std::int16_t>(c.from);
        s.MouseButton = 1;
        sim->clearLog();
        c.act(*this);
        EXPECT_EQ(s.ZoomPos, c.expected);
        // The one row that sends nothing is the camera report, which leaves the slider at 30 while
        // the session stays at 10.
        EXPECT_EQ(main->VScrollZoom->value(), c.sends ? c.expected : 30);
        EXPECT_EQ(requests(camsim::code::kSetZfi) > 0, c.sends);
        // Not asked after the camera report: the camera still stands at 70 from the row before,
        // not at the session's 10.
        if (c.sends)
            EXPECT_NEAR(cameraZoom(), c.expected, 1);
        if (c.label)
            EXPECT_TRUE(main->lblCamCurrentPos->text().endsWith(c.label)) << main->lblCamCurrentPos->text().toStdString();
        // Keeps this timer from firing into the next row.
        main->Timer1.setEnabled(false);
    }
}

TEST_F(PanelSteering, AHeldZoomButtonRampsByTheZoomStep)
{
    connectCamera(3);
    stopPicture();
    app::core::SessionState& s = session();
    s.ZoomStep = 10;

    // Held through: the wide ramp runs to the wide end, one command a step.
    {
        const QSignalBlocker quiet(main->VScrollZoom);
        main->VScrollZoom->setValue(0);
    }
    s.ZoomPos = 0;
    sim->clearLog();
    main->imgZoomOut_MouseDown(1);
    EXPECT_TRUE(main->tmrZoom.enabled());
    // One call runs the whole ramp: from 0 in steps of 10 it sends ten commands, reaches 100 and
    // switches the timer off.
    main->tmrZoom_Timer();
    EXPECT_EQ(s.ZoomPos, 100);
    EXPECT_FALSE(main->tmrZoom.enabled());
    EXPECT_EQ(requests(camsim::code::kSetZfi), 10);
    EXPECT_NEAR(cameraZoom(), 100, 1);
    main->imgZoomOut_MouseUp(1);

    // Released after three steps of the tele ramp: the click that follows
    // the release adds one step of 1.
    int steps = 0;
    // The ramp doesn't return until it is over, so the release has to come from inside it. The
    // third slider change lets go of the button, and the ramp stops at 100 - 3 * 10 = 70.
    const auto connection = QObject::connect(main->VScrollZoom, &QSlider::valueChanged, [&] {
        if (++steps == 3)
            main->imgZoomIn_MouseUp(1);
    });
    s.MouseButton = 0;
    main->imgZoomIn_MouseDown(1);
    main->tmrZoom_Timer();
    // The handler refers to the local step counter, so it must not outlive this test body.
    QObject::disconnect(connection);
    EXPECT_EQ(s.ZoomPos, 70);
    EXPECT_FALSE(main->tmrZoom.enabled());
    EXPECT_FALSE(s.ZoomReported);
    // The click after the release moves by 1 and not by ZoomStep, from 70 to 69.
    main->imgZoomIn_Click();
    EXPECT_EQ(s.ZoomPos, 69);
    EXPECT_NEAR(cameraZoom(), 69, 1);
    main->Timer1.setEnabled(false);
}

}  // namespace
}  // namespace apptest
