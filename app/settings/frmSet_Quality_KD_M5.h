#pragma once
// frmSet_Quality_KD_M5, the picture dialog of camera type 11: automatic electronic shutter and DC iris beside the picture controls.

#include "app/settings/picture_dialog.h"

namespace app::settings {

class frmSet_Quality_KD_M5 : public PictureDialog {
    Q_OBJECT

public:
    frmSet_Quality_KD_M5();
};

}  // namespace app::settings
