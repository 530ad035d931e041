// The camera's alarms in the real program, in a real X server, worked with
// the pointer and keys as the operator works them: the alarm settings
// dialog saved with OK writes the camera file and acts at once on the
// alarms the simulated camera pushes (both message windows with their
// texts, the sound of alarm input 1 played on a private sound server);
// without a sound device the program goes on handling alarms; motion
// standby armed from the File menu connects the camera on a pushed motion
// alarm and records it. Every child is bounded in time and ended by the
// test.

#include "program_fixture.h"
#include "tools/camsim/rtsp/rtsp_responder.h"
#include "x_input.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <cstdlib>

#include <dlfcn.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// Key symbols of the keys the tests press.
constexpr unsigned long kEnd = 0xff57;
constexpr unsigned long kBackSpace = 0xff08;

// A top-level window of the X server, where it is on the screen.
struct XWindow {
    QString id;
    QRect rect;
};

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The viewable windows named `name` (their title), told by the X server
// itself (xwininfo), not guessed from pixels.
std::vector<XWindow> viewableWindowsNamed(const QString& display, const QString& name)
{
    std::vector<XWindow> found;
    const QString tree = run(QStringLiteral("xwininfo"), {"-display", display, "-root", "-children"});
    const QString quotedName = QLatin1Char('"') + name + QStringLiteral("\":");
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        if (!line.contains(quotedName))
            continue;
        const QString id = line.trimmed().section(QLatin1Char(' '), 0, 0);
        const QString info = run(QStringLiteral("xwininfo"), {"-display", display, "-id", id});
        if (!info.contains(QStringLiteral("Map State: IsViewable")))
            continue;
        const auto field = [&info](const char* label) {
            const QRegularExpression pattern(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
            return pattern.match(info).captured(1).toInt();
        };
        found.push_back({id, QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                                   field("Height"))});
    }
    return found;
}

// Waits until one window named `name` is viewable; that window.
std::optional<XWindow> windowOnScreen(const QString& display, const QString& name)
{
    std::optional<XWindow> window;
    kdtest::waitFor(
        [&] {
            const std::vector<XWindow> windows = viewableWindowsNamed(display, name);
            if (windows.size() == 1)
                window = windows.front();
            return window.has_value();
        },
        60s);
    return window;
}

// The window that has the X server's keyboard focus (0 when it cannot be
// asked); libX11 is loaded at run time, as for the pointer.
unsigned long focusedWindow(const QString& display)
{
    struct Display;
    using Open = Display* (*)(const char*);
    using Close = int (*)(Display*);
    using GetInputFocus = int (*)(Display*, unsigned long*, int*);
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11)
        return 0;
    const auto open = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<Close>(::dlsym(x11, "XCloseDisplay"));
    const auto focus = reinterpret_cast<GetInputFocus>(::dlsym(x11, "XGetInputFocus"));
    Display* connection = open && close && focus ? open(display.toLocal8Bit().constData()) : nullptr;
    if (!connection)
        return 0;
    unsigned long window = 0;
    int revert = 0;
    focus(connection, &window, &revert);
    close(connection);
    return window;
}

// Waits until the window of `id` (as xwininfo tells it) has the keyboard:
// keys sent before the program has taken the focus on a click would go to
// another window.
bool waitForKeyboard(const QString& display, const QString& id)
{
    bool ok = false;
    const unsigned long window = id.toULong(&ok, 16);
    return ok && kdtest::waitFor([&] { return focusedWindow(display) == window; }, 60s);
}

// The program's lines after its first `skip` ones, for a failure's message.
std::string linesAfter(Child& program, std::size_t skip)
{
    std::string text;
    const std::vector<std::string>& lines = program.lines();
    for (std::size_t n = skip; n < lines.size(); ++n)
        text += lines[n] + "\n";
    return text + program.errors();
}

