// The change handlers of the picture controls of the type-11 and type-13
// dialogs. Each change goes to the camera at once; a failed write ends in
// one of two tails: the check boxes, options and the BLC-area list report
// and disable, the dialog stays (tail A); the level sliders and the DC-iris
// slider report and unload the dialog (tail B). Number boxes take only what
// their slider accepts: other text is cleared, a number outside the range
// (also one too large for 16 bits) stays in the box and is not applied.

#include "app/core/session_state.h"
#include "app/core/text_helpers.h"
#include "app/settings/picture_dialog.h"
#include "app/settings/picture_registers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>

namespace app::settings {

namespace {

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kLowestRatePosition = 1;
constexpr int kHighestRatePosition = 31;
constexpr int kHighestLevelText = 100;
// More digits than this are beyond every range here (and beyond 16 bits).
constexpr int kMostDigits = 9;

// The number a box's text stands for: the empty text counts as 0, an
// optional leading "-" and the digits that follow; nullopt when the
// number is too large for any range of the dialog.
std::optional<int> boxNumber(const QString& text)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString rest = negative ? text.mid(1) : text;
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits) >= QLatin1Char('0') && rest.at(digits) <= QLatin1Char('9'))
        ++digits;
    QStringView number = QStringView(rest).left(digits);
    while (number.size() > 1 && number.front() == QLatin1Char('0'))
        number = number.mid(1);
    if (number.size() > kMostDigits)
        return std::nullopt;
    const int value = number.isEmpty() ? 0 : number.toInt();
    return negative ? -value : value;
}

bool isDigitKey(int key)
{
    return key >= '0' && key <= '9';
}

}  // namespace

// ---- Check boxes, shutter options and the BLC-area list (tail A) ----

void PictureDialog::chk_AGC_Click()
{
    if (!shown(chk_AGC) || vars_.updating)
        return;
    vars_.pictureMark = 1;
    if (chk_AGC->isChecked()) {
        vars_.agc.working = 1;
        chk_BLC->setEnabled(true);
        if (type_ != kType11 || Op60->isChecked())
            chk_AES->setEnabled(true);
    } else {
        vars_.agc.working = 0;
        // Unchecking runs the box's own handler first: its register is
        // written before register 5.
        chk_BLC->setChecked(false);
        chk_BLC->setEnabled(false);
        chk_AES->setChecked(false);
        chk_AES->setEnabled(false);
    }
    cmdOk->setEnabled(true);
    if (writeRegister(kRegAgc, vars_.agc.working) != 0)
        reportFailure(kCheckBoxFailure);
}

void PictureDialog::chk_AES_Click()
{
    // The type-13 dialog has the box without a handler.
    if (type_ != kType11 || !shown(chk_AES) || vars_.updating)
        return;
    vars_.pictureMark = 1;
    vars_.aes.working = chk_AES->isChecked() ? 1 : 0;
    cmdOk->setEnabled(true);
    if (writeRegister(kRegAes, vars_.aes.working) != 0)
        reportFailure(kCheckBoxFailure);
}

void PictureDialog::chk_AWB_Click()
{
    vars_.pictureMark = 1;
    if (!shown(chk_AWB) || vars_.updating)
        return;
    vars_.awb.working = chk_AWB->isChecked() ? 1 : 0;
    cmdOk->setEnabled(true);
    const bool manual = vars_.awb.working != 1;
    const auto showLevel = [this](std::size_t n, std::int16_t value) {
        HScrollQuality[n]->setVisible(true);
        HScrollQuality[n]->setValue(value);
        txtQuality[n]->setText(QString::number(HScrollQuality[n]->value()));
        txtQuality[n]->setEnabled(true);
        lblQuality[n]->setVisible(true);
    };
    const auto hideLevel = [this](std::size_t n) {
        lblQuality[n]->setVisible(false);
        HScrollQuality[n]->setVisible(false);
        txtQuality[n]->setText(QString());
        txtQuality[n]->setEnabled(false);
    };
    if (type_ == kType11) {
        if (writeRegister(kRegAwb, vars_.awb.working) != 0) {
            reportFailure(kCheckBoxFailure);
            return;
        }
        if (!manual) {
            hideLevel(2);
            hideLevel(3);
            return;
        }
        // Manual white balance: the camera's current components, the kept
        // values left as found at opening.
        for (const auto& [reg, n, value] : {std::tuple{kRegWbRed, std::size_t(2), &vars_.wbRed},
                                            std::tuple{kRegWbSecond, std::size_t(3), &vars_.wbSecond}}) {
            const std::optional<std::int16_t> read = readRegister(reg);
            if (!read) {
                reportFailure(kCheckBoxFailure);
                return;
            }
            value->working = *read;
            showLevel(n, *read);
        }
        return;
    }
    if (manual) {
        showLevel(2, vars_.wbRed.working);
        showLevel(3, vars_.wbSecond.working);
    } else {
        hideLevel(2);
        hideLevel(3);
    }
    if (writeRegister(kRegAwb, vars_.awb.working) != 0)
        reportFailure(kCheckBoxFailure);
}

