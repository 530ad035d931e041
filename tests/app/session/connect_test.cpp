// Connecting a camera: the connect against scripted simulated cameras, with
// the messages, session state and windows each script leads to; Cancel
// during each of the connect's waits; closing and aborting the session.

#include "app/core/connect_wait.h"
#include "app/workforms/frmWork_ConnectMsg.h"
#include "app/core/numbered_messages.h"
#include "app/core/open_camera_file.h"
#include "app/core/session_close.h"
#include "session_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <memory>

namespace apptest {
namespace {

using app::core::session;

// The camera answers the connect's identification (two asks: the first
// one opens the control's channel) and then nothing more.
void silenceAfterIdentification(camsim::Simulator& camera)
{
    // The count lives on the heap because the observer is called after this function has returned,
    // and because copies of the lambda must share one count.
    auto versions = std::make_shared<std::atomic<int>>(0);
    camera.setRequestObserver([&camera, versions](const camsim::LogEntry& entry) {
        // The && keeps other commands from being counted, and == 2 makes the switch to silence
        // happen once.
        if (entry.command == camsim::code::kGetVersion && ++*versions == 2)
            camera.dropReplies(camsim::kAlways);
    });
}

// The defaults describe a type-3 camera that connects without a message, so a row names just what
// differs. The rows use designated initializers, which must follow the order of the fields here; a
// new field has to be put where the rows can still name it in order.
struct ConnectCase {
    const char* what;
    int type = 3;
    // Runs once the camera, and the RTSP server if asked for, are up, but before the large window
    // is shown. May be left empty.
    std::function<void(SessionTest&, camsim::Simulator&)> script;
    bool mpegServer = false;           // start the RTSP server
    // Used from the front, one for each password dialog. With nothing to type, the dialog ends as
    // cancelled.
    std::deque<QString> typed;         // passwords typed into the dialog
    std::string fileExtra;             // more keys of the camera file
    // A negative value means no Cancel. The time must fall within the wait that is meant: a silent
    // camera is asked for at least 3.5 seconds, so 1200 ms lands between two asks.
    int cancelAfterMs = -1;            // press the notice's Cancel after this long
    // Compared as a whole, so order and number count too. The Cancel cases leave it empty: a
    // connect ended by the user must show no message.
    std::vector<int> expectedMessages;
    bool connected = true;
    const char* shownWindow = "frmCamW_P8";  // the window on show after a connect
    int passwordDialogs = 0;
};

// `run` plays one ConnectCase from start to end: it prepares the camera, shows the large window,
// chooses the first camera and compares the session, the windows and the files with the row. It
// leaves everything standing, so a caller with several cases must call TearDown and SetUp after
// each.
class Connect : public SessionTest {
protected:
    void run(const ConnectCase& c)
    {
        SCOPED_TRACE(c.what);
        camsim::Simulator& camera = startCamera(c.type);
        if (c.mpegServer)
            startRtsp();
        if (c.script)
            c.script(*this, camera);
        writeCameraFile(1, "Gate", c.fileExtra);
        showMainWindow();
        typed = c.typed;
        // Started before choose(0), which returns only when the connect is over. The timer can
        // still fire because the connect's waits let events through, and being local it is gone
        // when this method ends.
        QTimer cancel;
        if (c.cancelAfterMs >= 0) {
            cancel.setSingleShot(true);
            QObject::connect(&cancel, &QTimer::timeout, [] {
                // Looked up when the timer fires, not before: the notice does not exist yet when
                // the timer is started, and it may be gone already if the connect ended sooner.
                if (auto* notice = app::core::forms::loaded<app::workforms::frmWork_ConnectMsg>("frmWork_ConnectMsg"))
                    notice->cmdCancel->click();
            });
            cancel.start(c.cancelAfterMs);
        }
        choose(0);

        const app::core::SessionState& s = session();
        EXPECT_EQ(messages(), c.expectedMessages);
        EXPECT_EQ(s.Connected, c.connected);
        EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), c.passwordDialogs);
        EXPECT_FALSE(s.CamComboGuard) << "every way out of a connect lets the camera lists work again";
        EXPECT_EQ(app::core::forms::loaded("frmWork_ConnectMsg"), nullptr) << "the notice is gone";
        if (c.connected) {
            // Cameras count from 1 here, with 0 for none, although the row chosen in the list was
            // 0.
            EXPECT_EQ(s.CurrentCamera, 1);
            EXPECT_EQ(s.CameraType, c.type);
            QWidget* window = app::core::forms::loaded(c.shownWindow);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "1"));
            // The type is written with two digits: 3 is stored as "03" and 13 as "13".
            EXPECT_EQ(iniValue(home / "lumo1.dat", "camera", "TYPE"),
                      QStringLiteral("%1").arg(c.type, 2, 10, QLatin1Char('0')).toStdString());
            // The ID in its 9-character field, written plain (no quotes).
            EXPECT_NE(kdtest::readFile(home / "lumo1.dat").find("CAMERAID=camsim   \r\n"), std::string::npos);
            // Read back through the ini reader the three padding blanks are gone, which is why the
            // padded form is looked for in the raw file above.
            EXPECT_EQ(iniValue(home / "lumo1.dat", "CAMERA", "CAMERAID"), "camsim");
            EXPECT_EQ(iniValue(home / "Lumo.ini", "app", "lastfile"), (home / "lumo1.dat").string());
            EXPECT_EQ(main->windowTitle(), uiText("TITLE_BROWSER", "1") + "  [camsim]");
        } else {
            EXPECT_EQ(s.CurrentCamera, 0);
            EXPECT_TRUE(s.ConnectedCameraFile.isEmpty());
            EXPECT_EQ(main->cmbCam->currentIndex(), -1);
            // A failed connect may leave the camera window loaded, but it must not be on show.
            if (QWidget* window = app::core::forms::loaded("frmCamW_P8"))
                EXPECT_FALSE(window->isVisible());
        }
    }
};

