#include "app/settings/settings_forms.h"

#include "app/core/forms.h"
#include "app/settings/frmSet_Quality_CCD.h"
#include "app/settings/frmSet_Quality_KD_M5.h"
#include "app/settings/frmQuality.h"
#include "app/settings/frmQualityNew.h"

namespace app::settings {

void registerSettingsForms()
{
    core::forms::setLoader(QStringLiteral("frmSet_Quality_KD_M5"), [] { return new frmSet_Quality_KD_M5(); });
    core::forms::setLoader(QStringLiteral("frmSet_Quality_CCD"), [] { return new frmSet_Quality_CCD(); });
    core::forms::setLoader(QStringLiteral("frmQualityNew"), [] { return new frmQualityNew(); });
    core::forms::setLoader(QStringLiteral("frmQuality"), [] { return new frmQuality(); });
}

}  // namespace app::settings
