// The main control window's menu items and service buttons: each opens its
// dialog by name, modal or modeless, the items that need a camera only
// while one is connected; the camera-file items put the camera list's
// choice back afterwards without connecting; motion standby is switched
// here; the alarm registration item and the alarm-output button act on the
// connected camera.

#include "app/core/alarm_registration.h"
#include "app/core/external_controller_launch.h"
#include "app/core/form_controls.h"
#include "app/core/form_show.h"
#include "app/core/hosted_control.h"
#include "app/core/menu_choices.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace app::liveview {

namespace {

using core::Showing;
using platform::automation::Variant;

// The camera's answers to a registration or its withdrawal.
constexpr std::int16_t kDone = 0;
constexpr std::int16_t kNoAnswer = 1;
constexpr std::int16_t kRefused = 2;
constexpr std::int16_t kCameraError = 3;
// Camera types below this one take no alarm registration.
constexpr std::int16_t kFirstAlarmType = 3;
// The camera list is full.
constexpr int kMessageTooManyCameraFiles = 305;
// The camera refused a command for its password and did not carry it out.
constexpr int kMessageNotCarriedOut = 312;
const QString kStandbyList = QStringLiteral("frmFile_MotionStandby");
const QString kPositionEditor = QStringLiteral("frmSet_PosTbl");

bool connected()
{
    return core::session().Connected;
}

}  // namespace

void frm_Main_ControlBig::wireMenus()
{
    // The checkable items' marks are their handlers' to set: the mark the
    // menu toggled on the way is put back first.
    const auto checkedByHandler = [this](QAction* item, void (frm_Main_ControlBig::*handler)()) {
        connect(item, &QAction::triggered, this, [this, item, handler] {
            item->setChecked(!item->isChecked());
            (this->*handler)();
        });
    };
    checkedByHandler(Mn_AlarmReg, &frm_Main_ControlBig::Mn_AlarmReg_Click);
    checkedByHandler(Mn_Standby, &frm_Main_ControlBig::Mn_Standby_Click);

    const struct {
        QAction* item;
        void (frm_Main_ControlBig::*handler)();
    } items[] = {
        {Mn_New, &frm_Main_ControlBig::Mn_New_Click},
        {mn_Delete, &frm_Main_ControlBig::mn_Delete_Click},
        {Mn_Quality, &frm_Main_ControlBig::Mn_Quality_Click},
        {Mn_CaptSpeed, &frm_Main_ControlBig::Mn_CaptSpeed_Click},
        {Mn_Pos, &frm_Main_ControlBig::Mn_Pos_Click},
        {Mn_Alarm, &frm_Main_ControlBig::Mn_Alarm_Click},
        {Mn_TimeStamp, &frm_Main_ControlBig::Mn_TimeStamp_Click},
        {Mn_FileInfo, &frm_Main_ControlBig::Mn_FileInfo_Click},
        {Mn_ExternalControl, &frm_Main_ControlBig::Mn_ExternalControl_Click},
        {Mn_Main_Display, &frm_Main_ControlBig::Mn_Main_Display_Click},
    };
    for (const auto& entry : items)
        connect(entry.item, &QAction::triggered, this, [this, handler = entry.handler] { (this->*handler)(); });

    connect(Mn_Main_File, &QMenu::aboutToShow, this, [this] { Mn_Main_File_Click(); });
    connect(Mn_Main_Set, &QMenu::aboutToShow, this, [this] { Mn_Main_Set_Click(); });

    connect(cmdAlarmOut, &QPushButton::clicked, this, [this] { cmdAlarmOut_Click(); });
    connect(cmdGetMac, &QPushButton::clicked, this, [this] { cmdGetMac_Click(); });
    connect(cmdIni, &QPushButton::clicked, this, [this] { cmdIni_Click(); });
}

// ---- File ----

void frm_Main_ControlBig::restoreCameraChoice()
{
    core::SessionState& s = core::session();
    // The dialog may have rebuilt the list; choosing the connected camera
    // again must not connect it anew.
    s.CamComboGuard = true;
    cmbCam->setCurrentIndex(s.CamListIndex);
    s.CamComboGuard = false;
}

void frm_Main_ControlBig::Mn_New_Click()
{
    const core::SessionState& s = core::session();
    if (s.CameraFileCount >= core::kMaxCameraFiles) {
        core::ShowMessage(kMessageTooManyCameraFiles);
        return;
    }
    core::showForm(core::newCameraFileWizard(s.ExtCtrlCount), Showing::Modal);
    restoreCameraChoice();
}

