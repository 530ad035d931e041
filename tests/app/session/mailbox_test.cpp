// The mailbox window: parameter lines turned into the position displays,
// the event commands, the configuration text.

#include "app/workforms/frmHide_MsgBox.h"
#include "app/core/session_close.h"
#include "session_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;

// Fixture for the tests of the hidden mailbox window. A test puts text into one of the window's
// boxes with setText, which by itself runs the handling, and then reads the outcome from the
// shared session state, the main window's widgets and the recorded prompts. Values in the session
// outlast a single line, so each test sets what it depends on before it feeds the box.
class Mailbox : public SessionTest {
protected:
    app::workforms::frmHide_MsgBox* box = nullptr;

    void SetUp() override
    {
        SessionTest::SetUp();
        showMainWindow();
        box = app::core::forms::get<app::workforms::frmHide_MsgBox>("frmHide_MsgBox");
    }

    // Puts the session into a known state for a camera type: end stops cleared, and scale and
    // display limits set by hand, so the expected degrees follow from these numbers and no camera
    // has to be connected. Types 0 and 2 get the narrow ranges, every other type the wide ones.
    void panelFor(int type, bool upsideDown)
    {
        app::core::SessionState& s = session();
        s.CameraType = static_cast<std::int16_t>(type);
        s.UpsideDown = upsideDown;
        s.PanAtLimit = 0;
        s.TiltAtLimit = 0;
        const bool wide = !(type == 0 || type == 2);
        s.PulseToDegree = wide ? 0.306 : 0.225;
        s.PanShowMin = wide ? -160 : -50;
        s.PanShowMax = wide ? 160 : 50;
        s.TiltShowMin = wide ? -90 : -75;
        s.TiltShowMax = wide ? 0 : 5;
    }
};

// Pulses become degrees by PulseToDegree, rounded and held within the display limits: for type 3,
// 100 * 0.306 = 30.6 gives 31 and -200 * 0.306 = -61.2 gives -61; for type 0, 1000 * 0.225 = 225
// is cut to 50. The label turns the sign of pan when normally mounted and of tilt when upside
// down, while PanPos and TiltPos stay the same. An end stop replaces the computed value with the
// limit, so pan 31 becomes 160.
TEST_F(Mailbox, ParameterLinesMoveThePositionDisplays)
{
    struct Case {
        const char* what;
        int type;
        bool upsideDown;
        std::vector<QString> lines;
        int panPos, tiltPos;
        QString label;          // empty: not looked at
        // False only where the line has to stay in the box; even a line that is not understood is
        // taken out.
        bool boxEmptied = true;
    };
    const Case cases[] = {
        {"type 3 normally mounted", 3, false, {"MPOS 100,-200"}, 31, -61, "PAN -31/ TILT -61/ Zoom "},
        {"type 3 upside down", 3, true, {"MPOS 100,-200"}, 31, -61, "PAN 31/ TILT 61/ Zoom "},
        {"type 0 clamped", 0, false, {"MPOS 1000,0"}, 50, 0, "PAN -50 / TILT 0 (deg.)"},
        {"a pan end stop", 3, false, {"MPOS 100,0", "PLIM 1"}, 160, 0, "PAN -160/ TILT 0/ Zoom "},
        {"a tilt end stop", 3, false, {"MPOS 0,-100", "TLIM 1"}, 0, 0, "PAN 0/ TILT 0/ Zoom "},
        {"nothing behind the key", 3, false, {"MPOS "}, 0, 0, "PAN 0/ TILT 0/ Zoom "},
        {"type 20 keeps the line", 20, false, {"MPOS 100,100"}, 7, 7, "", false},
        {"a key without its blank", 3, false, {"MPOS"}, 7, 7, ""},
        {"an unknown key", 3, false, {"ABCD 1"}, 7, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panelFor(c.type, c.upsideDown);
        // No case computes 7, so a position still at 7 shows that the line changed nothing,
        // whereas "MPOS " with no numbers does set 0.
        session().PanPos = 7;
        session().TiltPos = 7;
        session().PanPulses = 0;
        session().TiltPulses = 0;
        main->lblCamCurrentPos->clear();
        // Order matters: the end-stop line has to follow the position it overrides.
        for (const QString& line : c.lines)
            box->txtParamCtrl->setText(line);
        EXPECT_EQ(session().PanPos, c.panPos);
        EXPECT_EQ(session().TiltPos, c.tiltPos);
        if (!c.label.isEmpty())
            EXPECT_EQ(main->lblCamCurrentPos->text(), c.label);
        EXPECT_EQ(box->txtParamCtrl->text().isEmpty(), c.boxEmptied);
        // The type 20 case leaves its line behind, which must not reach the next case.
        box->txtParamCtrl->clear();
    }
}

TEST_F(Mailbox, AFailedPositionReportShowsMessage64AndKeepsThePosition)
{
    panelFor(3, false);
    // A good report first, so there is a label and a pulse count of 100 for the failed one to
    // leave alone.
    box->txtParamCtrl->setText("MPOS 100,0");
    const QString shown = main->lblCamCurrentPos->text();
    box->txtParamCtrl->setText("MPOS -32768,5");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, uiText("msg", "64"));
    EXPECT_EQ(prompts[0].caption, uiText("ControlW", "1"));
    EXPECT_EQ(prompts[0].icon, platform::presenter::Icon::Critical);
    EXPECT_EQ(main->lblCamCurrentPos->text(), shown);
    EXPECT_EQ(session().PanPulses, 100);
}

