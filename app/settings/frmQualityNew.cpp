/*
 * Opens the picture dialog from the camera's registers, writes defaults, and restores the read
 * values on Cancel. Form_Load sets captions and visibility by camera type, then
 * LoadQualitySettings reads the registers, with loadGainBoxes handling the two-box case. What was
 * read stays in the static NewerVariables, from which cmd_Cancel_Click works. Registers 2, 5 and 1
 * act as switches: their values decide which sliders are visible, which boxes are ticked and which
 * further registers are read or restored.
 */
#include "app/settings/frmQualityNew.h"

#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/settings/picture_registers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace app::settings {

namespace {

constexpr int kTypeWithLens = 3;
constexpr std::int16_t kGainSelectFrom = 21;  // firmware 2.1

// What this dialog keeps between openings: the values each opening read
// (forgotten at the next opening until read again) and the flags.
struct NewerVariables {
    CmosDialog::Variables flags;
    KeptValue reg2;
    KeptValue reg4;
    KeptValue reg5;
    KeptValue reg13;
    KeptValue rate;
};

NewerVariables& vars()
{
    static NewerVariables v;
    return v;
}

// Keeps the value exactly as read, with no range check. The store is emptied first, so after a
// failed read Cancel finds nothing to write for it.
void take(KeptValue& kept, const RegisterRead& read)
{
    kept.forget();
    if (read.value)
        kept.take(*read.value);
}

}  // namespace

frmQualityNew::frmQualityNew() : CmosDialog(QStringLiteral("frmQualityNew"), CmosTwin::Newer, vars().flags)
{
    Form_Load();
}

void frmQualityNew::Form_Load()
{
    showWaitNotice();
    v_.mouseDown = 0;
    setCaptions("SET_QUALITY_CMOS_A", {{Label1, 2},
                                       {fmComp, 1},
                                       {fmIS, 3},
                                       {Label2[2], 4},
                                       {Label2[3], 5},
                                       {Label2[6], 6},
                                       {Label2[5], 13},
                                       {Check2_3, 7},
                                       {Check2_2, 7},
                                       {Label2[0], 8}});
    const bool type3 = core::session().CameraType == kTypeWithLens;
    // Type 3 captions Check3 and Check4 separately. Other types use Check3 alone under its own
    // caption, so Check4 is blanked and hidden.
    if (type3) {
        setCaptions("SET_QUALITY_CMOS_A", {{Check3, 9}, {Check4, 10}});
        Check4->setEnabled(true);
        Check4->setVisible(true);
    } else {
        setCaptions("SET_QUALITY_CMOS_A", {{Check3, 14}});
        Check4->setText(QString());
        Check4->setEnabled(false);
        Check4->setVisible(false);
    }
    for (QWidget* control : {static_cast<QWidget*>(txtColorV[1]), static_cast<QWidget*>(Slider1[1]),
                             static_cast<QWidget*>(Check2_2), static_cast<QWidget*>(Label2[5])})
        control->setEnabled(!type3);
    setCommonCaptions();
    // No notice to take down on this path: failOpening has already hidden it and run the abort
    // tail.
    if (!LoadQualitySettings())
        return;
    hideWaitNotice();
    v_.updating = false;
    showLensFrame(type3);
}

// Callers return false straight after this, so that Form_Load touches no more controls.
void frmQualityNew::failOpening()
{
    hideWaitNotice();
    abortTail();
}

bool frmQualityNew::LoadQualitySettings()
{
    NewerVariables& kept = vars();
    const core::SessionState& s = core::session();
    if (s.CameraType >= kTypeWithLens)
        lens->fillShared();
    else
        fraLens->setEnabled(false);
    // Raised before the controls are filled and lowered by Form_Load after a successful opening.
    v_.updating = true;
    // Copied from the session because Default and Cancel choose their registers by this number
    // later.
    v_.firmware = s.FirmwareVersion;

    // Each read has its own variable: a failed read shows and keeps nothing.
    const RegisterRead reg2 = readRegisterChecked(2);
    take(kept.reg2, reg2);
    const RegisterRead reg13 = readRegisterChecked(13);
    take(kept.reg13, reg13);
    // The 0 for a failed read is never displayed, since both uses below check reg13.value again.
    const int brightness = reg13.value ? registerToPercent(*reg13.value) : 0;
    // Register 2 at 0 means the level is set by hand and its slider is shown; at 1 the slider and
    // its text box are hidden. If it holds neither or could not be read, the opening goes on
    // provided register 13 answered with status 0.
    if (reg2.value == 0) {
        Check2_3->setChecked(false);
        Slider1[6]->setEnabled(true);
        Slider1[6]->setVisible(true);
        txtColorV[6]->setVisible(true);
        if (reg13.value)
            showLevel(6, brightness);
    } else if (reg2.value == 1) {
        Check2_3->setChecked(true);
        Slider1[6]->setVisible(false);
        Slider1[6]->setEnabled(false);
        txtColorV[6]->setVisible(false);
        if (reg13.value)
            txtColorV[6]->setText(QString::number(brightness));
    } else if (reg13.status != 0) {
        failOpening();
        return false;
    }

    const RegisterRead reg5 = readRegisterChecked(5);
    take(kept.reg5, reg5);
    // Register 4 is read in one case only, when variant A finds register 5 at 1. Without this line
    // an older value could survive and be restored by Cancel.
    kept.reg4.forget();
    // Type 3 with firmware 20 is still variant B; with 21 it becomes variant A.
    const bool variantA = s.CameraType == kTypeWithLens && v_.firmware >= kGainSelectFrom;
    if (!loadGainBoxes(variantA))
        return false;
    if (!variantA) {
        if (reg5.value)
            Check3->setChecked(*reg5.value != 0);
        const RegisterRead reg1 = readRegisterChecked(1);
        const RegisterRead reg19 = readRegisterChecked(19);
        if (reg19.value)
            Slider1[1]->setValue(registerToPercent(*reg19.value));
        // The slider and text box of position 1 appear when register 1 is 0. A failed read of
        // register 1 or 19 does not end the opening.
        if (reg1.value) {
            const bool manual = *reg1.value == 0;
            Check2_2->setChecked(!manual);
            Slider1[1]->setVisible(manual);
            txtColorV[1]->setVisible(manual);
        }
    }

    // Register 14 is required: a failing status ends the opening. Register 15 is not, and a failed
    // read just leaves position 3 unfilled.
    const RegisterRead reg14 = readRegisterChecked(14);
    if (reg14.status != 0) {
        failOpening();
        return false;
    }
    if (reg14.value)
        showLevel(2, registerToPercent(*reg14.value));
    if (const RegisterRead reg15 = readRegisterChecked(15); reg15.value)
        showLevel(3, registerToPercent(*reg15.value));

    kept.rate.forget();
    if (const std::optional<std::int16_t> rate = readRateChecked()) {
        kept.rate.take(*rate);
        showRate(*rate);
    }
    return true;
}

