// The real program as a child process with a private program folder and
// registry: it starts with an empty program folder, shows the splash and
// then the main control window, on the offscreen platform and in a real X
// server; a second copy is refused with message 324 while the first runs on;
// in a real X server, worked with the pointer and keys, its Setting menu
// registers it for the simulated camera's alarms, the picture's menu shows
// the camera's property box, the playback button opens the recorded-file
// browser and the compact bar takes over, turns the camera and hands back.
// Every child is bounded in time and ended by the test.

#include "program_fixture.h"
#include "tools/camsim/commands.h"
#include "engine_recordings.h"
#include "x_input.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <cstdlib>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

const std::vector<std::string> kSplashThenMain = {"shown frmWork_OpeningSplash", "hidden frmWork_OpeningSplash",
                                                  "shown frm_Main_ControlBig"};

TEST_F(Program, StartsOffscreenWithAnEmptyProgramFolderShowingTheSplashThenTheMainWindow)
{
    Child program(KDM5U_EXE, {"--trace", "--quit-after", "4000"}, environment());
    ASSERT_TRUE(program.started());
    const std::optional<int> exit = program.finish(90s);
    ASSERT_EQ(exit, 0) << program.errors();

    std::vector<std::string> forms = formLines(program.lines());
    ASSERT_GE(forms.size(), kSplashThenMain.size());
    forms.resize(kSplashThenMain.size());
    EXPECT_EQ(forms, kSplashThenMain);
    EXPECT_FALSE(contains(program.lines(), "prompt "));
    expectFreshProgramFolder();
}

TEST_F(Program, ASecondInstanceIsRefusedWithMessage324AndTheFirstRunsOn)
{
    Child first(KDM5U_EXE, {"--trace", "--quit-after", "120000"}, environment());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForLine("shown frm_Main_ControlBig", 60s)) << first.errors();

    Child second(KDM5U_EXE, {"--trace"}, environment());
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.finish(60s), 1) << second.errors();
    const std::string refusal = "prompt message \"" + deliveredText("TITLE_BROWSER", "1") + "\" \"" +
                                deliveredText("MSG_CRITICAL", "324") + "\" -> OK";
    EXPECT_EQ(second.lines(), std::vector<std::string>{refusal});

    // The first copy still runs and still shows its main control window.
    kdtest::pumpEvents(500ms);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(formLines(first.lines()).back(), "shown frm_Main_ControlBig");
    first.terminate();
}

TEST_F(Program, AReadOnlyProgramFolderIsNamedAndASecondCopyIsStillRefused)
{
    // Each copy runs in a mount namespace of its own in which the program
    // folder is mounted read-only: that holds for root too, whom file modes
    // do not stop. Without root a user namespace makes the mount possible.
    fs::create_directories(home);
    const QString unshare = QStandardPaths::findExecutable("unshare");
    ASSERT_FALSE(unshare.isEmpty()) << "unshare (util-linux) is needed";
    const QString folder = QString::fromStdString(home.string());
    const auto readOnly = [&](const QStringList& args) {
        const QStringList user = ::geteuid() == 0 ? QStringList{} : QStringList{"--map-root-user"};
        return user + QStringList{"--mount", "--propagation", "private", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", folder, KDM5U_EXE}
            + args;
    };
    const std::string named = deliveredText("MSG_CRITICAL", "328") + "\\n" + home.string();

    Child first(unshare, readOnly({"--trace", "--quit-after", "120000"}), environment());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForLine("shown frm_Main_ControlBig", 60s)) << first.errors();
    bool told = false;
    for (const std::string& line : first.lines())
        told = told || (line.rfind("prompt message ", 0) == 0 && line.find(named) != std::string::npos);
    EXPECT_TRUE(told) << "message 328 names the folder";

    Child second(unshare, readOnly({"--trace"}), environment());
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.finish(60s), 1) << second.errors();
    const std::string refusal = "prompt message \"" + deliveredText("TITLE_BROWSER", "1") + "\" \"" +
                                deliveredText("MSG_CRITICAL", "324") + "\" -> OK";
    EXPECT_EQ(second.lines(), std::vector<std::string>{refusal});
    EXPECT_TRUE(first.running());
    first.terminate();
    EXPECT_TRUE(fs::is_empty(home)) << "nothing could be written, and nothing was";
}

