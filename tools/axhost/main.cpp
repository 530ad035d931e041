// axhost: a command-line automation host. Creates a control by ProgID (or
// CLSID), runs a script against it from a file or stdin, and prints results
// and events; the control's prompts (message boxes, dialogs, choosers) are
// answered from the script and printed, so a run never waits for a user. It
// can show the control in a window and save a screenshot.
//
//   axhost [--load LIB]... [--show] [--screenshot FILE] [--quit-after MS] PROGID [SCRIPT]
//
// Exit status: 0 when every script line succeeded, 1 when a line failed (or
// the screenshot could not be written), 2 when the host could not start
// (bad options, a library or the control that cannot be loaded or created).

#include "platform/automation/class_loader.h"
#include "script_host.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <thread>

namespace {

void printLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printError(const std::string& what)
{
    std::fprintf(stderr, "axhost: %s\n", what.c_str());
}

// The top-level window that holds the control's widget.
std::unique_ptr<QWidget> makeWindow(QWidget* controlWidget, const QString& title)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QSize size(640, 480);
    if (controlWidget) {
        layout->addWidget(controlWidget);
        if (controlWidget->sizeHint().isValid())
            size = controlWidget->sizeHint();
    }
    window->resize(size);
    window->show();
    return window;
}

bool saveScreenshot(QWidget& window, const QString& file)
{
    QCoreApplication::processEvents();
    return window.grab().save(file, "PNG");
}

// Where `control` (or the window, for a control without a widget) is on the
// screen, once the window server shows the window; nothing when it did not
// come on the screen within five seconds.
std::optional<QPoint> controlPosition(QWidget& window, QWidget* control)
{
    QElapsedTimer clock;
    clock.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (clock.elapsed() > 5000)
            return std::nullopt;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QCoreApplication::processEvents();
    return (control ? control : &window)->mapToGlobal(QPoint(0, 0));
}

// Standard input as the script reads it: while no byte is there, the event
// loop runs (the control keeps drawing, taking input and firing events);
// the end of input, a read error or `stopped` turning true end the script.
class PumpingInput : public std::streambuf {
public:
    explicit PumpingInput(std::function<bool()> stopped) : stopped_(std::move(stopped)) {}

protected:
    int_type underflow() override
    {
        while (gptr() == egptr()) {
            if (stopped_())
                return traits_type::eof();
            pollfd in{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&in, 1, 10);
            if (ready < 0 && errno != EINTR)
                return traits_type::eof();
            if (ready <= 0) {
                QCoreApplication::processEvents();
                continue;
            }
            const ssize_t n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return traits_type::eof();
            setg(buffer_, buffer_, buffer_ + n);
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    std::function<bool()> stopped_;
    char buffer_[4096];
};

}  // namespace

int main(int argc, char** argv)
{
    // Without a display, run on the offscreen platform rather than fail: the
    // host needs a GUI thread and an event loop, not a screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName("axhost");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Automation host: creates a control by ProgID or CLSID and runs a script against it\n"
                "(from SCRIPT, or stdin when SCRIPT is missing or \"-\"). The control's prompts are\n"
                "answered from the script (see answer below) and never wait for a user. While the host\n"
                "waits for the next line on stdin, the event loop runs: events print, a shown control\n"
                "keeps drawing and taking input.\n\n")
        + axhost::kScriptHelp);
    parser.addHelpOption();
    const QCommandLineOption loadOption("load", "Load a control library first (repeatable).", "lib");
    const QCommandLineOption showOption("show", "Show the control's widget in a window and keep running.");
    const QCommandLineOption screenshotOption(
        "screenshot", "Save the window as a PNG after the script (or at --quit-after); implies --show.", "file");
    const QCommandLineOption quitAfterOption("quit-after", "End the host after this many milliseconds.", "ms");
    parser.addOptions({loadOption, showOption, screenshotOption, quitAfterOption});
    parser.addPositionalArgument("PROGID", "ProgID or CLSID of the control.");
    parser.addPositionalArgument("SCRIPT", "Script file (default: stdin).", "[SCRIPT]");
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.size() > 2) {
        printError("usage: axhost [--load LIB]... [--show] [--screenshot FILE] [--quit-after MS] PROGID [SCRIPT]");
        return 2;
    }
    int quitAfter = -1;
    if (parser.isSet(quitAfterOption)) {
        bool ok = false;
        quitAfter = parser.value(quitAfterOption).toInt(&ok);
        if (!ok || quitAfter < 0) {
            printError("--quit-after takes a number of milliseconds");
            return 2;
        }
    }
    const QString screenshot = parser.value(screenshotOption);
    const bool show = parser.isSet(showOption) || !screenshot.isEmpty();

    for (const QString& lib : parser.values(loadOption)) {
        std::string error;
        if (!platform::automation::loadControlLibrary(lib.toStdString(), &error)) {
            printError("cannot load " + lib.toStdString() + ": " + error);
            return 2;
        }
    }

    const std::string progId = positional[0].toStdString();
    std::string error;
    std::unique_ptr<platform::automation::AutomationObject> control =
        platform::automation::createControl(progId, &error);
    if (!control) {
        printError(error);
        return 2;
    }

    std::ifstream scriptFile;
    const bool fromStdin = positional.size() < 2 || positional[1] == "-";
    if (!fromStdin) {
        scriptFile.open(positional[1].toStdString());
        if (!scriptFile) {
            printError("cannot open script " + positional[1].toStdString());
            return 2;
        }
    }

    std::unique_ptr<QWidget> window;
    if (show)
        window = makeWindow(control->widget(), "axhost - " + positional[0]);

    axhost::ScriptHost host(*control, printLine);
    if (window) {
        QWidget* shown = window.get();
        QWidget* controlWidget = control->widget();
        host.setWindow({[shown, controlWidget] { return controlPosition(*shown, controlWidget); },
                        [shown](const std::string& file) {
                            return saveScreenshot(*shown, QString::fromStdString(file));
                        }});
    }
    bool screenshotFailed = false;
    bool screenshotTaken = false;
    auto takeScreenshot = [&] {
        if (screenshot.isEmpty() || screenshotTaken || !window)
            return;
        screenshotTaken = true;
        if (!saveScreenshot(*window, screenshot)) {
            printError("cannot write screenshot " + screenshot.toStdString());
            screenshotFailed = true;
        }
    };

    QTimer quitTimer;
    bool timeUp = false;
    if (quitAfter >= 0) {
        quitTimer.setSingleShot(true);
        QObject::connect(&quitTimer, &QTimer::timeout, [&] {
            timeUp = true;
            takeScreenshot();
            host.stop();
            QCoreApplication::quit();
        });
        quitTimer.start(quitAfter);
    }

    if (fromStdin) {
        PumpingInput input([&host] { return host.stopped() || host.quitRequested(); });
        std::istream script(&input);
        host.run(script);
    } else {
        host.run(scriptFile);
    }

    if (quitAfter < 0 || timeUp || host.quitRequested())
        takeScreenshot();
    if (show && !timeUp && !host.quitRequested()) {
        // Keep the window alive until it is closed or the time is up.
        QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QCoreApplication::quit);
        app.exec();
        takeScreenshot();
    }

    // The control goes first: it deletes its widget, which leaves the window.
    control.reset();
    window.reset();
    return host.failed() || screenshotFailed ? 1 : 0;
}
