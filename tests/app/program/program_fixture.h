#pragma once
// What the tests of the real program share: the program and the X server as
// child processes, the program's private folder and registry, screenshots
// of the server, the camera simulator on the cameras' own port, the UI text
// file as delivered, and the main control window's menus worked through the
// keyboard.

#include "test_support.h"
#include "tools/camsim/simulator.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace programtest {

// A key of the UI text file as delivered (localize/Lumo.ini).
std::string deliveredText(const char* section, const char* key);

// One child process whose standard output is read line by line.
class Child {
public:
    Child(const QString& program, const QStringList& args, const QProcessEnvironment& env);
    ~Child();

    bool started() const { return started_; }
    bool running() const { return process_.state() == QProcess::Running; }

    // Waits until a line equal to `line` has been printed.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // Waits for the first line after the `skip` first ones that starts
    // with `prefix`; that line.
    std::optional<std::string> waitForLineStarting(const std::string& prefix, std::chrono::milliseconds timeout,
                                                   std::size_t skip = 0);
    // Waits for the end; kills the child when the time is up. The exit code,
    // or nullopt when it did not end normally in time.
    std::optional<int> finish(std::chrono::milliseconds timeout);
    void terminate();

    const std::vector<std::string>& lines();
    std::string errors() { return process_.readAllStandardError().toStdString(); }

private:
    void collect();

    QProcess process_;
    bool started_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
};

// The lines that tell forms shown and hidden, in order.
std::vector<std::string> formLines(const std::vector<std::string>& lines);
bool contains(const std::vector<std::string>& lines, const std::string& prefix);

// The program's private folder, registry and runtime folder.
class Program : public ::testing::Test {
protected:
    kdtest::TempDir dir;
    std::filesystem::path home = dir / "home";
    std::filesystem::path runtime = dir / "run";

    QProcessEnvironment environment(const char* platform = "offscreen") const;
    // The program's environment on the X server at `display`.
    QProcessEnvironment xEnvironment(const QString& display) const;
    // What a run with an empty program folder leaves there.
    void expectFreshProgramFolder();
};

// A real X server for the program, ended with the test.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    bool available() const;
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// A file kept in the build tree as the run's artefact; one of an earlier run
// is removed first.
std::filesystem::path freshArtefact(const char* name);

// The X server's whole screen, through ImageMagick's import.
QImage grabScreen(const QString& display);

// Saves the X server's screen as the artefact `name`; false when it could not.
bool saveScreen(const QString& display, const char* name);

// The centre of a control's rectangle in twips.
QPoint centreOf(QRect twips);

// Types `text` (plain digits and lower-case letters) into the control with
// the keyboard focus; false when a key could not be sent.
bool typeText(const std::string& text);

// Where the main control window shows when its settings put it at 1500,
// 7500 twips, below the camera window, which opens at the top left.
inline const QPoint kMainWindow(100, 500);

// The simulated camera on the cameras' own port 4000, on a loopback address
// of its own (another one when that one is taken).
std::unique_ptr<camsim::Simulator> cameraOnItsOwnPort(std::int16_t type, std::string& address);

// Camera connection file lumo1.dat in the program folder `home` for the
// simulated camera at `address`.
std::filesystem::path writeSimulatorCameraFile(const std::filesystem::path& home, const std::string& address);

// Screen pixels of a point given in twips from a window's top left, at 15
// twips per pixel (the X server's 96 DPI).
QPoint at(QPoint windowTopLeftTwips, QPoint twips);

// The main control window's menu bar, its window at `window` (screen
// pixels) on the X server at `display`, worked as the operator works it:
// File opened with the pointer, the keyboard from there. A drop-down counts
// as open once much of the area it covers has turned to the menus' white,
// compared with the screen of the last remember().
class MainMenus {
public:
    MainMenus(QString display, QPoint window);

    // The screen as it is now, menus closed, once the menu bar is on it.
    bool remember();
    // Opens File; no item is active yet.
    bool openFile();
    // Opens File, then Setting through the keyboard (two to the left, round
    // past Help); its first item is active.
    bool openSetting();
    // The screen once the last drop-down had opened.
    const QImage& shown() const { return shown_; }

private:
    bool opened(const QImage& screen, const QRect& area) const;

    QString display_;
    QPoint fileMenu_;
    QRect underFile_;
    QRect underSetting_;
    QImage before_;
    QImage shown_;
};

// Where the item named `item` of the popup menu named `menu` is on the
// screen (its row's centre), once the program has told that menu on the
// screen after its first `skip` lines.
std::optional<QPoint> menuItemOnScreen(Child& program, const std::string& menu, const std::string& item,
                                       std::chrono::milliseconds timeout, std::size_t skip = 0);

// Moves through an open drop-down with Down `downs` times, then chooses
// the item with Return.
bool chooseItem(int downs);

// A top-level window of the X server as the server tells it: its id, its
// title (WM_NAME) and where its inside is on the screen (without window
// manager, the window itself).
struct XWindow {
    QString id;
    QString title;
    QRect geometry;
};

// The top-level windows mapped on the X server at `display` for which
// `wanted` holds, through x11-utils' xwininfo; none when it is missing.
std::vector<XWindow> viewableWindows(const QString& display, const std::function<bool(const XWindow&)>& wanted);

// The first such window, waited for up to `timeout`.
std::optional<XWindow> waitForWindow(const QString& display, const std::function<bool(const XWindow&)>& wanted,
                                     std::chrono::milliseconds timeout);

// What a screenshot shows of the camera simulator's test pattern: where it
// is and the frame number its counter strip tells.
struct PictureOnScreen {
    QRect rect;
    int frameNumber = -1;
    bool blockWhereTheFrameNumberPutsIt = false;
};

// Finds the test pattern by its yellow and blue bars (the second and the
// seventh of eight), then reads the counter strip along its bottom and
// checks the grey block.
std::optional<PictureOnScreen> findTestPattern(const QImage& screen);

// Why an X-server test cannot run here (no Xvfb, ImageMagick or XTest), or
// nothing. Points this process's pointer and keys at the server.
std::optional<std::string> missingXTool(const Xvfb& x);

// Registers of the camera (cameraInfo) by number, with their values.
using Registers = std::map<std::size_t, std::int16_t>;

// The simulated camera's values of the registers `which` names.
Registers registersOf(const camsim::Simulator& camera, const Registers& which);

}  // namespace programtest
