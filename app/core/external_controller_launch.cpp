#include "app/core/external_controller_launch.h"

#include "app/core/camera_passwords.h"
#include "app/core/external_controller_link.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/core/started_programs.h"
#include "platform/presenter/presenter.h"
#include "platform/process/child_process.h"

#include <QFileInfo>

#include <list>

namespace app::core {

namespace {

constexpr int kControllerType = 20;
constexpr std::int16_t kAccepted = 0;
constexpr std::int16_t kLevel2 = 2;
constexpr int kMessageNotStarted = 321;

std::list<platform::ChildProcess>& controllers()
{
    static std::list<platform::ChildProcess> all;
    return all;
}

std::int16_t checkLevel2()
{
    SessionState& s = session();
    s.Result = checkPasswordOnCamera(kLevel2, s.PasswordLevel2);
    return s.Result;
}

// Checks the level-2 password, asking for another until the camera takes
// one; false when the user gave up without entering one.
bool acceptLevel2Password()
{
    SessionState& s = session();
    s.PasswordLevel2 = s.PasswordLevel1;
    for (;;) {
        if (checkLevel2() == kAccepted)
            return true;
        s.AskLevel2 = true;
        std::int32_t code = kPasswordRefused;
        if (PromptControlPortPasswordB(code)) {
            if (checkLevel2() == kAccepted)
                return true;
            continue;
        }
        // A password typed earlier is taken as it is.
        if (s.PasswordEntered)
            return true;
        s.AskLevel2 = false;
        s.PasswordRetry = false;
        s.ConnectCancel = true;
        return false;
    }
}

// The camera control sends the password it checked last with every later
// command: it gets the accepted level-1 password back.
void restoreLevel1Password()
{
    if (HostedControl* lumo = Lumo1())
        lumo->put("Password", controlPasswordText(storedPassword()));
}

bool start(const QString& program, const QStringList& words, int descriptor)
{
    std::vector<std::string> args;
    for (const QString& word : words)
        args.push_back(word.toStdString());
    platform::ChildProcess child;
    child.setDescriptor3(descriptor);
    if (!child.start(program.toStdString(), args))
        return false;
    controllers().push_back(std::move(child));
    // The program is never waited for: it is reaped once it ends.
    watchStartedPrograms("external controllers", runningExternalControllers);
    return true;
}

}  // namespace

QString controllerPasswordText(const QString& field)
{
    QString text;
    for (const QChar ch : field) {
        // The camera's encoding carries the typed characters (the password
        // box takes no others); one it lacks goes as the camera would get it.
        const std::uint32_t code = ch.unicode() <= 0xFF ? ch.unicode() : '?';
        text += QString::number(code, 16).toUpper();
    }
    return text;
}

QStringList controllerArguments(bool linked)
{
    const SessionState& s = session();
    return {s.CameraIP, linked ? QStringLiteral("3") : QStringLiteral("0"), QString::number(s.ExtCtrlPort),
            s.ExtCtrlName};
}

bool isRunnableProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

int runningExternalControllers()
{
    std::erase_if(controllers(), [](platform::ChildProcess& child) { return !child.running(); });
    return static_cast<int>(controllers().size());
}

void LaunchExternalController()
{
    SessionState& s = session();
    if (s.CurrentCamera == 0 || s.ExtCtrlExe.isEmpty() || s.ExtCtrlWnd != 0 || s.CameraType != kControllerType)
        return;
    const bool linked = CreateExtControllerWindow();
    s.ExtCtrlPort = kControllerPort;
    const bool accepted = acceptLevel2Password();
    restoreLevel1Password();
    if (!accepted) {
        releaseExtControllerEnd();
        return;
    }
    s.PasswordRetry = false;
    // The password waits on the link as the first message the program reads.
    if (linked)
        sendOverExtControllerWindow(s.ExtCtrlHostWnd, kWmSetText, 0, 0,
                                    controllerPasswordText(s.PasswordLevel2).toLatin1());
    const bool started =
        isRunnableProgram(s.ExtCtrlExe) && start(s.ExtCtrlExe, controllerArguments(linked), extControllerEnd());
    releaseExtControllerEnd();
    s.AskLevel2 = false;
    if (!linked)
        platform::presenter::messageBox(nullptr, QStringLiteral("An error occurred: the window handle is invalid."),
                                        QStringLiteral("Error"));
    if (!started) {
        ShowMessage(kMessageNotStarted);
        s.ExtCtrlWnd = 0;
    }
}

}  // namespace app::core
