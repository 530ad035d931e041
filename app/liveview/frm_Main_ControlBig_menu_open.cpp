// The main control window's top-level menus as they open: the File menu
// sets whether motion standby can be switched, and the File, Setting and
// Display menus check the connected camera's stored password. A refused
// password of an MPEG-4 picture ends in a fresh connect of the chosen
// camera; that connect runs only once the menu has closed, never while it
// is being opened.

#include "app/core/camera_passwords.h"
#include "app/core/form_show.h"
#include "app/core/menu_choices.h"
#include "app/core/numbered_messages.h"
#include "app/core/open_camera_file.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

namespace app::liveview {

namespace {

constexpr std::int16_t kPasswordLevel = 1;
constexpr std::int16_t kRefused = 2;
constexpr int kMessagePasswordRefused = 207;

}  // namespace

bool frm_Main_ControlBig::menuPasswordRefused()
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return false;
    s.Result = core::checkPasswordOnCamera(kPasswordLevel, core::storedPassword());
    // A JPEG picture goes on as it is; its own window handles refusals.
    return s.MpegMode == 1 && s.Result == kRefused;
}

void frm_Main_ControlBig::reconnectAfterRefusedPassword()
{
    core::ShowMessage(kMessagePasswordRefused);
    const int chosen = cmbCam->currentIndex();
    if (chosen >= 0 && chosen < core::kMaxCameraFiles)
        core::OpenCameraFile(QString(), 0);
}

void frm_Main_ControlBig::checkPasswordAsMenuOpens(QMenu* menu)
{
    if (!menuPasswordRefused())
        return;
    // Queued: the menu is still being opened here. It is closed first, then
    // the message and the connect follow.
    QMetaObject::invokeMethod(
        this,
        [this, menu] {
            menu->hide();
            reconnectAfterRefusedPassword();
        },
        Qt::QueuedConnection);
}

void frm_Main_ControlBig::Mn_Main_File_Click()
{
    Mn_Standby->setEnabled(core::standbySwitchable(core::session()));
    checkPasswordAsMenuOpens(Mn_Main_File);
}

void frm_Main_ControlBig::Mn_Main_Set_Click()
{
    checkPasswordAsMenuOpens(Mn_Main_Set);
}

void frm_Main_ControlBig::Mn_Main_Display_Click()
{
    if (!core::session().Connected)
        return;
    // The Display item has no drop-down: nothing is open while it acts.
    if (menuPasswordRefused()) {
        reconnectAfterRefusedPassword();
        return;
    }
    core::showForm(QStringLiteral("frmSet_FrameSize_MpegCam"), core::Showing::Modeless);
}

}  // namespace app::liveview
