/*
 * Builds the base dialog for type 11, then runs the inherited Form_Load.
 */
#include "app/settings/frmSet_Quality_KD_M5.h"

namespace app::settings {

frmSet_Quality_KD_M5::frmSet_Quality_KD_M5() : PictureDialog(QStringLiteral("frmSet_Quality_KD_M5"), 11)
{
    Form_Load();
}

}  // namespace app::settings
