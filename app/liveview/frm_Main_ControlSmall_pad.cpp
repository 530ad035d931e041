// The compact window's four-arrow pad, its list of stored positions and its
// angle step. Unlike the large window's pad, the compact one does not look
// at the camera's answer: the session's position takes the target whatever
// the result, and the camera's next position report corrects it.

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/text_helpers.h"
#include "app/liveview/angle_entry.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/frm_Main_ControlSmall.h"
#include "app/liveview/steering.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace app::liveview {

namespace {

using platform::automation::Variant;

constexpr int kLeft = 1;
constexpr int kArrowNormal = 1071;
constexpr int kArrowPressed = 1075;
// The large window's lamp timer, shortened while the camera travels to a
// stored position.
constexpr int kLampInterval = 1000;

}  // namespace

void frm_Main_ControlSmall::imgButton_Cur_MouseDown(int Index, int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlS(kArrowPressed, Index);
}

void frm_Main_ControlSmall::imgButton_Cur_MouseUp(int Index, int Button)
{
    if (core::session().Connected && Button == kLeft)
        LoadImage_ControlS(kArrowNormal, Index);
}

void frm_Main_ControlSmall::imgButton_Cur_Click(int Index)
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || !s.Connected)
        return;
    const PanTilt target = compactPadTarget({s.PanPos, s.TiltPos}, Index, s.UpsideDown, s.PanTiltStep,
                                            {s.PanMin, s.PanMax, s.TiltMin, s.TiltMax});
    s.Result = core::CallLumo1("MoveMotorPos", {Variant(std::int16_t(target.pan)), Variant(std::int16_t(target.tilt)),
                                                Variant(std::int16_t(0))});
    s.PanPos = static_cast<std::int16_t>(target.pan);
    s.TiltPos = static_cast<std::int16_t>(target.tilt);
    cmbPosTbl->setCurrentIndex(-1);
}

void frm_Main_ControlSmall::cmbPosTbl_Click()
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || s.CameraType == 1 || !s.Connected)
        return;
    // Clearing the choice (the pad, a refresh) sends the camera nowhere.
    const int index = cmbPosTbl->currentIndex();
    if (index < 0)
        return;
    if (auto* large = core::forms::loaded<frm_Main_ControlBig>())
        large->tmrLamp.setInterval(kLampInterval);
    // Fire and forget: list entry "1" is stored position 0.
    s.Result = core::CallLumo1("MoveMotorTable", {Variant(std::int16_t(index))});
}

void frm_Main_ControlSmall::lblAngle_Click()
{
    if (!core::session().Connected)
        return;
    txtAngle->move(lblAngle->pos());
    if (lblAngle->text().isEmpty())
        txtAngle->clear();
    else
        txtAngle->setText(QString::number(roundHalfEven(core::settings::leadingNumber(lblAngle->text()))));
    txtAngle->setSelection(0, 2);
    txtAngle->setVisible(true);
    txtAngle->raise();
}

int frm_Main_ControlSmall::txtAngle_KeyPress(int KeyAscii)
{
    return filterAngleKey(KeyAscii, *txtAngle, [this] { EnterAngle(); });
}

void frm_Main_ControlSmall::txtAngle_Change()
{
    const QString text = txtAngle->text();
    if (!core::IsAllDigits(text)) {
        txtAngle->clear();  // runs this procedure again
        return;
    }
    lblAngle->setText(text);
}

void frm_Main_ControlSmall::EnterAngle()
{
    takeAngleEntry(*txtAngle, *lblAngle);
}

}  // namespace app::liveview
