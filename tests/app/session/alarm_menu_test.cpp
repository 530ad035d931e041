// The main control window's alarm registration item and alarm-output button
// against a simulated camera: what the camera answers decides the messages,
// the check mark, the camera file's wish and the camera's list of alarm
// receivers; the connect's own registration counts only a camera's yes.

#include "app/core/camera_file.h"
#include "app/core/session_close.h"
#include "session_fixture.h"

#include <QAction>
#include <QPushButton>

namespace apptest {
namespace {

using app::core::session;

// Adds a connected camera and the means to compare both sides: regist() reads the wish from the
// camera file, receivers() counts the camera's own list. The two may differ, since a camera can
// have carried out a request whose answer was lost.
class AlarmMenu : public SessionTest {
public:
    using SessionTest::typed;

protected:
    fs::path cameraFile;

    // Connects a camera of `type` whose file asks for no registration.
    void connectCamera(int type, const std::string& settings = {})
    {
        // The simulator, the settings and the camera file are in place before the window is shown
        // and the camera chosen. Regist=0 keeps the connect from registering, so a later
        // registration comes from the menu.
        startCamera(type);
        if (!settings.empty())
            kdtest::writeFile(home / "Lumo.ini", settings);
        cameraFile = writeCameraFile(1, "Gate", "[Alarm]\r\nRegist=0\r\n");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "the camera connects";
        // Forgets what the connect itself caused, so that the messages and requests counted later
        // belong to the test's own steps.
        prompts.clear();
        sim->clearLog();
    }

    QString regist() const
    {
        // Reads the file and not the session, so it shows what the next connect would find.
        return app::core::camera_file::readValue(cameraFile, app::core::camera_file::kAlarmSection, "Regist");
    }