// A private PulseAudio server whose one sink discards what it gets: the
// program's sound device, asked what plays on it.
class SoundServer {
public:
    SoundServer()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return;
        socket_ = (dir_.path() / "native").string();
        kdtest::writeFile(dir_.path() / "default.pa",
                          "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket_ +
                              "\nload-module module-null-sink sink_name=silent\nset-default-sink silent\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString folder = QString::fromStdString(dir_.path().string());
        env.insert("HOME", folder);
        env.insert("XDG_RUNTIME_DIR", folder);
        env.insert("PULSE_RUNTIME_PATH", folder);
        process_.setProcessEnvironment(env);
        process_.start(program, {"-n", "-F", QString::fromStdString((dir_.path() / "default.pa").string()),
                                 "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"});
        if (process_.waitForStarted(10000))
            started_ = kdtest::waitFor([&] { return fs::exists(socket_); }, 20s);
    }

    ~SoundServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool started() const { return started_; }
    QString server() const { return QString::fromStdString("unix:" + socket_); }

    // The streams playing on the sink, as pactl lists them.
    QString streams() const
    {
        return run(QStringLiteral("pactl"), {"--server", server(), "list", "sink-inputs"});
    }

private:
    kdtest::TempDir dir_;
    std::string socket_;
    QProcess process_;
    bool started_ = false;
};

class ProgramAlarms : public Program {
protected:
    void SetUp() override
    {
        if (!x.available())
            KD_MISSING_TOOL() << "Xvfb is not installed";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
        for (const char* tool : {"import", "xwininfo"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                KD_MISSING_TOOL() << tool << " (ImageMagick, x11-utils) is not installed";
        // The test's own pointer and keys go to the program's server.
        ::setenv("DISPLAY", x.display().toLocal8Bit().constData(), 1);
        if (!apptest::xInputAvailable())
            KD_MISSING_TOOL() << "no XTest on the X server";
    }

    // The camera connection file lumo1.dat for the simulated camera at
    // `address`, recording into `folder`, with section Alarm `alarm`.
    fs::path writeCameraFile(const std::string& address, const fs::path& folder, const std::string& alarm)
    {
        fs::create_directories(home);
        const fs::path file = home / "lumo1.dat";
        kdtest::writeFile(file, deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=Simulator\r\nIPAD=" + address
                                    + "\r\nFOLDER=" + folder.string() + "\r\n[step]\r\npantil=15\r\n[Alarm]\r\n"
                                    + alarm);
        return file;
    }

    // The program's settings: the main control window at 100, 500 pixels,
    // below the camera window; a camera time-out long enough for a loaded
    // machine.
    void writeSettings()
    {
        fs::create_directories(home);
        kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,7500\r\n[timeout]\r\nLAN=5000\r\n");
    }

    // A sine of 30 seconds as a WAV file, made by ffmpeg.
    fs::path sine()
    {
        const fs::path wav = dir / "alarm.wav";
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                "sine=frequency=880:duration=30", "-c:a", "pcm_s16le", "-ar",
                                                "44100", "-y", QString::fromStdString(wav.string())});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return wav;
    }

    // The program's environment; its sound goes to `pulseServer`.
    QProcessEnvironment programEnvironment(const QString& pulseServer) const
    {
        QProcessEnvironment env = xEnvironment(x.display());
        env.insert("PULSE_SERVER", pulseServer);
        // A missing server is not started on demand.
        const fs::path clientConfig = dir / "pulse-client.conf";
        kdtest::writeFile(clientConfig, "autospawn = no\n");
        env.insert("PULSE_CLIENTCONFIG", QString::fromStdString(clientConfig.string()));
        return env;
    }

