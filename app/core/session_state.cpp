/*
 * Holds the one SessionState that the program's functions share, with helpers that reset parts of
 * it. session() hands out the object; resetSessionFlags and blankCameraPasswords are separate, so
 * resetting the flags leaves the passwords alone.
 */
#include "app/core/session_state.h"

namespace app::core {

QString fixedText(const QString& text, int length)
{
    // Cuts or pads to the exact length: with length 4, "abcdef" becomes "abcd" and "ab" gets two
    // spaces.
    QString fixed = text.left(length);
    if (fixed.size() < length)
        fixed.append(QString(length - fixed.size(), QLatin1Char(' ')));
    return fixed;
}

QString blankPassword()
{
    return QString(kPasswordLength, QLatin1Char(' '));
}

SessionState::SessionState()
{
    CameraPasswords.fill(blankPassword());
}

SessionState& session()
{
    // Built on the first call, and the same object is returned from then on.
    static SessionState state;
    return state;
}

void resetSessionFlags(SessionState& s)
{
    s.CameraFileCount = 0;
    s.Connected = false;
    s.ConnectCancel = false;
    s.SmallPanel = false;
    s.PanelSwitched = false;
    s.Recording = false;
    s.ZoomReported = false;
    s.PosTblOpen = false;
    s.JpegPlayerOpen = false;
    s.MpegPlayerOpen = false;
    s.BrowserOpen = false;
    s.MainClosing = false;
    s.CameraFileDeleted = false;
    s.ReopenFile.clear();
    s.SelectedPreset = 0;
    s.CameraIDSuffix.clear();
    s.CameraName.clear();
    s.NewImageReceived = false;
    s.LocalRecMode = false;
    // The one field here whose reset value is not zero, false or empty.
    s.StandbyIndex = -1;
    s.MotionDisplayOn = false;
    s.StandbyAlarmed = false;
    s.StandbyListOpen = false;
}

void blankCameraPasswords(SessionState& s)
{
    s.CameraPasswords.fill(blankPassword());
    // Cleared together with the array, or passwords kept by file would survive the blanking.
    s.PasswordsByFile.clear();
}

}  // namespace app::core
