// The main control window's camera list: the index rebuild, the choice of a
// camera and the key guard that keeps the arrow keys from changing cameras.

#include "app/core/camera_index.h"
#include "app/core/numbered_messages.h"
#include "app/core/open_camera_file.h"
#include "app/core/session_state.h"
#include "app/core/start_up.h"
#include "app/core/ui_text.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>

namespace app::liveview {

void frm_Main_ControlBig::AddCameraFile()
{
    const core::SessionState& s = core::session();
    const QString comment = core::GetLangText(QStringLiteral("comment"), QStringLiteral("1"));
    const QStringList names = core::camera_index::rebuild(s.AppPath, s.AppPath / core::kCameraIndexFileName, comment);
    // Filling the list raises no choice: the selection is set by the caller.
    const QSignalBlocker quiet(cmbCam);
    cmbCam->clear();
    for (const QString& name : names)
        cmbCam->addItem(name);
    cmbCam->setCurrentIndex(-1);
}

void frm_Main_ControlBig::cmbCam_KeyDown()
{
    core::session().CamComboKeyDown = true;
}

bool frm_Main_ControlBig::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmbCam && event->type() == QEvent::KeyPress)
        cmbCam_KeyDown();
    if (panelInput(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void frm_Main_ControlBig::cmbCam_Click()
{
    core::SessionState& s = core::session();
    if (s.CamComboKeyDown) {
        // A keystroke never changes the camera.
        s.CamComboKeyDown = false;
        cmbCam->setCurrentIndex(s.CamListIndex);
        return;
    }
    if (s.CameraFileDeleted) {
        s.CameraFileDeleted = false;
        return;
    }
    cmbCam->setToolTip(cmbCam->currentText());
    const int index = cmbCam->currentIndex();
    if (index == s.CamListIndex)
        return;
    s.CurrentCamera = static_cast<std::int16_t>(index + 1);
    s.BrowserCameraIndex = index + 1;
    s.CamListIndex = static_cast<std::int16_t>(index);
    if (index == -1)
        return;
    if (s.StandbyIndex != -1 && !s.StandbyAlarmed) {
        if (core::ShowMessage(115) == core::kAnswerCancel) {
            cmbCam->setCurrentIndex(-1);
            return;
        }
        // Called, not triggered: a greyed item would let standby run on.
        Mn_Standby_Click();
    }
    if (s.CamComboGuard)
        return;
    core::OpenCameraFile(QString(), 0);
    cmbCam->setToolTip(cmbCam->currentText());
}

}  // namespace app::liveview
