/*
 * Ends the session of the live camera and brings the shared session state back to "no camera".
 * CloseCameraSession sends its last commands to the hosted controls while the session still counts
 * as connected, then resets the displays, and clears the current camera last. AbortCameraSession
 * takes the shorter way of unloading the camera window itself. The mode passed to the close
 * decides which windows and displays are left alone.
 */
#include "app/core/window_calls.h"
#include "app/core/session_close.h"

#include "app/core/camera_bound_forms.h"
#include "app/core/connect_wait.h"
#include "app/core/connection_display.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

namespace app::core {

namespace {

constexpr int kLampOff = 1063;
constexpr int kPositionLamps = 10;

// The control that carries the picture of the session.
HostedControl* pictureControl(const SessionState& s)
{
    return s.MpegMode == 1 ? loadedControl(QStringLiteral("frmCamW_Mpeg4"), QStringLiteral("Quimbrel1"))
                           : loadedControl(QStringLiteral("frmCamW_P8"), QStringLiteral("Lumo1"));
}

}  // namespace

void CloseCameraSession(int mode)
{
    SessionState& s = session();
    // Once a close has finished, further calls stop here and send nothing to the controls.
    if (!s.Connected)
        return;
    // The settings windows of this camera go with its session, while it is
    // still the connected one; a reconnect of the same camera keeps them.
    if (mode == kCloseOrdinary || mode == kCloseFailedConnect)
        unloadCameraBoundForms();
    // The alarm is withdrawn through Lumo1 in either image mode. Pending events are handled before
    // and after the call.
    if (s.CameraType >= 3 && s.AlarmRegist == 1) {
        processEvents();
        if (HostedControl* lumo = loadedControl(QStringLiteral("frmCamW_P8"), QStringLiteral("Lumo1")))
            lumo->call("AlarmDeregister", {});
        processEvents();
    }
    if (HostedControl* picture = pictureControl(s))
        picture->call(s.MpegMode == 1 ? "StopStreaming" : "StopDownloading", {});
    s.CameraIP.clear();
    // The refresh runs with the address already empty but Connected still true, so moving either
    // assignment changes what it sees.
    if (mode != kCloseBeforeReopen && mode != kCloseBeforeModeSwitch)
        RefreshConnectionUI();

    QWidget* big = forms::loaded(kBigPanel);
    if (big) {
        if (auto* calls = callsOf<MainControlWindowCalls>(big))
            for (int i = 0; i < kPositionLamps; ++i)
                calls->LoadImage_ControlB(kLampOff, i);
        if (auto* angle = formControl<QWidget>(big, "txtAngle"))
            angle->hide();
    }
    s.Connected = false;
    if (auto* status = formControl<QLabel>(big, "lblCamStatus"))
        status->clear();
    if (auto* mailbox = callsOf<MailboxWindowCalls>(forms::loaded(QStringLiteral("frmHide_MsgBox"))))
        mailbox->clearCameraWindows();
    s.CurrentCamera = 0;
    s.ConnectedCameraFile.clear();
}

void AbortCameraSession()
{
    SessionState& s = session();
    unloadCameraBoundForms();
    // The window to unload follows MpegMode, so the mode must still be that of the live camera
    // here.
    forms::unload(s.MpegMode == 1 ? QStringLiteral("frmCamW_Mpeg4") : QStringLiteral("frmCamW_P8"));
    WaitWithDoEvents();
    forms::unload(QStringLiteral("frmWait"));
    s.CurrentCamera = 0;
    s.ConnectedCameraFile.clear();
}

std::int32_t WaitWithDoEvents()
{
    processEvents();
    return 0;
}

QVariant CheckOnceFlag()
{
    return QVariant(static_cast<std::int16_t>(0));
}

}  // namespace app::core