TEST_F(Program, StartsInARealXServerAndShowsTheMainWindowOnTheScreen)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";

    const QProcessEnvironment env = xEnvironment(x.display());
    const fs::path shot = dir / "screen.png";
    Child program(KDM5U_EXE, {"--trace", "--quit-after", "5000", "--screenshot", QString::fromStdString(shot.string())},
                  env);
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.finish(90s), 0) << program.errors();

    std::vector<std::string> forms = formLines(program.lines());
    ASSERT_GE(forms.size(), kSplashThenMain.size());
    forms.resize(kSplashThenMain.size());
    EXPECT_EQ(forms, kSplashThenMain);
    expectFreshProgramFolder();

    // The screen shows the main control window in its middle, on the black
    // root window of the server.
    const QImage screen(QString::fromStdString(shot.string()));
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.size(), QSize(1024, 768));
    EXPECT_EQ(screen.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_NE(screen.pixelColor(512, 384), QColor(Qt::black));
}

TEST_F(Program, InARealXServerTheCameraListShowsBothCameraFilesOfTheProgramFolder)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";

    fs::create_directories(home);
    const std::string comment = deliveredText("comment", "1");
    // Numbered out of directory order on purpose: the list follows the numbers.
    kdtest::writeFile(home / "lumo12.dat", comment + "\r\n[camera]\r\nNAME=Yard\r\nIPAd=127.0.0.12\r\nTYPE=11\r\n");
    kdtest::writeFile(home / "lumo3.dat", comment + "\r\n[CAMERA]\r\nNAME=Gate\r\nIPAD=127.0.0.3\r\nTYPE=\r\n");
    kdtest::writeFile(home / "notes.dat", "something else\r\n[camera]\r\nNAME=Notes\r\n");

    const QProcessEnvironment env = xEnvironment(x.display());
    const fs::path shot = freshArtefact("main_window_two_cameras.png");
    Child program(KDM5U_EXE, {"--trace", "--quit-after", "5000", "--screenshot", QString::fromStdString(shot.string())},
                  env);
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.finish(90s), 0) << program.errors();

    EXPECT_TRUE(contains(program.lines(), "list frm_Main_ControlBig.cmbCam: Gate | Yard"));
    EXPECT_EQ(kdtest::readFile(home / "inf.$$$"), "[filename]\r\n1=Gate,lumo3.dat,99,\r\n2=Yard,lumo12.dat,11,\r\n");
    EXPECT_FALSE(contains(program.lines(), "prompt "));
    const QImage screen(QString::fromStdString(shot.string()));
    ASSERT_FALSE(screen.isNull());
    EXPECT_NE(screen.pixelColor(512, 384), QColor(Qt::black));
}

TEST_F(Program, InARealXServerTheCameraOnTheCommandLineShowsItsLivePicture)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";

    std::string address;
    const std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(3, address);
    ASSERT_TRUE(camera) << "no loopback address with a free port 4000";

    const fs::path cameraFile = writeSimulatorCameraFile(home, address);

    const QProcessEnvironment env = xEnvironment(x.display());
    const fs::path shot = freshArtefact("live_picture.png");
    Child program(KDM5U_EXE,
                  {"--trace", "--quit-after", "9000", "--screenshot", QString::fromStdString(shot.string()),
                   QString::fromStdString(cameraFile.string())},
                  env);
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.finish(120s), 0) << program.errors();

    EXPECT_TRUE(contains(program.lines(), "shown frmCamW_P8"));
    EXPECT_FALSE(contains(program.lines(), "prompt ")) << "no message: the connect succeeded";
    EXPECT_EQ(kdtest::readFile(cameraFile).find("TYPE=03") != std::string::npos, true);
    EXPECT_GT(camera->framesServed(), 2u);

    const QImage screen(QString::fromStdString(shot.string()));
    ASSERT_FALSE(screen.isNull());
    const std::optional<PictureOnScreen> picture = findTestPattern(screen);
    ASSERT_TRUE(picture) << "the simulator's picture is on the screen (" << shot << ")";
    EXPECT_EQ(picture->rect.size(), QSize(320, 240));
    EXPECT_GE(picture->frameNumber, 2) << "later frames than the first have been shown: the picture moves";
    EXPECT_LE(static_cast<std::uint64_t>(picture->frameNumber), camera->framesServed());
    EXPECT_TRUE(picture->blockWhereTheFrameNumberPutsIt) << "the grey block stands where frame "
                                                         << picture->frameNumber << " puts it";
}

