// The camera window's reaction to its camera's alarms: the kinds' actions
// (alarm recording, sound, outside program, message window) by alarm type,
// the camera file's switches and motion standby; the program's run mode;
// the recording's stop after its minutes; the switch to the standby camera;
// and alarms the simulated camera pushes through the control's socket.

#include "app/core/form_timer.h"
#include "app/camerafiles/frmFile_MotionStandby.h"
#include "app/core/recording_session.h"
#include "app/liveview/alarm_reaction.h"
#include "app/recording/frmAlarmMsg.h"
#include "platform/process/child_process.h"
#include "recording_readback.h"
#include "session_fixture.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>

#include <csignal>
#include <fstream>
#include <set>

#include <sys/stat.h>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frmCamW_P8;

struct Shown {
    QString window;
    QString text;
    int lastType;
};

class AlarmReaction : public SessionTest {
protected:
    fs::path cameraFile;
    fs::path programLog;
    std::vector<QString> sounds;
    std::vector<Shown> shown;

    void SetUp() override
    {
        SessionTest::SetUp();
        programLog = home / "programs.log";
        qputenv("KD_ALARM_PROGRAM_LOG", QByteArray::fromStdString(programLog.string()));
        const fs::path program = home / "alarm-program";
        // Logs its process id, then stays until it is ended or the test's
        // folder is gone. An alarm that starts one just before the test
        // ends leaves a program the test has not seen log: it lets go of
        // the test's output at once and ends with the folder.
        kdtest::writeFile(program, "#!/bin/sh\necho $$ >> \"$KD_ALARM_PROGRAM_LOG\"\n"
                                   "exec >/dev/null 2>&1 </dev/null\n"
                                   "while [ -e \"$KD_ALARM_PROGRAM_LOG\" ]; do sleep 1; done\n");
        ::chmod(program.c_str(), 0755);
        for (const char* wav : {"a1.wav", "a2.wav", "md.wav", "d.wav"})
            kdtest::writeFile(home / wav, "RIFF");
        app::liveview::setAlarmSoundPlayer([this](const QString& path) { sounds.push_back(path); });
        // The message windows themselves; each notes the text it shows and
        // the kind the session had when it loaded.
        const std::pair<const char*, int> windows[] = {
            {"frmAlarmMsg1", 1}, {"frmAlarmMsg2", 2}, {"frmAlarmMsgMD", 100}};
        for (const auto& [name, kind] : windows)
            app::core::forms::setLoader(QLatin1String(name), [this, name = name, kind = kind] {
                auto* window = new app::recording::frmAlarmMsg(QLatin1String(name), kind);
                shown.push_back({QLatin1String(name), window->Label1->text(), session().LastAlarmType});
                return window;
            });
    }

    void TearDown() override
    {
        app::core::FormTimer::holdAll(false);
        app::liveview::setAlarmSoundPlayer({});
        for (int slot = 0; slot < app::liveview::kAlarmProgramSlots; ++slot)
            app::liveview::alarmProgramSlot(slot) = platform::ChildProcess();
        endPrograms();
        qunsetenv("KD_ALARM_PROGRAM_LOG");
        SessionTest::TearDown();
    }

    // Kills the programs started so far, and those that log while it waits
    // (an alarm just before the end starts one the test has not seen log);
    // true once every one is reaped (a process not reaped still answers
    // signal 0).
    bool endPrograms() const
    {
        std::set<pid_t> killed;
        return kdtest::waitFor([&] {
            // Each one once, before it can be reaped: its pid is still its own.
            for (const pid_t pid : programPids())
                if (killed.insert(pid).second)
                    ::kill(pid, SIGKILL);
            platform::ChildProcess::reapDetached();
            for (int slot = 0; slot < app::liveview::kAlarmProgramSlots; ++slot)
                app::liveview::alarmProgramSlot(slot).running();
            for (const pid_t pid : programPids())
                if (::kill(pid, 0) == 0)
                    return false;
            return true;
        }, 10s);
    }

