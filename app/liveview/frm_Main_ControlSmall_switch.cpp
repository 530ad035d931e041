// The compact window's button back to the large window: the large window
// takes over the caption, the camera choice, the labels, the record buttons
// and the menus, shows, and the compact window unloads.

#include "app/core/control_panel_state.h"
#include "app/core/forms.h"
#include "app/core/form_controls.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/frm_Main_ControlSmall.h"
#include "app/liveview/steering.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace app::liveview {

namespace {

constexpr int kLeft = 1;
constexpr int kShowLargeNormal = 1028;
constexpr int kShowLargePressed = 1038;

}  // namespace

void frm_Main_ControlSmall::imgButton_ShowCtrlB_MouseDown(int Button)
{
    core::session().MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_ControlS(kShowLargePressed, 0);
}

void frm_Main_ControlSmall::imgButton_ShowCtrlB_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_ControlS(kShowLargeNormal, 0);
}

void frm_Main_ControlSmall::imgButton_ShowCtrlB_Click()
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1)
        return;
    auto* large = core::forms::get<frm_Main_ControlBig>();
    if (!large)
        return;
    s.SmallPanel = false;
    s.PanelSwitched = true;
    large->setWindowTitle(windowTitle());
    if (!s.Connected) {
        large->lblAngle->clear();
        large->cmbCam->setCurrentIndex(-1);
        large->lblCurrentPictMode->clear();
        large->lblCamCurrentPos->clear();
        for (QAction* item : {large->Mn_Pos, large->Mn_Quality, large->Mn_CaptSpeed})
            item->setEnabled(false);
    } else {
        if (txtAngle->isVisible())
            EnterAngle();
        large->VScrollZoom->setValue(
            static_cast<int>(roundHalfEven(core::settings::leadingNumber(txtZoom->text()))));
        const bool recording = s.LocalRecState != 0;
        large->imgButton_RecStart->setEnabled(!recording);
        large->imgButton_RecStop->setEnabled(recording);
        large->lblAngle->setText(lblAngle->text());
        large->lblCamStatus->setText(m_ConnectStatus);
        // The large list's click finds the same camera and connects nothing.
        large->cmbCam->setCurrentIndex(cmbCam->currentIndex());
        large->lblCurrentPictMode->setText(lblCurrentPictMode->text());
        large->lblCamCurrentPos->setText(lblCamCurrentPos->text());
        large->Mn_CaptSpeed->setEnabled(true);
    }
    large->Mn_FileInfo->setEnabled(s.CameraFileCount != 0);
    large->show();
    // The large window's pad, position buttons, zoom and menus for the
    // connected camera's type, as the panel state sets them.
    if (s.Connected)
        core::SetControlPanelState();
    core::forms::unload(QLatin1String(core::kSmallPanel));
    s.SmallPanel = false;
}

}  // namespace app::liveview
