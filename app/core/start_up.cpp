#include "app/core/start_up.h"

#include "app/core/external_controllers.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/startup_settings.h"
#include "app/core/time_stamp_settings.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace app::core {

namespace {

namespace fs = std::filesystem;

void findProgramFiles(SessionState& s)
{
    s.AppPath = platform::paths::programFolder();
    s.SettingsIni = platform::paths::programFile("Lumo.ini");
    s.LocalizeFile = findUiTextFile(s.AppPath, platform::paths::installFolder());
    s.TitleSection = QStringLiteral("TITLE_BROWSER");
}

// True when a file can be made in `folder`: the program keeps its settings,
// its camera index and its camera files there.
bool canWriteIn(const fs::path& folder)
{
    std::string name = (folder / ".kd-m5u-write-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

void deleteStaleCameraIndex()
{
    std::error_code ignored;
    fs::remove(platform::paths::programFile(kCameraIndexFileName), ignored);
}

void showSplash()
{
    if (QWidget* splash = forms::get(QStringLiteral("frmWork_OpeningSplash"))) {
        splash->show();
        splash->repaint();
    }
}

void resetExternalLinks(SessionState& s)
{
    s.ExtCtrlWnd = 0;
    s.ExtCtrlMsgBusy = false;
}

// Loading the main control window connects a camera named on the command
// line. The status text left from before goes; the one that connect wrote
// ("Connected", or recording) stays: an MPEG-4 camera writes it only then.
void loadMainControlWindow()
{
    QWidget* main = forms::get(kBigPanel);
    if (session().Connected)
        return;
    if (auto* status = formControl<QLabel>(main, "lblCamStatus"))
        status->clear();
}

void hideMailbox()
{
    if (QWidget* mailbox = forms::loaded(QStringLiteral("frmHide_MsgBox")))
        mailbox->hide();
}

}  // namespace

void takeScreenMetrics(SessionState& s)
{
    const QStyle* style = QApplication::style();
    s.CaptionHeight = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    s.FrameWidth = style ? style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) : 0;
    const TwipsPerPixel twips = twipsPerPixel();
    s.TwipsPerPixelX = twips.x;
    s.TwipsPerPixelY = twips.y;
}

StartupResult Main(const QString& commandLine, InstanceLock& lock)
{
    SessionState& s = session();
    takeScreenMetrics(s);
    findProgramFiles(s);

    if (lock.acquire(s.AppPath) == InstanceLock::Outcome::HeldElsewhere) {
        ShowMessage(324);
        return StartupResult::Refused;
    }
    // Without a writable program folder the camera list stays empty and no
    // setting is kept: say so, naming the folder, and go on.
    if (!canWriteIn(s.AppPath))
        ShowMessage(kMessageUnusableProgramFolder, QString::fromStdString(s.AppPath.string()));

    deleteStaleCameraIndex();
    showSplash();
    s.DefaultRecFolder = QString::fromStdString(s.AppPath.string());
    resetSessionFlags(s);

    QStringList controllers;
    s.ExtCtrlCount = RegEnumSubKeys(platform::RegistryHive::LocalMachine, kExternalControlKey, controllers);
    resetExternalLinks(s);
    blankCameraPasswords(s);
    s.SnapOrder.fill(0);
    s.CommandLine = commandLine;
    // The camera control finds its own sections of the settings file through
    // the current directory.
    if (!platform::paths::enterProgramFolder())
        qWarning("kd-m5u: cannot make %s the current directory", s.AppPath.c_str());
    s.CamListIndex = -1;
    s.DegreeUnit = GetLangText(QStringLiteral("UNIT_A"), QStringLiteral("1"));

    readTimeStampSettings(s.SettingsIni, s);
    SaveTimeStampSettings();
    readMotionDetectionColours(s.SettingsIni, s);
    readAlarmRunModes(s.SettingsIni, s);
    readTimeouts(s.SettingsIni, s);
    readSteps(s.SettingsIni, s);
    readBurstSettings(s.SettingsIni, s);

    loadMainControlWindow();
    // A password entered while the command-line camera connected during the
    // main window's load is not kept.
    blankCameraPasswords(s);
    hideMailbox();
    return StartupResult::Started;
}

}  // namespace app::core
