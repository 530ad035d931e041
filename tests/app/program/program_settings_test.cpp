// The real program in a real X server, its settings dialogs and the
// external controller worked with the pointer and keys against the camera
// simulator: the CMOS picture dialog of a type-3 camera and the picture
// dialog of a type-20 camera put the registers a moved slider changed back
// on Cancel; the frame-rate dialog sends the chosen rate and Cancel the one
// it read; the frame-size dialog from the Display menu makes the picture
// and its window 640 x 480; the time-stamp dialog writes the stamp into the
// MPEG-4 camera window's title and into the JPEG camera's picture; the
// Setting menu starts the external controller, and closing the program ends
// it. Windows are found through the X server (their places and titles);
// menu items where the program's trace says they are. Every child is
// bounded in time and ended by the test; screenshots are kept as the run's
// artefacts.

#include "program_fixture.h"
#include "tools/camsim/rtsp/rtsp_responder.h"
#include "tools/camsim/rtsp/stream_format.h"
#include "x_input.h"

#include <QColor>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fstream>
#include <map>
#include <sstream>

#include <cstdlib>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

constexpr unsigned long kKeyReturn = 0xff0d;
constexpr unsigned long kKeyEscape = 0xff1b;
constexpr unsigned long kKeyRight = 0xff53;
constexpr unsigned long kKeyEnd = 0xff57;

// Screen pixels of a point `twips` inside `window`.
QPoint inWindow(const XWindow& window, QPoint twips)
{
    return window.geometry.topLeft() + twips / 15;
}

// A mapped window of `sizeTwips` (a dialog of fixed size), once there.
std::optional<XWindow> dialogOfSize(const QString& display, QSize sizeTwips)
{
    const QSize pixels = sizeTwips / 15;
    return waitForWindow(
        display, [&](const XWindow& w) { return w.geometry.size() == pixels; }, 60s);
}

// Opens Setting and clicks its item `item` where the program says it is.
bool chooseSettingItem(Child& program, MainMenus& menus, const std::string& item)
{
    const std::size_t before = program.lines().size();
    if (!menus.openSetting())
        return false;
    const std::optional<QPoint> at = menuItemOnScreen(program, "Mn_Main_Set", item, 30s, before);
    return at && apptest::xClick(*at);
}

// The program in a real X server of the test's own, with a simulated camera
// on the cameras' own port chosen on its command line.
class InTheProgram : public Program {
protected:
    std::unique_ptr<Xvfb> x;
    std::string address;
    std::unique_ptr<camsim::Simulator> camera;
    fs::path cameraFile;
    std::unique_ptr<Child> program;

    // The X server, this process's pointer and keys aimed at it; the test
    // is skipped or fails when it cannot be had.
    void startXServer()
    {
        x = std::make_unique<Xvfb>();
        if (const auto missing = missingXTool(*x))
            KD_MISSING_TOOL() << *missing;
        if (QStandardPaths::findExecutable("xwininfo").isEmpty())
            KD_MISSING_TOOL() << "x11-utils' xwininfo is not installed";
        ASSERT_FALSE(display().isEmpty()) << "Xvfb did not report its display";
    }

    const QString& display() const { return x->display(); }

    // A simulated camera of `type` and its connection file, `keys` added to
    // the file's camera section.
    void startCamera(std::int16_t type, const std::string& keys = {})
    {
        camera = cameraOnItsOwnPort(type, address);
        ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
        fs::create_directories(home);
        cameraFile = home / "lumo1.dat";
        kdtest::writeFile(cameraFile, deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=Simulator\r\nIPAD="
                                          + address + "\r\nFOLDER=" + home.string() + "\r\n" + keys
                                          + "[step]\r\npantil=15\r\n");
    }