    // Opens File (or Setting) with the pointer, chooses `item` where the
    // program says it is on the screen, and waits for form `form` to be on
    // the screen under its caption (key 1 of UI text section `caption`).
    std::optional<XWindow> openFromMenu(Child& program, MainMenus& menus, bool setting, const std::string& item,
                                        const std::string& form, const char* caption)
    {
        const std::size_t before = program.lines().size();
        if (!menus.remember() || !(setting ? menus.openSetting() : menus.openFile())) {
            ADD_FAILURE() << "the menu opens under the pointer";
            return std::nullopt;
        }
        const std::optional<QPoint> at =
            menuItemOnScreen(program, setting ? "Mn_Main_Set" : "Mn_Main_File", item, 30s, before);
        if (!at || !apptest::xClick(*at) || !program.waitForLineStarting("shown " + form, 60s, before)) {
            ADD_FAILURE() << item << " is on the screen and shows " << form << ":\n" << linesAfter(program, before);
            return std::nullopt;
        }
        return windowOnScreen(x.display(), QString::fromStdString(deliveredText(caption, "1")));
    }

    // A camera of `type` whose alarm set-up reports alarm input 1 and whose
    // motion detection is on.
    std::unique_ptr<camsim::Simulator> camera(std::int16_t type, std::string& address)
    {
        std::unique_ptr<camsim::Simulator> simulator = cameraOnItsOwnPort(type, address);
        if (simulator)
            simulator->updateState([](camsim::CameraState& st) {
                st.alarmInit = {};
                st.alarmInit[0] = 1;
                st.motionInfo = {1, 1, 1, 0};
            });
        return simulator;
    }

    Xvfb x;
};

const std::string kInput1Text =
    "Alarm input one has been raised at the north gate of the yard, look at the camera picture now";

