// The external controller: the link window fed by the controller's
// messages over its socket, and the program launched from the main
// window's menu for a type-20 simulated camera (level-2 password check,
// the password as the first message, refusals), closed with the camera
// window. The controller is a stand-in program that logs what it gets.

#include "app/core/camera_passwords.h"
#include "app/core/external_controller_launch.h"
#include "app/core/external_controller_link.h"
#include "app/core/external_controllers.h"
#include "app/core/hosted_control.h"
#include "platform/window/link_record.h"
#include "session_fixture.h"

#include <fcntl.h>
#include <signal.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QAction>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace apptest {
namespace {

using app::core::session;

// ---- The link window, fed by hand over its socket ----

class ExtControllerLinkTest : public AppCoreTest {
protected:
    // The links live outside the fixture, so one left open would still be there for the next test.
    // They are dropped first, while the state set up by the base fixture still stands.
    void TearDown() override
    {
        app::core::resetExtControllerLinks();
        AppCoreTest::TearDown();
    }
};

// Sends one record of message, wParam and a zero third field, 12 bytes in one send. MSG_NOSIGNAL
// makes a closed link show up as a failed send instead of a SIGPIPE that would kill the test
// program. A failed ASSERT here leaves only this helper; the calling test goes on and fails at its
// next wait.
void sendRecord(int fd, std::uint32_t message, std::uint32_t wParam)
{
    const std::vector<std::uint8_t> datagram = platform::linkDatagram({message, wParam, 0});
    ASSERT_EQ(::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL), 12);
}

