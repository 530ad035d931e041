/*
 * Runs a program and a private X server as child processes, then judges the program from outside
 * by its printed lines, its files and pixels of the screen. Output flows through Child::collect
 * into a list of whole lines that the waiting methods and menuItemOnScreen search. Pictures flow
 * from grabScreen into MainMenus and findTestPattern, which decide by colour alone. Synthetic
 * clicks and keys go to the server named by this process's DISPLAY, so missingXTool or the test
 * itself has to set that before they are used. Waits are bounded in time, and failures come back
 * as false, null or empty values for the test to report.
 */
#include "program_fixture.h"

#include "platform/profile/profile_file.h"
#include "tools/camsim/test_pattern.h"
#include "x_input.h"

#include <QColor>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>

#include <sys/stat.h>

namespace programtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path deliveredUiTextFile()
{
    return fs::path(KD_SOURCE_DIR) / "localize" / "Lumo.ini";
}

}  // namespace

// An unreadable file and an absent key give the same empty string, so a caller cannot tell them
// apart from the result.
std::string deliveredText(const char* section, const char* key)
{
    const auto bytes = platform::profile::readFileBytes(deliveredUiTextFile());
    return bytes ? platform::ProfileText::lookup(*bytes, section, key).value_or("") : "";
}

// ---- Child ----

Child::Child(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    process_.setProcessEnvironment(env);
    // Only standard output is cut into lines; keeping standard error apart leaves it for errors()
    // and stops it from breaking up a line.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program, args);
    // A failed start does not throw or fail the test here. The caller has to ask started().
    started_ = process_.waitForStarted(10000);
}

Child::~Child()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// The search covers everything printed since the start, so a line that came before the call
// matches at once. The whole line has to be equal, not just its beginning.
bool Child::waitForLine(const std::string& line, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        collect();
        for (const std::string& l : lines_)
            if (l == line)
                return true;
        // Tested only after the lines have been searched: a zero timeout still gets one look, and
        // output that arrived just before the child ended is collected and searched before giving
        // up.
        if (std::chrono::steady_clock::now() >= end || process_.state() == QProcess::NotRunning)
            return false;
        process_.waitForReadyRead(100);
    }
}

// `skip` counts from the child's very first line, not from the last match. Take lines().size()
// before an action and pass it here to ignore what an earlier action printed.
std::optional<std::string> Child::waitForLineStarting(const std::string& prefix, std::chrono::milliseconds timeout,
                                                     std::size_t skip)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        collect();
        for (std::size_t i = skip; i < lines_.size(); ++i)
            if (lines_[i].rfind(prefix, 0) == 0)
                return lines_[i];
        if (std::chrono::steady_clock::now() >= end || process_.state() == QProcess::NotRunning)
            return std::nullopt;
        process_.waitForReadyRead(100);
    }
}

std::optional<int> Child::finish(std::chrono::milliseconds timeout)
{
    const bool ended = process_.waitForFinished(static_cast<int>(timeout.count()));
    if (!ended) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Reading again after the end makes the last output available to lines(), also when the child
    // was killed or crashed.
    collect();
    if (!ended || process_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process_.exitCode();
}

void Child::terminate()
{
    process_.terminate();
    // The child gets ten seconds to act on the polite request before it is killed. The wait that
    // follows collects the killed process and returns at once when it has already ended.
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished(5000);
}

// Takes in what has arrived but does not wait for more. The reference is to the live list, which
// later calls extend, so copy it to keep a snapshot.
const std::vector<std::string>& Child::lines()
{
    collect();
    return lines_;
}

// A read can end in the middle of a line. From "shown A\nhid" the line "shown A" is stored and
// "hid" stays in pending_ until its newline comes, so a final line without a newline never reaches
// lines_.
void Child::collect()
{
    pending_ += process_.readAllStandardOutput().toStdString();
    for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
    }
}

std::vector<std::string> formLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> forms;
    for (const std::string& line : lines)
        if (line.rfind("shown ", 0) == 0 || line.rfind("hidden ", 0) == 0)
            forms.push_back(line);
    return forms;
}

