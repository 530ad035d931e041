// The JPEG camera window's event procedures and its closing steps.

#include "app/core/connect_wait.h"
#include "app/core/connection_display.h"
#include "app/core/forms.h"
#include "app/core/frmHide_MsgBox.h"
#include "app/core/hosted_control.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/recording_session.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/liveview/frmCamW_P8.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace app::liveview {

namespace {

using platform::automation::Variant;

int number(const std::vector<Variant>& args, std::size_t index)
{
    if (index >= args.size())
        return 0;
    Variant converted;
    if (args[index].convertTo(platform::automation::VarType::I4, converted) != platform::automation::ConvertError::None)
        return 0;
    return converted.asI4();
}

}  // namespace

void frmCamW_P8::onControlEvent(const QString& name, const std::vector<Variant>& args)
{
    if (name == QLatin1String("NewImage"))
        Lumo1_NewImage();
    else if (name == QLatin1String("ChangePanTilt"))
        Lumo1_ChangePanTilt(number(args, 0), number(args, 1));
    else if (name == QLatin1String("ChangeZoomPosition"))
        Lumo1_ChangeZoomPosition(number(args, 0));
    else if (name == QLatin1String("ChangeUpsideDown"))
        Lumo1_ChangeUpsideDown(number(args, 0));
    else if (name == QLatin1String("ChangeFrameSize"))
        Lumo1_ChangeFrameSize(number(args, 0), number(args, 1));
    else if (name == QLatin1String("ChangeMotionDetection"))
        Lumo1_ChangeMotionDetection(number(args, 0));
    else if (name == QLatin1String("ConnectionLost"))
        Lumo1_ConnectionLost();
    else if (name == QLatin1String("EndDownloading"))
        Lumo1_EndDownloading(number(args, 0));
}

void frmCamW_P8::Lumo1_NewImage()
{
    core::session().NewImageReceived = true;
    core::wakeWaits();
}

void frmCamW_P8::Lumo1_ChangePanTilt(int Pan, int Tilt)
{
    core::postToMailbox("txtParamCtrl", QStringLiteral("MPOS %1,%2").arg(Pan).arg(Tilt));
}

void frmCamW_P8::Lumo1_ChangeZoomPosition(int ZoomPosition)
{
    core::postToMailbox("txtParamCtrl", QStringLiteral("ZOOM %1").arg(ZoomPosition));
}

void frmCamW_P8::Lumo1_ChangeUpsideDown(int UpsideDown)
{
    core::session().UpsideDown = UpsideDown != 0;
}

void frmCamW_P8::Lumo1_ChangeFrameSize(int Width, int Height)
{
    // The connect sizes the window itself while it runs.
    if (core::session().CamComboGuard)
        return;
    if (QWidget* picture = Lumo1->widget())
        picture->setFixedSize(core::twipsToPixels(QSize(Width * core::session().TwipsPerPixelX + 10,
                                                        Height * core::session().TwipsPerPixelY + 10)));
    adjustSize();
    repaint();
}

void frmCamW_P8::Lumo1_ChangeMotionDetection(int Enabled)
{
    core::SessionState& s = core::session();
    if (Enabled != 0)
        return;
    s.MotionDisplayOn = false;
    Lumo1->call("DisplayMotionDetection",
                {Variant(std::int16_t(0)), Variant(s.LatticeR), Variant(s.LatticeG), Variant(s.LatticeB),
                 Variant(s.SettingR), Variant(s.SettingG), Variant(s.SettingB), Variant(s.DetectR), Variant(s.DetectG),
                 Variant(s.DetectB)});
}

void frmCamW_P8::Lumo1_ConnectionLost()
{
    core::ShowMessage(301);
    core::CloseCameraSession(core::kCloseOrdinary);
}

void frmCamW_P8::Lumo1_EndDownloading(int ErrorCode)
{
    // The stream retry timer acts on the end code.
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
    core::SessionState& s = core::session();
    Lumo1->call(s.MpegMode == 1 ? "StopStreaming" : "StopDownloading", {});
    if (s.AlarmRegist == 1 && s.CameraType >= 3)
        Lumo1->call("AlarmDeregister", {});
    s.CurrentCamera = 0;
    s.ConnectedCameraFile.clear();
    s.Connected = false;
    s.LocalRecState = 0;
    QWidget* big = core::forms::loaded(QStringLiteral("frm_Main_ControlBig"));
    if (userClose || (!s.SmallPanel && s.CamListIndex == -1)) {
        if (auto* list = big ? big->findChild<QComboBox*>(QStringLiteral("cmbCam")) : nullptr)
            list->setCurrentIndex(-1);
        if (auto* mode = big ? big->findChild<QLabel*>(QStringLiteral("lblCurrentPictMode")) : nullptr)
            mode->clear();
        core::RefreshConnectionUI();
    }
    if (big) {
        if (auto* angle = big->findChild<QWidget*>(QStringLiteral("txtAngle")))
            angle->hide();
        for (const char* name : {"lblCamCurrentPos", "lblAngle", "lblCamStatus"})
            if (auto* label = big->findChild<QLabel*>(QLatin1String(name)))
                label->clear();
    }
    if (QWidget* mailbox = core::forms::loaded(QStringLiteral("frmHide_MsgBox")))
        for (const char* name : {"txtConfigWnd", "txtEndWnd"})
            if (auto* box = mailbox->findChild<QLineEdit*>(QLatin1String(name)))
                box->clear();
}

void frmCamW_P8::Form_Unload()
{
    unloaded_ = true;
    core::SessionState& s = core::session();
    s.Connected = false;
    tmrCheck.setEnabled(false);
    Timer1.setEnabled(false);
    // A recording that still runs is stopped.
    if (s.Recording)
        core::StopRecording();
    core::SetMainStatus(core::kStatusNotConnected);
    s.NewImageReceived = false;
}

}  // namespace app::liveview