TEST_F(Program, InARealXServerTheSettingMenuRegistersTheProgramForTheCamerasAlarms)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
    if (QStandardPaths::findExecutable("import").isEmpty())
        KD_MISSING_TOOL() << "ImageMagick's import is not installed";
    // The test's own pointer and keys go to the program's server.
    ::setenv("DISPLAY", x.display().toLocal8Bit().constData(), 1);
    if (!apptest::xInputAvailable())
        KD_MISSING_TOOL() << "no XTest on the X server";

    std::string address;
    const std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(3, address);
    ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
    fs::create_directories(home);
    const fs::path cameraFile = home / "lumo1.dat";
    kdtest::writeFile(cameraFile, deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=Simulator\r\nIPAD=" + address
                                      + "\r\nFOLDER=" + home.string() + "\r\n[Alarm]\r\nRegist=0\r\n");
    // The main control window at 100, 500 pixels (1500, 7500 twips), below
    // the camera window, which opens at the top left.
    kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,7500\r\n");
    MainMenus menus(x.display(), QPoint(100, 500));

    Child program(KDM5U_EXE, {"--trace", "--quit-after", "180000", QString::fromStdString(cameraFile.string())},
                  xEnvironment(x.display()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frmCamW_P8", 60s)) << program.errors();
    ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 0; }, 30s)) << "the camera is connected";

    ASSERT_TRUE(menus.remember());
    ASSERT_TRUE(menus.openSetting()) << "the File menu opens under the pointer, then Setting";
    // Picture quality, frame rate, position table, alarm registration.
    ASSERT_TRUE(chooseItem(3));

    ASSERT_TRUE(kdtest::waitFor([&] { return camera->state().alarmTargets.size() == 1; }, 30s))
        << "the camera lists the program as its alarm receiver";
    const camsim::CameraState::AlarmTarget receiver = camera->state().alarmTargets.front();
    EXPECT_EQ(receiver.address >> 24, 127u) << "on loopback";
    EXPECT_NE(receiver.port, 0);
    EXPECT_TRUE(kdtest::waitFor(
        [&] { return kdtest::readFile(cameraFile).find("Regist=1") != std::string::npos; }, 10s))
        << "the camera file keeps the wish for the next connect";

    // The menu again, with the item checked, kept as the run's artefact.
    const fs::path shot = freshArtefact("setting_menu_alarm_registration.png");
    ASSERT_TRUE(menus.openSetting());
    EXPECT_TRUE(menus.shown().save(QString::fromStdString(shot.string()), "PNG"));
    EXPECT_FALSE(contains(program.lines(), "prompt ")) << "no message";
    program.terminate();
}

TEST_F(Program, InARealXServerThePicturesMenuShowsTheCamerasPropertyBox)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable("import").isEmpty())
        KD_MISSING_TOOL() << "ImageMagick's import is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
    std::string address;
    std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(3, address);
    ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
    const fs::path cameraFile = writeSimulatorCameraFile(home, address);

    // Ended by the test once the box is on the screen; the time is only a bound.
    Child program(KDM5U_EXE, {"--trace", "--quit-after", "150000", QString::fromStdString(cameraFile.string())},
                  xEnvironment(x.display()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frmCamW_P8", 60s)) << program.errors();

    // The operator's pointer and keys, on the program's X server.
    ::setenv("DISPLAY", x.display().toLocal8Bit().constData(), 1);
    ASSERT_TRUE(apptest::xInputAvailable()) << "the X test extension is needed for pointer input";
    std::optional<PictureOnScreen> picture;
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            picture = findTestPattern(grabScreen(x.display()));
            return picture.has_value();
        },
        30000ms))
        << "the live picture is on the screen";

    // The right button pops the picture's menu up at the pointer; its
    // properties item is chosen with the pointer where the program says the
    // item is on the screen. A click while the connect still holds the
    // program modal, or while the window still takes the camera's size, is
    // lost: the picture is looked for again and clicked again.
    std::optional<QPoint> item;
    for (int attempt = 0; attempt < 6 && !item; ++attempt) {
        if (attempt > 0)
            kdtest::waitFor(
                [&] {
                    picture = findTestPattern(grabScreen(x.display()));
                    return picture.has_value();
                },
                30000ms);
        const std::size_t before = program.lines().size();
        ASSERT_TRUE(apptest::xClickButton(picture->rect.center(), 3));
        item = menuItemOnScreen(program, "rightclick", "menu_prop", 10s, before);
    }
    ASSERT_TRUE(item) << "the picture's menu is on the screen";
    ASSERT_TRUE(apptest::xClick(*item));
    EXPECT_TRUE(program.waitForLine("shown frmProp", 30s)) << "the properties item shows the property box";
    EXPECT_TRUE(kdtest::waitFor(
        [&] {
            for (const camsim::LogEntry& entry : camera->log())
                if (entry.command == camsim::code::kGetMacAddress)
                    return true;
            return false;
        },
        10000ms))
        << "the box asked the camera for its MAC address";

    const QImage screen = grabScreen(x.display());
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen.save(QString::fromStdString(freshArtefact("property_box_in_the_program.png").string()), "PNG"));
    program.terminate();
}