TEST_F(Connect, EachCameraScriptEndsAsItShould)
{
    const auto silent = [](SessionTest&, camsim::Simulator& camera) { camera.dropReplies(camsim::kAlways); };
    const auto password = [](SessionTest&, camsim::Simulator& camera) {
        camera.setPassword(camsim::kAdministratorLevel, "secret");
    };
    const auto neverAPicture = [](SessionTest&, camsim::Simulator& camera) { camera.frameStatusNeverReady(); };
    const auto silentAfterIdentification = [](SessionTest&, camsim::Simulator& camera) {
        silenceAfterIdentification(camera);
    };
    const auto mpegMode = [](SessionTest&, camsim::Simulator& camera) {
        camera.updateState([](camsim::CameraState& st) { st.imageMode = 1; });
    };
    // The same fault can end in different ways, which is what the rows tell apart. MPEG-4 mode is
    // turned down with 315 on type 13 but opens the stream window on type 11. A refused password
    // asks again until it is right or the dialog is cancelled, and a wrong entry costs message 206
    // and a second dialog.
    const ConnectCase cases[] = {
        {.what = "an answering camera of type 3", .type = 3},
        {.what = "an answering camera of type 0", .type = 0},
        {.what = "an answering camera of type 20", .type = 20},
        {.what = "a silent camera", .script = silent, .expectedMessages = {216}, .connected = false},
        {.what = "the stored password refused, the typed one accepted",
         .script = password,
         .typed = {"secret"},
         .passwordDialogs = 1},
        {.what = "a wrong password typed first",
         .script = password,
         .typed = {"wrong", "secret"},
         .expectedMessages = {206},
         .passwordDialogs = 2},
        {.what = "the password dialog cancelled",
         .script = password,
         .connected = false,
         .passwordDialogs = 1},
        {.what = "a type-13 camera in MPEG-4 mode",
         .type = 13,
         .script = mpegMode,
         .expectedMessages = {315},
         .connected = false},
        {.what = "a type-13 camera in JPEG mode", .type = 13},
        {.what = "a type-11 camera in MPEG-4 mode",
         .type = 11,
         .script = mpegMode,
         .mpegServer = true,
         .shownWindow = "frmCamW_Mpeg4"},
        {.what = "a type-11 stream refused as busy",
         .type = 11,
         .script = [mpegMode](SessionTest& t, camsim::Simulator& camera) {
             mpegMode(t, camera);
             // The server exists already, since `run` starts it before the script. RTSP's 503
             // means that the service is unavailable, and the refusal comes at SETUP, before any
             // stream flows.
             t.rtsp->refuse("SETUP", 503);
         },
         .mpegServer = true,
         .expectedMessages = {325},
         .connected = false},
        {.what = "a picture that never comes", .script = neverAPicture, .expectedMessages = {301, 216},
         .connected = false},
        {.what = "Cancel while the camera is asked again",
         .script = silent,
         .cancelAfterMs = 1200,
         .connected = false},
        {.what = "Cancel while the first picture is awaited",
         .script = neverAPicture,
         .cancelAfterMs = 1500,
         .connected = false},
        {.what = "Cancel while the password check is unanswered",
         .script = silentAfterIdentification,
         .cancelAfterMs = 1200,
         .connected = false},
    };
    for (const ConnectCase& c : cases) {
        run(c);
        // Each case needs its own camera, windows and files. The last SetUp is matched by the
        // TearDown that the framework calls after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(Connect, AMpegStreamShowsItsWindowAndThePictureModeLabel)
{
    startCamera(11, [](camsim::CameraState& st) { st.imageMode = 1; });
    startRtsp();
    writeCameraFile(1, "Yard");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    EXPECT_EQ(session().MpegMode, 1);
    EXPECT_EQ(main->lblCurrentPictMode->text(), uiText("PICTMODE_A", "3"));
    ASSERT_NE(app::core::forms::loaded("frmCamW_P8"), nullptr) << "the JPEG window carries the commands, hidden";
    EXPECT_FALSE(app::core::forms::loaded("frmCamW_P8")->isVisible());
    // The stream comes up on its own time after the connect has returned, so it is waited for
    // instead of checked at once.
    EXPECT_TRUE(kdtest::waitFor([&] { return rtsp->streaming(); }, 5s));
    // The control writes the picture's time stamp into the window's caption.
    QWidget* mpegWindow = app::core::forms::loaded("frmCamW_Mpeg4");
    ASSERT_NE(mpegWindow, nullptr);
    EXPECT_TRUE(kdtest::waitFor([&] { return mpegWindow->windowTitle().startsWith("TALMYRE"); }, 10s))
        << mpegWindow->windowTitle().toStdString();
    // The status says connected, also once the stream runs.
    EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "1"));

    // Closing ends the stream.
    app::core::CloseCameraSession(app::core::kCloseOrdinary);
    // The session is closed as soon as the call returns, while the server learns of the end a
    // little later and is given up to 5 seconds.
    EXPECT_FALSE(session().Connected);
    EXPECT_TRUE(kdtest::waitFor([&] { return !rtsp->streaming(); }, 5s));
}