TEST_F(ProgramAlarms, SettingsSavedWithOkShowTheMessagesOfPushedAlarmsAndPlayTheSoundOfInputOne)
{
    SoundServer sound;
    if (!sound.started())
        KD_MISSING_TOOL() << "pulseaudio (Debian package pulseaudio) is not installed or did not start";
    std::string address;
    const std::unique_ptr<camsim::Simulator> simulator = camera(20, address);
    ASSERT_TRUE(simulator) << "no loopback address with a free port 4000";
    const fs::path wav = sine();
    // Registered at connect; input 1's message and sound on ("1" reads as
    // on), the motion message off.
    const fs::path cameraFile =
        writeCameraFile(address, home,
                        "Regist=1\r\nAlarm1Msg=1\r\nAlarm1MsgText=" + kInput1Text + "\r\nAlarm1Wave=1\r\nAlarm1WavePath="
                            + wav.string() + "\r\nMotionAlarmMsg=0\r\nMotionAlarmMsgText=\r\n");
    writeSettings();
    MainMenus menus(x.display(), QPoint(100, 500));

    Child program(KDM5U_EXE,
                  {"--trace", "--show-to-user", "frmAlarmMsg1,frmAlarmMsg2", "--quit-after", "280000",
                   QString::fromStdString(cameraFile.string())},
                  programEnvironment(sound.server()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frmCamW_P8", 60s)) << program.errors();
    ASSERT_TRUE(kdtest::waitFor([&] { return simulator->state().alarmTargets.size() == 1; }, 30s))
        << "the connect registered the program for the camera's alarms";

    // Setting, then the alarm settings item.
    const std::optional<XWindow> dialog = openFromMenu(program, menus, true, "Mn_Alarm", "frmAlarmW", "SET_ALARM_A");
    ASSERT_TRUE(dialog) << "the alarm settings dialog is on the screen";
    const QPoint topLeft = dialog->rect.topLeft();

    // The motion page is in front: its message switched on, the text
    // "Message" it shows for an empty one replaced by the operator's.
    const QPoint page = topLeft + QPoint(105, 435) / 15;
    ASSERT_TRUE(apptest::xClick(page + QPoint(120 + 300, 240 + 150) / 15));
    ASSERT_TRUE(apptest::xClick(page + QPoint(360 + 2640, 570 + 165) / 15));
    ASSERT_TRUE(waitForKeyboard(x.display(), dialog->id)) << "the click gave the dialog the keyboard";
    ASSERT_TRUE(apptest::xKey(kEnd));
    for (int n = 0; n < 7; ++n)
        ASSERT_TRUE(apptest::xKey(kBackSpace));
    const std::string motionText = "motion at the gate";
    ASSERT_TRUE(typeText(motionText));
    // OK (1140 x 375 twips at 3600, 4500).
    ASSERT_TRUE(apptest::xClick(topLeft + QPoint(3600 + 570, 4500 + 187) / 15));
    ASSERT_TRUE(program.waitForLine("hidden frmAlarmW", 30s)) << "OK closes the dialog";

    // The camera file holds what the dialog showed and what was typed.
    const std::string saved = kdtest::readFile(cameraFile);
    for (const std::string& key :
         {std::string("MotionAlarmMsg=-1"), "MotionAlarmMsgText=" + motionText, std::string("Alarm1Msg=-1"),
          "Alarm1MsgText=" + kInput1Text, std::string("Alarm1Wave=-1"), "Alarm1WavePath=" + wav.string(),
          std::string("Alarm2MsgText=Message"), std::string("DAlarmExe=0")})
        EXPECT_NE(saved.find(key + "\r\n"), std::string::npos) << key << " in\n" << saved;

    // Alarm input 1, then motion: the input's window (modal, its sound
    // before it), and over it the motion window the dialog switched on.
    const std::size_t before = program.lines().size();
    ASSERT_EQ(simulator->pushAlarm(0), 1u);
    ASSERT_TRUE(program.waitForLineStarting("shown frmAlarmMsg1", 60s, before)) << program.errors();
    ASSERT_EQ(simulator->pushAlarm(100), 1u);
    ASSERT_TRUE(program.waitForLineStarting("shown frmAlarmMsgMD", 60s, before)) << program.errors();
    EXPECT_TRUE(contains(program.lines(), "prompt dialog \"ALARM\" \"frmAlarmMsg1\" -> shown"))
        << "the input's window is modal";

    // Both windows, "ALARM" on top, centred on the screen; input 1's long
    // text wraps into more lines than the short motion text, so its window
    // is taller and as wide.
    std::vector<XWindow> alarms;
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            alarms = viewableWindowsNamed(x.display(), QStringLiteral("ALARM"));
            return alarms.size() == 2;
        },
        60s))
        << "both message windows are on the screen";
    const QRect first = alarms[0].rect, second = alarms[1].rect;
    EXPECT_EQ(first.width(), second.width());
    EXPECT_NE(first.height(), second.height()) << "the texts differ in their number of lines";
    EXPECT_GE(std::abs(first.height() - second.height()), 20) << "at least one more line";
    EXPECT_EQ(first.x(), second.x());
    EXPECT_LE(std::abs(first.center().x() - 512), 8) << "centred";

    // The sine plays on the sound server, from the program.
    QString streams;
    EXPECT_TRUE(kdtest::waitFor(
        [&] {
            streams = sound.streams();
            return streams.contains(QStringLiteral("application.process.binary = \"kd-m5u\""));
        },
        60s))
        << "the WAV of input 1 reaches the sound device:\n" << streams.toStdString();

    const QImage screen = grabScreen(x.display());
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen.save(QString::fromStdString(freshArtefact("alarm_message_windows.png").string()), "PNG"));
    program.terminate();
}