// Variant B returns true at once, so the caller can call this without a test of its own.
bool frmQualityNew::loadGainBoxes(bool variantA)
{
    if (!variantA)
        return true;
    NewerVariables& kept = vars();
    Check4->setEnabled(true);
    // Without a value for register 5 the session's Result decides: non-zero ends the opening, 0
    // goes on with both boxes untouched.
    if (!kept.reg5.known) {
        if (core::session().Result != 0) {
            failOpening();
            return false;
        }
        return true;
    }
    // Register 5 at 0 clears both boxes. At 1, register 4 picks one of them: 0 ticks Check3 and 1
    // ticks Check4, so they are not both ticked here.
    if (kept.reg5.kept == 0) {
        Check3->setChecked(false);
        Check4->setChecked(false);
    } else if (kept.reg5.kept == 1) {
        const RegisterRead reg4 = readRegisterChecked(4);
        take(kept.reg4, reg4);
        if (reg4.status == 0 && reg4.raw == -1) {
            failOpening();
            return false;
        }
        if (reg4.value == 0 || reg4.value == 1) {
            Check3->setChecked(*reg4.value == 0);
            Check4->setChecked(*reg4.value == 1);
        }
    }
    return true;
}

void frmQualityNew::cmd_Default_Click()
{
    const bool type3 = core::session().CameraType == kTypeWithLens;
    if (!setLevel(2, 50) || !setLevel(3, 50))
        return;
    v_.updating = true;
    // Returns true when the write succeeded. On failure it runs the abort tail, and the caller has
    // only to return.
    const auto guarded = [this](std::int16_t reg, std::int16_t value) {
        if (writeRegister(reg, value) == 0)
            return true;
        abortTail();
        return false;
    };
    // The value for register 5, which has to agree with the boxes: it stays 1 where Check3 is
    // ticked and becomes 0 for type 3 from firmware 21, where both are cleared.
    std::int16_t gainOn = 1;
    if (!type3) {
        for (QCheckBox* box : {Check3, Check4, Check2_2, Check2_3})
            box->setChecked(true);
    } else if (v_.firmware >= kGainSelectFrom) {
        Check3->setChecked(false);
        Check4->setChecked(false);
        Check4->setEnabled(true);
        gainOn = 0;
    } else {
        Check3->setChecked(true);
        Check4->setChecked(false);
        Check4->setEnabled(false);
    }
    // The first failed write stops the chain. Type 3 gets register 1 = 0, register 19 = 255, then
    // register 1 = 1; other types get 1, 191 and 1. Register 19 is thus written before register 1
    // takes its final value.
    if (!guarded(5, gainOn) || !guarded(1, type3 ? 0 : 1) || !guarded(19, type3 ? 255 : 191) || !guarded(1, 1))
        return;
    if (!setLevel(5, type3 ? 34 : 0))
        return;
    writeRegister(13, 96);
    Check2_3->setChecked(true);
    if (!guarded(2, 1) || !setLevel(7, 64) || !setRate(2))
        return;
    for (int position : {5, 6, 7}) {
        txtColorV[static_cast<std::size_t>(position)]->setEnabled(false);
        txtColorV[static_cast<std::size_t>(position)]->setVisible(false);
        Slider1[static_cast<std::size_t>(position)]->setEnabled(false);
    }
    Slider1[6]->setVisible(false);
    if (!type3) {
        Slider1[1]->setEnabled(false);
        Slider1[1]->setVisible(false);
        txtColorV[1]->setVisible(false);
    }
    v_.updating = false;
}

void frmQualityNew::cmd_Cancel_Click()
{
    // Only what this opening read goes back: a value it could not read has
    // nothing to restore.
    NewerVariables& kept = vars();
    const auto restore = [this](std::int16_t reg, const KeptValue& value) {
        if (!value.known || writeRegister(reg, value.kept) == 0)
            return true;
        abortTail();
        return false;
    };
    if (!restore(2, kept.reg2))
        return;
    // The level in register 13 goes back only if register 2 was 0 at opening, that is, if it was
    // set by hand.
    if (kept.reg2.known && kept.reg2.kept == 0 && !restore(13, kept.reg13))
        return;
    if (!restore(5, kept.reg5))
        return;
    // A camera of another type with firmware 40 passes the first tests too, but its register 4 was
    // forgotten at opening, so restore writes nothing.
    if (v_.firmware >= kGainSelectFrom && kept.reg5.known && kept.reg5.kept == 1 && !restore(4, kept.reg4))
        return;
    restoreRateAndUnload(kept.rate);
}

}  // namespace app::settings
