// The settings dialog frame, shown on the picture dialogs of types 11 and
// 13 against a simulated camera: the opening (wait notice, captions,
// centring, password check with its refused and other-error paths), the
// failure tails of a change, values the camera did not give, Cancel's
// write-back condition, the close box, and a password prompt given up
// before the dialog opened.

#include "app/core/camera_passwords.h"
#include "settings_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;
using app::settings::PictureDialog;

class SettingsFrame : public SettingsTest {};

// Both types are started from this one map; registers not listed stay 0. The camera values are
// chosen to be readable back: 20 and 21 differ, so a mix-up of the two shows in the requests, and
// 150 in register 30 is 0x96, the DC-iris level 0.
const std::map<int, std::int16_t> kRegisters = {{5, 1},  {8, 1},  {9, 1},  {10, 1}, {20, 20}, {21, 40},
                                                {22, 60}, {23, 30}, {24, 24}, {25, 5}, {30, 150}};

// The controls the disable procedure turns off (OK too, which an opening
// leaves disabled anyway), and Cancel, which stays.
void expectDisabled(PictureDialog& d, bool disabled)
{
    // The list type is spelled out because the three members point to different widget classes and
    // need a common base.
    for (QWidget* control : std::initializer_list<QWidget*>{d.fraRate, d.cmdDefault, d.sldCompRate})
        EXPECT_EQ(control->isEnabled(), !disabled) << control->objectName().toStdString();
    // OK is looked at in one direction only: with the other controls enabled it may still be
    // greyed, so its state would prove nothing there.
    if (disabled) {
        EXPECT_FALSE(d.cmdOk->isEnabled());
    }
    // Cancel has to stay usable in both states, since it is the way out of a dialog whose other
    // controls are off.
    EXPECT_TRUE(d.cmdCancel->isEnabled());
}

TEST_F(SettingsFrame, OpeningShowsTheCameraCaptionsAndButtonsCentredAndHidesTheWaitNotice)
{
    for (int type : {11, 13}) {
        SCOPED_TRACE(type);
        connectCamera(type, kRegisters);
        PictureDialog* d = openDialog(type);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Gate  [camsim]");
        EXPECT_EQ(d->fraRate->title(), uiText(type == 11 ? "SET_QUALITY_M5_A" : "SET_QUALITY_A", "2"));
        EXPECT_EQ(d->chk_AGC->text(), uiText(type == 11 ? "SET_QUALITY_M5_A" : "SET_QUALITY_A", "5"));
        EXPECT_EQ(d->cmdOk->text(), uiText("BUTTON_A", "1"));
        EXPECT_EQ(d->cmdCancel->text(), uiText("BUTTON_A", "2"));
        EXPECT_EQ(d->cmdDefault->text(), uiText("BUTTON_A", "3"));
        EXPECT_EQ(d->isWindow(), true);
        EXPECT_FALSE(d->isModal()) << "the main window stays usable";
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The halving is done in whole numbers, so an odd difference loses half a pixel: (1024 -
        // 401) / 2 gives 311 instead of 311.5. One pixel of slack covers either rounding.
        EXPECT_LE(std::abs(d->x() - (screen.width() - d->width()) / 2), 1);
        EXPECT_LE(std::abs(d->y() - (screen.height() - d->height()) / 2), 1);
        QWidget* wait = app::core::forms::loaded("frmWait");
        ASSERT_NE(wait, nullptr) << "the wait notice was shown";
        EXPECT_FALSE(wait->isVisible()) << "and hidden again";
        // The log is not cleared here, but pictureRequests() skips commands it does not decode, so
        // the first entry left is the first picture request.
        EXPECT_EQ(pictureRequests().front(), "rate?") << "the camera was read";
        // The fixture is rebuilt by hand so the next type meets a fresh camera and session. The
        // pair has to end with SetUp, because the test framework runs TearDown once more after the
        // body.
        TearDown();
        SetUp();
    }
}

TEST_F(SettingsFrame, AMissingCaptionKeyGivesAnEmptyCaption)
{
    // Just two of the captions checked below have a key here: 1 of BUTTON_A and 2 of
    // SET_QUALITY_M5_A. Cancel (2) and AGC (5) have none and must come out empty.
    useUiText("[BUTTON_A]\n1=Fine\n[SET_QUALITY_M5_A]\n2=Rate\n");
    connectCamera(11, kRegisters);
    session().LocalizeFile = dir / "localize" / "Lumo.ini";
    PictureDialog* d = openDialog(11);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cmdOk->text(), "Fine");
    EXPECT_EQ(d->cmdCancel->text(), "");
    EXPECT_EQ(d->fraRate->title(), "Rate");
    EXPECT_EQ(d->chk_AGC->text(), "");
}