TEST_F(Program, InARealXServerThePlaybackButtonOpensTheBrowserOnTheCamerasFolder)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
    if (QStandardPaths::findExecutable("import").isEmpty())
        KD_MISSING_TOOL() << "ImageMagick's import is not installed";
    if (QStandardPaths::findExecutable("xwininfo").isEmpty())
        KD_MISSING_TOOL() << "xwininfo (x11-utils) is not installed";

    // The camera's folder with three recordings of the recording engine
    // (and one of the other kind); the main window at 100, 100 (1500 twips).
    const fs::path folder = dir / "recordings";
    fs::create_directories(folder);
    const auto record = [&](const char* name, int hour) {
        recordings::record(folder / name, recordings::at(2026, 12, 17, hour, 0, 0), recordings::at(2026, 12, 17, hour, 5, 0),
                           2, dir / "LUMO.INI");
    };
    record("20261217140000.rec", 14);
    record("20261217090000.rec", 9);
    record("20261217110000.rec", 11);
    record("20261217100000.m4r", 10);
    fs::create_directories(home);
    kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,1500\r\n");
    kdtest::writeFile(home / "lumo1.dat", deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=Gate\r\nFOLDER="
                                              + folder.string() + "\r\n");

    Child program(KDM5U_EXE, {"--trace", "--quit-after", "120000"}, xEnvironment(x.display()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frm_Main_ControlBig", 60s)) << program.errors();

    // The playback button: its rectangle is 2400, 1800, 570 x 390 twips of
    // the window (15 twips a pixel on the server's 96 DPI), clicked once the
    // window is on the screen (a click before lands on the root window).
    ::setenv("DISPLAY", x.display().toLocal8Bit().constData(), 1);
    const QString mainTitle = QString::fromStdString(deliveredText("TITLE_BROWSER", "1"));
    const std::optional<XWindow> main =
        waitForWindow(x.display(), [&](const XWindow& w) { return w.title == mainTitle; }, 60s);
    ASSERT_TRUE(main) << "the main window is on the screen";
    ASSERT_TRUE(apptest::xClick(main->geometry.topLeft() + QPoint(2400 + 285, 1800 + 195) / 15)) << "XTest is available";
    ASSERT_TRUE(program.waitForLine("shown frmVideo_Playback", 60s)) << program.errors();
    const std::string between = deliveredText("UNIT_A", "2");
    const auto line = [&](int hour) {
        char text[64];
        std::snprintf(text, sizeof text, "2026/12/17 %02d:00:00 %s 2026/12/17 %02d:05:00", hour, between.c_str(), hour);
        return std::string(text);
    };
    EXPECT_TRUE(program.waitForLine("list frmVideo_Playback.lstFile: " + line(9) + " | " + line(11) + " | " + line(14),
                                    10s));
    EXPECT_TRUE(contains(program.lines(), "list frmVideo_Playback.cmbFileName: Gate"));

    // The screen once the browser, centred, has been drawn over the black
    // root window below the main window.
    const fs::path shot = freshArtefact("browser_on_camera_folder.png");
    const auto drawn = [&] {
        QProcess grab;
        grab.start(QStringLiteral("import"),
                   {"-display", x.display(), "-window", "root", QString::fromStdString(shot.string())});
        if (!grab.waitForFinished(60000))
            return false;
        const QImage screen(QString::fromStdString(shot.string()));
        return !screen.isNull() && screen.pixelColor(512, 500) != QColor(Qt::black);
    };
    EXPECT_TRUE(kdtest::waitFor(drawn, 60s)) << shot;
    program.terminate();
}

TEST_F(Program, InARealXServerTheCompactBarTakesOverTurnsTheCameraAndHandsBack)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
    if (QStandardPaths::findExecutable("xwininfo").isEmpty())
        KD_MISSING_TOOL() << "xwininfo (x11-utils) is not installed";
    // The pointer of this process goes to the same X server.
    qputenv("DISPLAY", x.display().toLocal8Bit());
    ASSERT_TRUE(apptest::xInputAvailable()) << "the X test extension is needed for pointer input";

    std::string address;
    const std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(3, address);
    ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
    fs::create_directories(home);
    const fs::path cameraFile = home / "lumo1.dat";
    kdtest::writeFile(cameraFile, deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=Simulator\r\nIPAD=" + address
                                      + "\r\nFOLDER=" + home.string() + "\r\n[step]\r\npantil=15\r\n");
    // Both control windows where the test knows them, clear of the camera
    // window at the top left.
    const QPoint large(1500, 4500);
    const QPoint bar(7500, 1500);
    kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,4500\r\nCtlS=7500,1500\r\n");

    const QProcessEnvironment env = xEnvironment(x.display());
    const fs::path shot = freshArtefact("large_panel_back_from_compact.png");
    // The program ends itself (with its screenshot) a minute after its start:
    // time for every step below on a loaded machine.
    Child program(KDM5U_EXE,
                  {"--trace", "--quit-after", "60000", "--screenshot", QString::fromStdString(shot.string()),
                   QString::fromStdString(cameraFile.string())},
                  env);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frmCamW_P8", 60s)) << program.errors();
    ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 2; }, 20s));
    // A control window (the large one or the bar; their title goes on with
    // the camera's) on the screen under the point a click is to go to.
    const QString controlTitle = QString::fromStdString(deliveredText("TITLE_BROWSER", "1"));
    const auto controlWindowUnder = [&](QPoint screen) {
        return waitForWindow(
                   x.display(),
                   [&](const XWindow& w) { return w.title.startsWith(controlTitle) && w.geometry.contains(screen); },
                   60s)
            .has_value();
    };
    const QPoint largeSwitch = at(large, {150 + 285, 2535 + 195});
    ASSERT_TRUE(controlWindowUnder(largeSwitch)) << "the large window is on the screen";

    // The large window's switch (570 x 390 twips at 150, 2535); pressed
    // again while the window may not yet take the pointer (the click lands
    // on nothing once the bar has taken over).
    bool switched = false;
    for (int attempt = 0; attempt < 5 && !switched; ++attempt) {
        ASSERT_TRUE(apptest::xClick(largeSwitch));
        switched = program.waitForLine("shown frm_Main_ControlSmall", 5s);
    }
    ASSERT_TRUE(switched) << "the compact bar is shown";
    EXPECT_TRUE(program.waitForLine("hidden frm_Main_ControlBig", 5s));
    kdtest::pumpEvents(500ms);
    const fs::path barShot = freshArtefact("compact_bar_in_program.png");
    QProcess grab;
    grab.setProcessEnvironment(env);
    grab.start("import", {"-window", "root", QString::fromStdString(barShot.string())});
    EXPECT_TRUE(grab.waitForFinished(20000));

    // The bar's left arrow (on the control area at 2970, 45; the pad at 180,
    // 20 in it; the arrow 390 x 600 at 45, 0), once the bar is on the screen:
    // the step of the camera file, 15 degrees, is 49 motor pulses.
    const QPoint leftArrow = at(bar, {2970 + 180 + 45 + 195, 45 + 20 + 300});
    ASSERT_TRUE(controlWindowUnder(leftArrow)) << "the compact bar is on the screen";
    ASSERT_TRUE(apptest::xClick(leftArrow));
    EXPECT_TRUE(kdtest::waitFor([&] { return camera->state().pan != 0; }, 10s)) << "the camera turned";
    EXPECT_EQ(camera->state().pan, 49);

    // The bar's button back (300 x 225 twips at 1620, 405 on the control
    // area).
    ASSERT_TRUE(apptest::xClick(at(bar, {2970 + 1620 + 150, 45 + 405 + 112})));
    ASSERT_TRUE(program.waitForLine("hidden frm_Main_ControlSmall", 20s));
    ASSERT_EQ(program.finish(120s), 0) << program.errors();

    const std::vector<std::string> lines = program.lines();
    EXPECT_FALSE(contains(lines, "prompt ")) << "no message";
    // The large window is shown again after the bar was (the last lines of
    // each, counted from the end).
    const std::vector<std::string> forms = formLines(lines);
    const auto back = std::find(forms.rbegin(), forms.rend(), "shown frm_Main_ControlBig");
    const auto barShown = std::find(forms.rbegin(), forms.rend(), "shown frm_Main_ControlSmall");
    ASSERT_NE(back, forms.rend());
    ASSERT_NE(barShown, forms.rend());
    EXPECT_LT(back - forms.rbegin(), barShown - forms.rbegin()) << "the large window is back after the bar";
    EXPECT_NE(kdtest::readFile(home / "Lumo.ini").find("CtlS=7500,1500"), std::string::npos)
        << "the bar saved where it stood";
    EXPECT_TRUE(fs::exists(barShot));
    EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
