/*
 * Acts on a choice in either camera list: records it in the session, settles a running standby and
 * opens the camera's file. Early returns filter out keystrokes, a deleted camera file and an
 * unchanged index before anything is recorded.
 */
#include "app/liveview/camera_list_choice.h"

#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/open_camera_file.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QComboBox>

namespace app::liveview {

void chooseCamera(QComboBox& list, CameraList which)
{
    core::SessionState& s = core::session();
    if (s.CamComboKeyDown) {
        // A keystroke never changes the camera.
        s.CamComboKeyDown = false;
        list.setCurrentIndex(s.CamListIndex);
        return;
    }
    if (which == CameraList::Large && s.CameraFileDeleted) {
        s.CameraFileDeleted = false;
        return;
    }
    list.setToolTip(list.currentText());
    const int index = list.currentIndex();
    if (index == s.CamListIndex)
        return;
    // List rows count from 0 and cameras from 1: row 2 gives camera 3, and -1, no choice, gives 0.
    s.CurrentCamera = static_cast<std::int16_t>(index + 1);
    if (which == CameraList::Large)
        s.BrowserCameraIndex = index + 1;
    s.CamListIndex = static_cast<std::int16_t>(index);
    // Tested only after the session is updated, so an emptied list still sets CurrentCamera to 0.
    if (index == -1 || (which == CameraList::Compact && !list.isVisible()))
        return;
    if (s.StandbyIndex != -1 && !s.StandbyAlarmed) {
        if (core::ShowMessage(115) == core::kAnswerCancel) {
            list.setCurrentIndex(-1);
            return;
        }
        // Called, not triggered: a greyed item would let standby run on.
        if (auto* large = core::forms::loaded<frm_Main_ControlBig>())
            large->Mn_Standby_Click();
    }
    if (s.CamComboGuard)
        return;
    s.CamListIndex = static_cast<std::int16_t>(index);
    core::OpenCameraFile(QString(), 0);
    list.setToolTip(list.currentText());
}

}  // namespace app::liveview
