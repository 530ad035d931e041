// The main control window's lower buttons: local recording (start, stop and
// the blinking record lamp), the snapshot, the recorded-file browser, the
// switch to the compact control window and the resize button, which has no
// function. Each is a picture with a normal and a pressed look; a click acts
// only after a left-button press (session().MouseButton 1).

#include "app/core/bitmaps.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/recording_session.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/snapshot_taking.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QThread>

namespace app::liveview {

namespace {

constexpr int kLeft = 1;

constexpr int kRecStartPressed = 1032;
constexpr int kRecStopPressed = 1033;
constexpr int kSnapNormal = 1021;
constexpr int kSnapPressed = 1031;
constexpr int kPlayBackNormal = 1138;
constexpr int kPlayBackPressed = 1139;
constexpr int kShowSmallNormal = 1025;
constexpr int kShowSmallPressed = 1035;
constexpr int kResizeNormal = 1191;
constexpr int kResizePressed = 1192;
constexpr int kLampBlinkMs = 500;

constexpr int kMessageAllSlotsTaken = 205;
constexpr int kMessageStandbyChosen = 235;

// The first camera type whose panel offers the resize button.
constexpr int kResizeCameraType = 13;

const QString kBrowserWindow = QStringLiteral("frmVideo_Playback");

// The two pauses of the panel switch: the compact window takes its texts in
// steps, as the operator sees them arrive.
void shortPause()
{
    QThread::msleep(10);
}

}  // namespace

void frm_Main_ControlBig::wireButtons()
{
    tmrRecLamp.setHandler([this] { tmrRecLamp_Timer(); });
}

// ---- Record start ----

void frm_Main_ControlBig::imgButton_RecStart_MouseDown(int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected || s.Recording)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(kRecStartPressed, 0);
}

void frm_Main_ControlBig::imgButton_RecStart_MouseUp(int Button)
{
    if (core::session().Connected && Button == kLeft)
        LoadImage_ControlB(core::kRecordButtonUsable, 0);
}

void frm_Main_ControlBig::imgButton_RecStart_Click()
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || s.CurrentCamera == 0)
        return;
    // StartRecording marks the local recording as running only when the
    // control really started it.
    core::StartRecording();
    imgButton_RecStop->setEnabled(s.Recording);
    imgButton_RecStart->setEnabled(!s.Recording);
}

// ---- Record stop ----

void frm_Main_ControlBig::imgButton_RecStop_MouseDown(int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(kRecStopPressed, 0);
}

void frm_Main_ControlBig::imgButton_RecStop_MouseUp(int Button)
{
    if (core::session().Connected && Button == kLeft)
        LoadImage_ControlB(core::kStopButtonUsable, 0);
}

void frm_Main_ControlBig::imgButton_RecStop_Click()
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1)
        return;
    imgButton_RecStart->setEnabled(false);
    imgButton_RecStop->setEnabled(false);
    s.LocalRecState = 0;
    core::StopRecording();
    s.RecRestartPending = false;
    s.Recording = false;
    imgButton_RecStart->setEnabled(true);
    imgButton_RecStop->setEnabled(true);
    if (s.Connected)
        lblCamStatus->setText(core::GetLangText(QStringLiteral("PLAYSTATUS_A"), QStringLiteral("1")));
    core::SetMainStatus(core::kStatusConnectedIdle);
}

// ---- Record lamp ----

void frm_Main_ControlBig::tmrRecLamp_Timer()
{
    const core::SessionState& s = core::session();
    if (!s.Recording) {
        tmrRecLamp.setInterval(0);
        if (!s.SmallPanel)
            LoadImage_ControlB(core::kRecordLampOff, 0);
        return;
    }
    if (!s.SmallPanel) {
        LoadImage_ControlB(m_LampLitNext ? core::kRecordLampOn : core::kRecordLampOff, 0);
        m_LampLitNext = !m_LampLitNext;
    }
    tmrRecLamp.setInterval(kLampBlinkMs);
}

// ---- Snapshot ----

void frm_Main_ControlBig::imgButton_Snap_MouseDown(int Button)
{
    core::SessionState& s = core::session();
    if (!snapshotSlotFree()) {
        core::ShowMessage(kMessageAllSlotsTaken);
        return;
    }
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(kSnapPressed, 0);
}

void frm_Main_ControlBig::imgButton_Snap_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_ControlB(kSnapNormal, 0);
}

void frm_Main_ControlBig::imgButton_Snap_Click()
{
    if (core::session().MouseButton != 1)
        return;
    // Checks the slot and the connection itself, and shows 205 when this
    // snapshot took the last free slot.
    TakeSnapshot();
    if (snapshotSlotFree())
        LoadImage_ControlB(kSnapNormal, 0);
}

// ---- Recorded-file browser ----

void frm_Main_ControlBig::imgButton_PlayBack_MouseDown(int Button)
{
    core::session().MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(kPlayBackPressed, 0);
}

void frm_Main_ControlBig::imgButton_PlayBack_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_ControlB(kPlayBackNormal, 0);
}

void frm_Main_ControlBig::imgButton_PlayBack_Click()
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1)
        return;
    if (s.StandbyIndex >= 0) {
        s.Result = static_cast<std::int16_t>(core::ShowMessage(kMessageStandbyChosen));
        return;
    }
    LoadImage_ControlB(kPlayBackNormal, 0);
    // The browser always opens fresh. Errors here are passed over: while no
    // browser window is registered it cannot be loaded and the click ends
    // without effect.
    core::forms::unload(kBrowserWindow);
    if (QWidget* browser = core::forms::get(kBrowserWindow))
        browser->show();
}

// ---- Switch to the compact window ----

void frm_Main_ControlBig::imgButton_ShowCtrlS_MouseDown(int Button)
{
    core::session().MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(kShowSmallPressed, 0);
}

void frm_Main_ControlBig::imgButton_ShowCtrlS_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_ControlB(kShowSmallNormal, 0);
}

void frm_Main_ControlBig::imgButton_ShowCtrlS_Click()
{
    core::SessionState& s = core::session();
    s.SmallPanel = true;
    QWidget* small = core::forms::get(core::kSmallPanel);
    if (!small) {
        // Without a compact window to show, hiding this one would leave the
        // operator no control window at all: this one stays the active one.
        s.SmallPanel = false;
        return;
    }
    small->setWindowTitle(windowTitle());
    if (auto* angle = core::formControl<QLabel>(small, "lblAngle"))
        angle->setText(lblAngle->text());
    small->setProperty("ConnectStatus", lblCamStatus->text());
    shortPause();
    if (auto* mode = core::formControl<QLabel>(small, "lblCurrentPictMode"))
        mode->setText(lblCurrentPictMode->text());
    shortPause();
    if (auto* cameras = core::formControl<QComboBox>(small, "cmbCam"))
        cameras->setCurrentIndex(cmbCam->currentIndex());
    if (auto* zoom = core::formControl<QLineEdit>(small, "txtZoom"))
        zoom->setText(QString::number(VScrollZoom->value()));
    s.BigPanelLeft = core::pixelsToTwipsX(x());
    s.BigPanelTop = core::pixelsToTwipsY(y());
    small->show();
    s.SmallPanel = true;
    hide();
}

// ---- Resize (no function) ----

void frm_Main_ControlBig::imgButton_Resize_MouseDown(int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected || s.CameraType < kResizeCameraType)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(kResizePressed, 0);
}

void frm_Main_ControlBig::imgButton_Resize_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_ControlB(kResizeNormal, 0);
}

void frm_Main_ControlBig::imgButton_Resize_Click() {}

}  // namespace app::liveview
