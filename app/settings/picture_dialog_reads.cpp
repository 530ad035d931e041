// The reads of the picture dialogs' load procedure: each setting into its
// kept and working value, then shown. Showing a value never sends it: the
// controls take the values with their change handlers silenced, so the
// opening writes nothing to the camera, also where a control cannot show
// the value read (a register beyond its slider's range stays as the
// camera holds it). A value the camera did not give is shown by no
// control.

#include "app/core/session_state.h"
#include "app/settings/picture_dialog.h"
#include "app/settings/picture_registers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <initializer_list>
#include <vector>

namespace app::settings {

namespace {

constexpr std::int16_t kFirstArea = 1;
constexpr std::int16_t kLastArea = 5;

// The value of register `reg` into `value`; false when the camera gave none.
bool read(KeptValue& value, std::int16_t reg)
{
    const std::optional<std::int16_t> read = readRegister(reg);
    if (!read) {
        value.forget();
        return false;
    }
    value.take(*read);
    return true;
}

// Silences the change handlers of `controls` while a read value is shown.
class Quietly {
public:
    Quietly(std::initializer_list<QObject*> controls)
    {
        for (QObject* control : controls)
            if (control)
                blockers_.emplace_back(control);
    }

private:
    std::vector<QSignalBlocker> blockers_;
};

}  // namespace

bool PictureDialog::readSettings()
{
    bool allRead = readRate();
    if (type_ == kType11) {
        allRead = readLevel(vars_.wbRed, kRegWbRed, 2) && allRead;
        allRead = readLevel(vars_.wbSecond, kRegWbSecond, 3) && allRead;
        allRead = readAwb() && allRead;
        allRead = readLevel(vars_.byGain, kRegByGain, 1) && allRead;
        allRead = readLevel(vars_.ryGain, kRegRyGain, 0) && allRead;
        const bool agcRead = readAgc();
        allRead = agcRead && allRead;
        if (read(vars_.aes, kRegAes)) {
            const Quietly quiet{chk_AES};
            chk_AES->setChecked(vars_.aes.working == 1);
        } else {
            allRead = false;
        }
        allRead = readBlcAndArea() && allRead;
        allRead = readShutter(agcRead && vars_.agc.kept == 1) && allRead;
        vars_.pictureMark = 0;
        vars_.rateMark = 0;
        allRead = readDcIris() && allRead;
    } else {
        allRead = readShutter(false) && allRead;
        allRead = readLevel(vars_.wbRed, kRegWbRed, 2) && allRead;
        allRead = readLevel(vars_.wbSecond, kRegWbSecond, 3) && allRead;
        allRead = readAwb() && allRead;
        allRead = readLevel(vars_.byGain, kRegByGain, 1) && allRead;
        allRead = readLevel(vars_.ryGain, kRegRyGain, 0) && allRead;
        allRead = readAgc() && allRead;
        allRead = readBlcAndArea() && allRead;
        vars_.pictureMark = 0;
        vars_.rateMark = 0;
        allRead = lens->fill() && allRead;
    }
    return allRead;
}

bool PictureDialog::readRate()
{
    const std::optional<std::int16_t> rate = readCompressionRate();
    if (!rate) {
        vars_.rate.forget();
        return false;
    }
    vars_.rate.take(*rate);
    const Quietly quiet{sldCompRate, Text1, HScroll1, txtRate};
    sldCompRate->setValue(*rate);
    Text1->setText(QString::number(sldCompRate->value()));
    // The rate's intermediate follows the level read: a later move of the
    // slider back to the position it had at design time must still reach
    // the camera.
    if (*rate >= sldCompRate->minimum() && *rate <= sldCompRate->maximum()) {
        HScroll1->setValue(kCompressionPositions[static_cast<std::size_t>(*rate - 1)]);
        txtRate->setText(QString::number(HScroll1->value()));
    }
    return true;
}

bool PictureDialog::readLevel(KeptValue& value, std::int16_t reg, int index)
{
    if (!read(value, reg))
        return false;
    const auto n = static_cast<std::size_t>(index);
    const Quietly quiet{HScrollQuality[n], txtQuality[n]};
    HScrollQuality[n]->setValue(value.working);
    txtQuality[n]->setText(QString::number(value.working));
    return true;
}

bool PictureDialog::readAwb()
{
    if (!read(vars_.awb, kRegAwb))
        return false;
    const Quietly quiet{chk_AWB, txtQuality[2], txtQuality[3]};
    chk_AWB->setChecked(vars_.awb.working == 1);
    showManualWhiteBalance(!chk_AWB->isChecked());
    lblQuality[2]->setVisible(!chk_AWB->isChecked());
    lblQuality[3]->setVisible(!chk_AWB->isChecked());
    return true;
}

void PictureDialog::showManualWhiteBalance(bool manual)
{
    for (std::size_t n : {std::size_t(2), std::size_t(3)}) {
        HScrollQuality[n]->setVisible(manual);
        if (!manual)
            txtQuality[n]->setText(QString());
        txtQuality[n]->setEnabled(manual);
    }
}

bool PictureDialog::readAgc()
{
    if (!read(vars_.agc, kRegAgc))
        return false;
    const Quietly quiet{chk_AGC};
    chk_AGC->setChecked(vars_.agc.working == 1);
    if (type_ == kType11) {
        chk_BLC->setEnabled(vars_.agc.working != 0);
        chk_AES->setEnabled(vars_.agc.working != 0);
    }
    return true;
}

bool PictureDialog::readBlcAndArea()
{
    const bool blcRead = read(vars_.blc, kRegBlc);
    const std::optional<std::int16_t> area = readRegister(kRegBlcArea);
    if (area)
        vars_.blcArea.take(*area < kFirstArea || *area > kLastArea ? kFirstArea : *area);
    else
        vars_.blcArea.forget();
    const Quietly quiet{chk_BLC, ImageCombo1};
    if (blcRead) {
        chk_BLC->setChecked(vars_.blc.working != 0);
        ImageCombo1->setEnabled(vars_.blc.working != 0);
    }
    if (area)
        ImageCombo1->setCurrentIndex(entryForArea(vars_.blcArea.working) - 1);
    return blcRead && area.has_value();
}

int PictureDialog::entryForArea(std::int16_t area) const
{
    // The swap trades pairs, so the entry that sends an area is the area
    // swapped the same way: the picture matches the area measured.
    return blcAreaForEntry(area, core::session().UpsideDown);
}

bool PictureDialog::readShutter(bool agcReadAsOn)
{
    if (!read(vars_.shutter, kRegShutter))
        return false;
    const Quietly quiet{Op100, Op60};
    if (vars_.shutter.working == kShutter100) {
        Op100->setChecked(true);
        if (type_ == kType11 && agcReadAsOn)
            chk_AES->setEnabled(false);
    } else {
        Op60->setChecked(true);
    }
    return true;
}

bool PictureDialog::readDcIris()
{
    if (!read(vars_.dcIris, kRegDcIris))
        return false;
    const int level = dcIrisLevel(vars_.dcIris.working);
    const Quietly quiet{sldDCIris, txtDCIris};
    sldDCIris->setValue(level);
    txtDCIris->setText(QString::number(level));
    return true;
}

}  // namespace app::settings
