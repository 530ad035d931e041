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
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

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
                "answered from the script (see answer below) and never wait for a user.\n\n")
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

    host.run(fromStdin ? std::cin : scriptFile);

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
