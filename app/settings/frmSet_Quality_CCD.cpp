/*
 * Builds the base dialog for type 13, then runs the inherited Form_Load.
 */
#include "app/settings/frmSet_Quality_CCD.h"

namespace app::settings {

frmSet_Quality_CCD::frmSet_Quality_CCD() : PictureDialog(QStringLiteral("frmSet_Quality_CCD"), 13)
{
    Form_Load();
}

}  // namespace app::settings