TEST_F(SettingsFrame, ThePasswordCheckOpensRefusesOrReportsTheOtherError)
{
    // `typed` holds the answers given to the password prompt in order; an empty queue means the
    // prompt is given up. `opened` decides both whether the controls are enabled and whether the
    // camera's registers were read.
    struct Case {
        const char* what;
        std::function<void(camsim::Simulator&)> script;
        std::deque<QString> typed;
        std::vector<int> messages;
        bool opened;
    };
    // A refusal reports 207 before prompting, and giving up the prompt adds 312. A check without
    // an answer reports 214 alone, with no prompt.
    const Case cases[] = {
        {"the stored password is taken", [](camsim::Simulator&) {}, {}, {}, true},
        {"refused, the right one typed: opens, the password kept",
         [](camsim::Simulator& c) { c.setPassword(camsim::kAdministratorLevel, "secret"); }, {"secret"}, {207}, true},
        {"refused and the prompt given up: 312",
         [](camsim::Simulator& c) { c.setPassword(camsim::kAdministratorLevel, "secret"); }, {}, {207, 312}, false},
        {"no answer to the check: 214",
         [](camsim::Simulator& c) { c.dropReplies(camsim::kAlways, camsim::code::kCheckPasswd); }, {}, {214}, false},
    };
    for (int type : {11, 13}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + ": " + c.what);
            connectCamera(type, kRegisters);
            c.script(*sim);
            typed = c.typed;
            sim->clearLog();
            PictureDialog* d = openDialog(type);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(loaded(type)) << "the dialog stays open either way";
            EXPECT_EQ(messages(), c.messages);
            expectDisabled(*d, !c.opened);
            const std::vector<std::string> requests = pictureRequests();
            // The emptiness test must come first, as front() needs an element. In the rows that
            // fail the check an empty list makes the left side false, which matches `opened`.
            EXPECT_EQ(!requests.empty() && requests.front() == "rate?", c.opened) << "the reads follow the check";
            const QWidget* wait = app::core::forms::loaded("frmWait");
            EXPECT_FALSE(wait && wait->isVisible()) << "the wait notice hidden (or unloaded)";
            if (!c.typed.empty()) {
                // The password is kept padded with blanks: six letters and two blanks, eight
                // characters in all.
                EXPECT_EQ(app::core::storedPassword(), "secret  ");
            }
            TearDown();
            SetUp();
        }
    }
}

TEST_F(SettingsFrame, AFailedChangeReportsByItsTailAndTheSliderTailUnloads)
{
    enum class Control { CheckBox, Slider, DcIrisSlider };
    enum class State { Connected, ConnectionLost, PromptGivenUp };
    struct Case {
        Control control;
        State state;
        std::vector<int> messages;
        bool disabled;
        bool stays;
    };
    // While connected, a lost answer is passed over silently for the box and the slider. Otherwise
    // the check box reports, disables the controls and stays open, whereas a slider reports and
    // unloads the dialog, with the controls disabled only after a prompt given up.
    const Case cases[] = {
        {Control::CheckBox, State::Connected, {}, false, true},
        {Control::CheckBox, State::ConnectionLost, {214}, true, true},
        {Control::CheckBox, State::PromptGivenUp, {312}, true, true},
        {Control::Slider, State::Connected, {}, false, true},
        {Control::Slider, State::ConnectionLost, {214}, false, false},
        {Control::Slider, State::PromptGivenUp, {312}, true, false},
        {Control::DcIrisSlider, State::ConnectionLost, {214}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.control)) + "/" + std::to_string(static_cast<int>(c.state)));
        connectCamera(11, kRegisters);
        PictureDialog* d = openDialog(11);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->fraRate->isEnabled());
        // The camera's answers to these writes are lost.
        scriptRegisters({}, {}, {9, 21, 30});
        // The state is set after the opening, because an opening clears PasswordCancelled. The
        // simulator keeps running; a lost connection is just the session's flag.
        session().Connected = c.state != State::ConnectionLost;
        session().PasswordCancelled = c.state == State::PromptGivenUp;
        prompts.clear();
        // Each control must really change, since a Qt slider set to the value it already has emits
        // nothing and no write would follow. Hence 33 against the 20 in register 20, and level 4
        // against the level 0 of register 30.
        switch (c.control) {
        case Control::CheckBox: d->chk_BLC->click(); break;
        case Control::Slider: d->HScrollQuality[0]->setValue(33); break;
        case Control::DcIrisSlider: d->sldDCIris->setValue(4); break;
        }
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(loaded(11), c.stays);
        expectDisabled(*d, c.disabled);
        TearDown();
        SetUp();
    }
}

