#pragma once
// The picture dialog of type-20 cameras: the JPEG compression rate (1..7)
// and registers 14 (row 0) and 13 (row 1) shown as percentages, each change
// sent at once. No wait notice, not centred; the close box closes without
// writing back. The updating flag stays up through the opening, so the
// controls set from the camera's values send nothing; a failed opening
// leaves it up.
//
// A percentage typed into a row's box outside 0..100 is not applied: the
// slider keeps its value and nothing is sent.

#include "app/core/camera_bound_forms.h"
#include "app/settings/settings_dialog.h"

#include <array>
#include <cstddef>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace app::settings {

inline constexpr std::int16_t kRegRow0 = 14;
inline constexpr std::int16_t kRegRow1 = 13;

class frmSet_Quality_P8 : public SettingsDialog, public core::CameraBoundForm {
    Q_OBJECT

public:
    QGroupBox* frCompRate = nullptr;
    QLabel* lblLevel = nullptr;
    QSlider* sldCompRate = nullptr;
    QLineEdit* txtRate = nullptr;
    QGroupBox* frQuality_P8 = nullptr;
    std::array<QLabel*, 3> lblQuality{};
    std::array<QSlider*, 2> sldQuality{};
    std::array<QLineEdit*, 2> txtQuality{};
    std::array<QRadioButton*, 2> opAGC{};  // a row that is never shown

    frmSet_Quality_P8();

    void sldCompRate_Change();
    void sldQuality_Change(int Index);
    void sldQuality_Click(int Index);
    void sldQuality_Scroll(int Index);
    void txtQuality_Change(int Index);
    void txtRate_Change();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdDefault_Click();
    // DisableQualityDialog: message 215, the sliders, boxes and cmdOk
    // disabled; cmdDefault and cmdCancel stay.
    void disableControls() override;

    bool updating() const { return updating_; }

private:
    void Form_Load();
    // Reads the rate and both registers into the kept values and shows
    // them; false at the first read that fails (the later ones not made).
    bool readSettings();
    void showRate(std::int16_t rate);
    void showRow(std::size_t row, std::int16_t value);
    void showSliderValue(int Index);
    void sendRow(int Index);

    KeptValue rate_;
    std::array<KeptValue, 2> rows_{};  // registers 14 and 13, kept raw
    std::array<int, 2> workingPercent_{};
    bool updating_ = true;
};

}  // namespace app::settings
