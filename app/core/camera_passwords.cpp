/*
 * Keeps accepted passwords in the session's map under a normalised file path and passes a password
 * to the camera control for checking. Reading and storing build the same key, so the session's
 * file fields must name the intended camera before either call.
 */
#include "app/core/camera_passwords.h"

#include "app/core/hosted_control.h"
#include "app/core/session_state.h"

#include <QDir>
#include <QFileInfo>

namespace app::core {

QString passwordFileKey(const QString& cameraFile)
{
    if (cameraFile.isEmpty())
        return {};
    // The clean-up works on the text alone: "x/../lumo3.dat" and "lumo3.dat" share a key, a
    // symbolic link keeps its own.
    return QDir::cleanPath(QFileInfo(cameraFile).absoluteFilePath());
}

namespace {

QString currentCameraFile()
{
    const SessionState& s = session();
    return passwordFileKey(s.ConnectedCameraFile.isEmpty() ? s.CameraFilePath : s.ConnectedCameraFile);
}

}  // namespace

QString storedPassword()
{
    const SessionState& s = session();
    const auto it = s.PasswordsByFile.find(currentCameraFile());
    return it == s.PasswordsByFile.end() ? blankPassword() : it->second;
}

void storePassword(const QString& password)
{
    SessionState& s = session();
    const QString key = currentCameraFile();
    // An empty key would be shared by unrelated cameras.
    if (!key.isEmpty())
        s.PasswordsByFile[key] = password;
    if (s.CurrentCamera >= 1 && s.CurrentCamera <= kMaxCameraFiles)
        s.CameraPasswords[static_cast<std::size_t>(s.CurrentCamera)] = password;
}

std::string controlPasswordText(const QString& field)
{
    // Inner blanks stay: "ab c    " gives "ab c", eight blanks give empty text.
    qsizetype end = field.size();
    while (end > 0 && field.at(end - 1) == QLatin1Char(' '))
        --end;
    return field.left(end).toStdString();
}

std::int16_t checkPasswordOnCamera(std::int16_t level, const QString& password)
{
    HostedControl* lumo = Lumo1();
    if (!lumo)
        return kCallFailed;
    return lumo->call("CheckPassword", {platform::automation::Variant(level),
                                        platform::automation::Variant(controlPasswordText(password))});
}

}  // namespace app::core