TEST_F(SettingsFrame, AValueTheCameraDidNotGiveIsShownByNoControlAndNeverWrittenBack)
{
    connectCamera(11, kRegisters);
    // Register 23 gets no answer (the control's -1), register 30 is
    // refused (-2); both were known at an earlier opening.
    openDialog(11)->cmdOk_Click();
    // The first dialog has to be gone, or the second opening would not read the registers afresh.
    ASSERT_FALSE(loaded(11));
    kdtest::pumpEvents(0ms);
    scriptRegisters({23}, {30});
    // (The first opening's saturation slider sent register 20's value to
    // 21 as well; the camera holds 40 again.)
    sim->updateState([](camsim::CameraState& st) { st.cameraInfo[21] = 40; });
    PictureDialog* d = openDialog(11);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(messages().empty()) << "connected: no message";
    // A failed read at the opening disables the controls even while connected, unlike a failed
    // change, which leaves them enabled.
    expectDisabled(*d, true);
    EXPECT_EQ(d->txtQuality[2]->text(), "") << "AWB on: the box is emptied";
    EXPECT_EQ(d->sldDCIris->value(), 0) << "the slider at rest";
    EXPECT_EQ(d->txtDCIris->text(), "0");
    // A slider at 0 would also result from a register holding 150, so these flags are what tells
    // an unread value from a true level 0. They also show that the earlier opening's values were
    // not carried over.
    EXPECT_FALSE(d->variables().wbRed.known);
    EXPECT_FALSE(d->variables().dcIris.known);

    sim->clearLog();
    // The mark stands in for a change by the user, which the disabled controls no longer allow;
    // without it Cancel would write nothing.
    d->variables().pictureMark = 1;
    d->cmdCancel->click();
    EXPECT_EQ(session().Result, 0);
    // This is the full type 11 write-back of twelve requests less registers 23 and 30, so ten
    // remain, in the usual order.
    EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"rate:=36", "5:=1", "8:=1", "9:=1", "20:=20", "21:=40",
                                                           "22:=60", "24:=24", "25:=5", "10:=1"}));
    EXPECT_FALSE(loaded(11));
}

TEST_F(SettingsFrame, CancelWritesBackOnlyAfterAChangeAndTheCloseBoxKeepsTheChanges)
{
    struct Case {
        const char* what;
        int type;
        bool change;
        bool closeBox;
        std::vector<std::string> requests;
    };
    const std::vector<std::string> afterAgcOff = {"9:=0", "10:=0", "5:=0"};
    // For type 13 the lens record is read and written whole for each of its three values, hence
    // three equal pairs: nothing in the lens was changed. The 50s are percentages of a raw level
    // near 127.
    const Case cases[] = {
        {"type 11: no change, Cancel writes nothing", 11, false, false, {}},
        {"type 11: a change, Cancel writes every kept value in order", 11, true, false,
         {"rate:=36", "5:=1", "8:=1", "9:=1", "20:=20", "21:=40", "22:=60", "23:=30", "24:=24", "25:=5", "10:=1",
          "30:=150"}},
        {"type 13: a change, Cancel writes its registers, then iris, focus and zoom", 13, true, false,
         {"rate:=36", "5:=1", "8:=1", "9:=1", "20:=20", "21:=40", "22:=60", "23:=30", "24:=24", "25:=5", "lens?",
          "lens:=0,2,0,50,0,50", "lens?", "lens:=0,2,0,50,0,50", "lens?", "lens:=0,2,0,50,0,50"}},
        {"type 11: the close box writes nothing back", 11, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type, kRegisters);
        PictureDialog* d = openDialog(c.type);
        ASSERT_NE(d, nullptr);
        if (c.change) {
            d->chk_AGC->click();
            // Confirms that the change reached the camera, as otherwise an empty write-back could
            // not be told from a change that never happened.
            ASSERT_EQ(cameraRegister(5), 0);
        }
        // Drops the requests of the opening and of the click, leaving those caused by closing.
        sim->clearLog();
        if (c.closeBox)
            d->close();
        else
            d->cmdCancel->click();
        EXPECT_EQ(pictureRequests(), c.requests);
        EXPECT_FALSE(loaded(c.type));
        if (c.closeBox) {
            EXPECT_EQ(cameraRegister(5), 0) << "the camera keeps the change";
        }
        TearDown();
        SetUp();
    }
}

TEST_F(SettingsFrame, APromptGivenUpBeforeTheDialogOpenedCountsForNothing)
{
    connectCamera(11, kRegisters);
    session().PasswordCancelled = true;
    PictureDialog* d = openDialog(11);
    ASSERT_NE(d, nullptr);
    // The opening resets the flag. If it stayed set, the lost answer below would be taken for a
    // prompt given up and end in message 312 with the controls disabled.
    EXPECT_FALSE(session().PasswordCancelled);
    // A lost answer while connected: no message, the dialog stays usable.
    scriptRegisters({}, {}, {9});
    d->chk_BLC->click();
    EXPECT_TRUE(messages().empty());
    expectDisabled(*d, false);
    // Cancel restores instead of leaving the camera changed.
    scriptRegisters({}, {});
    sim->clearLog();
    d->cmdCancel->click();
    // One compression write and eleven registers, the same twelve as in the type 11 row of the
    // Cancel test: a change whose answer was lost still makes Cancel write back.
    EXPECT_EQ(pictureRequests().size(), 12u);
    EXPECT_EQ(cameraRegister(9), 1);
    EXPECT_FALSE(loaded(11));
}

}  // namespace
}  // namespace apptest
