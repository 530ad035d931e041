// The real axhost executable as a child process: it loads the test control
// library (by --load or through its registry entry), runs a script and prints;
// with the camera control library and a simulated camera, a message box of
// the control is answered from the script instead of waiting.

#include "platform/automation/registration.h"
#include "test_calc.h"
#include "test_support.h"
#include "tools/camsim/simulator.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// What one run of the child gave. The defaults are what a test sees when the child does not start:
// not finished, exit code -1, no output.
struct Result {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs axhost with a private registry and the offscreen platform; bounded by
// a time-out, after which the child is killed.
class AxhostProcess : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so tests do not see each other's registry
    // files, while several runs within one test share them.
    kdtest::TempDir dir;

    // The child inherits the test's own environment with these four entries replaced, so it still
    // finds libraries and tools through the inherited ones.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KDM5U_REGISTRY_USER", QString::fromStdString((dir / "user.ini").string()));
        env.insert("KDM5U_REGISTRY_MACHINE", QString::fromStdString((dir / "machine.ini").string()));
        env.insert("KDM5U_HOME", QString::fromStdString(dir.path().string()));
        return env;
    }

    // Blocks for the whole life of the child: start, script into its stdin, end, then collecting
    // the output. A child that overruns its time comes back with finished false, so tests assert
    // finished first and look at the exit code and the output after that.
    Result runAxhost(const QStringList& args, const std::string& stdinText)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(AXHOST_EXE, args);
        Result r;
        if (!process.waitForStarted(10000))
            return r;
        process.write(stdinText.data(), static_cast<qint64>(stdinText.size()));
        // Ends the child's stdin once the text is written; without it a host that reads its script
        // from there would go on waiting for more lines.
        process.closeWriteChannel();
        r.finished = process.waitForFinished(60000);
        if (!r.finished) {
            process.kill();
            // Waits for the killed child to be gone before its output is collected and the
            // QProcess is destroyed.
            process.waitForFinished(5000);
        }
        // A crashed or killed child has no exit code of its own; -1 keeps it apart from the 0, 1
        // and 2 that the tests expect.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        return r;
    }
};

// The buffer of three bytes makes FillTable return 101 and leave it zeroed, yet the exit code
// stays 0: a method's own return value is not a failed line. The ChangePanTilt event prints before
// the result of FireChange because it fires while the call is still running.
TEST_F(AxhostProcess, RunsAScriptFromStdinWithALoadedLibrary)
{
    const std::string script = "# drive the control\n"
                               "set Value 500\n"
                               "get Value\n"
                               "call GetVersion out:I2 out:I2\n"
                               "call FillTable bytes:3\n"
                               "call FireChange 12 -3\n"
                               "call StartTicker 5 1\n"
                               "waitevent Tick 10000\n"
                               "quit\n";
    // No script file follows the ProgID, so the host takes the script from stdin.
    const Result r = runAxhost({"--load", TESTCALC_PLUGIN, "Test.Calc.1"}, script);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Value = 500 (I4)\n"
                     "GetVersion -> 0 (I2) [TypeNumber=11 (I2), ProgramVersion=300 (I2)]\n"
                     "FillTable -> 101 (I2) [Table=000000 (Bytes)]\n"
                     "event ChangePanTilt(Pan=12 (I4), Tilt=-3 (I4))\n"
                     "FireChange -> 0 (I2)\n"
                     "StartTicker -> 0 (I2)\n"
                     "event Tick(Number=1 (I4))\n");
}

// The control is named by its identifier in braces instead of the ProgID. The first line fails,
// the two after it still run, and the failure shows in the exit code at the end: 1 for a failed
// line, against 2 for a host that could not start its work.
TEST_F(AxhostProcess, FailedLineGivesANonZeroExit)
{
    const Result r = runAxhost({"--load", TESTCALC_PLUGIN, "{6c1d9a20-3f4b-4e8a-9b7c-2d5e8f1a0b3c}"},
                               "get Password\nset Value 2\nget Value\n");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "error: line 1: Password: property cannot be read\nValue = 2 (I4)\n");
}

