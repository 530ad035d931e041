#pragma once
// The frame-rate dialog: the rates the camera control takes for the
// camera's type, each choice sent at once (SetCameraFrameRate), the rate
// read at opening written back by Cancel and the close box after a choice.
//
// The opening selects the camera's rate and sends the selected entry once,
// as a choice would. A read that failed counts as rate 0 and a rate the
// list does not hold selects "30"; Cancel after a choice sends the rate
// read back (0, or a rate the control refuses for the type, changes
// nothing on the camera).

#include "app/core/camera_bound_forms.h"
#include "app/settings/settings_dialog.h"

#include <cstdint>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;

namespace app::settings {

class frmSet_CaptSpeed : public SettingsDialog, public core::CameraBoundForm {
    Q_OBJECT

public:
    QGroupBox* fraCaptSpeed = nullptr;
    QComboBox* cmbCaptSpeed = nullptr;
    QLabel* lblLabel_Frame = nullptr;

    frmSet_CaptSpeed();

    // The rate entries of a camera type, list index 0 first.
    static QStringList ratesOfType(int cameraType);

    void cmbCaptSpeed_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    // DisableCaptSpeedDialog: message 215, the list and cmdOk disabled.
    void disableControls() override;

    std::int32_t workingRate() const { return workingRate_; }

protected:
    void closeBox() override;

private:
    void Form_Load();

    std::optional<std::int16_t> keptRate_;  // the rate read at opening; none until read
    std::int32_t workingRate_ = 0;
    bool loading_ = true;
};

}  // namespace app::settings