    // The program with `settings` in its settings file (the main control
    // window at kMainWindow), once it has shown `cameraWindow`. Ended by the
    // test; the time is a bound.
    void startProgram(const std::string& settings, const char* cameraWindow,
                      const std::map<QString, QString>& environment = {})
    {
        kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,7500\r\n" + settings);
        QProcessEnvironment env = xEnvironment(display());
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        program = std::make_unique<Child>(
            KDM5U_EXE, QStringList{"--trace", "--quit-after", "180000", QString::fromStdString(cameraFile.string())},
            env);
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(program->waitForLine(std::string("shown ") + cameraWindow, 60s)) << program->errors();
    }

    // The dialog `form` of `sizeTwips` opened with the Setting menu's item
    // `item`: its window, once it is on the screen.
    std::optional<XWindow> dialogFromSetting(const std::string& item, const std::string& form, QSize sizeTwips)
    {
        MainMenus menus(display(), kMainWindow);
        if (!menus.remember() || !chooseSettingItem(*program, menus, item)
            || !program->waitForLine("shown " + form, 60s))
            return std::nullopt;
        return dialogOfSize(display(), sizeTwips);
    }

    // The simulator's live picture, once it is on the screen.
    std::optional<PictureOnScreen> livePicture(QSize size)
    {
        std::optional<PictureOnScreen> picture;
        kdtest::waitFor(
            [&] {
                picture = findTestPattern(grabScreen(display()));
                return picture && picture->rect.size() == size;
            },
            60s);
        return picture;
    }
};

// ---- The picture dialogs of a type-3 and a type-20 camera ----

TEST_F(InTheProgram, ThePictureDialogsOfType3AndType20CamerasPutTheRegistersBackOnCancel)
{
    ASSERT_NO_FATAL_FAILURE(startXServer());
    if (IsSkipped())
        return;
    // The dialog of each type, its level slider (from the dialog through
    // its frame) and its Cancel in twips, and the register the slider
    // moves.
    const struct Case {
        std::int16_t type;
        const char* form;
        QSize dialog;
        QRect slider;
        QPoint cancel;
        std::size_t reg;
        Registers start;
        const char* shot;
    } cases[] = {
        // The newer CMOS dialog (firmware 1.10): automatic brightness off,
        // so that its slider shows; gain off.
        {3, "frmQualityNew", {7320, 6825 - 375}, {120 + 1860, 1080 + 240 + 4 * 300, 3000, 280},
         centreOf({4920, 5880, 1080, 420}), 13, {{2, 0}, {5, 0}, {13, 100}, {14, 128}, {15, 128}},
         "cmos_dialog_slider_moved.png"},
        {20, "frmSet_Quality_P8", {5760, 3375}, {120 + 1320, 1080 + 300, 3000, 420},
         centreOf({4440, 2880, 1200, 375}), 14, {{13, 100}, {14, 100}}, "type_20_dialog_slider_moved.png"},
    };
    const fs::path folder = home;
    for (const Case& c : cases) {
        SCOPED_TRACE("camera type " + std::to_string(c.type));
        home = folder / std::to_string(c.type);
        ASSERT_NO_FATAL_FAILURE(startCamera(c.type));
        camera->updateState([&](camsim::CameraState& st) {
            for (const auto& [reg, value] : c.start)
                st.cameraInfo[reg] = value;
        });
        const std::uint16_t rate = camera->state().scaleFactor;
        ASSERT_NO_FATAL_FAILURE(startProgram({}, "frmCamW_P8"));
        ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 0; }, 30s)) << "the camera is connected";

        const std::optional<XWindow> dialog = dialogFromSetting("Mn_Quality", c.form, c.dialog);
        ASSERT_TRUE(dialog) << "the dialog is on the screen";
        // A click on the slider's groove right of its thumb moves it up.
        const QPoint groove(c.slider.left() + c.slider.width() * 9 / 10, c.slider.center().y());
        ASSERT_TRUE(apptest::xClick(inWindow(*dialog, groove)));
        EXPECT_TRUE(kdtest::waitFor([&] { return camera->state().cameraInfo[c.reg] > c.start.at(c.reg); }, 30s))
            << "register " << c.reg << " went up in the camera";
        EXPECT_TRUE(saveScreen(display(), c.shot));

        // Cancel writes back what the dialog read.
        ASSERT_TRUE(apptest::xClick(inWindow(*dialog, c.cancel)));
        ASSERT_TRUE(program->waitForLine(std::string("hidden ") + c.form, 30s));
        EXPECT_EQ(registersOf(*camera, c.start), c.start);
        EXPECT_EQ(camera->state().scaleFactor, rate);
        EXPECT_FALSE(contains(program->lines(), "prompt ")) << "no message";
        program->terminate();
    }
}

