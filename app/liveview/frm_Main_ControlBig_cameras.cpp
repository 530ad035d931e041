// The main control window's camera list: the index rebuild, the choice of a
// camera and the key guard that keeps the arrow keys from changing cameras.

#include "app/core/camera_index.h"
#include "app/core/session_state.h"
#include "app/core/start_up.h"
#include "app/core/ui_text.h"
#include "app/liveview/camera_list_choice.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>

namespace app::liveview {

void frm_Main_ControlBig::AddCameraFile()
{
    const QStringList names = core::camera_index::rebuildProgramIndex();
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
    chooseCamera(*cmbCam, CameraList::Large);
}

}  // namespace app::liveview
