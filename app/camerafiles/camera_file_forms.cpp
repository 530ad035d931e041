/*
 * Ties the form names of the camera file dialogs to functions that create them, and opens three of
 * those pages by name. Registration has to run before an open function, which asks for its page by
 * name alone.
 */
#include "app/camerafiles/camera_file_forms.h"

#include "app/core/forms.h"
#include "app/camerafiles/frmFile_Delete.h"
#include "app/camerafiles/frmFile_Info.h"
#include "app/camerafiles/frmFile_MotionStandby.h"
#include "app/camerafiles/frmFile_New.h"

namespace app::core {

void registerCameraFileForms()
{
    // Each wizard class serves two form names; the constructor flag tells the controller variant
    // (true) from the plain one.
    forms::setLoader(QLatin1String(kNewInputForm), [] { return new frmFile_New_Input(false); });
    forms::setLoader(QLatin1String(kNewInputFormP8), [] { return new frmFile_New_Input(true); });
    forms::setLoader(QLatin1String(kNewConfirmForm), [] { return new frmFile_New_Confirm(false); });
    forms::setLoader(QLatin1String(kNewConfirmFormP8), [] { return new frmFile_New_Confirm(true); });
    forms::setLoader(QLatin1String(kDeleteInputForm), [] { return new frmFile_Delete_Input(); });
    forms::setLoader(QLatin1String(kDeleteConfirmForm), [] { return new frmFile_Delete_Confirm(); });
    forms::setLoader(QLatin1String(kFileInfoForm), [] { return new frmFile_Info(); });
    forms::setLoader(QLatin1String(kMotionStandbyForm), [] { return new frmFile_MotionStandby(); });
}

void openNewCameraWizard()
{
    // The name is picked at each opening, so the variant follows the controllers registered at
    // that moment.
    showPage(forms::get(newCameraInputForm()));
}

void openCameraFileDeletion()
{
    showPage(forms::get(QLatin1String(kDeleteInputForm)));
}

void openCameraFileInfo()
{
    showPage(forms::get(QLatin1String(kFileInfoForm)));
}

}  // namespace app::core
