/*
 * Ties each form's name to a small function that builds the form. Registering constructs no window
 * here; a form comes into being when its loader is called.
 */
#include "app/workforms/workforms.h"

#include "app/camerafiles/camera_file_forms.h"
#include "app/core/forms.h"
#include "app/workforms/frmHelp_LumoAbout.h"
#include "app/workforms/frmHide_MsgBox.h"
#include "app/workforms/frmWait.h"
#include "app/workforms/frmWork_ConnectMsg.h"
#include "app/workforms/frmWork_FileMoveMsg.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app/workforms/frmWork_Password.h"
#include "app/workforms/frm_Mac_Address.h"
#include "app/workforms/frmProp.h"
#include "app/workforms/frm_Default.h"

namespace app::workforms {

void registerWorkForms()
{
    namespace forms = core::forms;
    // Each loader returns a bare pointer from new and keeps no copy, so the form's lifetime lies
    // with whoever called it.
    forms::setLoader(QStringLiteral("frmWork_OpeningSplash"), [] { return new frmWork_OpeningSplash(); });
    forms::setLoader(QStringLiteral("frmWait"), [] { return new frmWait(); });
    // The key is the same text the form sets as its object name.
    forms::setLoader(QStringLiteral("frm_Mac_Address"), [] { return new frm_Mac_Address(); });
    forms::setLoader(QStringLiteral("frmWork_ConnectMsg"), [] { return new frmWork_ConnectMsg(); });
    forms::setLoader(QStringLiteral("frmHide_MsgBox"), [] { return new frmHide_MsgBox(); });
    forms::setLoader(QStringLiteral("frmHelp_LumoAbout"), [] { return new frmHelp_LumoAbout(); });
    forms::setLoader(QStringLiteral("frmWork_FileMoveMsg"), [] { return new frmWork_FileMoveMsg(); });
    forms::setLoader(QStringLiteral("frmProp"), [] { return new frmProp(); });
    forms::setLoader(QStringLiteral("frm_Default"), [] { return new frm_Default(); });
    // These two groups register through functions of their own, so their names are not in the list
    // above.
    registerPasswordForms();
    core::registerCameraFileForms();
}

}  // namespace app::workforms
