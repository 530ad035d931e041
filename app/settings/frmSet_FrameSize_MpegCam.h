#pragma once
// The frame size and orientation dialog: three sizes (160 x 120, 320 x 240,
// 640 x 480) and normal or upside down, each choice sent at once
// (SetFrameSize, SetCameraUpsideDown) and kept in the session's
// FrameSizeIndex and UpsideDown; Cancel and the close box write back after
// a choice. MPEG-4 mode takes away 640 x 480 and upside down.
//
// Cancel writes back only what the opening read: a size or an orientation
// the camera did not give (the password check failed, a read failed) is
// left as the last choice made, never replaced by a made-up value. The
// restored size also restores FrameSizeIndex, which the size options keep
// equal to the size sent.
//
// FrameSizeBusy is set while a size this dialog sent may still make the
// camera reopen the session; the mailbox's reopen then enables the size
// options (optCaptSize) again. The dialog clears it when it is unloaded.

#include "app/core/camera_bound_forms.h"
#include "app/settings/settings_dialog.h"

#include <array>
#include <cstdint>
#include <optional>

class QGroupBox;
class QRadioButton;

namespace app::settings {

class frmSet_FrameSize_MpegCam : public SettingsDialog, public core::CameraBoundForm {
    Q_OBJECT

public:
    QGroupBox* fraCaptSize = nullptr;
    std::array<QRadioButton*, 3> optCaptSize{};
    QGroupBox* fraReverse = nullptr;
    std::array<QRadioButton*, 2> optReverse{};

    frmSet_FrameSize_MpegCam();

    // The option of a width the camera reported; nullopt for another width.
    static std::optional<int> optionOfWidth(int width);

    void optCaptSize_Click(int Index);
    void optReverse_Click(int Index);
    void cmdOk_Click();
    void cmdCancel_Click();
    // DisableFrameSizeSet: message 215, everything but cmdCancel disabled.
    void disableControls() override;

protected:
    void closeBox() override;
    void Form_Unload() override;

private:
    void Form_Load();

    std::optional<int> keptSize_;          // option index of the size read
    std::optional<bool> keptUpsideDown_;   // orientation read
    bool loading_ = true;
};

}  // namespace app::settings