// Matches the beginning of a line, unlike waitForLine: "prompt " finds any line that starts with
// that word and a space.
bool contains(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// ---- Program ----

QProcessEnvironment Program::environment(const char* platform) const
{
    // Starting from the test's own environment keeps such things as PATH; the insertions below
    // replace inherited values of the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("KDM5U_HOME", QString::fromStdString(home.string()));
    // The instance locks in a runtime folder of the test's own.
    fs::create_directories(runtime);
    // create_directories leaves the mode to the umask, so it is set to 0700 explicitly, which is
    // what the XDG specification asks of a runtime folder.
    fs::permissions(runtime, fs::perms::owner_all);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    // Both registry files lie beside the program folder, not in it, and are only named here, not
    // created.
    env.insert("KDM5U_REGISTRY_USER", QString::fromStdString((dir / "user-registry.ini").string()));
    env.insert("KDM5U_REGISTRY_MACHINE", QString::fromStdString((dir / "machine-registry.ini").string()));
    return env;
}

QProcessEnvironment Program::xEnvironment(const QString& display) const
{
    QProcessEnvironment env = environment("xcb");
    env.insert("DISPLAY", display);
    env.remove("WAYLAND_DISPLAY");
    // The X keyboard library hands strndup a name without a terminating NUL
    // (strndup reads at most its length, so this is sound); the sanitizer's
    // strict string checks (on in the sanitizer build's own settings) would
    // stop the program there.
    const QString asan = env.value("ASAN_OPTIONS");
    // Options are separated by colons and a later one wins, so inherited settings stay in force
    // except for this one: "a=1" becomes "a=1:strict_string_checks=0".
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "strict_string_checks=0");
    return env;
}

