// The JPEG camera window's event procedures and its closing steps.

#include "app/core/connect_wait.h"
#include "app/core/connection_display.h"
#include "app/core/control_panel_state.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/workforms/frmHide_MsgBox.h"
#include "app/core/hosted_control.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/recording_session.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/liveview/camera_window_closing.h"
#include "app/liveview/frmCamW_P8.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/steering.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>

namespace app::liveview {

using platform::automation::Variant;

void frmCamW_P8::onControlEvent(const QString& name, const std::vector<Variant>& args)
{
    if (name == QLatin1String("NewImage"))
        Lumo1_NewImage();
    else if (name == QLatin1String("ChangePanTilt"))
        Lumo1_ChangePanTilt(core::eventArgument(args, 0), core::eventArgument(args, 1));
    else if (name == QLatin1String("ChangeZoomPosition"))
        Lumo1_ChangeZoomPosition(core::eventArgument(args, 0));
    else if (name == QLatin1String("ChangeUpsideDown"))
        Lumo1_ChangeUpsideDown(core::eventArgument(args, 0));
    else if (name == QLatin1String("ChangeFrameSize"))
        Lumo1_ChangeFrameSize(core::eventArgument(args, 0), core::eventArgument(args, 1));
    else if (name == QLatin1String("ChangeMotionDetection"))
        Lumo1_ChangeMotionDetection(core::eventArgument(args, 0));
    else if (name == QLatin1String("ConnectionLost"))
        Lumo1_ConnectionLost();
    else if (name == QLatin1String("EndDownloading"))
        Lumo1_EndDownloading(core::eventArgument(args, 0));
    else if (name == QLatin1String("MpegMode"))
        Lumo1_MpegMode();
    else if (name == QLatin1String("StopRec"))
        Lumo1_StopRec(core::eventArgument(args, 0), core::eventArgument(args, 1));
    else if (name == QLatin1String("MouseDown"))
        Lumo1_MouseDown(core::eventArgument(args, 0), core::eventArgument(args, 1), core::eventArgument(args, 2), core::eventArgument(args, 3));
    else if (name == QLatin1String("MouseUp"))
        Lumo1_MouseUp(core::eventArgument(args, 0), core::eventArgument(args, 1), core::eventArgument(args, 2), core::eventArgument(args, 3));
    else if (name == QLatin1String("DblClick"))
        Lumo1_DblClick();
    else if (name == QLatin1String("Alarm"))
        Lumo1_Alarm(args.empty() ? QString() : QString::fromStdString(args[0].toString()), core::eventArgument(args, 1));
}

void frmCamW_P8::Lumo1_NewImage()
{
    core::session().NewImageReceived = true;
    core::wakeWaits();
}

void frmCamW_P8::Lumo1_ChangePanTilt(int Pan, int Tilt)
{
    workforms::postToMailbox("txtParamCtrl", QStringLiteral("MPOS %1,%2").arg(Pan).arg(Tilt));
}

void frmCamW_P8::Lumo1_ChangeZoomPosition(int ZoomPosition)
{
    workforms::postToMailbox("txtParamCtrl", QStringLiteral("ZOOM %1").arg(ZoomPosition));
}

void frmCamW_P8::Lumo1_ChangeUpsideDown(int UpsideDown)
{
    core::session().UpsideDown = UpsideDown != 0;
}

bool frmCamW_P8::sizeToPicture(int width, int height)
{
    // Only a size a camera can have: a bad report never gives the window
    // an absurd size.
    if (!isCameraPictureSize(width, height))
        return false;
    const core::SessionState& s = core::session();
    // Height before width, as the form sets them; the border and caption
    // are the window system's.
    m_ControlTwips = QSize(width * s.TwipsPerPixelX + 10, height * s.TwipsPerPixelY + 10);
    if (QWidget* picture = Lumo1->widget())
        picture->setFixedSize(core::twipsToPixels(m_ControlTwips));
    adjustSize();
    repaint();
    return true;
}

void frmCamW_P8::Lumo1_ChangeFrameSize(int Width, int Height)
{
    // The connect sizes the window itself while it runs.
    if (core::session().CamComboGuard)
        return;
    sizeToPicture(Width, Height);
}

void frmCamW_P8::Lumo1_ChangeMotionDetection(int Enabled)
{
    if (Enabled != 0)
        return;
    core::session().MotionDisplayOn = false;
    displayMotionGrid(false);
}

void frmCamW_P8::displayMotionGrid(bool on)
{
    core::SessionState& s = core::session();
    s.Result = Lumo1->call("DisplayMotionDetection",
                           {Variant(std::int16_t(on ? 1 : 0)), Variant(s.LatticeR), Variant(s.LatticeG),
                            Variant(s.LatticeB), Variant(s.SettingR), Variant(s.SettingG), Variant(s.SettingB),
                            Variant(s.DetectR), Variant(s.DetectG), Variant(s.DetectB)});
}

void frmCamW_P8::Lumo1_ConnectionLost()
{
    // No retry tick may prompt behind this message.
    tmrCheck.setEnabled(false);
    core::ShowMessage(301);
    core::CloseCameraSession(core::kCloseOrdinary);
}

void frmCamW_P8::Lumo1_MpegMode()
{
    core::SessionState& s = core::session();
    if (s.CameraType == 11 || m_ModeSwitchBusy == 1)
        return;
    m_ModeSwitchBusy = 1;
    tmrCheck.setEnabled(false);
    s.Result = static_cast<std::int16_t>(core::ShowMessage(315));
    s.Connected = true;
    core::CloseCameraSession(core::kCloseOrdinary);
    // Unloading hides this window and deletes it later; its fields stay
    // valid until this handler has returned.
    core::forms::unload(s.MpegMode != 0 ? QStringLiteral("frmCamW_Mpeg4") : QStringLiteral("frmCamW_P8"));
    m_ModeSwitchBusy = 0;
    const char* panel = s.SmallPanel ? core::kSmallPanel : core::kBigPanel;
    if (auto* cameras = core::formControl<QComboBox>(panel, "cmbCam"))
        cameras->setCurrentIndex(-1);
}

void frmCamW_P8::Lumo1_StopRec(int ErrorCode, int)
{
    // The alarm-recording stop timer ends with its recording.
    Timer1.setEnabled(false);
    core::ShowMessage(ErrorCode == 0 || ErrorCode == 5 ? 318 : 319);
    recordingStoppedSteps();
}

void frmCamW_P8::recordingStoppedSteps()
{
    // The alarm-recording stop timer ends with its recording.
    Timer1.setEnabled(false);
    liveview::recordingStoppedSteps();
}

void frmCamW_P8::Lumo1_EndDownloading(int ErrorCode)
{
    // The stream retry timer acts on the end code; a new end restarts the
    // count, also while the timer runs. The end of a stream that closing
    // the session stopped has nothing to retry: the control reports it
    // after the session has ended.
    ++endsReported_;
    if (!core::session().Connected)
        return;
    core::session().RetryCount = 0;
    m_LastEndCode = ErrorCode;
    tmrCheck.setEnabled(true);
}

void frmCamW_P8::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (unloaded_)
        return;
    Form_QueryUnload(true);
    Form_Unload();
    core::forms::unload(QStringLiteral("frmCamW_P8"));
}

void frmCamW_P8::unloadByCode()
{
    if (unloaded_)
        return;
    Form_QueryUnload(false);
    Form_Unload();
}

void frmCamW_P8::Form_QueryUnload(bool userClose)
{
    tmrCheck.setEnabled(false);
    Lumo1->call(core::session().MpegMode == 1 ? "StopStreaming" : "StopDownloading", {});
    resetAfterPictureStopped(Lumo1, userClose);
}

void frmCamW_P8::Form_Unload()
{
    unloaded_ = true;
    tmrCheck.setEnabled(false);
    Timer1.setEnabled(false);
    releaseAfterClose();
    core::session().NewImageReceived = false;
}

}  // namespace app::liveview
