// kd-m5u: the operator program.
//
//   kd-m5u [--trace [--show-to-user NAMES]] [--screenshot FILE] [--quit-after MS] [CAMERA_FILE]
//
// CAMERA_FILE is a camera connection file to open at once. --trace prints
// every form shown or hidden, every popup menu and every prompt (answered
// with its default, except the dialogs and prompt kinds that
// --show-to-user names, comma-separated, which are shown as usual);
// --quit-after ends the program after that many milliseconds; --screenshot
// saves what the program shows as a PNG at that moment (without
// --quit-after: when the event loop ends).
//
// Exit status: 0 after a normal end, 1 when another instance already runs,
// 2 for bad options or a screenshot that could not be written.

#include "app/workforms/workforms.h"
#include "app/core/forms.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app/core/start_up.h"
#include "app/liveview/liveview_forms.h"
#include "app/recording/frmVideo_Playback.h"
#include "app/settings/settings_forms.h"
#include "app/program_trace.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// What the program shows: the whole screen on a real display, else the
// shown main control window (or whichever form is on show).
QPixmap shownPicture()
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        if (QScreen* screen = QGuiApplication::primaryScreen())
            if (QPixmap shot = screen->grabWindow(0); !shot.isNull())
                return shot;
    for (const char* name : {"frm_Main_ControlBig", "frmWork_OpeningSplash"})
        if (QWidget* form = app::core::forms::loaded(QLatin1String(name)); form && form->isVisible())
            return form->grab();
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kd-m5u"));
    // Closing the main control window ends the program, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Operator console for the cameras."));
    parser.addHelpOption();
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("Print forms shown and hidden and every prompt, answering "
                                                        "each prompt with its default."));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Save what the program shows as a PNG when it ends."),
                                              QStringLiteral("file"));
    const QCommandLineOption quitAfterOption(QStringLiteral("quit-after"),
                                             QStringLiteral("End the program after this many milliseconds."),
                                             QStringLiteral("ms"));
    const QCommandLineOption showToUserOption(
        QStringLiteral("show-to-user"),
        QStringLiteral("With --trace: the dialogs (by object name) and prompt kinds (message, question, dialog, "
                       "open-file, save-file, folder, font, colour) shown as usual instead of answered."),
        QStringLiteral("names"));
    parser.addOptions({traceOption, showToUserOption, screenshotOption, quitAfterOption});
    parser.addPositionalArgument(QStringLiteral("CAMERA_FILE"),
                                 QStringLiteral("A camera connection file to open at once."),
                                 QStringLiteral("[CAMERA_FILE]"));
    parser.process(application);

    int quitAfter = -1;
    if (parser.isSet(quitAfterOption)) {
        bool ok = false;
        quitAfter = parser.value(quitAfterOption).toInt(&ok);
        if (!ok || quitAfter < 0) {
            std::fprintf(stderr, "kd-m5u: --quit-after takes a number of milliseconds\n");
            return 2;
        }
    }
    const QString screenshot = parser.value(screenshotOption);

    std::unique_ptr<app::ProgramTrace> trace;
    if (parser.isSet(traceOption))
        trace = std::make_unique<app::ProgramTrace>(
            parser.value(showToUserOption).split(QLatin1Char(','), Qt::SkipEmptyParts));

    app::workforms::registerWorkForms();
    app::liveview::registerLiveviewForms();
    app::recording::registerRecordingForms();
    app::settings::registerSettingsForms();

    app::core::InstanceLock lock;
    if (app::core::Main(parser.positionalArguments().join(QLatin1Char(' ')), lock)
        == app::core::StartupResult::Refused) {
        app::core::forms::unloadAll();
        return 1;
    }

    bool screenshotTaken = false;
    bool screenshotFailed = false;
    auto takeScreenshot = [&] {
        if (screenshot.isEmpty() || screenshotTaken)
            return;
        screenshotTaken = true;
        if (!shownPicture().save(screenshot, "PNG")) {
            std::fprintf(stderr, "kd-m5u: cannot write screenshot %s\n", qUtf8Printable(screenshot));
            screenshotFailed = true;
        }
    };
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &application, [&] {
            takeScreenshot();
            // exit, not quit: quit would close the windows first, and the
            // main control window would ask its close question.
            QCoreApplication::exit(0);
        });
    const int status = application.exec();
    takeScreenshot();
    app::core::forms::unloadAll();
    return screenshotFailed ? 2 : status;
}