void Program::expectFreshProgramFolder()
{
    const fs::path ini = home / "Lumo.ini";
    const std::string content = kdtest::readFile(ini);
    EXPECT_NE(content.find("[TimeStamp]"), std::string::npos);
    EXPECT_NE(content.find("[MotionDetection]"), std::string::npos);
    for (const char* absent : {"[timeout]", "[Step]", "[Local]", "[Alarm]"})
        EXPECT_EQ(content.find(absent), std::string::npos) << absent;
    EXPECT_FALSE(fs::exists(home / "inf.$$$"));
    // The instance lock is in the runtime folder, private.
    EXPECT_FALSE(fs::exists(home / "kd-m5u.lock"));
    std::vector<fs::path> locks;
    for (const auto& entry : fs::directory_iterator(runtime))
        locks.push_back(entry.path());
    // Has to be an assertion that returns, because locks[0] is read next and an empty folder would
    // make that access invalid.
    ASSERT_EQ(locks.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(locks[0].c_str(), &st), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ---- Xvfb ----

Xvfb::Xvfb()
{
    const QString binary = QStandardPaths::findExecutable("Xvfb");
    if (binary.isEmpty())
        return;
    // With -displayfd the server picks a free display number itself and writes it to descriptor 1
    // once it is ready, so servers running side by side do not collide. Screen positions in the
    // tests count on the 1024x768 size.
    process_.start(binary, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!process_.waitForStarted(10000))
        return;
    std::string out;
    const auto end = std::chrono::steady_clock::now() + 20s;
    // The number may arrive in pieces, so it is complete only with its newline; "99\n" becomes
    // ":99". On a timeout or an early end of the server display_ stays empty, which is how a
    // failed start shows.
    while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end
           && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput().toStdString();
    }
    if (out.find('\n') != std::string::npos)
        display_ = ":" + QString::fromStdString(out.substr(0, out.find('\n'))).trimmed();
}

Xvfb::~Xvfb()
{
    if (process_.state() != QProcess::NotRunning) {
        // Asked to end first, because a server that is killed outright leaves its lock file and
        // socket behind.
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
}

// Tells only that the binary can be found. Whether the server came up shows in display() not being
// empty.
bool Xvfb::available() const
{
    return !QStandardPaths::findExecutable("Xvfb").isEmpty();
}

// ---- Screen, artefacts, camera ----

fs::path freshArtefact(const char* name)
{
    const fs::path artefacts = fs::path(KD_BINARY_DIR) / "test-artefacts";
    fs::create_directories(artefacts);
    const fs::path file = artefacts / name;
    fs::remove(file);
    return file;
}

QImage grabScreen(const QString& display)
{
    QProcess import;
    import.start(QStringLiteral("import"), {"-display", display, "-window", "root", "png:-"});
    // A missing tool and a timeout both give a null image, as does output that is not a PNG, so
    // callers test isNull() before they read pixels.
    if (!import.waitForFinished(20000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

std::unique_ptr<camsim::Simulator> cameraOnItsOwnPort(std::int16_t type, std::string& address)
{
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 10; ++attempt) {
        camsim::SimulatorOptions options;
        // Gives 127.a.b.c with a and c from 1 to 254 and b from 0 to 255, which stays clear of
        // 127.0.0.1. `address` is overwritten on each attempt, so it is meaningful only when a
        // simulator is returned.
        address = "127." + std::to_string(1 + random() % 254) + "." + std::to_string(random() % 256) + "."
            + std::to_string(1 + random() % 254);
        options.bindAddress = address;
        options.port = 4000;
        options.identity = {12, type, 110};
        auto candidate = std::make_unique<camsim::Simulator>(options);
        if (candidate->start())
            return candidate;
    }
    return nullptr;
}

fs::path writeSimulatorCameraFile(const fs::path& home, const std::string& address)
{
    fs::create_directories(home);
    const fs::path cameraFile = home / "lumo1.dat";
    // The delivered comment text forms the first line, ahead of any section, and lines end in CR
    // LF. FOLDER points back at the program folder itself.
    kdtest::writeFile(cameraFile, deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=Simulator\r\nIPAD=" + address
                                      + "\r\nFOLDER=" + home.string() + "\r\n[step]\r\npantil=15\r\n");
    return cameraFile;
}

QPoint at(QPoint windowTopLeftTwips, QPoint twips)
{
    // The sum is taken in twips before dividing, so rounding happens once: 1500 + 2685 = 4185
    // twips gives pixel 279.
    return (windowTopLeftTwips + twips) / 15;
}

// ---- Menus ----

MainMenus::MainMenus(QString display, QPoint window)
    : display_(std::move(display)),
      fileMenu_(window + QPoint(16, 11)),  // on the caption "File" of the menu bar
      // Where the File and the Setting drop-downs open (the Setting one
      // right of File's, beyond its width).
      underFile_(window + QPoint(0, 30), QSize(90, 90)),
      underSetting_(window + QPoint(220, 30), QSize(80, 140))
{
}

// Has to succeed before a menu is opened, since opened() counts the same pixels in before_ for
// comparison.
bool MainMenus::remember()
{
    // "shown" is told before the server has drawn the window: it stands
    // white before the program paints it, then takes its menu bar's dark
    // colour.
    return kdtest::waitFor(
        [&] {
            before_ = grabScreen(display_);
            if (before_.isNull())
                return false;
            const QColor bar = before_.pixelColor(fileMenu_);
            // Black is the bare root window, where no window is drawn yet; a lightness of 200 or
            // more is the window still unpainted.
            return bar != QColor(Qt::black) && bar.lightness() < 200;
        },
        30s);
}

// Counts how many more near-white pixels the area has than in before_. For File's 90 x 90 area
// more than 2700 must be added, for Setting's 80 x 140 more than 3733.
bool MainMenus::opened(const QImage& screen, const QRect& area) const
{
    const auto whites = [&](const QImage& image) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() >= 235 && c.green() >= 235 && c.blue() >= 235 ? 1 : 0;
            }
        return n;
    };
    // A third of the area: the drop-down may cover white controls of the
    // window (an empty camera list).
    return !screen.isNull() && whites(screen) - whites(before_) > area.width() * area.height() / 3;
}

bool MainMenus::openFile()
{
    if (!apptest::xClick(fileMenu_))
        return false;
    // The click waits in the server's queue while the program is still busy
    // starting up.
    return kdtest::waitFor(
        [&] {
            shown_ = grabScreen(display_);
            return opened(shown_, underFile_);
        },
        60s);
}

bool MainMenus::openSetting()
{
    // Display, right of File, has no drop-down, which would end the
    // keyboard's walk: two to the left instead, round past Help.
    if (!openFile())
        return false;
    if (!apptest::xKey(0xff51) || !apptest::xKey(0xff51))  // Left
        return false;
    return kdtest::waitFor(
        [&] {
            shown_ = grabScreen(display_);
            // File's area must also have lost its white, so a screen caught while File is still
            // open does not pass.
            return opened(shown_, underSetting_) && !opened(shown_, underFile_);
        },
        20s);
}

// Counting starts from whatever the opening left active: with `downs` at 0, Return goes straight
// to that item.
bool chooseItem(int downs)
{
    for (int down = 0; down < downs; ++down)
        if (!apptest::xKey(0xff54))  // Down
            return false;
    return apptest::xKey(0xff0d);  // Return
}

std::optional<QPoint> menuItemOnScreen(Child& program, const std::string& menu, const std::string& item,
                                       std::chrono::milliseconds timeout, std::size_t skip)
{
    // The colon belongs to the prefix, so a menu whose name merely begins with `menu` does not
    // match. Only the first matching line is examined; an item absent from it gives nullopt
    // without further waiting.
    const std::optional<std::string> line = program.waitForLineStarting("menu " + menu + ": ", timeout, skip);
    if (!line)
        return std::nullopt;
    // The 7 is the length of "menu " plus ": ". What remains reads like "Open@120,340 |
    // Close@120,360".
    const QStringList items =
        QString::fromStdString(line->substr(menu.size() + 7)).split(QStringLiteral(" | "), Qt::SkipEmptyParts);
    for (const QString& entry : items) {
        // The last @ separates the position, so an item's own text may contain one.
        const qsizetype at = entry.lastIndexOf(QLatin1Char('@'));
        if (at < 0 || entry.left(at).toStdString() != item)
            continue;
        const QStringList xy = entry.mid(at + 1).split(QLatin1Char(','));
        if (xy.size() == 2)
            return QPoint(xy[0].toInt(), xy[1].toInt());
    }
    return std::nullopt;
}

// ---- Windows on the X server ----

namespace {

// The mapped state, from xwininfo's report on one window.
bool viewable(const QString& display, const QString& id)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {"-display", display, "-id", id});
    if (!info.waitForFinished(20000))
        return false;
    return info.readAllStandardOutput().contains("Map State: IsViewable");
}

}  // namespace