TEST_F(ProgramAlarms, WithoutASoundDeviceAnAlarmWithASoundLeavesTheProgramHandlingAlarms)
{
    std::string address;
    const std::unique_ptr<camsim::Simulator> simulator = camera(20, address);
    ASSERT_TRUE(simulator) << "no loopback address with a free port 4000";
    const fs::path wav = sine();
    const fs::path cameraFile = writeCameraFile(
        address, home,
        "Regist=1\r\nAlarm1Msg=-1\r\nAlarm1MsgText=input one\r\nAlarm1Wave=-1\r\nAlarm1WavePath=" + wav.string()
            + "\r\nMotionAlarmMsg=-1\r\nMotionAlarmMsgText=motion\r\nMotionAlarmWave=-1\r\nMotionAlarmWavePath="
            + wav.string() + "\r\n");

    writeSettings();
    // The sound server named is not there.
    Child program(KDM5U_EXE,
                  {"--trace", "--show-to-user", "frmAlarmMsg1,frmAlarmMsg2", "--quit-after", "180000",
                   QString::fromStdString(cameraFile.string())},
                  programEnvironment(QString::fromStdString("unix:" + (dir / "no-sound-server").string())));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frmCamW_P8", 60s)) << program.errors();
    ASSERT_TRUE(kdtest::waitFor([&] { return simulator->state().alarmTargets.size() == 1; }, 30s));

    // Each alarm after a sound that could not play is still handled: the
    // input's window, then the motion one over it; the live picture goes on.
    const std::size_t before = program.lines().size();
    ASSERT_EQ(simulator->pushAlarm(0), 1u);
    ASSERT_TRUE(program.waitForLineStarting("shown frmAlarmMsg1", 60s, before)) << program.errors();
    ASSERT_EQ(simulator->pushAlarm(100), 1u);
    ASSERT_TRUE(program.waitForLineStarting("shown frmAlarmMsgMD", 60s, before)) << program.errors();
    const std::uint64_t frames = simulator->framesServed();
    EXPECT_TRUE(kdtest::waitFor([&] { return simulator->framesServed() > frames + 2; }, 30s))
        << "the camera window still fetches pictures";
    EXPECT_TRUE(program.running());
    program.terminate();
}

// The files a recording left in `folder`, with something in them.
std::vector<fs::path> recordedFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.file_size() > 0)
            files.push_back(entry.path());
    return files;
}

// Motion standby armed from the File menu through the standby list, then a
// motion alarm pushed by the camera: the camera is connected in the window
// of its picture mode and the alarm recording goes into its folder. The
// camera file asks for alarm registration at connect: ending standby must
// leave the new session's registration in place.
class MotionStandby : public ProgramAlarms {
protected:
    struct Mode {
        std::int16_t cameraType;
        bool mpeg;
        const char* window;
        const char* recording;  // its extension
        const char* screenshot;
    };

    void armThenAlarm(const Mode& mode)
    {
        std::string address;
        const std::unique_ptr<camsim::Simulator> simulator = camera(mode.cameraType, address);
        ASSERT_TRUE(simulator) << "no loopback address with a free port 4000";
        std::unique_ptr<camsim::RtspResponder> rtsp;
        if (mode.mpeg) {
            simulator->updateState([](camsim::CameraState& st) { st.imageMode = 1; });
            camsim::RtspResponderOptions options;
            options.bindAddress = address;
            options.port = 554;
            options.formatSource = [camera = simulator.get()] {
                camsim::StreamFormat format = camsim::streamFormatOf(camera->state());
                format.govFrames = 2;
                return format;
            };
            rtsp = std::make_unique<camsim::RtspResponder>(options);
            ASSERT_TRUE(rtsp->start()) << rtsp->lastError();
        }
        const fs::path folder = dir / "recordings";
        fs::create_directories(folder);
        writeCameraFile(address, folder,
                        "Regist=1\r\nMotionAlarmRec=-1\r\nMotionAlarmRecType=0\r\nMotionAlarmMsg=0\r\n");
        writeSettings();
        MainMenus menus(x.display(), QPoint(100, 500));

        Child program(KDM5U_EXE, {"--trace", "--show-to-user", "frmFile_MotionStandby", "--quit-after", "280000"},
                      programEnvironment(QString::fromStdString("unix:" + (dir / "no-sound-server").string())));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitForLine("shown frm_Main_ControlBig", 60s)) << program.errors();
        EXPECT_FALSE(contains(program.lines(), "shown " + std::string(mode.window))) << "nothing is connected yet";