// ---- The frame-rate dialog ----

// The dialog, its list (from the dialog through its frame) and Cancel, in
// twips; the camera's codes of 8 and 1 pictures a second.
constexpr QSize kFrameRateDialog(3600, 1635);
const QPoint kRateList = QPoint(120, 60) + centreOf({240, 360, 1200, 330});
const QPoint kFrameRateCancel = centreOf({2160, 1140, 1200, 375});
constexpr std::uint16_t kCodeOf8PerSecond = 3;
constexpr std::uint16_t kCodeOf1PerSecond = 29;

TEST_F(InTheProgram, TheFrameRateDialogOfAType11CameraSendsTheChoiceAndCancelSendsTheKeptRate)
{
    ASSERT_NO_FATAL_FAILURE(startXServer());
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(startCamera(11));
    camera->updateState([](camsim::CameraState& st) { st.frameRateCode = kCodeOf8PerSecond; });
    ASSERT_NO_FATAL_FAILURE(startProgram({}, "frmCamW_P8"));
    ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 0; }, 30s)) << "the camera is connected";

    const std::optional<XWindow> dialog = dialogFromSetting("Mn_CaptSpeed", "frmSet_CaptSpeed", kFrameRateDialog);
    ASSERT_TRUE(dialog) << "the dialog is on the screen";
    EXPECT_TRUE(
        program->waitForLine("list frmSet_CaptSpeed.cmbCaptSpeed: 30 | 15 | 10 | 8 | 7 | 6 | 5 | 4 | 3 | 2 | 1", 30s));
    EXPECT_TRUE(saveScreen(display(), "frame_rate_dialog.png"));

    // The last rate of the list: 1 a second.
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kRateList)));
    ASSERT_TRUE(apptest::xKey(kKeyEnd));
    ASSERT_TRUE(apptest::xKey(kKeyReturn));
    EXPECT_TRUE(kdtest::waitFor([&] { return camera->state().frameRateCode == kCodeOf1PerSecond; }, 30s))
        << "the camera takes 1 a second";

    // Cancel sends the rate the dialog read.
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kFrameRateCancel)));
    ASSERT_TRUE(program->waitForLine("hidden frmSet_CaptSpeed", 30s));
    EXPECT_EQ(camera->state().frameRateCode, kCodeOf8PerSecond);
    EXPECT_FALSE(contains(program->lines(), "prompt ")) << "no message";
    program->terminate();
}

// ---- The frame-size dialog from the Display menu ----

// The dialog, its 640 x 480 option (from the dialog through its frame) and
// OK, in twips.
constexpr QSize kFrameSizeDialog(4320, 2235);
const QPoint kSize640 = QPoint(120, 60) + centreOf({240, 360 + 2 * 360, 1680, 300});
const QPoint kFrameSizeOk = centreOf({1560, 1740, 1200, 375});

// Display has no drop-down, so the trace cannot tell where it is: File is
// opened with the pointer (the program tells where its items are once it
// is on the screen), Esc closes it and leaves the menu bar to the keyboard
// on File, Right goes on to Display and Return chooses it. The keys go to
// the menu bar only once the drop-down, which holds the keyboard while it
// is open, has left the screen.
bool chooseDisplay(Child& program, const QString& display, QPoint mainWindow)
{
    MainMenus menus(display, mainWindow);
    const std::size_t before = program.lines().size();
    if (!menus.remember() || !menus.openFile())
        return false;
    const std::optional<QPoint> item = menuItemOnScreen(program, "Mn_Main_File", "Mn_End", 60s, before);
    if (!item || !apptest::xKey(kKeyEscape))
        return false;
    const bool closed = kdtest::waitFor(
        [&] {
            return viewableWindows(display, [&](const XWindow& w) {
                       return w.geometry.contains(*item) && w.geometry.topLeft() != mainWindow;
                   }).empty();
        },
        30s);
    return closed && apptest::xKey(kKeyRight) && apptest::xKey(kKeyReturn);
}