std::vector<XWindow> viewableWindows(const QString& display, const std::function<bool(const XWindow&)>& wanted)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {"-display", display, "-root", "-children"});
    if (!tree.waitForFinished(20000))
        return {};
    // "     0x400007 "Title": ("kd-m5u" "kd-m5u")  480x300+100+500  +100+500"
    static const QRegularExpression child(QStringLiteral(
        R"re(^\s*(0x[0-9a-fA-F]+) (?:"(.*?)"|\(has no name\)):.*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$)re"));
    std::vector<XWindow> found;
    for (const QString& line : QString::fromLocal8Bit(tree.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = child.match(line);
        if (!m.hasMatch())
            continue;
        // Captures 3 and 4 are the size, 7 and 8 the absolute position; 5 and 6 are relative to
        // the parent and unused. The sample line gives a 480 x 300 rectangle at 100, 500. A window
        // without a name gets an empty title.
        XWindow window{m.captured(1), m.captured(2),
                       QRect(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(3).toInt(),
                             m.captured(4).toInt())};
        // `wanted` is asked first because viewable() starts another xwininfo process for each
        // window it checks.
        if (wanted(window) && viewable(display, window.id))
            found.push_back(std::move(window));
    }
    return found;
}

std::optional<XWindow> waitForWindow(const QString& display, const std::function<bool(const XWindow&)>& wanted,
                                     std::chrono::milliseconds timeout)
{
    std::optional<XWindow> window;
    kdtest::waitFor(
        [&] {
            std::vector<XWindow> windows = viewableWindows(display, wanted);
            if (!windows.empty())
                window = windows.front();
            return window.has_value();
        },
        timeout);
    return window;
}

// ---- The camera simulator's picture on the screen ----

namespace {

// The tolerance applies to each channel separately: for yellow (235, 235, 16) red and green may be
// 188 to 255 and blue 0 to 63.
bool near(const QColor& c, int r, int g, int b)
{
    return std::abs(c.red() - r) < 48 && std::abs(c.green() - g) < 48 && std::abs(c.blue() - b) < 48;
}

}  // namespace

std::optional<PictureOnScreen> findTestPattern(const QImage& screen)
{
    // The starting values are beyond the opposite edges so that the first match replaces them.
    // Matching pixels count wherever they lie, so yellow or blue outside the picture would distort
    // the result; crop the screenshot to the window first.
    int yellowLeft = screen.width(), blueRight = -1, top = screen.height(), bottom = -1;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (near(c, 235, 235, 16)) {
                yellowLeft = std::min(yellowLeft, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else if (near(c, 16, 16, 235)) {
                blueRight = std::max(blueRight, x);
            }
        }
    if (blueRight < 0 || bottom < 0)
        return std::nullopt;
    // Yellow to blue spans six of the eight bars, and the bars take seven eighths of the height.
    // With yellow from x = 40, blue ending at 279 and bars 210 high, this gives 240 * 8 / 6 = 320
    // by 210 * 8 / 7 = 240, with the left edge at 40 - 40 = 0.
    const int width = (blueRight + 1 - yellowLeft) * 8 / 6;
    const int barsHeight = bottom - top + 1;
    const int height = barsHeight * 8 / 7;
    PictureOnScreen found;
    found.rect = QRect(yellowLeft - width / 8, top, width, height);
    // A computed rectangle that sticks out at the left or the bottom means the picture is not
    // wholly visible, and the strip could not be read.
    if (found.rect.left() < 0 || found.rect.bottom() >= screen.height())
        return std::nullopt;
    const int stripY = top + barsHeight + (height - barsHeight) / 2;
    int number = 0;
    for (int cell = 0; cell < camsim::kCounterCells; ++cell) {
        // Samples the middle of each cell, away from blurred borders. The leftmost cell is the
        // lowest bit, so frame 100 (64 + 32 + 4) has cells 2, 5 and 6 light.
        const int x = found.rect.left() + (2 * cell + 1) * width / (2 * camsim::kCounterCells);
        if (screen.pixelColor(x, stripY).lightness() > 128)
            number |= 1 << cell;
    }
    found.frameNumber = number;
    const camsim::PatternLayout layout = camsim::patternLayout(width, height, static_cast<std::uint32_t>(number));
    const QColor block = screen.pixelColor(found.rect.left() + layout.blockLeft + layout.blockSide / 2,
                                           top + layout.blockTop + layout.blockSide / 2);
    // A second check on the number read: the grey block's place is computed from it. A mismatch
    // only clears this flag; the picture is still returned.
    found.blockWhereTheFrameNumberPutsIt = near(block, 128, 128, 128);
    return found;
}

// ---- X-server tests, camera registers ----

std::optional<std::string> missingXTool(const Xvfb& x)
{
    if (!x.available())
        return "Xvfb is not installed";
    if (QStandardPaths::findExecutable("import").isEmpty())
        return "ImageMagick's import is not installed";
    if (x.display().isEmpty())
        return std::nullopt;  // reported by the test as a failure
    ::setenv("DISPLAY", x.display().toLocal8Bit().constData(), 1);
    // Asked only after DISPLAY is set, since the call takes no display of its own.
    if (!apptest::xInputAvailable())
        return "no XTest on the X server";
    return std::nullopt;
}

// Only the keys of `which` matter; its values are ignored. All values come from one copy of the
// state, and the result can be compared directly with a map of expected values. Each key has to be
// a valid index of cameraInfo.
Registers registersOf(const camsim::Simulator& camera, const Registers& which)
{
    const camsim::CameraState state = camera.state();
    Registers values;
    for (const auto& entry : which)
        values[entry.first] = state.cameraInfo[entry.first];
    return values;
}

bool saveScreen(const QString& display, const char* name)
{
    const QImage screen = grabScreen(display);
    return !screen.isNull() && screen.save(QString::fromStdString(freshArtefact(name).string()), "PNG");
}

QPoint centreOf(QRect twips)
{
    // Half the width is added instead of using QRect::center(), whose inclusive right edge would
    // give 194 rather than 195 for a width of 390.
    return twips.topLeft() + QPoint(twips.width() / 2, twips.height() / 2);
}

bool typeText(const std::string& text)
{
    for (const char c : text)
        if (!apptest::xKey(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace programtest
