// Default of the type-11 and type-13 picture dialogs: the camera's factory
// reset, then the registers read again into the kept values and shown, so
// that a later Cancel restores the factory values. The updating flag mutes
// the handlers that test it while the controls are filled; the others (BLC,
// shutter, compression, number boxes) still run. The type-11 dialog checks
// no status; the type-13 dialog stops at a failed reset or check. A
// register that gives no value is neither shown nor restored.

#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/settings/picture_dialog.h"
#include "app/settings/picture_registers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

namespace app::settings {

namespace {

constexpr std::int16_t kFactoryRate = 2;
constexpr std::int16_t kFirstArea = 1;
constexpr std::int16_t kLastArea = 5;

// The status goes to the caller and also stays in the session's Result. Only the first type-13
// call tests it.
std::int16_t resetToFactoryValues()
{
    return core::session().Result = core::CallLumo1("SetCCDDefault", {});
}

}  // namespace

void PictureDialog::cmdDefault_Click()
{
    // Each way out has to clear this flag again. Left set, the AGC, AES, AWB, level and DC-iris
    // handlers would return before sending a user's change.
    vars_.updating = true;
    if (type_ == kType11) {
        writeCompressionRate(kFactoryRate);
        resetToFactoryValues();
        readDefaults();
        if (const std::optional<std::int16_t> rate = readCompressionRate()) {
            vars_.rate.kept = *rate;
            vars_.rate.known = true;
            sldCompRate->setValue(*rate);
        } else {
            vars_.rate.forget();
        }
    } else {
        // This exit comes before any kept value is replaced, so the values held until now remain.
        if (resetToFactoryValues() != 0) {
            reportFailure(kSliderFailure);
            vars_.updating = false;
            return;
        }
        // A move to level 2 is sent through the handlers: HScroll1 goes to
        // kCompressionPositions[1], which is 11, and its change handler writes the slider's level.
        sldCompRate->setValue(kFactoryRate);
        // The reset took: every register answers with a value.
        bool checked = true;
        // Only kept values change here; the controls follow in readDefaults. A register without an
        // answer does not end the loop, so the later ones are still refreshed.
        for (const auto& [reg, value] :
             {std::pair{kRegAgc, &vars_.agc}, std::pair{kRegAwb, &vars_.awb}, std::pair{kRegBlc, &vars_.blc},
              std::pair{kRegRyGain, &vars_.ryGain}, std::pair{kRegByGain, &vars_.byGain},
              std::pair{kRegShutter, &vars_.shutter}, std::pair{kRegWbRed, &vars_.wbRed},
              std::pair{kRegWbSecond, &vars_.wbSecond}}) {
            if (const std::optional<std::int16_t> read = readRegister(reg)) {
                value->kept = *read;
                value->known = true;
            } else {
                value->forget();
                checked = false;
            }
        }
        if (!checked) {
            reportFailure(kSliderFailure);
            vars_.updating = false;
            return;
        }
        resetToFactoryValues();
        readDefaults();
    }
    vars_.updating = false;
    // Done here because the muted check box handlers return before they enable OK.
    cmdOk->setEnabled(true);
    vars_.pictureMark = 1;
}

bool PictureDialog::readAgain(KeptValue& value, std::int16_t reg, const std::function<void(std::int16_t)>& show)
{
    const std::optional<std::int16_t> read = readRegister(reg);
    if (!read) {
        value.forget();
        return false;
    }
    value.kept = *read;
    value.known = true;
    show(*read);
    // The copy comes after show because a handler run by show may set the working value itself. If
    // register 9 reads 2, a newly checked BLC box sets working to 1, and this line makes it 2
    // again.
    value.working = value.kept;
    return true;
}

void PictureDialog::showLevelAgain(int index, std::int16_t value)
{
    const auto n = static_cast<std::size_t>(index);
    HScrollQuality[n]->setValue(value);
    // The slider's handler is muted and does not fill the box, so the text is set here.
    txtQuality[n]->setText(QString::number(value));
}

void PictureDialog::readDefaults()
{
    const bool type11 = type_ == kType11;
    // Any value but 60 selects Op100. This handler is not muted: on type 11, a switch to Op100
    // unchecks AES, so the shutter has to come before the AES register is read.
    readAgain(vars_.shutter, kRegShutter,
              [this](std::int16_t v) { (v == kShutter60 ? Op60 : Op100)->setChecked(true); });
    readAgain(vars_.ryGain, kRegRyGain, [this](std::int16_t v) { showLevelAgain(0, v); });
    readAgain(vars_.byGain, kRegByGain, [this](std::int16_t v) { showLevelAgain(1, v); });
    readAgain(vars_.awb, kRegAwb, [this](std::int16_t v) {
        chk_AWB->setChecked(v == 1);
        // The muted AWB handler would otherwise switch these sliders. A reading of 1 hides both.
        HScrollQuality[2]->setVisible(!chk_AWB->isChecked());
        HScrollQuality[3]->setVisible(!chk_AWB->isChecked());
    });
    readAgain(vars_.wbRed, kRegWbRed, [this](std::int16_t v) { showLevelAgain(2, v); });
    readAgain(vars_.wbSecond, kRegWbSecond, [this](std::int16_t v) { showLevelAgain(3, v); });
    for (std::size_t n : {std::size_t(2), std::size_t(3)}) {
        txtQuality[n]->setText(QString());
        txtQuality[n]->setEnabled(false);
    }
    // Any nonzero value counts as on, while AWB, AES and AGC need exactly 1.
    readAgain(vars_.blc, kRegBlc, [this](std::int16_t v) { chk_BLC->setChecked(v != 0); });
    const std::optional<std::int16_t> area = readRegister(kRegBlcArea);
    if (area) {
        // Areas outside 1 to 5 become 1, so 0 and 6 both do.
        vars_.blcArea.take(*area < kFirstArea || *area > kLastArea ? kFirstArea : *area);
        // Entries count from 1 and list indexes from 0.
        ImageCombo1->setCurrentIndex(entryForArea(vars_.blcArea.kept) - 1);
    } else {
        vars_.blcArea.forget();
    }
    if (type11)
        readAgain(vars_.aes, kRegAes, [this](std::int16_t v) { chk_AES->setChecked(v == 1); });
    readAgain(vars_.agc, kRegAgc, [this](std::int16_t v) {
        chk_AGC->setChecked(v == 1);
        if (chk_AGC->isChecked()) {
            chk_AES->setEnabled(true);
            chk_BLC->setEnabled(true);
        }
    });
    if (type11) {
        // The kept value stays in register form; only the slider and its box show the converted
        // level.
        readAgain(vars_.dcIris, kRegDcIris, [this](std::int16_t v) {
            const int level = dcIrisLevel(v);
            sldDCIris->setValue(level);
            txtDCIris->setText(QString::number(level));
        });
    }
}

}  // namespace app::settings