void PictureDialog::chk_BLC_Click()
{
    if (!shown(chk_BLC))
        return;
    vars_.pictureMark = 1;
    vars_.blc.working = chk_BLC->isChecked() ? 1 : 0;
    ImageCombo1->setEnabled(chk_BLC->isChecked());
    cmdOk->setEnabled(true);
    if (writeRegister(kRegBlc, vars_.blc.working) != 0)
        reportFailure(kCheckBoxFailure);
}

void PictureDialog::Op100_Click()
{
    shutterClick(Op100, kShutter100);
}

void PictureDialog::Op60_Click()
{
    shutterClick(Op60, kShutter60);
}

void PictureDialog::shutterClick(QRadioButton* option, std::int16_t shutter)
{
    if (!shown(option))
        return;
    vars_.pictureMark = 1;
    vars_.shutter.working = shutter;
    cmdOk->setEnabled(true);
    if (writeRegister(kRegShutter, vars_.shutter.working) != 0) {
        reportFailure(kCheckBoxFailure);
        return;
    }
    if (type_ != kType11)
        return;
    // AES works only at 1/60 s.
    if (shutter == kShutter100) {
        chk_AES->setChecked(false);
        chk_AES->setEnabled(false);
    } else if (chk_AGC->isChecked()) {
        chk_AES->setEnabled(true);
    }
}

void PictureDialog::ImageCombo1_Pick(int entry)
{
    vars_.pictureMark = 1;
    vars_.blcArea.working = blcAreaForEntry(entry, core::session().UpsideDown);
    cmdOk->setEnabled(true);
    if (writeRegister(kRegBlcArea, vars_.blcArea.working) != 0)
        reportFailure(kCheckBoxFailure);
}

// ---- Level sliders and the DC-iris slider (tail B) ----

void PictureDialog::HScrollQuality_Change(int index)
{
    const auto n = static_cast<std::size_t>(index);
    vars_.pictureMark = 1;
    if (!shown(HScrollQuality[n]) || vars_.updating)
        return;
    const auto value = static_cast<std::int16_t>(HScrollQuality[n]->value());
    std::int16_t status = 0;
    if (index == 0) {
        // The saturation moves both colour-difference gains; only the
        // second write's status counts.
        vars_.ryGain.working = value;
        writeRegister(kRegRyGain, value);
        vars_.byGain.working = value;
        status = writeRegister(kRegByGain, value);
        cmdOk->setEnabled(true);
    } else {
        KeptValue* const levels[] = {nullptr, &vars_.byGain, &vars_.wbRed, &vars_.wbSecond};
        const std::int16_t registers[] = {0, kRegByGain, kRegWbRed, kRegWbSecond};
        levels[index]->working = value;
        cmdOk->setEnabled(true);
        status = writeRegister(registers[index], value);
    }
    if (status != 0) {
        reportFailure(kSliderFailure);
        return;
    }
    txtQuality[n]->setText(QString::number(value));
    vars_.pictureMark = 1;
    // The second gain slider follows the saturation's value found at
    // opening, and sends it when that moves it.
    if (index == 0 && vars_.ryGain.known)
        HScrollQuality[1]->setValue(vars_.ryGain.kept);
}

void PictureDialog::sldDCIris_Change()
{
    vars_.pictureMark = 1;
    if (!shown(sldDCIris) || vars_.updating)
        return;
    const int level = sldDCIris->value();
    vars_.dcIris.working = dcIrisValue(level);
    cmdOk->setEnabled(true);
    if (writeRegister(kRegDcIris, vars_.dcIris.working) != 0) {
        reportFailure(kSliderFailure);
        return;
    }
    txtDCIris->setText(QString::number(level));
    vars_.pictureMark = 1;
}

// ---- Number boxes of the levels and of the DC iris ----

void PictureDialog::txtQuality_Change(int index)
{
    const auto n = static_cast<std::size_t>(index);
    if (!shown(txtQuality[n]))
        return;
    const QString text = txtQuality[n]->text();
    if (!core::IsAllDigits(text)) {
        txtQuality[n]->setText(QString());
    } else if (const std::optional<int> value = boxNumber(text);
               value && *value >= HScrollQuality[n]->minimum() && *value <= HScrollQuality[n]->maximum()) {
        HScrollQuality[n]->setValue(*value);
    }
    vars_.pictureMark = 1;
}

void PictureDialog::txtQuality_GotFocus(int index)
{
    txtQuality[static_cast<std::size_t>(index)]->setSelection(0, 3);
}