        // File, then the standby item.
        const std::optional<XWindow> listWindow =
            openFromMenu(program, menus, false, "Mn_Standby", "frmFile_MotionStandby", "FILE_MOTIONSTANDBY_A");
        ASSERT_TRUE(listWindow) << "the standby list is on the screen";
        EXPECT_TRUE(program.waitForLine("list frmFile_MotionStandby.lvTalmyre: Simulator", 10s));
        const QPoint list = listWindow->rect.topLeft();

        // The camera's row (the list at 120, 420 twips), then OK (1200 x
        // 390 twips at 840, 3840).
        std::size_t before = program.lines().size();
        ASSERT_TRUE(apptest::xClick(list + QPoint(120 + 600, 420 + 150) / 15));
        ASSERT_TRUE(apptest::xClick(list + QPoint(840 + 600, 3840 + 195) / 15));
        ASSERT_TRUE(program.waitForLineStarting("hidden frmFile_MotionStandby", 60s, before))
            << "the list closes once standby is armed";
        const std::string registered = "prompt message \"" + deliveredText("TITLE_BROWSER", "1") + "\" \"";
        EXPECT_TRUE(program.waitForLineStarting(registered, 10s, before)) << "the registration is told";
        ASSERT_TRUE(kdtest::waitFor([&] { return simulator->state().alarmTargets.size() == 1; }, 10s))
            << "the camera lists the program as its alarm receiver";
        EXPECT_FALSE(contains(program.lines(), "shown " + std::string(mode.window))) << "standby shows no picture";
        EXPECT_TRUE(recordedFiles(folder).empty());

        // An alarm input does nothing in standby; the motion alarm behind it
        // connects the camera and records.
        before = program.lines().size();
        ASSERT_EQ(simulator->pushAlarm(0), 1u);
        ASSERT_EQ(simulator->pushAlarm(100), 1u);
        ASSERT_TRUE(program.waitForLineStarting("shown " + std::string(mode.window), 60s, before))
            << linesAfter(program, 0);
        std::vector<fs::path> recorded;
        ASSERT_TRUE(kdtest::waitFor(
            [&] {
                recorded = recordedFiles(folder);
                return recorded.size() == 1;
            },
            60s))
            << "the motion alarm's recording is in the camera's folder";
        EXPECT_EQ(recorded.front().extension(), mode.recording);
        if (rtsp) {
            EXPECT_TRUE(kdtest::waitFor([&] { return rtsp->streaming(); }, 30s))
                << "the MPEG-4 window plays the stream";
        }
        EXPECT_EQ(simulator->state().alarmTargets.size(), 1u)
            << "the connected camera keeps the program registered: ending standby did not deregister it";
        const std::vector<std::string>& lines = program.lines();
        for (std::size_t n = before; n < lines.size(); ++n)
            EXPECT_NE(lines[n].rfind("prompt ", 0), 0u) << "no message after the alarm: " << lines[n];

        const QImage screen = grabScreen(x.display());
        ASSERT_FALSE(screen.isNull());
        EXPECT_TRUE(screen.save(QString::fromStdString(freshArtefact(mode.screenshot).string()), "PNG"));
        program.terminate();
    }
};

TEST_F(MotionStandby, AMotionAlarmConnectsTheStandbyCameraAndRecords)
{
    armThenAlarm({20, false, "frmCamW_P8", ".rec", "motion_standby_recording.png"});
}

TEST_F(MotionStandby, AMotionAlarmConnectsTheStandbyCameraAndRecordsInMpeg4Mode)
{
    armThenAlarm({11, true, "frmCamW_Mpeg4", ".m4r", "motion_standby_recording_mpeg4.png"});
}

}  // namespace
