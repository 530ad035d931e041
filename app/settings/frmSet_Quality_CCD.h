#pragma once
// frmSet_Quality_CCD, the picture dialog of camera type 13: the picture controls beside the lens frame.

#include "app/settings/picture_dialog.h"

namespace app::settings {

class frmSet_Quality_CCD : public PictureDialog {
    Q_OBJECT

public:
    frmSet_Quality_CCD();
};

}  // namespace app::settings
