#pragma once
// frmSet_TimeStamp, the time-stamp dialog: switches the stamp the program
// lays over live pictures, picks its layout, text and background colours,
// whether a background is drawn, and the camera control's stamp font. The
// stamp is drawn on this computer: the dialog sends no camera command,
// checks no password and shows no wait notice, and opens in any connection
// state. Its working values are the session's shared Ts* settings; every
// change goes out at once through SaveTimeStampSettings (to Lumo1, which
// holds them for the whole process, to Quimbrel1 while an MPEG-4 picture is
// shown, and to the settings file). Cancel puts back the values found at
// opening (the font excepted: the control takes a font only from its own
// dialog); the close box keeps every change.
//
// Setting a control from code runs its handler as a user's change would
// (options and the check box on a changed state, the list on a changed
// pick, the bars on a changed value), so opening saves the loaded values
// once more and then disables cmdOk again.

#include "app/settings/settings_dialog.h"
#include "app/settings/time_stamp_sample.h"

#include <QColor>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollBar;

namespace app::settings {

// The values Cancel puts back, taken once at opening.
struct KeptTimeStamp {
    bool enable = false;
    std::int32_t style = 0;
    std::array<std::uint8_t, 3> text{};
    std::array<std::uint8_t, 3> back{};
    std::int32_t backMode = 0;
    std::int32_t top = 0;
    std::int32_t left = 0;
};

// Colour value c: red in the low byte, then green, then blue.
std::uint8_t GetRed(std::int32_t c);
std::int32_t GetGreen(std::int32_t c);
std::uint8_t GetBlue(std::int32_t c);

class frmSet_TimeStamp : public SettingsDialog {
    Q_OBJECT

public:
    frmSet_TimeStamp();

    QGroupBox* fraTime = nullptr;
    std::array<QRadioButton*, 2> optTime{};  // 0 on, 1 off
    QGroupBox* fraShowStyle = nullptr;
    QLabel* lblStyle = nullptr;
    QComboBox* cmbStyle = nullptr;
    QLabel* LabelBackCmbStyle = nullptr;  // stands in for the list while the stamp is off
    QLabel* lblPreView = nullptr;
    QLabel* lblSample = nullptr;
    QPushButton* cmdFont = nullptr;
    QGroupBox* fraTextColor = nullptr;
    QGroupBox* fraBackColor = nullptr;
    std::array<QScrollBar*, 3> hsbTextColor{};  // red, green, blue
    std::array<QScrollBar*, 3> hsbBackColor{};
    std::array<QLabel*, 6> lblLabel_Color{};
    QLabel* lblTextLight = nullptr;
    QLabel* lblTextDark = nullptr;
    QLabel* lblBackLight = nullptr;
    QLabel* lblBackDark = nullptr;
    std::array<QPushButton*, 2> cmdColorDlg{};  // text, background
    QCheckBox* chkBackDraw = nullptr;           // checked: no background (mode 1)
    QLabel* LabelComment = nullptr;

    const KeptTimeStamp& kept() const { return kept_; }
    // The sample as last rendered.
    QColor sampleTextColour() const { return sampleText_; }
    QColor sampleBackColour() const { return sampleBack_; }
    bool sampleFilled() const { return sampleFilled_; }

    void disableControls() override { DisableTimeStampControls(); }

private:
    void Form_Load();
    void optTime_Click(int index);
    void cmbStyle_Click();
    void hsbTextColor_Change(int index);
    void hsbTextColor_Scroll(int index);
    void hsbBackColor_Change(int index);
    void hsbBackColor_Scroll(int index);
    void chkBackDraw_Click();
    void cmdColorDlg_Click(int index);
    void cmdFont_Click();
    void cmdOk_Click();
    void cmdCancel_Click();

    void DisableTimeStampControls();
    void EnableTimeStampControls();
    void EnableStyleOnlyControls();
    void setStampControls(bool font, bool style, bool colours);
    void showStyleList(bool shown);
    void setBackgroundControls(bool enabled);

    // An MPEG-4 picture of a connected camera is shown.
    static bool mpegCase();

    // The sample: everything, or one part of it.
    void renderSample();
    void renderCaption();
    void renderTextColour();
    void renderBackground();
    void applySample();
    // GetTimeStampFont into the font record; the sample's font follows.
    void readFont();

    KeptTimeStamp kept_;
    SampleFont sampleFont_;
    bool fontKnown_ = false;
    QColor sampleText_;
    QColor sampleBack_;
    bool sampleFilled_ = false;
};

}  // namespace app::settings
