#pragma once
// frmQuality, the picture dialog of CMOS cameras with older firmware:
// opening (ReloadImageSettings), Default with Full Auto, Cancel.

#include "app/settings/cmos_dialog.h"

namespace app::settings {

class frmQuality : public CmosDialog {
    Q_OBJECT

public:
    frmQuality();

    void cmd_Cancel_Click() override;
    void cmd_Default_Click() override;

private:
    void Form_Load();
    // Reads Full Auto and the levels into the controls; false when it ran
    // the abort tail.
    bool ReloadImageSettings();
};

}  // namespace app::settings