TEST_F(Connect, ASilentCameraIsAskedEightTimesHalfASecondApart)
{
    startCamera(3).dropReplies(camsim::kAlways);
    writeCameraFile(1, "Gate");
    showMainWindow();
    const auto start = std::chrono::steady_clock::now();
    choose(0);
    const auto took = std::chrono::steady_clock::now() - start;
    // A lower bound, because other commands may open the channel with a nop as well.
    EXPECT_GE(requests(camsim::code::kNop), 8) << "each ask opens the channel with a nop first";
    // Eight asks have seven gaps between them: 7 × 500 ms = 3.5 s. The bound of 30 s leaves room
    // for the time each ask waits for its answer.
    EXPECT_GE(took, 7 * 500ms) << "seven waits of 500 ms between the eight asks";
    EXPECT_LT(took, 30s);
    EXPECT_EQ(messages(), std::vector<int>{216});
    EXPECT_EQ(session().CurrentCamera, 0);
}

TEST_F(Connect, AnUnansweredPasswordCheckEndsLikeASilentCamera)
{
    // The camera is found and identified here, so the retries under test are those of the password
    // check and not those of the first contact. They are judged by the time taken; the asks
    // themselves are not counted.
    silenceAfterIdentification(startCamera(3));
    writeCameraFile(1, "Gate");
    showMainWindow();
    const auto start = std::chrono::steady_clock::now();
    choose(0);
    EXPECT_EQ(messages(), std::vector<int>{216});
    EXPECT_FALSE(session().Connected);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 7 * 500ms) << "asked eight times, 500 ms apart";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST_F(Connect, AQuietReconnectEndsEvenWhenThePictureNeverComes)
{
    startCamera(3).frameStatusNeverReady();
    writeCameraFile(1, "Gate");
    showMainWindow();
    {
        // Chooses the row without the list's signal, which would start a connect of its own. The
        // block ends with the braces, so signals work again when the connect is called directly
        // below.
        const QSignalBlocker quiet(main->cmbCam);
        main->cmbCam->setCurrentIndex(0);
    }
    app::core::OpenCameraFile(QString(), 1);
    // Both messages must come, in this order, and the call must return: the same end as for a
    // picture that never comes after a choice from the list.
    EXPECT_EQ(messages(), (std::vector<int>{301, 216}));
    EXPECT_FALSE(session().Connected);
    EXPECT_EQ(app::core::forms::loaded("frmWork_ConnectMsg"), nullptr);
}

