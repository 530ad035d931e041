/*
 * Takes a camera session down once a live camera window has stopped its picture, and holds the
 * record-stop and give-up steps used along the way. Both camera windows call
 * resetAfterPictureStopped while preparing to unload and releaseAfterClose when unloading, in that
 * order. The first clears Connected, so recordingStoppedSteps, when the second reaches it, writes
 * no connected text. giveUpStream calls neither: it unloads the window, whose unloadByCode runs
 * both. All steps share the state in core::session().
 */
#include "app/liveview/camera_window_closing.h"

#include "app/core/camera_bound_forms.h"
#include "app/core/connect_wait.h"
#include "app/core/connection_display.h"
#include "app/core/external_controller_link.h"
#include "app/core/control_panel_state.h"
#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/recording_session.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/ui_text.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/workforms/frmHide_MsgBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace app::liveview {

namespace {

// The large control window when it is loaded.
frm_Main_ControlBig* big()
{
    return core::forms::loaded<frm_Main_ControlBig>();
}

// The record buttons of the large window, enabled or not.
void enableRecordButtons(bool start, bool stop)
{
    if (frm_Main_ControlBig* window = big()) {
        window->imgButton_RecStart->setEnabled(start);
        window->imgButton_RecStop->setEnabled(stop);
    }
}

}  // namespace

const char* liveWindowName()
{
    // Any nonzero MpegMode picks the MPEG-4 window. The text must match the name that window
    // passes to forms::unload.
    return core::session().MpegMode != 0 ? "frmCamW_Mpeg4" : "frmCamW_P8";
}

void resetAfterPictureStopped(core::HostedControl* lumo, bool userClose)
{
    // The camera's settings windows end with its session.
    core::unloadCameraBoundForms();
    core::SessionState& s = core::session();
    // `lumo` may be null, since the MPEG-4 window passes the JPEG window's control only if that is
    // loaded. With AlarmRegist 1, a type 11 camera is withdrawn and a type 2 camera is not.
    if (lumo && s.AlarmRegist == 1 && s.CameraType >= 3)
        lumo->call("AlarmDeregister", {});
    s.CurrentCamera = 0;
    s.ConnectedCameraFile.clear();
    // From here on both windows' end-of-stream handlers return at once, so the late report of the
    // picture just stopped does not arm the retry timer.
    s.Connected = false;
    s.LocalRecState = 0;
    frm_Main_ControlBig* large = big();
    // When code unloads the window while CamListIndex is, say, 2, neither branch runs and the
    // lists keep their choice.
    if (userClose || (!s.SmallPanel && s.CamListIndex == -1)) {
        if (large) {
            large->imgButton_PlayBack->setEnabled(true);
            large->imgButton_RecStop->setEnabled(false);
            large->imgButton_RecStart->setEnabled(false);
            large->cmbCam->setCurrentIndex(-1);
            large->lblCurrentPictMode->clear();
        }
        core::RefreshConnectionUI();
    } else if (s.CamListIndex == -1) {
        if (auto* list = core::formControl<QComboBox>(core::kSmallPanel, "cmbCam"))
            list->setCurrentIndex(-1);
        if (auto* mode = core::formControl<QLabel>(core::kSmallPanel, "lblCurrentPictMode"))
            mode->clear();
        core::RefreshConnectionUI();
    }
    if (large) {
        large->txtAngle->hide();
        for (QLabel* label : {large->lblCamCurrentPos, large->lblAngle, large->lblCamStatus})
            label->clear();
    }
    // Asks for the mailbox only if it is loaded; forms::get would load it just to be cleared.
    if (auto* mailbox = core::forms::loaded<workforms::frmHide_MsgBox>()) {
        mailbox->txtConfigWnd->clear();
        mailbox->txtEndWnd->clear();
    }
}

void releaseAfterClose()
{
    core::SessionState& s = core::session();
    s.Connected = false;
    // A running recording is stopped through the active control window's
    // stop action, which also gives the record buttons back that closing
    // greyed; the large window's zoom controls go grey.
    if (!s.SmallPanel) {
        s.MouseButton = 1;
        if (frm_Main_ControlBig* large = big()) {
            large->imgButton_RecStop_Click();
            large->VScrollZoom->setEnabled(false);
        } else if (s.Recording) {
            // Without the large window there is no stop button handler to go through, so the
            // recording is stopped directly.
            core::StopRecording();
        }
        core::SetImageButtons(1);
    } else {
        recordingStoppedSteps();
    }
    s.RecRestartPending = false;
    s.Recording = false;
    // A linked external controller is asked to close and forgotten.
    core::closeExtControllerLink();
    // Has to come last: recordingStoppedSteps leaves the status at connected and idle.
    core::SetMainStatus(core::kStatusNotConnected);
}

void recordingStoppedSteps()
{
    core::SessionState& s = core::session();
    enableRecordButtons(false, false);
    s.LocalRecState = 0;
    // Recording is tested before it is cleared below, so StopRecording runs only for a running
    // recording, with both buttons disabled meanwhile.
    if (s.Recording)
        core::StopRecording();
    s.RecRestartPending = false;
    s.Recording = false;
    enableRecordButtons(true, true);
    if (s.Connected)
        if (frm_Main_ControlBig* window = big())
            window->lblCamStatus->setText(core::GetLangText(QStringLiteral("PLAYSTATUS_A"), QStringLiteral("1")));
    core::SetMainStatus(core::kStatusConnectedIdle);
}

void giveUpStream(core::FormTimer& timer)
{
    core::SessionState& s = core::session();
    // The timer ticks every 500 ms and would go on ticking while the message waits for its answer,
    // giving up a second time.
    timer.setEnabled(false);
    core::ShowMessage(s.CameraType == 11 ? 326 : 301);
    core::processEvents();
    core::CloseCameraSession(core::kCloseOrdinary);
    // `timer` is a member of the window unloaded here, so nothing may use it after this line.
    core::forms::unload(QLatin1String(liveWindowName()));
}

}  // namespace app::liveview