TEST_F(AxhostProcess, LoadsAControlThroughItsRegistryEntry)
{
    // Unknown to the host until it finds the module in the registry.
    const Result missing = runAxhost({"Test.Calc.1"}, "");
    // Both runs use the same user.ini in dir. This one finds no entry there; the later one finds
    // what registerServer has written in between.
    ASSERT_TRUE(missing.finished);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("not registered"), std::string::npos) << missing.err;

    // Register the library in the child's registry store.
    const char* previous = std::getenv("KDM5U_REGISTRY_USER");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    // registerServer runs in this process, not in the child, so the variable must name the same
    // file that environment() hands to the child.
    setenv("KDM5U_REGISTRY_USER", (dir / "user.ini").c_str(), 1);
    const bool registered =
        platform::automation::registerServer({testcontrol::calcClassInfo()}, TESTCALC_PLUGIN, {});
    if (saved)
        setenv("KDM5U_REGISTRY_USER", saved->c_str(), 1);
    else
        unsetenv("KDM5U_REGISTRY_USER");
    // Checked only after the variable is back in place: a failed ASSERT leaves the test at once
    // and would otherwise leave the changed value to later tests.
    ASSERT_TRUE(registered);

    // Without --load the module can come only from the registry entry, and the lower-case ProgID
    // shows that the lookup ignores case. An out: without a type takes the declared one, here I4.
    const Result r = runAxhost({"test.calc.1"}, "call Add 40 2 out:\n");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Add -> 0 (I2) [sum=42 (I4)]\n");
}

// The script comes from a file here, so stdin gets no text. The host closes by itself through
// --quit-after, and the test reads the picture only after the child has ended, when the file is
// complete.
TEST_F(AxhostProcess, ShowsTheControlAndSavesAScreenshot)
{
    const std::string png = (dir / "shot.png").string();
    const std::string scriptFile = (dir / "script.txt").string();
    kdtest::writeFile(scriptFile, "set Value 1\nget Value\n");
    const Result r = runAxhost({"--load", TESTCALC_PLUGIN, "--show", "--screenshot", QString::fromStdString(png),
                                "--quit-after", "300", "Test.Calc.1", QString::fromStdString(scriptFile)},
                               "");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Value = 1 (I4)\n");

    QImage image;
    // The format is named, so a file in another image format fails here even if Qt could read it.
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    EXPECT_EQ(image.size(), QSize(320, 240)) << "the widget's size hint";
    // The control's widget painted the window.
    EXPECT_EQ(image.pixelColor(160, 120), QColor(20, 40, 160));
}