    std::size_t receivers() const { return sim->state().alarmTargets.size(); }
};

// Each row makes the camera answer in one way, triggers the menu item once and compares the
// messages, the mark, the session, the file and the camera's list.
TEST_F(AlarmMenu, TheCamerasAnswerToARegistrationDecidesMessagesMarkAndFile)
{
    struct Case {
        const char* what;
        std::function<void(AlarmMenu&)> script;
        // The answers for the password prompt. With "secret" the registration goes again and
        // succeeds; with none the prompt counts as given up and 316 follows 207.
        std::deque<QString> typed;
        std::vector<int> messages;
        // Stands for the mark, the session and the file together. The row for silence shows why
        // the camera's list is separate: not registered here, yet one receiver there.
        bool registered;
        std::size_t receivers;  // the camera's list (a lost answer: it took it)
    } const cases[] = {
        {"0: registered", [](AlarmMenu&) {}, {}, {}, true, 1},
        {"1 by silence", [](AlarmMenu& t) { t.sim->dropReplies(camsim::kAlways, camsim::code::kAlarmRegister); },
         {}, {316}, false, 1},
        {"2, then a typed password is accepted and the registration goes again",
         [](AlarmMenu& t) { t.sim->setPassword(camsim::kAdministratorLevel, "secret"); }, {"secret"}, {207}, true, 1},
        {"2, the password prompt given up",
         [](AlarmMenu& t) { t.sim->setPassword(camsim::kAdministratorLevel, "secret"); }, {}, {207, 316}, false, 0},
        {"2 twice: the camera refuses again after the password check",
         [](AlarmMenu& t) { t.sim->refuseCommand(camsim::code::kAlarmRegister); }, {}, {316}, false, 0},
        {"3: the camera reports an error", [](AlarmMenu& t) { answerRegistrationWith(*t.sim, 2); }, {}, {305}, false,
         0},
        {"6: the camera fails", [](AlarmMenu& t) { answerRegistrationWith(*t.sim, 3); }, {}, {316}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type 3 is the lowest that is asked for a registration; CamerasBelowTypeThreeAreNotAsked
        // covers 0 to 2.
        connectCamera(3);
        // Runs after the connect, so the password or the refusal meets the menu's registration and
        // not the connect.
        c.script(*this);
        typed = c.typed;
        main->Mn_AlarmReg->trigger();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(main->Mn_AlarmReg->isChecked(), c.registered);
        EXPECT_EQ(session().AlarmRegist, c.registered ? 1 : 0);
        EXPECT_EQ(regist(), c.registered ? "1" : "0") << "the file is written only for a registration";
        EXPECT_EQ(receivers(), c.receivers);
        // No exact count, because an accepted password makes the registration go out a second
        // time.
        EXPECT_GE(requests(camsim::code::kAlarmRegister), 1);
        // Gives the next row a new fixture within one test. The SetUp after the last row is needed
        // too, as the framework calls TearDown once more at the end.
        TearDown();
        SetUp();
    }
}

// The same menu item does both: the first trigger registers, the second withdraws because the mark
// is set.
TEST_F(AlarmMenu, RegisteringThenWithdrawingWritesOneThenZero)
{
    connectCamera(20);
    main->Mn_AlarmReg->trigger();
    ASSERT_TRUE(main->Mn_AlarmReg->isChecked());
    EXPECT_EQ(regist(), "1");
    EXPECT_EQ(receivers(), 1u);

    main->Mn_AlarmReg->trigger();
    EXPECT_FALSE(main->Mn_AlarmReg->isChecked());
    EXPECT_EQ(session().AlarmRegist, 0);
    EXPECT_EQ(regist(), "0");
    EXPECT_EQ(requests(camsim::code::kAlarmDeregister), 1);
    EXPECT_EQ(receivers(), 0u);
    EXPECT_TRUE(messages().empty());
}

// The camera control takes a camera's alarms until the camera took the
// withdrawal: one it refused or left unanswered keeps the mark, the session
// and the file registered, and says so.
TEST_F(AlarmMenu, AWithdrawalTheCameraDidNotTakeKeepsTheRegistration)
{
    struct Case {
        const char* what;
        std::function<void(camsim::Simulator&)> script;
        std::vector<int> messages;
        // With no answer the camera has dropped the receiver, 0, while the mark, the session and
        // the file still say registered.
        std::size_t receivers;  // the camera's list (a lost answer: it took it)
    } const cases[] = {
        {"refused", [](camsim::Simulator& c) { c.refuseCommand(camsim::code::kAlarmDeregister); }, {312}, 1},
        {"no answer", [](camsim::Simulator& c) { c.dropReplies(camsim::kAlways, camsim::code::kAlarmDeregister); },
         {316}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(20);
        main->Mn_AlarmReg->trigger();
        ASSERT_TRUE(main->Mn_AlarmReg->isChecked());
        // Set only after the registration has succeeded, so just the withdrawal is affected.
        c.script(*sim);
        main->Mn_AlarmReg->trigger();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_TRUE(main->Mn_AlarmReg->isChecked());
        EXPECT_EQ(session().AlarmRegist, 1);
        EXPECT_EQ(regist(), "1");
        EXPECT_EQ(requests(camsim::code::kAlarmDeregister), 1);
        EXPECT_EQ(receivers(), c.receivers);
        if (c.receivers == 1) {
            // The camera still alarms, and the alarm still acts.
            session().LastAlarmType = 77;
            // LastAlarmType was set to 77 just before, so a 10 can only come from this alarm. It
            // arrives on its own time, hence the wait below.
            ASSERT_EQ(sim->pushAlarm(10), 1u);
            EXPECT_TRUE(kdtest::waitFor([] { return session().LastAlarmType == 10; }, 10s));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AlarmMenu, CamerasBelowTypeThreeAreNotAsked)
{
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        connectCamera(type);
        // Calls the handler directly, because trigger() does nothing on a disabled action and the
        // handler's own check of the type would then go untested.
        main->Mn_AlarmReg_Click();
        EXPECT_FALSE(main->Mn_AlarmReg->isChecked());
        EXPECT_EQ(session().AlarmRegist, 0);
        EXPECT_EQ(regist(), "0");
        EXPECT_EQ(requests(camsim::code::kAlarmRegister), 0);
        EXPECT_TRUE(messages().empty());
        TearDown();
        SetUp();
    }
}

// Here the connect registers by itself, as the file asks for it. connectCamera cannot be used: it
// writes Regist=0 and clears the messages this test compares.
TEST_F(AlarmMenu, TheConnectMarksOnlyARegistrationTheCameraTook)
{
    struct Case {
        const char* what;
        std::function<void(camsim::Simulator&)> script;
        // A refusal during the connect gives 206, while the same refusal from the menu gives 316;
        // silence and a camera error give the same numbers in both.
        std::vector<int> messages;
        bool registered;
        std::size_t receivers;  // the camera's list (a lost answer: it took it)
    } const cases[] = {
        {"registered", [](camsim::Simulator&) {}, {}, true, 1},
        {"refused", [](camsim::Simulator& c) { c.refuseCommand(camsim::code::kAlarmRegister); }, {206}, false, 0},
        {"no answer", [](camsim::Simulator& c) { c.dropReplies(camsim::kAlways, camsim::code::kAlarmRegister); },
         {316}, false, 1},
        {"camera error", [](camsim::Simulator& c) { answerRegistrationWith(c, 2); }, {305}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the camera is chosen, because the registration is part of the
        // connect.
        c.script(startCamera(3));
        cameraFile = writeCameraFile(1, "Gate", "[Alarm]\r\nRegist=1\r\n");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "a failed registration does not stop the connect";
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(main->Mn_AlarmReg->isChecked(), c.registered);
        EXPECT_EQ(session().AlarmRegist, c.registered ? 1 : 0);
        EXPECT_EQ(regist(), "1") << "the wish stays for the next connect";
        EXPECT_EQ(receivers(), c.receivers);
        TearDown();
        SetUp();
    }
}

TEST_F(AlarmMenu, TheAlarmOutputButtonSwitchesTheOutputOnWhileACameraIsKnown)
{
    // ForceOut=1 is what brings the button up; NoAlarmOutputButtonWithoutTheSetting connects the
    // same type without it.
    connectCamera(3, "[Alarm]\r\nForceOut=1\r\n");
    ASSERT_TRUE(main->cmdAlarmOut->isVisible());
    ASSERT_TRUE(main->cmdAlarmOut->isEnabled());
    main->cmdAlarmOut->click();
    EXPECT_TRUE(sim->state().alarmOutput);
    EXPECT_EQ(requests(camsim::code::kAlarmOutOn), 1);
    main->cmdAlarmOut->click();
    EXPECT_TRUE(sim->state().alarmOutput) << "a second click never switches it off";
    EXPECT_EQ(requests(camsim::code::kAlarmOutOff), 0);

    // Closes the session but leaves the window, so the button can still be clicked. The log is
    // cleared because the clicks above have already sent requests of the kind counted below.
    app::core::CloseCameraSession(0);
    sim->clearLog();
    main->cmdAlarmOut->click();
    EXPECT_EQ(requests(camsim::code::kAlarmOutOn), 0) << "no camera address, nothing sent";
}

TEST_F(AlarmMenu, NoAlarmOutputButtonWithoutTheSetting)
{
    // Without the second argument no settings file is written, so the button's default state is
    // checked.
    connectCamera(3);
    EXPECT_FALSE(main->cmdAlarmOut->isVisible());
    EXPECT_FALSE(main->cmdAlarmOut->isEnabled());
}

}  // namespace
}  // namespace apptest
