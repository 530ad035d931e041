#pragma once
// The picture dialogs of camera types 11 and 13 are one design: the same
// picture controls with the same change handlers, each change sent to the
// camera at once through Lumo1. Type 11 adds the automatic electronic
// shutter and the DC iris; type 13 has the lens frame instead. This class
// holds both; the form classes name the type.
//
// Setting a control's value from code runs its handler as a user's change
// would (check and option boxes on a changed value, sliders on a changed
// position, text boxes on a changed text), so handlers nest: AGC -> BLC ->
// camera write; saturation slider -> second gain slider -> camera write;
// number box -> slider -> camera write -> number box.

#include "app/settings/lens_frame.h"
#include "app/core/camera_bound_forms.h"
#include "app/settings/settings_dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QSlider;

namespace app::settings {

// The values of one opening of a picture dialog: each opening builds its
// dialog afresh, so no kept value or mark of an earlier opening is ever
// written back.
struct PictureVariables {
    KeptValue agc;        // register 5
    KeptValue awb;        // register 8
    KeptValue blc;        // register 9
    KeptValue aes;        // register 10 (type 11)
    KeptValue ryGain;     // register 20
    KeptValue byGain;     // register 21
    KeptValue shutter;    // register 22
    KeptValue wbRed;      // register 23
    KeptValue wbSecond;   // register 24
    KeptValue blcArea;    // register 25
    KeptValue dcIris;     // register 30 (type 11), the register value
    KeptValue rate;       // compression level 1..7
    LensValues lens;      // type 13
    std::int16_t pictureMark = 0;
    std::int16_t rateMark = 0;
    bool updating = false;
};

inline constexpr int kType11 = 11;
inline constexpr std::int16_t kShutter100 = 100;
inline constexpr std::int16_t kShutter60 = 60;

// The positions of HScroll1 for the compression levels 1..7.
inline constexpr std::array<int, 7> kCompressionPositions = {4, 11, 18, 21, 23, 25, 28};

class PictureDialog : public SettingsDialog, public core::CameraBoundForm {
    Q_OBJECT

public:
    // Frames.
    QGroupBox* fraRate = nullptr;
    QGroupBox* fraQuality = nullptr;
    QGroupBox* fraSaturation = nullptr;
    QGroupBox* fraColor = nullptr;
    QGroupBox* fraShutter = nullptr;
    QGroupBox* fraGain = nullptr;     // type 11; type 13 names it Frame1
    QGroupBox* fraDCIris = nullptr;   // type 11 only
    QGroupBox* fraLens = nullptr;     // type 13 only

    // Colour levels: element 0 saturation (20 and 21), 1 the second gain
    // (21, below the frame's visible area), 2 WBR (23), 3 WBG (24).
    std::array<QScrollBar*, 4> HScrollQuality{};
    std::array<QLineEdit*, 4> txtQuality{};
    std::array<QLabel*, 4> lblQuality{};
    QCheckBox* chk_AWB = nullptr;
    QRadioButton* Op100 = nullptr;
    QRadioButton* Op60 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* chk_AGC = nullptr;
    QCheckBox* chk_BLC = nullptr;
    QCheckBox* chk_AES = nullptr;
    QComboBox* ImageCombo1 = nullptr;
    QSlider* sldDCIris = nullptr;     // type 11 only
    QLineEdit* txtDCIris = nullptr;   // type 11 only
    QSlider* sldCompRate = nullptr;
    QLineEdit* Text1 = nullptr;
    QScrollBar* HScroll1 = nullptr;   // below the frame's visible area
    QLineEdit* txtRate = nullptr;     // below the frame's visible area
    QLabel* lblLabel_Rate = nullptr;  // type 13 only
    LensFrame* lens = nullptr;        // type 13 only: the controls inside fraLens

    ~PictureDialog() override;

    int cameraType() const { return type_; }
    PictureVariables& variables() { return vars_; }

    // ---- Handlers (public: the trigger wiring calls them, tests too) ----
    void chk_AGC_Click();
    void chk_AES_Click();
    void chk_AWB_Click();
    void chk_BLC_Click();
    void Op100_Click();
    void Op60_Click();
    // The user picked entry `entry` (1..5) of the BLC-area list.
    void ImageCombo1_Pick(int entry);
    void HScrollQuality_Change(int index);
    void txtQuality_Change(int index);
    void txtQuality_GotFocus(int index);
    int txtQuality_KeyPress(int index, int KeyAscii);
    void txtQuality_LostFocus(int index);
    void sldDCIris_Change();
    void txtDCIris_Change();
    void txtDCIris_GotFocus();
    int txtDCIris_KeyPress(int KeyAscii);
    void sldCompRate_Change();
    void sldCompRate_Scroll();
    void HScroll1_Change();
    void HScroll1_Scroll();
    void Text1_Change();
    void txtRate_Change();
    void txtRate_GotFocus();
    int txtRate_KeyPress(int KeyAscii);
    void txtRate_LostFocus();

    void cmdOk_Click();
    void cmdCancel_Click();
    // Default: the camera's factory values, read again into the kept
    // values, so that a later Cancel restores them.
    void cmdDefault_Click();

    // Type 11: DisableQualityControls; type 13: DisableImageControls.
    void disableControls() override;
    // Type 13: DisableImageControls and DisableLensControls.
    void disableAllControls() override;

protected:
    // `type` is 11 or 13.
    PictureDialog(const QString& formName, int type);

    // The load procedure: wait notice, captions, password check, the reads
    // in the dialog's order.
    void Form_Load();

private:
    void buildControls();
    void wireHandlers();
    void setQualityCaptions();
    bool readSettings();
    bool readRate();
    bool readLevel(KeptValue& value, std::int16_t reg, int index);
    bool readAwb();
    bool readAgc();
    bool readBlcAndArea();
    bool readShutter(bool agcReadAsOn);
    bool readDcIris();
    void shutterClick(QRadioButton* option, std::int16_t shutter);
    // The reads after the factory reset, in the dialog's order.
    void readDefaults();
    // `value` read again from register `reg` (no value: forgotten); true
    // when it has a value, which `show` then puts into the controls before
    // the working value is copied.
    bool readAgain(KeptValue& value, std::int16_t reg, const std::function<void(std::int16_t)>& show);
    void showLevelAgain(int index, std::int16_t value);
    // Element 2 and 3 shown and enabled, or hidden, emptied and disabled.
    void showManualWhiteBalance(bool manual);
    void restoreKeptValues(bool& allWritten);
    // The BLC-area entry that shows `area` (the same swap as a pick).
    int entryForArea(std::int16_t area) const;

    int type_;
    PictureVariables vars_;
    QMetaObject::Connection focusWatch_;
};

}  // namespace app::settings
