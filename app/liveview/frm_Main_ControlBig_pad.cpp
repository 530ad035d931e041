// The main control window's pan/tilt pad and angle step: each pad button
// moves the camera one step in its direction from the current position,
// clamped to the camera type's limits; the step (1 to 300 degrees) is set
// with the two step buttons or typed into the entry box over its label, and
// kept per camera in its connection file.

#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/steering_controls.h"

#include <QLabel>
#include <QLineEdit>

namespace app::liveview {

namespace {

constexpr int kLeft = 1;
constexpr int kPadNormal = 1041;
constexpr int kPadPressed = 1051;
constexpr int kLampOff = 1063;
constexpr std::int16_t kRefused = 2;

}  // namespace

void frm_Main_ControlBig::imgButton_Cur_MouseDown(int Index, int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(kPadPressed, Index);
}

void frm_Main_ControlBig::imgButton_Cur_MouseUp(int Index, int Button)
{
    if (core::session().Connected && Button == kLeft)
        LoadImage_ControlB(kPadNormal, Index);
}

void frm_Main_ControlBig::imgButton_Cur_Click(int Index)
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || !s.Connected)
        return;
    const PanTilt target = padTargetNow(Index);
    // A move the camera refused for its password goes again once a password
    // is accepted; a refusal left means the operator gave up.
    s.PasswordEntered = false;
    s.Result = core::SendWithPasswordCheck([&] { return sendPadMove(target); });
    if (s.Result == kRefused) {
        if (QWidget* wait = core::forms::loaded(QStringLiteral("frmWait")))
            wait->hide();
        core::ShowMessage(312);
        return;
    }
    if (s.Result != 0) {
        core::ShowMessage(215);
        return;
    }
    notePadMove(target, [this](int index) { LoadImage_ControlB(kLampOff, index); });
}

void frm_Main_ControlBig::imgButton_AngleNext_MouseDown(int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(1037, 0);
}

void frm_Main_ControlBig::imgButton_AngleNext_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_ControlB(1027, 0);
}

void frm_Main_ControlBig::imgButton_AnglePre_MouseDown(int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlB(1036, 0);
}

void frm_Main_ControlBig::imgButton_AnglePre_MouseUp(int Button)
{
    if (core::session().Connected && Button == kLeft)
        LoadImage_ControlB(1026, 0);
}

void frm_Main_ControlBig::imgButton_AngleNext_Click()
{
    core::SessionState& s = core::session();
    angleButtonClick({lblAngle, txtAngle}, +1, true, [this] { EnterAngle(); }, s.CameraFilePath, s.Result);
}

void frm_Main_ControlBig::imgButton_AnglePre_Click()
{
    core::SessionState& s = core::session();
    angleButtonClick({lblAngle, txtAngle}, -1, false, [this] { EnterAngle(); }, s.CameraFilePath, s.Result);
}

void frm_Main_ControlBig::lblAngle_Click()
{
    openAngleBox({lblAngle, txtAngle});
}

int frm_Main_ControlBig::txtAngle_KeyPress(int KeyAscii)
{
    return angleBoxKey({lblAngle, txtAngle}, KeyAscii, [this] { EnterAngle(); });
}

void frm_Main_ControlBig::txtAngle_Change()
{
    angleBoxChanged({lblAngle, txtAngle}, core::session().Result);
}

void frm_Main_ControlBig::EnterAngle()
{
    core::SessionState& s = core::session();
    enterAngle({lblAngle, txtAngle}, s.CameraFilePath, s.Result);
}

}  // namespace app::liveview
