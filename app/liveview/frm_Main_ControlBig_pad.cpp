// The main control window's pan/tilt pad and angle step: each pad button
// moves the camera one step in its direction from the current position,
// clamped to the camera type's limits; the step (1 to 300 degrees) is set
// with the two step buttons or typed into the entry box over its label, and
// kept per camera in its connection file.

#include "app/core/camera_file.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/text_helpers.h"
#include "app/liveview/angle_entry.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/steering.h"

#include <QLabel>
#include <QLineEdit>

namespace app::liveview {

namespace {

using platform::automation::Variant;

constexpr int kLeft = 1;
constexpr int kPadNormal = 1041;
constexpr int kPadPressed = 1051;
constexpr int kLampOff = 1063;
constexpr std::int16_t kRefused = 2;

// The number at the start of a caption: leading blanks skipped, read up to
// the first character that is not part of a number.
std::int64_t leadingNumber(const QString& text)
{
    const double value = core::settings::leadingNumber(text);
    return roundHalfEven(value);
}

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
    const PanTilt target = padTarget({s.PanPos, s.TiltPos}, Index, s.UpsideDown, s.PanTiltStep,
                                     {s.PanMin, s.PanMax, s.TiltMin, s.TiltMax});
    const auto move = [&] {
        return core::CallLumo1("MoveMotorPos", {Variant(std::int16_t(target.pan)), Variant(std::int16_t(target.tilt)),
                                                Variant(std::int16_t(0))});
    };
    // A move the camera refused for its password goes again once a password
    // is accepted; a refusal left means the operator gave up.
    s.PasswordEntered = false;
    s.Result = core::SendWithPasswordCheck(move);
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
    s.PanPos = static_cast<std::int16_t>(target.pan);
    s.TiltPos = static_cast<std::int16_t>(target.tilt);
    // The camera has left the stored position: its lamp goes off.
    if (s.SelectedPreset != 0)
        LoadImage_ControlB(kLampOff, s.SelectedPreset - 1);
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
    if (s.MouseButton != 1 || !s.Connected)
        return;
    if (txtAngle->isVisible())
        EnterAngle();
    const std::int64_t step = leadingNumber(lblAngle->text());
    if (step >= kMaxAngleStep)
        return;
    lblAngle->setText(QStringLiteral(" %1").arg(step + 1) + s.DegreeUnit);
    const int written = boundedAngleStep(leadingNumber(lblAngle->text()));
    writeAngleStep(s.CameraFilePath, written);
    s.PanTiltStep = static_cast<std::int16_t>(written);
}

void frm_Main_ControlBig::imgButton_AnglePre_Click()
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1)
        return;
    if (txtAngle->isVisible())
        EnterAngle();
    if (!s.Connected)
        return;
    const std::int64_t step = leadingNumber(lblAngle->text());
    if (step <= kMinAngleStep)
        return;
    lblAngle->setText(QStringLiteral(" %1").arg(step - 1) + s.DegreeUnit);
    const int written = boundedAngleStep(leadingNumber(lblAngle->text()));
    writeAngleStep(s.CameraFilePath, written);
    s.PanTiltStep = static_cast<std::int16_t>(written);
}

void frm_Main_ControlBig::lblAngle_Click()
{
    if (!core::session().Connected)
        return;
    txtAngle->move(lblAngle->pos());
    const QSignalBlocker quiet(txtAngle);
    if (!lblAngle->text().isEmpty()) {
        txtAngle->setText(QString::number(leadingNumber(lblAngle->text())));
        txtAngle->setSelection(0, 2);
    } else {
        txtAngle->clear();
    }
    txtAngle->setVisible(true);
    txtAngle->raise();
}

int frm_Main_ControlBig::txtAngle_KeyPress(int KeyAscii)
{
    return filterAngleKey(KeyAscii, *txtAngle, [this] { EnterAngle(); });
}

void frm_Main_ControlBig::txtAngle_Change()
{
    core::SessionState& s = core::session();
    const QString text = txtAngle->text();
    if (!core::IsAllDigits(text)) {
        txtAngle->clear();  // runs this procedure again
        return;
    }
    if (text.isEmpty())
        return;
    // While typing the step follows the box, but neither the step nor the
    // file ever holds a value outside 1 to 300.
    const int step = boundedAngleStep(text.left(9).toLongLong());
    s.PanTiltStep = static_cast<std::int16_t>(step);
    writeAngleStep(s.CameraFilePath, step);
}

void frm_Main_ControlBig::EnterAngle()
{
    takeAngleEntry(*txtAngle, *lblAngle);
}

}  // namespace app::liveview
