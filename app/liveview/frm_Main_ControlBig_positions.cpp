// The main control window's ten position buttons: a click lights the
// button for about a second and sends the camera to that stored position.

#include "app/core/window_calls.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QLabel>

namespace app::liveview {

namespace {

using platform::automation::Variant;

constexpr int kLeft = 1;
constexpr int kNormal = 1001;
constexpr int kPressed = 1011;
constexpr int kLit = 1401;

// How many position buttons the camera type offers (their pictures are
// reset by a click).
int offeredPositions(std::int16_t cameraType)
{
    switch (cameraType) {
    case 3:
    case 13:
        return 10;
    case 0:
    case 2:
        return 6;
    default:
        return 0;
    }
}

}  // namespace

void frm_Main_ControlBig::imgButton_Pos_MouseDown(int Index, int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft) {
        LoadImage_ControlB(kPressed, Index);
        imgButton_Pos[static_cast<std::size_t>(Index)]->repaint();
    }
}

void frm_Main_ControlBig::imgButton_Pos_MouseUp(int Index, int Button)
{
    if (core::session().Connected && Button == kLeft)
        LoadImage_ControlB(kNormal, Index);
}

void frm_Main_ControlBig::imgButton_Pos_Click(int Index)
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || s.CameraType == 1 || !s.Connected)
        return;
    if (Index < 0 || Index >= static_cast<int>(imgButton_Pos.size()))
        return;
    for (int i = 0; i < offeredPositions(s.CameraType); ++i)
        LoadImage_ControlB(kNormal, i);
    s.SelectedPreset = static_cast<std::int16_t>(Index + 1);
    LoadImage_ControlB(kLit, Index);
    tmrLamp.setInterval(0);
    tmrLamp.setInterval(1000);
    // Fire and forget: the camera's real position comes back with the
    // picture stream.
    s.Result = core::CallLumo1("MoveMotorTable", {Variant(std::int16_t(Index))});
}

void frm_Main_ControlBig::tmrLamp_Timer()
{
    core::SessionState& s = core::session();
    if (s.SelectedPreset != 0) {
        // The editor's button of that position goes back to normal too.
        if (s.PosTblOpen)
            if (auto* editor = core::callsOf<core::PositionEditorCalls>(core::forms::loaded(QStringLiteral("frmSet_PosTbl"))))
                editor->LoadImage_Pos(1141, s.SelectedPreset - 1);
        LoadImage_ControlB(kNormal, s.SelectedPreset - 1);
    }
    tmrLamp.setInterval(0);
    if (!s.PosTblOpen)
        s.SelectedPreset = 0;
}

}  // namespace app::liveview