TEST_F(InTheProgram, TheFrameSizeDialogMakesThePictureAndItsWindow640By480)
{
    ASSERT_NO_FATAL_FAILURE(startXServer());
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(startCamera(11));
    ASSERT_NO_FATAL_FAILURE(startProgram({}, "frmCamW_P8"));
    ASSERT_TRUE(livePicture(QSize(320, 240))) << "the live picture is on the screen";

    ASSERT_TRUE(chooseDisplay(*program, display(), kMainWindow));
    ASSERT_TRUE(program->waitForLine("shown frmSet_FrameSize_MpegCam", 60s)) << program->errors();
    const std::optional<XWindow> dialog = dialogOfSize(display(), kFrameSizeDialog);
    ASSERT_TRUE(dialog) << "the dialog is on the screen";

    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kSize640)));
    EXPECT_TRUE(kdtest::waitFor(
        [&] { return camera->state().frameSize.width == 640 && camera->state().frameSize.height == 480; }, 30s))
        << "the camera takes 640 x 480";
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kFrameSizeOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmSet_FrameSize_MpegCam", 30s));

    // The picture and the camera window that holds it follow.
    const std::optional<PictureOnScreen> picture = livePicture(QSize(640, 480));
    ASSERT_TRUE(picture) << "the picture is 640 x 480 on the screen";
    const std::optional<XWindow> window = waitForWindow(
        display(), [&](const XWindow& w) { return w.title.startsWith("Simulator") && w.geometry.width() >= 640; },
        30s);
    ASSERT_TRUE(window) << "the camera window grew";
    EXPECT_TRUE(window->geometry.contains(picture->rect)) << "the window holds the picture";
    EXPECT_LE(window->geometry.width(), 640 + 20);
    EXPECT_LE(window->geometry.height(), 480 + 20);
    EXPECT_TRUE(saveScreen(display(), "frame_size_640_by_480.png"));
    EXPECT_FALSE(contains(program->lines(), "prompt ")) << "no message";
    program->terminate();
}


// ---- The time-stamp dialog ----

// The dialog, its on and off options (on their round marks: the rest of
// an option's width takes no click), its style list, OK and Cancel, in
// twips.
constexpr QSize kTimeStampDialog(6600, 6960);
const QPoint kStampOn = QPoint(120, 120) + QPoint(240 + 120, 300 + 150);
const QPoint kStampOff = QPoint(120, 120) + QPoint(240 + 120, 660 + 150);
const QPoint kStyleList = QPoint(2640, 120) + centreOf({120, 600, 3600, 315});
const QPoint kTimeStampOk = centreOf({3840, 6480, 1260, 360});
const QPoint kTimeStampCancel = centreOf({5220, 6480, 1260, 360});

// The stamp off, its text white on a black box at the picture's top left.
const std::string kStampOffWhiteOnBlack =
    "[TimeStamp]\r\nTimeStampType=False\r\nTimeStampStyle=0\r\nRedText=255\r\nGreenText=255\r\nBlueText=255\r\n"
    "RedBack=0\r\nGreenBack=0\r\nBlueBack=0\r\nBackMode_Flg=2\r\nTimeStampLeftPos=0\r\nTimeStampTopPos=0\r\n";