TEST_F(Connect, AlarmRegistrationFollowsTheCameraFileAndTheCameraType)
{
    struct Case {
        int type;
        const char* regist;
        bool asked;
    };
    // Both "1" and "-1" count as yes. Types 0 and 1 are never registered, whatever the file says.
    const Case cases[] = {{3, "1", true}, {20, "-1", true}, {3, "0", false}, {0, "1", false}, {1, "1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " Regist=" + c.regist);
        startCamera(c.type);
        // The extra text opens a section of its own, so it must come after the camera file's other
        // keys.
        writeCameraFile(1, "Gate", std::string("[Alarm]\r\nRegist=") + c.regist + "\r\n");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected);
        // The session holds 1 for yes even where the file says "-1".
        EXPECT_EQ(session().AlarmRegist, c.asked ? 1 : 0);
        EXPECT_EQ(main->Mn_AlarmReg->isChecked(), c.asked);
        // The request can be looked for only if the control offers AlarmRegister. Without it the
        // session's flag and the menu's check mark are what is tested.
        const bool controlRegisters = app::core::Lumo1()->control()->dispatchTable().dispidOf("AlarmRegister").has_value();
        if (controlRegisters)
            EXPECT_EQ(requests(0x900) > 0, c.asked);
        TearDown();
        SetUp();
    }
}

TEST_F(Connect, ClosingStopsThePictureAndResetsTheDisplaysOnlyInModesZeroAndTwo)
{
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        startCamera(3);
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected);
        const auto served = sim->framesServed();
        app::core::CloseCameraSession(mode);
        const app::core::SessionState& s = session();
        EXPECT_FALSE(s.Connected);
        EXPECT_EQ(s.CurrentCamera, 0);
        EXPECT_TRUE(s.CameraIP.isEmpty());
        EXPECT_TRUE(main->lblCamStatus->text().isEmpty());
        const bool refreshed = mode == 0 || mode == 2;
        // Comparing two truth values tests both directions: modes 0 and 2 must clear the list, and
        // modes 1 and 3 must leave the choice and the title as they were.
        EXPECT_EQ(main->cmbCam->currentIndex() == -1, refreshed);
        EXPECT_EQ(main->windowTitle() == uiText("TITLE_BROWSER", "1"), refreshed);
        // The first wait lets pictures already under way arrive. The count is taken after it, and
        // the second wait must then add nothing.
        kdtest::pumpEvents(600ms);
        const auto after = sim->framesServed();
        kdtest::pumpEvents(600ms);
        EXPECT_EQ(sim->framesServed(), after) << "the picture has stopped";
        EXPECT_GE(after, served);
        // Closing again does nothing.
        main->setWindowTitle("untouched");
        app::core::CloseCameraSession(0);
        EXPECT_EQ(main->windowTitle(), "untouched");
        TearDown();
        SetUp();
    }
}

TEST_F(Connect, AbortingUnloadsTheCameraWindowAndForgetsTheCamera)
{
    startCamera(3);
    writeCameraFile(1, "Gate");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    // Put on show first, so there is a wait window for the abort to unload.
    app::core::forms::get("frmWait")->show();
    app::core::AbortCameraSession();
    EXPECT_EQ(app::core::forms::loaded("frmCamW_P8"), nullptr);
    EXPECT_EQ(app::core::forms::loaded("frmWait"), nullptr);
    EXPECT_FALSE(session().Connected);
    EXPECT_EQ(session().CurrentCamera, 0);
    EXPECT_TRUE(session().ConnectedCameraFile.isEmpty());
    // Counted straight after the abort with no time to settle, unlike the test of closing: no
    // further picture may be served once the abort has returned.
    const auto after = sim->framesServed();
    kdtest::pumpEvents(600ms);
    EXPECT_EQ(sim->framesServed(), after);
}