// The lines of `text` that are not events.
std::vector<std::string> linesButEvents(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline still counts: "a\nb" and "a\nb\n" both give a and b. Empty
        // lines in the middle are kept.
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A search from the end that may start no later than position 0 matches only at the
        // beginning, so this is a prefix test.
        if (line.rfind("event ", 0) != 0)
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Drives the host by hand instead of through runAxhost, which writes the whole script and closes
// stdin before it waits. Here stdin stays open, so the next line is sent only after the output of
// the one before has been seen.
TEST_F(AxhostProcess, WhileItWaitsForStdinTheShownControlRunsAndAnswersWindowAndScreenshot)
{
    // The script comes line by line, as a test driving the host would send
    // it: between lines the event loop runs, so a Tick fires and prints
    // before the next line is there.
    QProcess process;
    process.setProcessEnvironment(environment());
    // The "-" takes the place of the script file and stands for stdin.
    process.start(AXHOST_EXE, {"--load", TESTCALC_PLUGIN, "--show", "Test.Calc.1", "-"});
    ASSERT_TRUE(process.waitForStarted(10000));
    std::string out;
    // Adds what has arrived to out and searches the whole of it, so a text also counts when an
    // earlier read brought it in. Reading inside the predicate is needed because output may come
    // in pieces.
    auto waitForOutput = [&](const std::string& text) {
        return kdtest::waitFor(
            [&] {
                out += process.readAllStandardOutput().toStdString();
                return out.find(text) != std::string::npos;
            },
            std::chrono::milliseconds(20000));
    };
    process.write("call StartTicker 50 1\n");
    EXPECT_TRUE(waitForOutput("event Tick(Number=1 (I4))\n")) << out;

    const std::string png = (dir / "shot.png").string();
    // The path is quoted so that a blank in the temp folder's name does not split it into two
    // arguments.
    process.write(("window\nscreenshot \"" + png + "\"\n").c_str());
    // Matches only the start of the line; the path after it may come in a later piece, which the
    // read after the child's end picks up.
    EXPECT_TRUE(waitForOutput("screenshot -> ")) << out;
    process.write("quit\n");
    const bool finished = process.waitForFinished(20000);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(finished) << out;
    out += process.readAllStandardOutput().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // The Tick may print before or after other lines, so events are dropped before lines are
    // compared by position.
    const std::vector<std::string> lines = linesButEvents(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(lines[0], "StartTicker -> 0 (I2)");
    int x = -1, y = -1;
    // Where the window lands is up to the platform, so the test asks only that two numbers can be
    // read.
    EXPECT_EQ(std::sscanf(lines[1].c_str(), "window at %d %d", &x, &y), 2) << lines[1];
    EXPECT_EQ(lines[2], "screenshot -> \"" + png + "\"");
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(20, 40, 160));
}

TEST_F(AxhostProcess, TheCameraControlsMessageBoxIsAnsweredFromTheScript)
{
    // A camera whose capture speed is out of range: StartDownloading says so
    // in a message box, then streams at 30 frames per second.
    camsim::SimulatorOptions options;
    options.startFlagSet = false;
    camsim::Simulator sim(options);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    sim.updateState([](camsim::CameraState& s) { s.identity = {5, 0, 100}; });
    const std::string setUp = "set RemoteIPAddress " + sim.address() + "\nset CameraPort "
                              + std::to_string(sim.port()) + "\nset Timeout 300\n";
    // The line breaks of the message print as backslash and n, which keeps a prompt on one output
    // line. The empty quotes are the box's caption.
    const std::string prompt = "prompt: message \"\" \"KD-P8(U) Internal ERROR!\\nFrameRate setting is out of "
                               "range.\\nFrameRate will be 30fps automatically.\" -> ";
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> expected;
        int exitCode;
    };
    // A misfit answer does not stop the call: the box takes its default button OK,
    // StartDownloading still returns 0, and only the error line and exit code 1 tell the third
    // case from the others.
    const Case cases[] = {
        {"no answer queued: the default button", setUp + "call StartDownloading\ncall StopDownloading\n",
         {prompt + "OK", "StartDownloading -> 0 (I2)", "StopDownloading -> 0 (I2)"}, 0},
        {"an answer queued", setUp + "answer ok\ncall StartDownloading\ncall StopDownloading\n",
         {prompt + "OK", "StartDownloading -> 0 (I2)", "StopDownloading -> 0 (I2)"}, 0},
        {"an answer the box does not offer",
         setUp + "answer Retry\ncall StartDownloading\ncall StopDownloading\n",
         {prompt + "OK",
          "error: line 5: answer \"Retry\" does not fit the message \"\": the prompt has no button 'Retry'",
          "StartDownloading -> 0 (I2)", "StopDownloading -> 0 (I2)"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every run sets the camera's speed to 30 frames per second: out of
        // range again for the next one.
        sim.updateState([](camsim::CameraState& s) { s.frameRateCode = 40; });
        // A host that waits for a user is killed when runAxhost's time is up.
        const Result r = runAxhost({"--load", LUMO_LIBRARY_FILE, "LUMO.LumoCtrl.1"}, c.script);
        ASSERT_TRUE(r.finished) << "the host waited: " << r.out;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Streaming may fire events at moments that differ from run to run, so only the other
        // lines are compared.
        EXPECT_EQ(linesButEvents(r.out), c.expected) << r.out;
    }
}

// One answer is queued for two properties commands. The first takes the OK, the second finds the
// queue empty and ends with Cancel, the default of this dialog.
TEST_F(AxhostProcess, ThePropertiesCommandOpensTheStreamingControlsPages)
{
    // The pages load the properties and save them back on OK: what was set
    // before stays; Cancel saves nothing.
    const Result r = runAxhost({"--load", LUMO_STREAM_LIBRARY_FILE, "QUIMBREL.QuimbrelCtrl.1"},
                               "set AutoPlay 3\nset Zoom 4\nanswer OK\nproperties\nget AutoPlay\nget Zoom\n"
                               "properties\n");
    ASSERT_TRUE(r.finished) << "the host waited: " << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string prompt = "prompt: dialog \"Quimbrel Properties\" \"PropertyPages\" -> ";
    std::vector<std::string> lines = linesButEvents(r.out);
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("set "); });
    EXPECT_EQ(lines, (std::vector<std::string>{prompt + "OK", "properties -> OK", "AutoPlay = 3 (I4)",
                                               "Zoom = 4 (I4)", prompt + "Cancel", "properties -> Cancel"}))
        << r.out;
}

// A host that cannot begin reports on stderr and leaves stdout empty, so a caller can tell this
// from a script whose lines failed, which gives 1.
TEST_F(AxhostProcess, BadStartIsExitCodeTwo)
{
    struct Case {
        const char* what;
        QStringList args;
    };
    // dir is fresh, so neither none.so nor none.txt exists. Apart from the first, each case has
    // otherwise complete arguments, so the exit code comes from the one fault it names.
    const Case cases[] = {
        {"no ProgID", {}},
        {"library that does not load", {"--load", QString::fromStdString((dir / "none.so").string()), "Test.Calc.1"}},
        {"script that does not open", {"--load", TESTCALC_PLUGIN, "Test.Calc.1",
                                       QString::fromStdString((dir / "none.txt").string())}},
        {"bad --quit-after", {"--quit-after", "soon", "--load", TESTCALC_PLUGIN, "Test.Calc.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = runAxhost(c.args, "");
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
