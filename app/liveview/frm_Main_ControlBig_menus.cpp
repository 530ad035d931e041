// The main control window's menu items and service buttons that act on the
// connected camera: the alarm registration item and the alarm-output
// button.

#include "app/core/alarm_registration.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QPushButton>

namespace app::liveview {

namespace {

using platform::automation::Variant;

constexpr std::int16_t kRegistered = 0;
constexpr std::int16_t kNoAnswer = 1;
constexpr std::int16_t kRefused = 2;
constexpr std::int16_t kCameraError = 3;
// Camera types below this one take no alarm registration.
constexpr std::int16_t kFirstAlarmType = 3;

}  // namespace

void frm_Main_ControlBig::wireMenus()
{
    // The item's check mark is the handler's to set: the mark the menu
    // toggled on the way is put back first.
    connect(Mn_AlarmReg, &QAction::triggered, this, [this] {
        Mn_AlarmReg->setChecked(!Mn_AlarmReg->isChecked());
        Mn_AlarmReg_Click();
    });
    connect(cmdAlarmOut, &QPushButton::clicked, this, [this] { cmdAlarmOut_Click(); });
}

void frm_Main_ControlBig::Mn_AlarmReg_Click()
{
    core::SessionState& s = core::session();
    if (!s.Connected || s.CameraType < kFirstAlarmType)
        return;
    if (Mn_AlarmReg->isChecked()) {
        // Withdrawn whatever the camera answers: the program stops
        // listening either way.
        s.Result = core::CallLumo1("AlarmDeregister", {});
        core::RecordAlarmRegistration(0);
        return;
    }
    // A registration the camera refused for its password goes again once a
    // password is accepted; only the camera's own yes counts.
    s.PasswordEntered = false;
    s.Result = core::SendWithPasswordCheck([] { return core::CallLumo1("AlarmRegister", {}); });
    switch (s.Result) {
    case kRegistered: core::RecordAlarmRegistration(1); break;
    case kNoAnswer:
    case kRefused: core::ShowMessage(316, QStringLiteral("TimeOut")); break;
    case kCameraError: core::ShowMessage(305); break;
    default: core::ShowMessage(316); break;
    }
}

void frm_Main_ControlBig::cmdAlarmOut_Click()
{
    core::SessionState& s = core::session();
    if (s.CameraIP.isEmpty())
        return;
    // Switches the output on only; the camera's answer is not acted upon.
    s.Result = core::CallLumo1("AlarmOut", {Variant(std::int16_t(1))});
}

}  // namespace app::liveview