TEST_F(Connect, ADialUpCameraGetsTheDialUpTimeOut)
{
    // Only "1" gives the longer time; text that is no number counts like "0".
    for (const auto& [dialup, timeout] : {std::pair{"1", 400}, std::pair{"0", 200}, std::pair{"x", 200}}) {
        SCOPED_TRACE(dialup);
        startCamera(3);
        writeCameraFile(1, "Gate", std::string("[connection]\r\nDIALUP=") + dialup + "\r\n");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected);
        // Read back from the control itself, so it shows the value that reached it and not just
        // what the session meant to set.
        EXPECT_EQ(app::core::Lumo1()->get("Timeout")->asI4(), timeout);
        TearDown();
        SetUp();
    }
}

TEST_F(Connect, ACameraFileThatCannotBeReadIsNamedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        bool commandLine;  // named on the command line, else chosen from the list
        // Called after lumo1.dat is written and before the large window is shown. It may create
        // things under home, and the path it returns is the one the message must name.
        std::function<fs::path(const fs::path& home)> make;  // makes the case, gives the file's path
    } const cases[] = {
        {"a missing file on the command line", true, [](const fs::path& h) { return h / "none" / "gone.dat"; }},
        {"a missing file in the program folder", true, [](const fs::path& h) { return h / "lumo9.dat"; }},
        {"a folder on the command line", true,
         [](const fs::path& h) {
             // A folder with a camera file's name: it exists, so a test for existence alone would
             // let it through.
             fs::create_directory(h / "afolder.dat");
             return h / "afolder.dat";
         }},
        {"a link to nothing on the command line", true,
         [](const fs::path& h) {
             // The first path is the target, which is never made. Following the link finds
             // nothing, although the link itself is there.
             fs::create_symlink(h / "nothing.dat", h / "link.dat");
             return h / "link.dat";
         }},
        {"a listed file removed before it is chosen", false,
         [](const fs::path& h) { return h / "lumo1.dat"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera(3);
        writeCameraFile(1, "Gate");
        const fs::path file = c.make(home);
        // is_symlink looks at the link and not at its target. Compared again at the end, it shows
        // that the link was neither replaced nor removed.
        const bool linkBefore = fs::is_symlink(file);
        if (c.commandLine) {
            session().CommandLine = QString::fromStdString(file.string());
            showMainWindow();  // the command-line camera is connected as the window loads
        } else {
            showMainWindow();
            // Removed only after the window has filled its list, so the row can still be chosen
            // while its file is gone.
            fs::remove(file);
            choose(0);
        }
        EXPECT_EQ(messages(), std::vector<int>{app::core::kMessageUnreadableCameraFile});
        ASSERT_FALSE(prompts.empty());
        EXPECT_TRUE(prompts.back().text.contains(QString::fromStdString(file.string())))
            << prompts.back().text.toStdString();
        EXPECT_FALSE(session().Connected);
        EXPECT_EQ(session().CurrentCamera, 0);
        EXPECT_FALSE(session().CamComboGuard);
        // The simulated camera is running and would answer, so no request means that the connect
        // stopped at the file.
        EXPECT_EQ(requests(camsim::code::kGetVersion), 0) << "no camera is asked";
        EXPECT_EQ(fs::is_symlink(file), linkBefore);
        // The folder still exists and is allowed to; what must not appear is a regular file in the
        // place of the unreadable one.
        EXPECT_FALSE(fs::exists(file) && fs::is_regular_file(file)) << "no camera file is made";
        // A missing key is read as empty text, so the check holds whether lastfile was never
        // written or names another file.
        EXPECT_NE(iniValue(home / "Lumo.ini", "app", "lastfile").value_or(""), file.string());
        EXPECT_EQ(app::core::forms::loaded("frmWork_ConnectMsg"), nullptr);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest
