/*
 * Drives a stream server and a control host as two child processes and judges them by their logs,
 * by grabs of the screen and by the capture files on disk. SetUp starts the server first, because
 * the port it prints goes into the host's script, and then waits for a running view with a
 * picture. Commands go to the host as lines, and run() finds the reply among the lines printed
 * after it; the button polls build on that. TearDown ends the host before the server and keeps
 * both logs.
 */
#include "viewer_fixture.h"

#include "x_input.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace viewertest {

namespace {

// The whole lines of `text` from byte `from` on (a line still being
// written is left out).
std::vector<std::string> linesFrom(const std::string& text, std::size_t from)
{
    // From byte 2 of "a\nbc\nd" this gives only "bc"; "d" has no line break yet and shows up in a
    // later call.
    std::vector<std::string> lines;
    for (std::size_t start = std::min(from, text.size()), end = text.find('\n', start); end != std::string::npos;
         start = end + 1, end = text.find('\n', start))
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string testName()
{
    // Null outside a running test. For a parameterised test the name holds a slash, such as
    // "TheViewReconnectsAndGoesOn/junk".
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? info->name() : "unknown";
}

}  // namespace

bool Probe::hasMpeg4Video() const
{
    // The codec as ffprobe names it, or the tag ASF files carry for it.
    const auto has = [](const std::vector<std::string>& list, std::initializer_list<const char*> names) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& s) {
            return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
        });
    };
    return has(codecs, {"mpeg4"}) || has(tags, {"M4S2", "MP4S", "mp4s", "m4s2"});
}

Probe probe(const fs::path& file)
{
    Probe p;
    QProcess process;
    // Error text lands in the same output, so a failed expectation can print it; the parser below
    // ignores lines without a known key.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable("ffprobe"),
                  {"-v", "error", "-show_entries", "stream=codec_name,codec_tag_string:format=duration", "-of",
                   "default=nw=1", QString::fromStdString(file.string())});
    // Also false when the program could not be started; the Probe then keeps its default exit
    // code.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        p.output = "ffprobe did not finish";
        return p;
    }
    // After a crash QProcess's exit code means nothing, so -1 stands for it and cannot pass as 0.
    p.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    p.output = process.readAll().toStdString();
    for (const std::string& line : linesFrom(p.output, 0)) {
        // The offsets 11, 17 and 9 are the lengths of the keys. "duration=3.600000" gives 3.6, and
        // a value that is not a number gives 0.
        if (line.rfind("codec_name=", 0) == 0)
            p.codecs.push_back(line.substr(11));
        else if (line.rfind("codec_tag_string=", 0) == 0)
            p.tags.push_back(line.substr(17));
        else if (line.rfind("duration=", 0) == 0)
            p.duration = std::atof(line.c_str() + 9);
    }
    return p;
}

bool hasContent(const QImage& picture)
{
    if (picture.isNull())
        return false;
    std::set<int> levels;
    int lowest = 255, highest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            levels.insert(grey);
            lowest = std::min(lowest, grey);
            highest = std::max(highest, grey);
        }
    }
    // Both conditions are needed: black text on white spans 255 but may have few levels, while a
    // faint gradient from 100 to 140 has 41 levels but spans only 40.
    return levels.size() >= 32 && highest - lowest >= 80;
}

double changedShare(const QImage& a, const QImage& b)
{
    // A failed grab or a changed size counts as no change, so it cannot pass for a moving picture.
    // It also keeps b.pixel() in range and the division below away from zero.
    if (a.isNull() || a.size() != b.size())
        return 0;
    long changed = 0;
    // A grey difference of 16 is ignored and 17 counts. In a 100 x 100 picture, 600 such pixels
    // give a share of 0.06.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 16 ? 1 : 0;
    return static_cast<double>(changed) / (static_cast<double>(a.width()) * a.height());
}

void ViewerEndToEnd::SetUp()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        KD_MISSING_TOOL() << "no X server (Xvfb is not installed)";
    // A failed assertion here skips the test body, but TearDown still runs, which is why it checks
    // what was started.
    ASSERT_TRUE(startServer()) << server.err();
    const std::string& ready = server.out();
    const auto port = static_cast<std::uint16_t>(std::stoi(ready.substr(ready.find("ready ") + 6)));
    ASSERT_TRUE(startHost(port)) << host.out() << host.err();

    // AutoPlay 1: the control opens the session and starts the view by
    // itself once it is shown.
    if (!viewStartsAtOnce)
        return;
    ASSERT_TRUE(waitForButtons(kViewBit, kViewBit, 30s))
        << "the view did not start\n" << host.out() << host.err() << server.err();
    // The view bit alone does not show that anything is drawn. The tests compare later grabs, so
    // they start from a real picture.
    ASSERT_TRUE(kdtest::waitFor([&] { return hasContent(grab(kVideoArea)); }, 20s))
        << "no picture in the video area\n" << host.out();
}

bool ViewerEndToEnd::startServer()
{
    // A stream that lasts through the whole test (the server makes it
    // before it answers PLAY, and the control waits 10 s for its header: a
    // much longer one makes the start fail on a slow build). The program
    // ends itself at the latest after its lifetime.
    QStringList arguments{"--address", "127.0.0.1", "--port", "0", "--size", "352x288", "--stream-seconds", "60",
                          "--lifetime", "300"};
    // Derived fixtures fill this in their constructors, before SetUp runs.
    for (const std::string& option : serverOptions)
        arguments << QString::fromStdString(option);
    if (!server.start(QString::fromUtf8(STREAMSIM_EXE), arguments, QProcessEnvironment::systemEnvironment()))
        return false;
    return server.waitUntil(
        [](const std::string& out, const std::string&) {
            // The line break matters: SetUp parses the number as soon as this wait ends, and
            // output cut off after "ready 85" would give port 85 instead of 8554.
            const std::size_t at = out.find("ready ");
            return at != std::string::npos && out.find('\n', at) != std::string::npos;
        },
        30s);
}

bool ViewerEndToEnd::startHost(std::uint16_t port)
{
    // The host on the test's X server (the environment the test's main
    // set), with a private registry and home.
    QProcessEnvironment env = hostEnvironment;
    env.insert("KDM5U_REGISTRY_USER", QString::fromStdString((home / "user.ini").string()));
    env.insert("KDM5U_REGISTRY_MACHINE", QString::fromStdString((home / "machine.ini").string()));
    env.insert("KDM5U_HOME", QString::fromStdString(home.path().string()));
    if (!host.start(QString::fromUtf8(AXHOST_EXE),
                    {"--load", QString::fromUtf8(LUMO_STREAM_LIBRARY_FILE), "--show", "QUIMBREL.QuimbrelCtrl.1", "-"},
                    env))
        return false;
    // The address last: with it the control has all it needs to start.
    host.send("set ServerRtspPort " + std::to_string(port));
    host.send("set FolderPath \"" + captures.path().string() + "\"");
    host.send("set AutoPlay 1");
    host.send("set ServerIpAddress 127.0.0.1");
    // A start that waits for its first data holds the host a while.
    const std::optional<std::string> at = run("window", "window at ", 60s);
    // "window at 10 20" makes the origin (10, 20). Both numbers must be there, and the window must
    // stay in place afterwards, since grab() and click() add this origin to their rectangles.
    int x = 0, y = 0;
    if (!at || std::sscanf(at->c_str(), "window at %d %d", &x, &y) != 2)
        return false;
    origin = QPoint(x, y);
    return true;
}

void ViewerEndToEnd::TearDown()
{
    // SetUp can leave before either program was started, for instance without an X server.
    if (!host.started() && !server.started())
        return;
    // The parent is taken from a full artefact name because the slash in a parameterised test's
    // name adds a folder level.
    fs::create_directories(artefact("").parent_path());
    if (host.started()) {
        host.send("quit");
        // An empty result, from a host that was killed or crashed, is not equal to 0 and so fails
        // the expectation below.
        const std::optional<int> hostExit = host.finish(20s);
        kdtest::writeFile(artefact("axhost.txt"), host.out() + "\n---- stderr ----\n" + host.err());
        // Nothing in these runs asks the operator anything: a prompt is an
        // error message of the control.
        if (!promptsExpected)
            EXPECT_EQ(prompts(), std::vector<std::string>{}) << host.out();
        // The host closes the control (and its view) and ends by itself;
        // every script line succeeded.
        EXPECT_EQ(hostExit, 0) << host.out() << host.err();
    }
    if (server.started()) {
        const std::optional<int> serverExit = server.finish(10s);
        kdtest::writeFile(artefact("streamsim.txt"), server.err());
        EXPECT_EQ(serverExit, 0) << server.err();
    }
    // The error code keeps a missing log or a failed copy from throwing; the log is an extra and
    // decides nothing.
    std::error_code ec;
    if (fs::exists(captures / "Log.txt", ec))
        fs::copy_file(captures / "Log.txt", artefact("Log.txt"), fs::copy_options::overwrite_existing, ec);
}

std::optional<std::string> ViewerEndToEnd::run(const std::string& line, const std::string& result,
                                               std::chrono::milliseconds timeout)
{
    // Taken before sending, so an older reply with the same beginning cannot match. Repeated
    // button polls print the same prefix each time and depend on this.
    const std::size_t mark = host.out().size();
    host.send(line);
    std::optional<std::string> found;
    host.waitUntil(
        [&](const std::string& out, const std::string&) {
            for (const std::string& l : linesFrom(out, mark)) {
                // An error line ends the wait at once instead of letting the time run out.
                if (l.rfind(result, 0) == 0 || l.rfind("error: ", 0) == 0) {
                    found = l;
                    return true;
                }
            }
            return false;
        },
        timeout);
    // An error reply records a test failure here; a time-out only returns nothing and leaves the
    // verdict to the caller.
    if (found && found->rfind("error: ", 0) == 0) {
        ADD_FAILURE() << line << ": " << *found;
        return std::nullopt;
    }
    return found;
}