TEST_F(Mailbox, ZoomAndMountingLines)
{
    struct Case {
        int type;
        QString line;
        int zoom;
        bool upsideDown;
        bool kept;
    };
    const Case cases[] = {
        {3, "ZOOM 40", 40, false, false},
        {13, "ZOOM -5", 0, false, false},
        {20, "ZOOM 40", 12, false, true},
        {3, "GREV 7", 12, true, false},
        {3, "GREV 0", 12, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Starts from the opposite mounting, so a GREV case passes only if the line really changes
        // the flag; any nonzero number, such as 7, means upside down.
        panelFor(c.type, !c.upsideDown);
        // A starting value that no ZOOM case sends: it shows that type 20 ignores the line and
        // that GREV leaves the zoom alone, while -5 has to end as 0.
        session().ZoomPos = 12;
        box->txtParamCtrl->setText(c.line);
        EXPECT_EQ(session().ZoomPos, c.zoom);
        if (c.line.startsWith("GREV"))
            EXPECT_EQ(session().UpsideDown, c.upsideDown);
        EXPECT_EQ(!box->txtParamCtrl->text().isEmpty(), c.kept);
        if (c.line.startsWith("ZOOM") && !c.kept) {
            EXPECT_TRUE(main->lblCamCurrentPos->text().endsWith("/ Zoom " + QString::number(c.zoom)));
            EXPECT_EQ(main->VScrollZoom->value(), c.zoom);
        }
        EXPECT_FALSE(session().ZoomReported);
        box->txtParamCtrl->clear();
    }
}

// The steps share one session and build on each other: messages() keeps growing, so later
// expectations still include the 207 from the password step.
TEST_F(Mailbox, EventCommands)
{
    app::core::SessionState& s = session();
    // RECV_PASWORD right after a password was entered only clears the flag.
    s.PasswordEntered = true;
    box->txtRecvEvent->setText("RECV_PASWORD");
    EXPECT_FALSE(s.PasswordEntered);
    EXPECT_TRUE(prompts.empty());
    // The box is emptied after the command, and the same command can be put in again just below.
    EXPECT_TRUE(box->txtRecvEvent->text().isEmpty());

    // Otherwise 207 and the live prompt; its Cancel ends the session.
    s.Connected = true;
    box->txtRecvEvent->setText("RECV_PASWORD");
    EXPECT_EQ(messages(), std::vector<int>{207});
    EXPECT_EQ(dialogsShown("frmWork_Password_Live"), 1);
    EXPECT_FALSE(s.Connected);

    // A recording that starts and ends.
    s.Connected = true;
    box->txtRecvEvent->setText("RECV_REC_START");
    EXPECT_TRUE(s.Recording);
    EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "2"));
    EXPECT_EQ(main->tmrRecLamp.interval(), 500);
    box->txtRecvEvent->setText("RECV_REC_END");
    EXPECT_FALSE(s.Recording);
    EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "1"));
    EXPECT_EQ(main->tmrRecLamp.interval(), 0);
    EXPECT_EQ(messages(), std::vector<int>{207}) << "no 306 for a hand-over without a recording name";

    // A mode change while a player is open does nothing.
    s.JpegPlayerOpen = true;
    // Connected is still true from the recording step, so its staying true shows that the open
    // player held the command back.
    box->txtRecvEvent->setText("RECV_MODE_CHANGE");
    EXPECT_TRUE(s.Connected);
    // The double-click of the parameter box asks for it.
    s.JpegPlayerOpen = false;
    answers = {Answer{Button::Cancel, {}}};
    box->txtParamCtrl_DblClick();
    EXPECT_FALSE(s.Connected);
    EXPECT_EQ(messages(), (std::vector<int>{207, 223}));

    // Unknown commands do nothing.
    box->txtRecvEvent->setText("RECV_SOMETHING");
    EXPECT_TRUE(box->txtRecvEvent->text().isEmpty());
}

TEST_F(Mailbox, AReopenConnectsTheChosenCameraAgainQuietly)
{
    startCamera(3);
    writeCameraFile(1, "Gate");
    main->AddCameraFile();
    choose(0);
    ASSERT_TRUE(session().Connected);
    session().ReopenFile = "reopen-name";
    // The first connect has already asked for the version, so only a count above this one proves a
    // second connect.
    const auto asked = requests(camsim::code::kGetVersion);
    box->txtRecvEvent->setText("RECV_REOPEN");
    EXPECT_TRUE(session().Connected);
    EXPECT_GT(requests(camsim::code::kGetVersion), asked);
    EXPECT_EQ(session().ReopenFile, "reopen-name");
    EXPECT_EQ(app::core::forms::loaded("frmWork_ConnectMsg"), nullptr);
    EXPECT_TRUE(messages().empty());
}

// Eleven fields parted by $ become one labelled line each, in order; a text with too few fields
// lists nothing.
TEST_F(Mailbox, TheConfigurationTextIsListedField)
{
    box->txtConfigWnd->setText("1$2$3$4$5$6$7$8$9$10$11");
    const QStringList lines = box->TestCamInfo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0].trimmed(), "KIND = 1");
    EXPECT_EQ(lines[6].trimmed(), "PAN  = 7");
    EXPECT_EQ(lines[10].trimmed(), "ZOOM = 11");
    // Emptied first, otherwise the eleven lines from before would hide whether the short text
    // wrote anything.
    box->TestCamInfo->clear();
    box->txtConfigWnd->setText("too$few");
    EXPECT_TRUE(box->TestCamInfo->toPlainText().isEmpty());

    // The value runs from behind the key to the next $, or to the end of the text for the last
    // field.
    EXPECT_EQ(app::workforms::frmHide_MsgBox::GetCamParam("PAN=12$TILT=3", "PAN="), "12");
    EXPECT_EQ(app::workforms::frmHide_MsgBox::GetCamParam("PAN=12$TILT=3", "TILT="), "3");
}

}  // namespace
}  // namespace apptest