// Each case makes a fresh link window and plays its steps through the controller's end of the
// socket. After each step the linked id, the busy flag and the window's existence are compared
// with the row.
TEST_F(ExtControllerLinkTest, MessagesSetTheLinkStateAsTheTableSays)
{
    using namespace app::core;
    struct Step {
        std::uint32_t message;  // kWmUser etc.; 1 sends a short datagram, 2 closes the controller's end
        std::uint32_t wParam;
        std::int64_t linked;  // ExtCtrlWnd afterwards
        bool busy;
        bool windowAlive;
    };
    // These two stand in the message field but are never sent as records: the step loop picks them
    // out before it reaches sendRecord.
    constexpr std::uint32_t kShort = 1;
    constexpr std::uint32_t kEnd = 2;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The columns are message, wParam, linked id, busy, window alive. In "link then unlink"
    // kWmUser with 0x1234 links that id and clears busy while the window lives; kWmUser with 0
    // then sets the id back to 0 and the window goes. Busy stays as the window's making left it
    // only after the timer and null messages.
    const Case cases[] = {
        {"link then unlink", {{kWmUser, 0x1234, 0x1234, false, true}, {kWmUser, 0, 0, false, false}}},
        {"close leaves the controller", {{kWmUser, 0x77, 0x77, false, true}, {kWmClose, 0, 0x77, false, false}}},
        {"a message without action", {{kWmTimer, 5, 0, true, true}}},
        {"null links and closes", {{kWmNull, 0x55, 0x55, true, false}}},
        {"system command", {{kWmUser, 0x66, 0x66, false, true}, {kWmSysCommand, kScClose, 0x66, false, true}}},
        {"a short datagram is dropped", {{kWmUser, 0x88, 0x88, false, true}, {kShort, 0, 0x88, false, true}}},
        {"the controller's end closed unlinks", {{kWmUser, 0x99, 0x99, false, true}, {kEnd, 0, 0, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetExtControllerLinks();
        SessionState& s = session();
        // Both fields are set to their idle values before the window is made, so the busy flag
        // checked below can only come from CreateExtControllerWindow.
        s.ExtCtrlWnd = 0;
        s.ExtCtrlMsgBusy = false;
        ASSERT_TRUE(CreateExtControllerWindow());
        const std::int64_t hwnd = s.ExtCtrlHostWnd;
        ASSERT_NE(hwnd, 0);
        EXPECT_TRUE(s.ExtCtrlMsgBusy) << "making the window leaves it busy";
        // The controller's end, as the program would hold it.
        const int controller = ::fcntl(extControllerEnd(), F_DUPFD_CLOEXEC, 3);
        ASSERT_GE(controller, 0);
        // The program gives up its copy of the controller's end, as after handing it to a started
        // program. The link stays open through the duplicate held here, which must therefore be
        // taken before this call.
        releaseExtControllerEnd();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.message);
            // Zeroed before each step, because the previous step left this window's handle here.
            // Without it the wait below would be met at once by the old value and the state would
            // be checked too early.
            s.ExtCtrlMsgWnd = 0;
            // The count is compared with its value before the step, so drops from earlier cases do
            // not matter.
            const int droppedBefore = droppedExtControllerRecords();
            // Five bytes instead of twelve. No window message follows a dropped datagram, so the
            // counter is the only thing to wait for; the row then expects the id and the flag
            // unchanged.
            if (step.message == kShort) {
                ASSERT_EQ(::send(controller, "abcde", 5, MSG_NOSIGNAL), 5);
                EXPECT_TRUE(kdtest::waitFor([&] { return droppedExtControllerRecords() == droppedBefore + 1; }));
                EXPECT_EQ(s.ExtCtrlMsgWnd, 0) << "no message reached the window";
            } else {
                // shutdown acts on the socket itself, so the link ends even if another descriptor
                // for it is still open, and the descriptor stays valid for the close after the
                // loop. The window hears the end as a message too, which is why one wait serves
                // both branches.
                if (step.message == kEnd)
                    ::shutdown(controller, SHUT_RDWR);
                else
                    sendRecord(controller, step.message, step.wParam);
                EXPECT_TRUE(kdtest::waitFor([&] { return s.ExtCtrlMsgWnd == hwnd; }));
            }
            EXPECT_EQ(s.ExtCtrlWnd, step.linked);
            EXPECT_EQ(s.ExtCtrlMsgBusy, step.busy);
            EXPECT_EQ(extControllerWindowExists(hwnd), step.windowAlive);
        }
        ::close(controller);
    }
}

// Runs link, close request and unlink twice with different ids. The second round begins after the
// first window has gone, so it shows that a finished link leaves nothing behind that blocks or is
// mistaken for the next one.
TEST_F(ExtControllerLinkTest, ASecondLinkAfterAnUnlinkGetsANewWindow)
{
    using namespace app::core;
    SessionState& s = session();
    std::vector<std::int64_t> windows;
    for (std::uint32_t id : {0x10u, 0x20u}) {
        ASSERT_TRUE(CreateExtControllerWindow());
        windows.push_back(s.ExtCtrlHostWnd);
        const int controller = ::fcntl(extControllerEnd(), F_DUPFD_CLOEXEC, 3);
        releaseExtControllerEnd();
        sendRecord(controller, kWmUser, id);
        EXPECT_TRUE(kdtest::waitFor([&] { return s.ExtCtrlWnd == id; }));
        // The program asks the linked controller to close; it hears it.
        EXPECT_TRUE(sendToExtController(id, kWmSysCommand, kScClose, 0));
        // The buffer has room for more than one record, so a result of 12 shows that the message
        // has exactly a record's length.
        std::uint8_t buffer[32];
        ASSERT_EQ(::recv(controller, buffer, sizeof buffer, 0), 12);
        EXPECT_EQ(platform::readLinkRecord(std::span(buffer, 12)), (platform::LinkRecord{kWmSysCommand, kScClose, 0}));
        // The id 0 unlinks, and the window goes with it. The wait looks at this round's window,
        // the last one stored, and the linked id must be 0 by then.
        sendRecord(controller, kWmUser, 0);
        EXPECT_TRUE(kdtest::waitFor([&] { return !extControllerWindowExists(windows.back()); }));
        EXPECT_EQ(s.ExtCtrlWnd, 0);
        ::close(controller);
    }
    // The first window is already gone when the second is made, yet its handle must not come back.
    EXPECT_NE(windows[0], windows[1]);
}

// Two links at once, as a second copy started before the first linked, or
// an old controller still running after its close request, makes them: a
// link's end unlinks only the controller that linked through it.
TEST_F(ExtControllerLinkTest, ALinksEndUnlinksOnlyTheControllerThatLinkedThroughIt)
{
    using namespace app::core;
    struct Step {
        int link;            // 0 or 1
        std::uint32_t id;    // WM_USER with it; kEnd: the controller's end closed
        std::int64_t linked; // ExtCtrlWnd afterwards
    };
    // Shares the id field with real ids, so it has to differ from 0, which unlinks, and from the
    // 0x10 and 0x20 used as controllers.
    constexpr std::uint32_t kEnd = 0xFFFFFFFF;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case link 1 links as 0x20. Link 0 never linked, so its end closes its own
    // window and the id stays 0x20; only the end of link 1 brings it to 0. In the third case link
    // 1 takes over from 0x10, and the later end of link 0 must not undo that.
    const Case cases[] = {
        {"a copy that never linked ends", {{1, 0x20, 0x20}, {0, kEnd, 0x20}, {1, kEnd, 0}}},
        {"a copy that never linked ends the link by message", {{1, 0x20, 0x20}, {0, 0, 0x20}, {1, 0, 0}}},
        {"the earlier controller ends after the later one linked", {{0, 0x10, 0x10}, {1, 0x20, 0x20}, {0, kEnd, 0x20}}},
        {"the linked one ends while another waits", {{0, 0x10, 0x10}, {0, kEnd, 0}, {1, 0x20, 0x20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetExtControllerLinks();
        SessionState& s = session();
        s.ExtCtrlWnd = 0;
        std::int64_t windows[2] = {};
        int controllers[2] = {};
        // Both links are open before the first step. The session has one field for the window made
        // last, so the handle and the controller's end are taken in each round, before the next
        // window replaces them.
        for (int n = 0; n < 2; ++n) {
            ASSERT_TRUE(CreateExtControllerWindow());
            windows[n] = s.ExtCtrlHostWnd;
            controllers[n] = ::fcntl(extControllerEnd(), F_DUPFD_CLOEXEC, 3);
            ASSERT_GE(controllers[n], 0);
            releaseExtControllerEnd();
        }
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.link);
            const int controller = controllers[step.link];
            if (step.id == kEnd)
                ::shutdown(controller, SHUT_RDWR);
            else
                sendRecord(controller, kWmUser, step.id);
            // The state itself: the link's window goes with its end, and a
            // link takes its id.
            if (step.id == kEnd || step.id == 0)
                EXPECT_TRUE(kdtest::waitFor([&] { return !extControllerWindowExists(windows[step.link]); }));
            else
                EXPECT_TRUE(kdtest::waitFor([&] { return s.ExtCtrlWnd == step.id; }));
            // Checked after the wait on the step's own window or id. For an ending link that wait
            // does not look at the linked id, so a wrong unlink shows up here.
            EXPECT_EQ(s.ExtCtrlWnd, step.linked);
        }
        // Only the last two cases finish with a controller linked, both as 0x20, which is
        // controllers[1]. The socket is chosen by the id, so a request sent down the other link
        // would not be found.
        if (s.ExtCtrlWnd != 0) {
            // The linked controller still hears the close request.
            const int controller = controllers[s.ExtCtrlWnd == 0x20 ? 1 : 0];
            closeExtControllerLink();
            std::uint8_t buffer[32];
            // MSG_DONTWAIT asks for a record that is already there: the close request must be sent
            // by the time closeExtControllerLink returns, with no pass of the event loop in
            // between.
            ASSERT_EQ(::recv(controller, buffer, sizeof buffer, MSG_DONTWAIT), 12);
            EXPECT_EQ(platform::readLinkRecord(std::span(buffer, 12)),
                      (platform::LinkRecord{kWmSysCommand, kScClose, 0}));
        }
        for (int controller : controllers)
            ::close(controller);
    }
}

// Each field has eight characters, padded with spaces, and each character gives its code in hex.
// "boss" and four spaces become 62 6F 73 73 20 20 20 20 without the gaps.
TEST(ExtControllerPassword, EachCharacterIsItsCodeInUpperCaseHexWithoutLeadingZeros)
{
    struct Case {
        QString field;
        QString text;
    };
    // The codes 0x01 and 0x0F give one digit each, so the third text has 14 digits, not 16, and
    // the text's length cannot be taken as fixed. The last case shows that a character above 0x7F
    // counts as one code, E9, not as its UTF-8 bytes. The split literals only mark where the
    // characters fall.
    const Case cases[] = {
        {"        ", "2020202020202020"},
        {"boss    ", "626F737320202020"},
        {QString("a") + QChar(0x01) + QChar(0x0F) + "     ", "61" "1" "F" "2020202020"},
        {QString(QChar(0xE9)) + "tage   ", "E9" "74616765" "202020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        EXPECT_EQ(app::core::controllerPasswordText(c.field), c.text);
    }
}

// ---- The launch against a type-20 simulated camera ----

class ExternalController : public SessionTest {
protected:
    fs::path log;

    // Also called by hand between the cases of a test. The old log is removed so that starts() and
    // timesLogged() count from zero, and the two variables reach the controller through the
    // environment it inherits.
    void SetUp() override
    {
        SessionTest::SetUp();
        log = home / "controller.log";
        fs::remove(log);
        ::setenv("KDM5U_CONTROLLER_LOG", log.c_str(), 1);
        ::setenv("KDM5U_CONTROLLER_SCRIPT", "", 1);
    }

    void TearDown() override
    {
        // Our ends closed: every stand-in still running sees its link end.
        app::core::resetExtControllerLinks();
        // Waits before the base fixture goes, since a controller still running could write to the
        // log or be counted in the next case. A controller that ignores close requests ends here
        // as well, because its link is gone.
        EXPECT_TRUE(kdtest::waitFor([] { return app::core::runningExternalControllers() == 0; }, 20s));
        ::unsetenv("KDM5U_CONTROLLER_LOG");
        ::unsetenv("KDM5U_CONTROLLER_SCRIPT");
        SessionTest::TearDown();
    }

    // Writes the one registry entry, named Pilot, whose exe value is the program to start, and
    // sets the count of known controllers to match. The name has to agree with the ExternalControl
    // line that connect() puts in the camera's file.
    void registerController(const std::string& exe)
    {
        kdtest::writeFile(dir / "machine-registry.ini",
                          std::string("[") + app::core::kExternalControlKey + "\\Pilot]\nexe=s:" + exe + "\n");
        session().ExtCtrlCount = 1;
    }

    // Connects a simulated camera of `type` whose file names the controller.
    void connect(int type, const std::string& exe = KD_STAND_IN_CONTROLLER)
    {
        // The registry entry and the camera's file are both written before the camera is chosen,
        // since connecting takes the controller's name and program from them. A failed ASSERT
        // below returns only from connect(); the calling test carries on.
        registerController(exe);
        startCamera(type);
        const fs::path file = home / "lumo1.dat";
        kdtest::writeFile(file, uiText("comment", "1").toStdString() + "\r\n[CAMERA]\r\nNAME=Gate\r\nIPAD=127.0.0.1\r\nFOLDER="
                                    + home.string() + "\r\nExternalControl=Pilot\r\n[step]\r\npantil=15\r\n");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "the camera connects";
        ASSERT_EQ(session().ExtCtrlName, "Pilot");
    }

    // The script is put into the environment just before the menu action, so each started
    // controller can follow its own. The action runs inside trigger(), password dialogs included,
    // so the tests check prompts and session fields as soon as this returns.
    void launch(const char* script = "")
    {
        ::setenv("KDM5U_CONTROLLER_SCRIPT", script, 1);
        main->Mn_ExternalControl->trigger();
    }

    // Reads the whole log anew on each call, since the controllers write to it while the test
    // waits. A last line still being written comes back cut short.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(kdtest::readFile(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    bool logged(const std::string& line) const { return timesLogged(line) > 0; }

    // Compares whole lines, so the blank at the end of "msg 112 F060 0 " counts: it stands before
    // a text that is empty for that message.
    int timesLogged(const std::string& line) const
    {
        const auto lines = logLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // The stand-in controllers that run.
    static std::vector<ChildOfTest> standIns()
    {
        // Children in state Z have ended and only wait to be reaped, so they are left out, as is a
        // child with another command.
        std::vector<ChildOfTest> found;
        for (const ChildOfTest& child : childrenOfTest())
            if (child.state != 'Z' && child.command == KD_STAND_IN_CONTROLLER)
                found.push_back(child);
        return found;
    }

    // Counts the programs started since SetUp, including those that have ended, by the "arg0 "
    // line each one logs. The rfind with position 0 tests for a line that begins with it.
    int starts() const
    {
        const auto lines = logLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [](const std::string& l) { return l.rfind("arg0 ", 0) == 0; }));
    }
};

// Follows the password from the dialog to the controller. The camera either has no level-2
// password or refuses the known level-1 one, the dialog takes the typed answers, and the accepted
// password reaches the program as its first message.
TEST_F(ExternalController, TheProgramGetsItsWordsAndTheLevel2PasswordOnItsLink)
{
    struct Case {
        const char* name;
        const char* level2;  // the camera's level-2 password; null: none set
        // The answers given to the password dialog in turn; with none left the dialog is
        // cancelled.
        std::deque<QString> typed;
        const char* sent;  // the password message's text; null: nothing started
        int dialogs;
        std::vector<int> messages;
    };
    // In "refused twice" the known password "gate" is refused at level 2, which brings the first
    // dialog. "nope" is refused with message 206, the second dialog takes "boss", and its padded
    // hex text is sent: two dialogs, one message. Without a level-2 password no dialog appears and
    // eight spaces are sent.
    const Case cases[] = {
        {"no level-2 password", nullptr, {}, "2020202020202020", 0, {}},
        {"refused, then typed", "boss", {"boss"}, "626F737320202020", 1, {}},
        {"refused twice", "boss", {"nope", "boss"}, "626F737320202020", 2, {206}},
        {"cancelled", "boss", {}, nullptr, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(20);
        app::core::SessionState& s = session();
        if (c.level2) {
            // The level-1 password is known and accepted; level 2 has its own.
            sim->setPassword(camsim::kAdministratorLevel, "gate");
            sim->setPassword(camsim::kSuperUserLevel, c.level2);
            s.PasswordLevel1 = "gate    ";
            app::core::storePassword(s.PasswordLevel1);
            app::core::Lumo1()->put("Password", std::string("gate"));
        }
        // Cleared after connecting, so that a cancel seen below comes from this launch. The
        // prompts are cleared for the same reason: the counts must cover the launch alone.
        s.ConnectCancel = false;
        s.PasswordEntered = false;
        typed = c.typed;
        prompts.clear();
        launch("link:4660");
        // Holds for the cancelled case too: the port is set even when no program is started in the
        // end.
        EXPECT_EQ(s.ExtCtrlPort, 1024);
        EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), c.dialogs);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_FALSE(s.AskLevel2);
        if (c.level2) {
            // The control's later commands go with the level-1 password:
            // with the level-2 password changed, they are still taken.
            sim->setPassword(camsim::kSuperUserLevel, "zzzz");
            app::core::Lumo1()->call("StopDownloading", {});
            std::vector<platform::automation::Variant> at{platform::automation::Variant(std::int16_t(0)),
                                                          platform::automation::Variant(std::int16_t(0))};
            EXPECT_EQ(app::core::Lumo1()->call("GetCameraInformation", at), 0);
        }
        // The cancelled dialog leaves the cancel flag set, and no controller runs or has logged a
        // start.
        if (!c.sent) {
            EXPECT_TRUE(s.ConnectCancel);
            EXPECT_EQ(app::core::runningExternalControllers(), 0);
            EXPECT_EQ(starts(), 0);
        } else {
            EXPECT_TRUE(kdtest::waitFor([&] { return s.ExtCtrlWnd == 4660; }, 20s)) << "the program linked itself";
            EXPECT_TRUE(kdtest::waitFor([&] { return logged(std::string("msg C 0 0 ") + c.sent); }, 20s));
            const auto lines = logLines();
            // The program logs its five words first, so the log needs at least five lines before
            // they are copied out. The sixth is the first message it received; the size test below
            // keeps a short log from being read past its end.
            ASSERT_GE(lines.size(), 5u);
            const std::vector<std::string> words(lines.begin(), lines.begin() + 5);
            EXPECT_EQ(words, (std::vector<std::string>{std::string("arg0 ") + KD_STAND_IN_CONTROLLER,
                                                       "arg1 127.0.0.1", "arg2 3", "arg3 1024", "arg4 Pilot"}));
            EXPECT_EQ(lines.size() > 5 ? lines[5] : "", std::string("msg C 0 0 ") + c.sent) << "first message";
        }
        // Each case gets a fresh fixture. The calls come in this order because the test framework
        // has already run SetUp once and runs TearDown once more at the end, so the loop has to
        // leave the fixture set up.
        TearDown();
        SetUp();
    }
}

// Starts from a connected type-20 camera, where a launch would work, and spoils one condition per
// case. The menu action must then do nothing visible: no program, no port, no prompt.
TEST_F(ExternalController, NothingStartsWithoutCameraProgramOrTypeOrWhileLinked)
{
    struct Case {
        const char* name;
        std::function<void(app::core::SessionState&)> change;
    };
    const Case cases[] = {
        {"no camera", [](app::core::SessionState& s) { s.CurrentCamera = 0; }},
        {"no program", [](app::core::SessionState& s) { s.ExtCtrlExe.clear(); }},
        {"linked", [](app::core::SessionState& s) { s.ExtCtrlWnd = 5; }},
        {"camera of another type", [](app::core::SessionState& s) { s.CameraType = 11; }},
    };
    connect(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole session state is copied and put back after the case. Without that the spoiled
        // conditions would add up, and later cases would pass because of the earlier ones.
        const app::core::SessionState saved = session();
        c.change(session());
        // Zero differs from the 1024 that a launch sets, so a launch that got as far as the port
        // would be seen.
        session().ExtCtrlPort = 0;
        prompts.clear();
        launch();
        EXPECT_EQ(app::core::runningExternalControllers(), 0);
        EXPECT_EQ(session().ExtCtrlPort, 0) << "not even the port set";
        EXPECT_TRUE(prompts.empty());
        session() = saved;
    }
    EXPECT_EQ(starts(), 0);
}

// The bad program is registered and the camera still connects; the refusal comes only with the
// menu action, as message 321.
TEST_F(ExternalController, AProgramThatCannotRunGives321)
{
    kdtest::writeFile(dir / "not-executable", "#!/bin/sh\n");
    struct Case {
        const char* name;
        std::string exe;
    };
    // Each path fails in its own way. The relative one is only a name without a folder, and the
    // folder exists and may well have its execute bit set, so a test for existence and permission
    // alone would let it pass.
    const Case cases[] = {
        {"missing", (dir / "missing").string()},
        {"relative", "stand_in_controller"},
        {"not executable", (dir / "not-executable").string()},
        {"a folder", dir.path().string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(20, c.exe);
        // The path arrives in the session unchanged, which shows that connecting does not weed out
        // a bad program and that 321 belongs to the launch.
        ASSERT_EQ(session().ExtCtrlExe.toStdString(), c.exe);
        launch();
        EXPECT_EQ(messages(), (std::vector<int>{321}));
        EXPECT_EQ(session().ExtCtrlWnd, 0);
        EXPECT_EQ(app::core::runningExternalControllers(), 0);
        TearDown();
        SetUp();
    }
}

// Unloads the camera window with a controller running and checks both sides: the session is
// unlinked at once, and the controller hears the close request or, if it never linked, the end of
// its link.
TEST_F(ExternalController, TheCameraWindowClosingAsksALinkedControllerToClose)
{
    struct Case {
        const char* name;
        const char* script;
        bool linked;
        const char* lastLogged;  // by the controller
        bool ends;
    };
    const Case cases[] = {
        {"ends on the request", "link:4660", true, "msg 112 F060 0 ", true},
        {"ignores it", "ignore-close link:4660", true, "msg 112 F060 0 ", false},
        // The busy link window goes: the controller's link ends.
        {"never linked", "", false, "eof", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(20);
        launch(c.script);
        if (c.linked) {
            // The link has to be up before the second click, because until then another copy could
            // be started.
            ASSERT_TRUE(kdtest::waitFor([] { return session().ExtCtrlWnd == 4660; }, 20s));
            // A second click while linked starts nothing.
            launch(c.script);
            EXPECT_EQ(app::core::runningExternalControllers(), 1);
        } else {
            ASSERT_TRUE(kdtest::waitFor([&] { return starts() == 1; }, 20s));
        }
        app::core::forms::unload(QStringLiteral("frmCamW_P8"));
        app::core::SessionState& s = session();
        // Read straight after the unload, without a wait. The session forgets the controller
        // whether or not the program obeys, which the case that ignores the request depends on.
        EXPECT_EQ(s.ExtCtrlWnd, 0);
        EXPECT_FALSE(s.ExtCtrlMsgBusy);
        if (c.linked) {
            EXPECT_TRUE(s.ExtCtrlName.isEmpty());
            EXPECT_TRUE(s.ExtCtrlExe.isEmpty());
            EXPECT_EQ(s.ExtCtrlPort, -1);
        }
        // "msg 112 F060 0 " is the close request as the controller logs it, in hex; "eof" is what
        // it logs when its link ends.
        EXPECT_TRUE(kdtest::waitFor([&] { return logged(c.lastLogged); }, 20s));
        if (c.ends)
            EXPECT_TRUE(kdtest::waitFor([] { return app::core::runningExternalControllers() == 0; }, 20s));
        else
            EXPECT_EQ(app::core::runningExternalControllers(), 1);
        // One start in each case, so the second click in the linked cases really started nothing.
        EXPECT_EQ(starts(), 1);
        TearDown();
        SetUp();
    }
}

// Two controllers at once: one that ends while another is linked leaves
// that one linked, so the camera window's closing still asks it to close
// and the menu starts no further copy.
TEST_F(ExternalController, AnotherControllersEndLeavesTheLinkedOneLinked)
{
    struct Case {
        const char* name;
        bool firstLinksAndIgnoresItsClose;  // else: a second copy started before the first linked
    };
    const Case cases[] = {
        {"a copy started before the first linked ends", false},
        {"an old controller that ignored its close request ends late", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(20);
        app::core::SessionState& s = session();
        launch(c.firstLinksAndIgnoresItsClose ? "ignore-close link:4660" : "");
        // Kept now, because the second launch makes its own link window and the session field then
        // names that one.
        const std::int64_t firstWindow = s.ExtCtrlHostWnd;
        ASSERT_TRUE(kdtest::waitFor([&] { return starts() == 1; }, 20s));
        ASSERT_EQ(standIns().size(), 1u);
        const pid_t first = standIns().front().pid;
        if (c.firstLinksAndIgnoresItsClose) {
            ASSERT_TRUE(kdtest::waitFor([&] { return s.ExtCtrlWnd == 4660; }, 20s));
            // The camera window closes: the controller hears it and stays.
            app::core::forms::unload(QStringLiteral("frmCamW_P8"));
            ASSERT_TRUE(kdtest::waitFor([&] { return logged("msg 112 F060 0 "); }, 20s));
            // The list is set to no entry first, so that choosing entry 0 is a change again and
            // connects the camera anew.
            main->cmbCam->setCurrentIndex(-1);
            choose(0);
            ASSERT_TRUE(s.Connected) << "the camera connects again";
        }
        launch("link:4661");
        ASSERT_TRUE(kdtest::waitFor([&] { return s.ExtCtrlWnd == 4661; }, 20s));

        ::kill(first, SIGKILL);
        // A killed program sends no message, so the end of its link is the only sign of it. The
        // wait for its window makes sure the program has dealt with that end before the linked id
        // is checked.
        ASSERT_TRUE(kdtest::waitFor([&] { return !app::core::extControllerWindowExists(firstWindow); }, 20s))
            << "the first controller's link has ended";
        EXPECT_EQ(s.ExtCtrlWnd, 4661) << "the linked controller stays linked";
        launch("link:4662");
        EXPECT_EQ(starts(), 2) << "no further copy while one is linked";

        app::core::forms::unload(QStringLiteral("frmCamW_P8"));
        // Both controllers write to one log. An old controller that ignored its request has
        // already logged one, so the linked one's makes two; otherwise the linked one's is the
        // only one.
        EXPECT_TRUE(kdtest::waitFor(
            [&] { return timesLogged("msg 112 F060 0 ") == (c.firstLinksAndIgnoresItsClose ? 2 : 1); }, 20s))
            << "the linked controller is asked to close";
        EXPECT_TRUE(kdtest::waitFor([] { return app::core::runningExternalControllers() == 0; }, 20s));
        TearDown();
        SetUp();
    }
}

// A started controller is never waited for: once it ends, however it
// ends, it is reaped while the program runs on, leaving no zombie.
TEST_F(ExternalController, EndedControllersAreReapedWhileTheProgramRuns)
{
    connect(20);
    // It ends on its own.
    launch("link:4660 exit");
    ASSERT_TRUE(kdtest::waitFor([&] { return logged("exit"); }, 20s));
    // The controllers are the test's only children: none is left, running
    // or ended.
    EXPECT_TRUE(kdtest::waitFor([] { return childrenOfTest().empty(); }, 20s)) << "reaped";
    // It ends on the camera window's close request.
    ASSERT_TRUE(kdtest::waitFor([] { return session().ExtCtrlWnd == 0; }, 20s));
    // Starts only after the wait above has seen the session unlinked, because a launch while a
    // controller is linked does nothing.
    launch("link:4661");
    ASSERT_TRUE(kdtest::waitFor([] { return session().ExtCtrlWnd == 4661; }, 20s));
    app::core::forms::unload(QStringLiteral("frmCamW_P8"));
    ASSERT_TRUE(kdtest::waitFor([&] { return logged("msg 112 F060 0 "); }, 20s));
    // The list of children includes ended ones that are not yet reaped, so an empty list proves
    // more than a count of running controllers would.
    EXPECT_TRUE(kdtest::waitFor([] { return childrenOfTest().empty(); }, 20s)) << "reaped";
    EXPECT_EQ(starts(), 2);
}

TEST_F(ExternalController, AControllerThatCrashedCanBeStartedAgain)
{
    connect(20);
    // The link and the link's end can reach the program in one pass of its
    // event loop, so only the end state is certain: not linked, not running.
    launch("link:4660 exit");
    // The "exit" line is awaited first because an id of 0 is also the state before the link came
    // up, and the wait for it could be met too early.
    EXPECT_TRUE(kdtest::waitFor([&] { return logged("exit"); }, 20s));
    EXPECT_TRUE(kdtest::waitFor([] { return app::core::runningExternalControllers() == 0; }, 20s));
    EXPECT_TRUE(kdtest::waitFor([] { return session().ExtCtrlWnd == 0; }, 20s)) << "its link's end unlinks it";
    // A new id, so that the next wait cannot be met by anything left from the first link.
    launch("link:4661");
    EXPECT_TRUE(kdtest::waitFor([] { return session().ExtCtrlWnd == 4661; }, 20s));
    EXPECT_EQ(starts(), 2);
}

}  // namespace
}  // namespace apptest