std::optional<std::int32_t> ViewerEndToEnd::buttonState()
{
    const std::optional<std::string> line = run("call GetButtonState", "GetButtonState -> ");
    long value = 0;
    // Text after the number, such as a type in brackets, is ignored.
    if (!line || std::sscanf(line->c_str(), "GetButtonState -> %ld", &value) != 1)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool ViewerEndToEnd::waitForButtons(std::int32_t mask, std::int32_t expected, std::chrono::milliseconds timeout)
{
    // Bits outside the mask are ignored, and `expected` must lie within it or nothing can match.
    // With capture and view in the mask and only view expected, this waits for the capture to stop
    // while the view stays on. A poll that gets an error reply fails the test even if a later poll
    // succeeds.
    return kdtest::waitFor(
        [&] {
            const std::optional<std::int32_t> state = buttonState();
            if (state && (*state & mask) == expected)
                return true;
            kdtest::pumpEvents(100ms);
            return false;
        },
        timeout);
}

QImage ViewerEndToEnd::grab(const QRect& rect) const
{
    // Window 0 means the screen itself, so the grab shows what is visible there, including
    // anything that covers the control.
    const QRect onScreen = rect.translated(origin);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
        .toImage();
}

void ViewerEndToEnd::click(const QRect& rect) const
{
    // On failure this returns from click() only; the calling test runs on.
    ASSERT_TRUE(apptest::xClick(origin + rect.center())) << "no XTest on the X server";
}

std::vector<fs::path> ViewerEndToEnd::captureFiles() const
{
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be read gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(captures.path(), ec))
        if (entry.path().extension() == ".asf")
            files.push_back(entry.path());
    // Directory order is unspecified; sorted lists can be compared directly with an expected one.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<fs::path> ViewerEndToEnd::waitForNewCapture(const std::vector<fs::path>& before,
                                                          std::chrono::milliseconds timeout)
{
    std::optional<fs::path> found;
    // `before` must be read ahead of the action that starts the capture, or the new file counts as
    // old. If several are new, the last in sorted order is returned.
    kdtest::waitFor(
        [&] {
            for (const fs::path& file : captureFiles())
                if (std::find(before.begin(), before.end(), file) == before.end())
                    found = file;
            return found.has_value();
        },
        timeout);
    return found;
}

bool ViewerEndToEnd::keepsGrowing(const fs::path& file, int steps, std::chrono::milliseconds step)
{
    std::error_code ec;
    std::uintmax_t last = fs::file_size(file, ec);
    bool grew = !ec;
    // Growth is required in each step: sizes 100, 150, 150, 200 fail. The loop does not stop
    // early, because callers rely on the full time passing, 4 x 900 ms = 3.6 s of capture.
    for (int i = 0; i < steps; ++i) {
        kdtest::pumpEvents(step);
        const std::uintmax_t size = fs::file_size(file, ec);
        grew = grew && !ec && size > last;
        last = size;
    }
    return grew;
}

bool ViewerEndToEnd::waitUntilSettled(const fs::path& file, std::chrono::milliseconds timeout)
{
    std::error_code ec;
    return kdtest::waitFor(
        [&] {
            const std::uintmax_t before = fs::file_size(file, ec);
            kdtest::pumpEvents(1000ms);
            // Each size call overwrites `ec`, so it is tested after both. For a missing file both
            // calls return the same error value, which would otherwise look settled.
            return !ec && fs::file_size(file, ec) == before && !ec;
        },
        timeout);
}

std::vector<int> ViewerEndToEnd::respStatuses()
{
    std::vector<int> statuses;
    // The order of the log and any duplicates are kept, since the tests compare the whole
    // sequence. "RespStatus: 501" gives 501; the 12 skips the label, and requests without it add
    // nothing.
    for (const std::string& line : linesFrom(server.err(), 0)) {
        if (line.rfind("request SET_PARAMETER", 0) != 0)
            continue;
        const std::size_t at = line.find("RespStatus: ");
        if (at != std::string::npos)
            statuses.push_back(std::atoi(line.c_str() + at + 12));
    }
    return statuses;
}

fs::path ViewerEndToEnd::artefact(const std::string& name) const
{
    // The test's name keeps tests apart, while a repeated run of the same test writes to the same
    // paths.
    return fs::path(KD_BINARY_DIR) / "test-artefacts" / ("stream_viewer_endtoend_" + testName() + "_" + name);
}

std::vector<std::string> ViewerEndToEnd::prompts()
{
    std::vector<std::string> found;
    for (const std::string& line : linesFrom(host.out(), 0))
        if (line.rfind("prompt: ", 0) == 0)
            found.push_back(line);
    return found;
}

int ViewerEndToEnd::requestsIn(const std::string& err, const std::string& method)
{
    // streamsim logs each request as "request <escaped bytes>".
    int n = 0;
    // The space after the method makes it match as a whole word, and a request still being written
    // is not counted yet.
    for (const std::string& line : linesFrom(err, 0))
        n += line.rfind("request " + method + " ", 0) == 0 ? 1 : 0;
    return n;
}

int ViewerEndToEnd::requestsOf(const std::string& method)
{
    return requestsIn(server.err(), method);
}

}  // namespace viewertest