std::string settingOf(const fs::path& ini, const std::string& key)
{
    std::istringstream in(kdtest::readFile(ini));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

TEST_F(InTheProgram, TheTimeStampDialogWritesTheStampIntoTheMpeg4WindowsTitle)
{
    ASSERT_NO_FATAL_FAILURE(startXServer());
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(startCamera(11));
    camera->updateState([](camsim::CameraState& st) { st.imageMode = 1; });
    // The stream on the cameras' RTSP port beside the camera.
    camsim::RtspResponderOptions options;
    options.bindAddress = address;
    options.port = 554;
    options.formatSource = [cam = camera.get()] { return camsim::streamFormatOf(cam->state()); };
    camsim::RtspResponder rtsp(options);
    if (!rtsp.start())
        KD_MISSING_TOOL() << "the cameras' RTSP port 554 cannot be bound here (root or CAP_NET_BIND_SERVICE): "
                          << rtsp.lastError();
    ASSERT_NO_FATAL_FAILURE(startProgram(kStampOffWhiteOnBlack, "frmCamW_Mpeg4"));
    ASSERT_TRUE(kdtest::waitFor([&] { return rtsp.streaming(); }, 30s)) << "the stream runs";

    const std::optional<XWindow> dialog = dialogFromSetting("Mn_TimeStamp", "frmSet_TimeStamp", kTimeStampDialog);
    ASSERT_TRUE(dialog) << "the dialog is on the screen";
    const auto titled = [&](const char* pattern) {
        const QRegularExpression title(QString::fromLatin1(pattern));
        return waitForWindow(display(), [&](const XWindow& w) { return title.match(w.title).hasMatch(); }, 60s);
    };

    // On: the first style, date and time to the hundredth.
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kStampOn)));
    EXPECT_TRUE(titled(R"(^TALMYRE \d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d\d$)")) << "the stamp in the title";

    // The last style of the list: hours and minutes.
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kStyleList)));
    ASSERT_TRUE(apptest::xKey(kKeyEnd));
    ASSERT_TRUE(apptest::xKey(kKeyReturn));
    const std::optional<XWindow> window = titled(R"(^TALMYRE \d\d:\d\d$)");
    ASSERT_TRUE(window) << "hours and minutes in the title";
    // The title as the X server told it, beside the screenshot.
    kdtest::writeFile(freshArtefact("time_stamp_mpeg4_title.txt"), window->title.toStdString() + "\n");
    EXPECT_TRUE(saveScreen(display(), "time_stamp_mpeg4_title.png"));
    EXPECT_EQ(settingOf(home / "Lumo.ini", "TimeStampStyle"), "6");

    // Off: the fixed title.
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kStampOff)));
    EXPECT_TRUE(titled(R"(^TALMYRE$)")) << "the fixed title";
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kTimeStampOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmSet_TimeStamp", 30s));
    EXPECT_EQ(settingOf(home / "Lumo.ini", "TimeStampType"), "False");
    EXPECT_EQ(settingOf(home / "Lumo.ini", "TimeStampStyle"), "6");
    EXPECT_FALSE(contains(program->lines(), "prompt ")) << "no message";
    program->terminate();
}


// Pixels darker than the test pattern's bars inside `area` of `screen`.
int darkPixels(const QImage& screen, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += screen.pixelColor(x, y).lightness() < 60 ? 1 : 0;
    return n;
}

TEST_F(InTheProgram, TheTimeStampDialogPutsTheStampIntoTheJpegPicture)
{
    ASSERT_NO_FATAL_FAILURE(startXServer());
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(startCamera(3));
    ASSERT_NO_FATAL_FAILURE(startProgram(kStampOffWhiteOnBlack, "frmCamW_P8"));
    const std::optional<PictureOnScreen> picture = livePicture(QSize(320, 240));
    ASSERT_TRUE(picture) << "the live picture is on the screen";
    // The white, yellow, cyan and green bars at the top left, where the
    // stamp goes: nothing dark there while it is off.
    const QRect stampArea(picture->rect.topLeft(), QSize(picture->rect.width() / 2, picture->rect.height() / 8));
    EXPECT_EQ(darkPixels(grabScreen(display()), stampArea), 0);

    const std::optional<XWindow> dialog = dialogFromSetting("Mn_TimeStamp", "frmSet_TimeStamp", kTimeStampDialog);
    ASSERT_TRUE(dialog) << "the dialog is on the screen";
    EXPECT_TRUE(saveScreen(display(), "time_stamp_jpeg_off.png"));

    // On: the black box of the stamp appears in the picture.
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kStampOn)));
    EXPECT_TRUE(kdtest::waitFor([&] { return darkPixels(grabScreen(display()), stampArea) > 100; }, 60s))
        << "the stamp is in the picture";
    EXPECT_TRUE(saveScreen(display(), "time_stamp_jpeg_on.png"));

    // Cancel puts the stamp off again.
    ASSERT_TRUE(apptest::xClick(inWindow(*dialog, kTimeStampCancel)));
    ASSERT_TRUE(program->waitForLine("hidden frmSet_TimeStamp", 30s));
    EXPECT_TRUE(kdtest::waitFor([&] { return darkPixels(grabScreen(display()), stampArea) == 0; }, 60s))
        << "the stamp is gone from the picture";
    EXPECT_EQ(settingOf(home / "Lumo.ini", "TimeStampType"), "False");
    EXPECT_FALSE(contains(program->lines(), "prompt ")) << "no message";
    program->terminate();
}