    std::vector<pid_t> programPids() const
    {
        std::vector<pid_t> pids;
        std::ifstream in(programLog);
        for (pid_t pid = 0; in >> pid;)
            pids.push_back(pid);
        return pids;
    }

    std::string alarmSection(const std::string& program, const char* regist = "0") const
    {
        std::string text = std::string("[Alarm]\r\nRegist=") + regist + "\r\n";
        const struct {
            const char* set;
            const char* wav;
            bool recAndMsg;
        } sets[] = {{"Alarm1", "a1.wav", true}, {"Alarm2", "a2.wav", true}, {"MotionAlarm", "md.wav", true},
                    {"DAlarm", "d.wav", false}};
        for (const auto& set : sets) {
            const std::string k = set.set;
            text += k + "Wave=1\r\n" + k + "WavePath=" + (home / set.wav).string() + "\r\n" + k + "Exe=1\r\n" + k
                + "ExePath=" + program + "\r\n";
            if (set.recAndMsg)
                text += k + "Rec=1\r\n" + k + "RecType=0\r\n" + k + "Msg=1\r\n" + k + "MsgText=" + k + " text\r\n";
        }
        return text;
    }

    // Connects a camera of type 20 whose file switches every action on.
    frmCamW_P8* connectCamera(const std::string& settings = {})
    {
        startCamera(20);
        if (!settings.empty())
            kdtest::writeFile(home / "Lumo.ini", settings);
        cameraFile = writeCameraFile(1, "Gate", alarmSection((home / "alarm-program").string()));
        showMainWindow();
        choose(0);
        EXPECT_TRUE(session().Connected) << "the camera connects";
        prompts.clear();
        return app::core::forms::loaded<frmCamW_P8>("frmCamW_P8");
    }

    void allSwitches(std::int16_t on)
    {
        app::core::SessionState& s = session();
        for (std::int16_t* flag : {&s.Alarm1Rec, &s.Alarm2Rec, &s.MotionAlarmRec, &s.Alarm1Wave, &s.Alarm2Wave,
                                   &s.MotionAlarmWave, &s.DAlarmWave, &s.Alarm1Exe, &s.Alarm2Exe, &s.MotionAlarmExe,
                                   &s.DAlarmExe, &s.Alarm1Msg, &s.Alarm2Msg, &s.MotionAlarmMsg})
            *flag = on;
    }

    // Arms motion standby on the first camera of the list, chosen in the
    // standby list: the control registers with that camera.
    void armStandbyOnFirstCamera()
    {
        auto* list = app::core::forms::get<app::core::frmFile_MotionStandby>(app::core::kMotionStandbyForm);
        ASSERT_NE(list, nullptr);
        main->Mn_Standby->setChecked(true);
        list->lvTalmyre->setCurrentRow(0);
        list->cmdOk_Click();
        kdtest::pumpEvents(0ms);
        ASSERT_EQ(session().StandbyIndex, 1) << "standby is armed";
        ASSERT_EQ(sim->state().alarmTargets.size(), 1u);
    }

    void stopAnyRecording()
    {
        if (session().LocalRecState == 1)
            app::core::StopRecording();
        session().LocalRecState = 0;
    }
};