int PictureDialog::txtQuality_KeyPress(int index, int KeyAscii)
{
    if (isDigitKey(KeyAscii) || KeyAscii == kKeyBackspace)
        return KeyAscii;
    if (KeyAscii == kKeyEnter)
        txtQuality_LostFocus(index);
    return 0;
}

void PictureDialog::txtQuality_LostFocus(int index)
{
    QLineEdit* box = txtQuality[static_cast<std::size_t>(index)];
    const std::optional<int> value = boxNumber(box->text());
    if (value && *value < 0)
        box->setText(QStringLiteral("0"));
    else if (!value || *value > kHighestLevelText)
        box->setText(QString::number(kHighestLevelText));
}

void PictureDialog::txtDCIris_Change()
{
    if (!shown(txtDCIris))
        return;
    const QString text = txtDCIris->text();
    // A "-" only in front; any other character only after a leading "-"
    // (the key filter lets no other through).
    bool bad = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128)
            continue;
        bad = bad || !text.startsWith(QLatin1Char('-')) || (c == QLatin1Char('-') && i > 0);
    }
    if (bad) {
        txtDCIris->setText(QString());
    } else if (const std::optional<int> level = boxNumber(text);
               level && *level >= kDcIrisMinLevel && *level <= kDcIrisMaxLevel) {
        sldDCIris->setValue(*level);
    }
    vars_.pictureMark = 1;
}

void PictureDialog::txtDCIris_GotFocus()
{
    txtDCIris->selectAll();
}

int PictureDialog::txtDCIris_KeyPress(int KeyAscii)
{
    if (isDigitKey(KeyAscii) || KeyAscii == '-' || KeyAscii == kKeyBackspace)
        return KeyAscii;
    return 0;
}

// ---- Compression ----

void PictureDialog::sldCompRate_Change()
{
    const int level = sldCompRate->value();
    Text1->setText(QString::number(level));
    if (!isVisible())
        return;
    HScroll1->setValue(kCompressionPositions[static_cast<std::size_t>(level - 1)]);
    cmdOk->setEnabled(true);
}

void PictureDialog::sldCompRate_Scroll()
{
    if (!isVisible())
        return;
    const int level = sldCompRate->sliderPosition();
    HScroll1->setValue(kCompressionPositions[static_cast<std::size_t>(level - 1)]);
    Text1->setText(QString::number(level));
}

void PictureDialog::HScroll1_Change()
{
    const int position = HScroll1->value();
    if (position < kLowestRatePosition || position > kHighestRatePosition) {
        // The correction runs this handler again.
        HScroll1->setValue(std::clamp(position, kLowestRatePosition, kHighestRatePosition));
        return;
    }
    txtRate->setText(QString::number(position));
    if (!shown(sldCompRate))
        return;
    // The level under the thumb: during a drag the slider's value follows
    // only at its end, and the step just reached is the one to send.
    if (writeCompressionRate(static_cast<std::int16_t>(sldCompRate->sliderPosition())) == 0) {
        vars_.rateMark = 1;
        return;
    }
    reportFailure(kRateFailure);
}

void PictureDialog::HScroll1_Scroll()
{
    if (!shown(HScroll1))
        return;
    txtRate->setText(QString::number(HScroll1->sliderPosition()));
    vars_.rateMark = 1;
}

void PictureDialog::Text1_Change()
{
    if (!shown(Text1))
        return;
    const QString text = Text1->text();
    if (!core::IsAllDigits(text)) {
        Text1->setText(QString());
    } else if (const std::optional<int> level = boxNumber(text);
               level && *level >= sldCompRate->minimum() && *level <= sldCompRate->maximum()) {
        sldCompRate->setValue(*level);
    }
    vars_.pictureMark = 1;
}

void PictureDialog::txtRate_Change()
{
    if (!shown(txtRate))
        return;
    if (!core::IsAllDigits(txtRate->text()))
        txtRate->setText(QString());
    vars_.rateMark = 1;
}

void PictureDialog::txtRate_GotFocus()
{
    txtRate->setSelection(0, 2);
}

int PictureDialog::txtRate_KeyPress(int KeyAscii)
{
    if (isDigitKey(KeyAscii) || KeyAscii == kKeyBackspace)
        return KeyAscii;
    if (KeyAscii == kKeyEnter)
        txtRate_LostFocus();
    return 0;
}

void PictureDialog::txtRate_LostFocus()
{
    const std::optional<int> value = boxNumber(txtRate->text());
    if (value && *value < kLowestRatePosition)
        txtRate->setText(QString::number(kLowestRatePosition));
    else if (!value || *value > kHighestRatePosition)
        txtRate->setText(QString::number(kHighestRatePosition));
    HScroll1->setValue(boxNumber(txtRate->text()).value_or(kHighestRatePosition));
}

}  // namespace app::settings