// ---- The external controller ----

// The processes running `exe` with `name` as their fifth word.
int runningControllers(const std::string& exe, const std::string& name)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends meanwhile reads as empty.
        std::istringstream in(kdtest::readFile(entry.path() / "cmdline"));
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');)
            words.push_back(word);
        n += words.size() > 4 && words[0] == exe && words[4] == name ? 1 : 0;
    }
    return n;
}

TEST_F(InTheProgram, TheSettingMenuStartsTheExternalControllerAndClosingTheProgramEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(startXServer());
    if (IsSkipped())
        return;
    // The controller registered under a name of this run, and named in the
    // camera's file.
    const std::string name = "Pilot" + std::to_string(::getpid());
    kdtest::writeFile(dir / "machine-registry.ini",
                      "[Software\\Brenvik Haldor\\TALMYRE\\KD-P8\\ExternalControl\\" + name + "]\nexe=s:"
                          KD_STAND_IN_CONTROLLER "\n");
    ASSERT_NO_FATAL_FAILURE(startCamera(20, "ExternalControl=" + name + "\r\n"));
    const fs::path log = dir / "controller.log";
    const auto logged = [&](const std::string& line) {
        std::istringstream in(kdtest::readFile(log));
        for (std::string l; std::getline(in, l);)
            if (l == line)
                return true;
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(startProgram({}, "frmCamW_P8",
                                         {{"KDM5U_CONTROLLER_LOG", QString::fromStdString(log.string())},
                                          {"KDM5U_CONTROLLER_SCRIPT", "link:4660"}}));
    ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 0; }, 30s)) << "the camera is connected";

    MainMenus menus(display(), kMainWindow);
    ASSERT_TRUE(menus.remember());
    ASSERT_TRUE(chooseSettingItem(*program, menus, "Mn_ExternalControl"));
    EXPECT_TRUE(kdtest::waitFor([&] { return logged("msg C 0 0 2020202020202020"); }, 60s))
        << "the controller started and got the password on its link";
    EXPECT_TRUE(logged("arg1 " + address));
    EXPECT_EQ(runningControllers(KD_STAND_IN_CONTROLLER, name), 1);

    // File, Exit: the question is answered yes, the camera window closes
    // and asks the linked controller to close.
    const std::size_t before = program->lines().size();
    ASSERT_TRUE(menus.openFile());
    const std::optional<QPoint> exit = menuItemOnScreen(*program, "Mn_Main_File", "Mn_End", 30s, before);
    ASSERT_TRUE(exit);
    ASSERT_TRUE(apptest::xClick(*exit));
    EXPECT_EQ(program->finish(60s), 0) << program->errors();
    EXPECT_TRUE(kdtest::waitFor([&] { return logged("msg 112 F060 0 "); }, 30s)) << "the controller heard SC_CLOSE";
    EXPECT_TRUE(kdtest::waitFor([&] { return runningControllers(KD_STAND_IN_CONTROLLER, name) == 0; }, 30s))
        << "the controller ended";
    EXPECT_FALSE(logged("timeout"));
}

}  // namespace