void frm_Main_ControlBig::mn_Delete_Click()
{
    core::showForm(QStringLiteral("frmFile_Delete_Input"), Showing::Modal);
    restoreCameraChoice();
}

void frm_Main_ControlBig::Mn_Standby_Click()
{
    core::SessionState& s = core::session();
    s.BrowserOpen = false;
    if (!Mn_Standby->isChecked()) {
        // The standby list chooses the camera and sets StandbyIndex; without
        // it standby stays off.
        if (!core::formAvailable(kStandbyList))
            return;
        Mn_Standby->setChecked(true);
        core::showForm(kStandbyList, Showing::Modal);
        return;
    }
    Mn_Standby->setChecked(false);
    if (s.StandbyIndex != -1)
        s.Result = core::CallLumo1("AlarmDeregister", {});
    lblCamStatus->clear();
    s.StandbyIndex = -1;
    s.ConnectedCameraFile.clear();
    s.CameraFilePath.clear();
}

// ---- Setting ----

void frm_Main_ControlBig::Mn_Quality_Click()
{
    const core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    const QString dialog = core::qualityDialogFor(s.CameraType, s.FirmwareVersion);
    if (!dialog.isEmpty())
        core::showForm(dialog, Showing::Modeless);
}

void frm_Main_ControlBig::Mn_CaptSpeed_Click()
{
    if (connected())
        core::showForm(QStringLiteral("frmSet_CaptSpeed"), Showing::Modeless);
}

void frm_Main_ControlBig::Mn_Pos_Click()
{
    if (!connected() || !core::formAvailable(kPositionEditor))
        return;
    // A step still being typed counts before the editor shows it.
    if (txtAngle->isVisible())
        EnterAngle();
    core::showForm(kPositionEditor, Showing::Modeless, [this](QWidget& editor) {
        if (auto* angle = core::formControl<QLabel>(&editor, "lblAngle"))
            angle->setText(lblAngle->text());
    });
}

void frm_Main_ControlBig::Mn_Alarm_Click()
{
    if (connected())
        core::showForm(QStringLiteral("frmAlarmW"), Showing::Modeless);
}

void frm_Main_ControlBig::Mn_TimeStamp_Click()
{
    core::showForm(QStringLiteral("frmSet_TimeStamp"), Showing::Modeless);
}

void frm_Main_ControlBig::Mn_FileInfo_Click()
{
    core::showForm(QStringLiteral("frmFile_Info"), Showing::Modal);
}

void frm_Main_ControlBig::Mn_AlarmReg_Click()
{
    core::SessionState& s = core::session();
    if (!s.Connected || s.CameraType < kFirstAlarmType)
        return;
    if (Mn_AlarmReg->isChecked()) {
        // Only a withdrawal the camera took counts: the camera control takes
        // the camera's alarms until then, so a refused or unanswered one
        // leaves the mark, the session and the file registered.
        s.Result = core::CallLumo1("AlarmDeregister", {});
        switch (s.Result) {
        case kDone: core::RecordAlarmRegistration(0); break;
        case kRefused: core::ShowMessage(kMessageNotCarriedOut); break;
        case kNoAnswer: core::ShowMessage(316, QStringLiteral("TimeOut")); break;
        default: core::ShowMessage(316); break;
        }
        return;
    }
    // A registration the camera refused for its password goes again once a
    // password is accepted; only the camera's own yes counts.
    s.PasswordEntered = false;
    s.Result = core::SendWithPasswordCheck([] { return core::CallLumo1("AlarmRegister", {}); });
    switch (s.Result) {
    case kDone: core::RecordAlarmRegistration(1); break;
    case kNoAnswer:
    case kRefused: core::ShowMessage(316, QStringLiteral("TimeOut")); break;
    case kCameraError: core::ShowMessage(305); break;
    default: core::ShowMessage(316); break;
    }
}

// ---- Service buttons ----

void frm_Main_ControlBig::cmdAlarmOut_Click()
{
    core::SessionState& s = core::session();
    if (s.CameraIP.isEmpty())
        return;
    // Switches the output on only; the camera's answer is not acted upon.
    s.Result = core::CallLumo1("AlarmOut", {Variant(std::int16_t(1))});
}

void frm_Main_ControlBig::cmdGetMac_Click()
{
    core::showForm(QStringLiteral("frm_Mac_Address"), Showing::Modal);
}

void frm_Main_ControlBig::cmdIni_Click()
{
    core::showForm(QStringLiteral("frm_Default"), Showing::Modal);
}

// ---- External controller ----

void frm_Main_ControlBig::Mn_ExternalControl_Click()
{
    core::LaunchExternalController();
}

}  // namespace app::liveview
