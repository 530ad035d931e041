#pragma once
// frmQualityNew, the picture dialog of CMOS cameras with newer firmware
// (type 3 from 2.0, the other older types from 4.0): opening, Default,
// Cancel. Variant A of the opening is a type-3 camera from firmware 2.1,
// which has the second gain box; variant B every other camera.

#include "app/settings/cmos_dialog.h"

namespace app::settings {

class frmQualityNew : public CmosDialog {
    Q_OBJECT

public:
    frmQualityNew();

    void cmd_Cancel_Click() override;
    void cmd_Default_Click() override;

private:
    void Form_Load();
    // False when the opening failed (the session has ended then).
    bool LoadQualitySettings();
    bool loadGainBoxes(bool variantA);
    void failOpening();
};

}  // namespace app::settings