TEST_F(AlarmReaction, EachKindRunsItsOwnActions)
{
    frmCamW_P8* window = connectCamera();
    ASSERT_NE(window, nullptr);
    const fs::path folder = home;
    struct Case {
        const char* what;
        int alarmType;
        bool switchesOn;
        bool standby;
        bool records;
        const char* sound;    // nullptr: none
        bool program;
        const char* window_;  // nullptr: none
        const char* text;     // what it shows
        bool modal;
        int lastType;         // LastAlarmType afterwards (before: 77)
    } const cases[] = {
        {"input 1", 0, true, false, true, "a1.wav", true, "frmAlarmMsg1", "Alarm1 text", true, 1},
        {"input 2", 1, true, false, true, "a2.wav", true, "frmAlarmMsg2", "Alarm2 text", true, 2},
        {"fourth source: sound and program only", 10, true, false, false, "d.wav", true, nullptr, nullptr, false, 10},
        {"motion", 100, true, false, true, "md.wav", true, "frmAlarmMsgMD", "MotionAlarm text", false, 100},
        {"type 5: nothing", 5, true, false, false, nullptr, false, nullptr, nullptr, false, 77},
        {"input 1, every switch off", 0, false, false, false, nullptr, false, nullptr, nullptr, false, 1},
        {"motion, every switch off", 100, false, false, false, nullptr, false, nullptr, nullptr, false, 100},
        {"input 1 while standby is on: nothing", 0, true, true, false, nullptr, false, nullptr, nullptr, false, 77},
        {"fourth source while standby is on: nothing", 10, true, true, false, nullptr, false, nullptr, nullptr, false, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stopAnyRecording();
        app::core::forms::unload("frmAlarmMsgMD");
        kdtest::pumpEvents(0ms);
        for (const fs::path& rec : recordingsIn(folder))
            fs::remove(rec);
        sounds.clear();
        shown.clear();
        prompts.clear();
        allSwitches(c.switchesOn ? -1 : 0);
        session().StandbyIndex = c.standby ? 1 : -1;
        session().LastAlarmType = 77;
        const std::size_t programsBefore = programPids().size();

        window->Lumo1_Alarm("127.0.0.1", c.alarmType);

        session().StandbyIndex = -1;
        EXPECT_EQ(session().LastAlarmType, c.lastType);
        EXPECT_EQ(session().LocalRecState == 1, c.records);
        EXPECT_EQ(recordingsIn(folder).size(), c.records ? 1u : 0u) << "the recording goes into the camera's folder";
        EXPECT_EQ(sounds, c.sound ? std::vector<QString>{QString::fromStdString((home / c.sound).string())}
                                  : std::vector<QString>{});
        if (c.program) {
            EXPECT_TRUE(kdtest::waitFor([&] { return programPids().size() == programsBefore + 1; }, 10s));
            const int slot = c.alarmType == 0 ? 0 : c.alarmType == 1 ? 1 : c.alarmType == 10 ? 2 : 3;
            EXPECT_EQ(programPids().back(), app::liveview::alarmProgramSlot(slot).pid());
        } else {
            EXPECT_EQ(programPids().size(), programsBefore);
        }
        if (c.window_) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].window, c.window_);
            EXPECT_EQ(shown[0].lastType, c.lastType) << "the window takes the kind when it loads";
            EXPECT_EQ(shown[0].text, QString::fromStdString(c.text)) << "the window shows its kind's text";
            EXPECT_EQ(dialogsShown(c.window_), c.modal ? 1 : 0);
            if (!c.modal) {
                QWidget* modeless = app::core::forms::loaded(c.window_);
                ASSERT_NE(modeless, nullptr);
                EXPECT_TRUE(modeless->isVisible());
            }
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }

    // A motion window on show is not shown again and keeps its text.
    stopAnyRecording();
    allSwitches(-1);
    shown.clear();
    window->Lumo1_Alarm("127.0.0.1", 100);
    session().MotionAlarmMsgText = "changed";
    window->Lumo1_Alarm("127.0.0.1", 100);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "MotionAlarm text") << "the window on show keeps its text";
    auto* onShow = app::core::forms::loaded<app::recording::frmAlarmMsg>("frmAlarmMsgMD");
    ASSERT_NE(onShow, nullptr);
    EXPECT_EQ(onShow->Label1->text(), "MotionAlarm text");
    stopAnyRecording();
}

