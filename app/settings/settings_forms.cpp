/*
 * Gives the forms registry one factory per settings dialog, stored under the dialog's name; a
 * dialog object is built when its factory runs.
 */
#include "app/settings/settings_forms.h"

#include "app/core/forms.h"
#include "app/settings/frmSet_CaptSpeed.h"
#include "app/settings/frmSet_FrameSize_MpegCam.h"
#include "app/settings/frmSet_Quality_CCD.h"
#include "app/settings/frmSet_Quality_P8.h"
#include "app/settings/frmSet_Quality_KD_M5.h"
#include "app/settings/frmSet_TimeStamp.h"
#include "app/settings/frmQuality.h"
#include "app/settings/frmQualityNew.h"

namespace app::settings {

void registerSettingsForms()
{
    // For a dialog built on SettingsDialog, the key has to equal the form name it passes there:
    // unloadDialog() looks itself up by that name and falls back to unloading itself directly when
    // it is not found. The lambdas capture nothing and return a new object at each run.
    core::forms::setLoader(QStringLiteral("frmSet_Quality_KD_M5"), [] { return new frmSet_Quality_KD_M5(); });
    core::forms::setLoader(QStringLiteral("frmSet_Quality_CCD"), [] { return new frmSet_Quality_CCD(); });
    core::forms::setLoader(QStringLiteral("frmSet_Quality_P8"), [] { return new frmSet_Quality_P8(); });
    core::forms::setLoader(QStringLiteral("frmSet_CaptSpeed"), [] { return new frmSet_CaptSpeed(); });
    core::forms::setLoader(QStringLiteral("frmSet_FrameSize_MpegCam"), [] { return new frmSet_FrameSize_MpegCam(); });
    core::forms::setLoader(QStringLiteral("frmSet_TimeStamp"), [] { return new frmSet_TimeStamp(); });
    core::forms::setLoader(QStringLiteral("frmQualityNew"), [] { return new frmQualityNew(); });
    core::forms::setLoader(QStringLiteral("frmQuality"), [] { return new frmQuality(); });
}

}  // namespace app::settings