TEST_F(AlarmReaction, AMissingSoundOrProgramIsSkippedAndTheRestRuns)
{
    frmCamW_P8* window = connectCamera();
    ASSERT_NE(window, nullptr);
    session().Alarm1WavePath = QString::fromStdString((home / "gone.wav").string());
    session().Alarm1ExePath = QString::fromStdString((home / "gone-program").string());
    window->Lumo1_Alarm("127.0.0.1", 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(app::liveview::alarmProgramSlot(0).pid(), 0);
    EXPECT_EQ(session().LocalRecState, 1) << "the recording still starts";
    ASSERT_EQ(shown.size(), 1u) << "and the message window still shows";
    stopAnyRecording();
}

TEST_F(AlarmReaction, RunModeOneStartsTheProgramOnceWhileItRuns)
{
    const struct {
        int mode;
        std::size_t programs;
    } cases[] = {{1, 1}, {0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(programLog);
        frmCamW_P8* window = app::core::forms::loaded<frmCamW_P8>("frmCamW_P8");
        if (!window)
            window = connectCamera();
        ASSERT_NE(window, nullptr);
        allSwitches(0);
        session().DAlarmExe = -1;
        session().ExeModeRelayAlarm = c.mode;
        for (int n = 0; n < 3; ++n)
            window->Lumo1_Alarm("127.0.0.1", 10);
        EXPECT_TRUE(kdtest::waitFor([&] { return programPids().size() == c.programs; }, 10s));
        // The slot holds the last program started: with run mode 1 the one
        // that logged, so no second one was started.
        const std::vector<pid_t> pids = programPids();
        EXPECT_NE(std::find(pids.begin(), pids.end(), app::liveview::alarmProgramSlot(2).pid()), pids.end());
        EXPECT_TRUE(app::liveview::alarmProgramSlot(2).running()) << "a replaced program is never ended";
        for (const pid_t pid : programPids())
            EXPECT_EQ(::kill(pid, 0), 0) << "every program started still runs";
        EXPECT_TRUE(endPrograms()) << "ended programs are reaped";
        EXPECT_FALSE(app::liveview::alarmProgramSlot(2).running());
    }
}

// The programs are never waited for: each one that ends, in its slot or
// replaced there by a later alarm's, is reaped while the program runs on.
TEST_F(AlarmReaction, EndedAlarmProgramsAreReapedWhileTheProgramRuns)
{
    frmCamW_P8* window = connectCamera();
    ASSERT_NE(window, nullptr);
    const fs::path quick = home / "quick-program";
    kdtest::writeFile(quick, "#!/bin/sh\nexit 0\n");
    ::chmod(quick.c_str(), 0755);
    allSwitches(0);
    session().DAlarmExe = -1;
    session().DAlarmExePath = QString::fromStdString(quick.string());
    session().ExeModeRelayAlarm = 0;
    std::vector<pid_t> started;
    for (int n = 0; n < 2; ++n) {
        window->Lumo1_Alarm("127.0.0.1", 10);
        started.push_back(app::liveview::alarmProgramSlot(2).pid());
    }
    ASSERT_NE(started[0], 0);
    ASSERT_NE(started[0], started[1]) << "the second replaced the first in its slot";
    const auto ourChild = [](pid_t pid) {
        const std::vector<ChildOfTest> children = childrenOfTest();
        return std::any_of(children.begin(), children.end(), [pid](const ChildOfTest& c) { return c.pid == pid; });
    };
    EXPECT_TRUE(kdtest::waitFor([&] { return !ourChild(started[0]) && !ourChild(started[1]); }, 20s))
        << "both ended and were reaped";
    EXPECT_TRUE(zombieChildren().empty());
}

// The control still takes the alarms of a camera whose withdrawal the
// camera refused. Motion standby on one camera, ended: no session runs,
// and the camera's alarms do nothing; then another camera connected
// through the same control: they are not that session's and do nothing.
TEST_F(AlarmReaction, AlarmsOfACameraLeftBehindDoNotAct)
{
    startCamera(20).refuseCommand(camsim::code::kAlarmDeregister);
    camsim::SimulatorOptions options;
    options.bindAddress = "127.0.0.3";
    options.port = sim->port();  // the camera windows are aimed at one port
    options.startFlagSet = false;
    camsim::Simulator other(options);
    other.updateState([](camsim::CameraState& st) { st.identity = {12, 20, 110}; });
    if (!other.start())
        KD_MISSING_TOOL() << "a second loopback address: " << other.lastError();
    const std::string alarms = alarmSection((home / "alarm-program").string(), "1");
    writeCameraFile(1, "Gate", alarms);
    kdtest::writeFile(home / "lumo2.dat", uiText("comment", "1").toStdString()
                                              + "\r\n[CAMERA]\r\nNAME=Yard\r\nIPAD=127.0.0.3\r\nFOLDER="
                                              + home.string() + "\r\n[step]\r\npantil=15\r\n" + alarms);
    showMainWindow();
    ASSERT_NO_FATAL_FAILURE(armStandbyOnFirstCamera());
    main->Mn_Standby_Click();
    ASSERT_EQ(session().StandbyIndex, -1) << "standby has ended";
    ASSERT_EQ(sim->state().alarmTargets.size(), 1u) << "the first camera refused the withdrawal";
    auto* window = app::core::forms::loaded<frmCamW_P8>("frmCamW_P8");
    ASSERT_NE(window, nullptr);
    // Read before the connect below, in the order sent.
    ASSERT_EQ(sim->pushAlarm(10), 1u);
    choose(1);
    ASSERT_TRUE(session().Connected);
    ASSERT_EQ(session().CameraIP, "127.0.0.3");
    ASSERT_EQ(app::core::forms::loaded<frmCamW_P8>("frmCamW_P8"), window) << "through the same control";
    ASSERT_EQ(other.state().alarmTargets.size(), 1u);

    allSwitches(0);
    session().DAlarmWave = -1;
    session().Alarm2Wave = -1;
    // The camera left behind, then the session's camera, whose alarm
    // behind them proves the first ones were read.
    ASSERT_EQ(sim->pushAlarm(10), 1u);
    ASSERT_EQ(other.pushAlarm(1), 1u);
    const QString ours = QString::fromStdString((home / "a2.wav").string());
    ASSERT_TRUE(kdtest::waitFor([&] { return !sounds.empty() && sounds.back() == ours; }, 10s));
    EXPECT_EQ(sounds, std::vector<QString>{ours});
    EXPECT_EQ(session().LastAlarmType, 2);
    stopAnyRecording();
}

TEST_F(AlarmReaction, RecordTypeOneStopsTheRecordingAtTheThirdMinute)
{
    frmCamW_P8* window = connectCamera("[RecStop]\r\nminute=3\r\n");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(session().RecStopMinute, 3);
    app::core::FormTimer::holdAll(true);
    allSwitches(0);
    session().Alarm2Rec = -1;
    session().Alarm2RecType = 1;
    window->Lumo1_Alarm("127.0.0.1", 1);
    ASSERT_EQ(session().LocalRecState, 1);
    EXPECT_EQ(window->Timer1.interval(), 60000);
    EXPECT_TRUE(window->Timer1.enabled());
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        window->Timer1.tick();
        EXPECT_EQ(session().LocalRecState, tick < 3 ? 1 : 0);
    }
    // A later alarm without the stop leaves the timer silent.
    session().Alarm2RecType = 0;
    window->Lumo1_Alarm("127.0.0.1", 1);
    EXPECT_EQ(window->Timer1.interval(), 0);
    EXPECT_EQ(session().LocalRecState, 1);
    stopAnyRecording();
}

TEST_F(AlarmReaction, AlarmsTheCameraPushesReachTheHandler)
{
    frmCamW_P8* window = connectCamera();
    ASSERT_NE(window, nullptr);
    allSwitches(0);
    session().Alarm1Wave = -1;
    session().Alarm2Wave = -1;
    session().DAlarmWave = -1;
    session().MotionAlarmWave = -1;
    ASSERT_EQ(app::core::CallLumo1("AlarmRegister", {}), 0);
    const QString marker = QString::fromStdString((home / "a2.wav").string());
    const struct {
        const char* what;
        std::int16_t type;
        camsim::Simulator::AlarmSender sender;
        const char* sound;  // nullptr: none
    } cases[] = {
        {"input 1 as 0", 0, camsim::Simulator::AlarmSender::Camera, "a1.wav"},
        {"input 2 as 1", 1, camsim::Simulator::AlarmSender::Camera, "a2.wav"},
        {"fourth source", 10, camsim::Simulator::AlarmSender::Camera, "d.wav"},
        {"motion", 100, camsim::Simulator::AlarmSender::Camera, "md.wav"},
        {"type 5", 5, camsim::Simulator::AlarmSender::Camera, nullptr},
        {"motion from a foreign address", 100, camsim::Simulator::AlarmSender::ForeignAddress, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sounds.clear();
        std::vector<QString> expected;
        if (c.sound)
            expected.push_back(QString::fromStdString((home / c.sound).string()));
        expected.push_back(marker);
        ASSERT_EQ(sim->pushAlarm(c.type, c.sender), 1u);
        // A marker alarm (input 2) behind it proves the earlier one was
        // handled: the control reads its datagrams in order.
        ASSERT_EQ(sim->pushAlarm(1), 1u);
        const auto markers = [&] { return std::count(sounds.begin(), sounds.end(), marker); };
        ASSERT_TRUE(kdtest::waitFor([&] { return markers() == std::count(expected.begin(), expected.end(), marker); },
                                    10s));
        EXPECT_EQ(sounds, expected);
    }

    // Three in a row: each acts.
    sounds.clear();
    for (int n = 0; n < 3; ++n)
        sim->pushAlarm(100);
    EXPECT_TRUE(kdtest::waitFor([&] { return sounds.size() == 3; }, 10s));
}

TEST_F(AlarmReaction, AMotionAlarmInStandbySwitchesToTheStandbyCamera)
{
    startCamera(20);
    cameraFile = writeCameraFile(1, "Gate", alarmSection((home / "alarm-program").string(), "1"));
    showMainWindow();
    ASSERT_NO_FATAL_FAILURE(armStandbyOnFirstCamera());
    ASSERT_FALSE(session().Connected);
    auto* window = app::core::forms::loaded<frmCamW_P8>("frmCamW_P8");
    ASSERT_NE(window, nullptr);

    // An alarm input does nothing while standby is on.
    ASSERT_EQ(sim->pushAlarm(0), 1u);
    session().LastAlarmType = 77;
    // The motion alarm behind it connects the camera and runs its actions.
    shown.clear();
    ASSERT_EQ(sim->pushAlarm(100), 1u);
    ASSERT_TRUE(kdtest::waitFor([] { return session().LastAlarmType == 100; }, 20s));
    EXPECT_TRUE(sounds == std::vector<QString>{QString::fromStdString((home / "md.wav").string())});
    EXPECT_TRUE(session().Connected) << "the standby camera is connected";
    EXPECT_EQ(session().StandbyIndex, -1) << "standby has ended";
    EXPECT_FALSE(main->Mn_Standby->isChecked());
    EXPECT_EQ(session().ConnectedCameraFile, app::core::pathText(cameraFile)) << "the new session keeps its file";
    EXPECT_EQ(session().LocalRecState, 1) << "the motion recording runs";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, "frmAlarmMsgMD");
    EXPECT_EQ(sim->state().alarmTargets.size(), 1u) << "Regist=1: the new session's registration stays";
    stopAnyRecording();
}

}  // namespace
}  // namespace apptest
