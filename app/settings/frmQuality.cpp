/*
 * Shows a camera's picture registers and frame rate as levels, writes a set of defaults on request
 * and puts the read values back on Cancel. The constructor runs Form_Load, which calls
 * ReloadImageSettings; that fills the controls and stores each register in the static
 * OlderVariables. cmd_Cancel_Click relies on that store, so every value has to be forgotten before
 * it is read again. Register 0 decides how much is adjustable at opening and how much Cancel
 * writes back.
 */
#include "app/settings/frmQuality.h"

#include "app/core/session_state.h"
#include "app/settings/picture_registers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <utility>

namespace app::settings {

namespace {

constexpr int kTypeWithLens = 3;
// The one status that stops the level reads at opening and the tolerant restores of Cancel.
constexpr std::int16_t kNoConnection = 1;
constexpr std::int16_t kHighestRegisterValue = 255;

// What this dialog keeps between openings: the registers and the rate each
// opening read (forgotten at the next opening until read again), the flags.
struct OlderVariables {
    CmosDialog::Variables flags;
    KeptValue reg0;
    KeptValue reg12;
    KeptValue reg13;
    KeptValue reg14;
    KeptValue reg15;
    KeptValue reg16;
    KeptValue reg18;
    KeptValue reg19;
    KeptValue rate;
};

// The static is built at the first call and belongs to no dialog object, so the constructor can
// pass its flags to the base class before the dialog itself is complete.
OlderVariables& vars()
{
    static OlderVariables v;
    return v;
}

// A register read for the levels: a value outside 0..255 counts as 0; a
// failed read or one the camera did not answer keeps nothing.
std::optional<std::int16_t> keepLevel(KeptValue& kept, const RegisterRead& read)
{
    // Forgetting first keeps a failed read from leaving the value of an earlier opening, which
    // Cancel would then write to the camera.
    kept.forget();
    if (!read.value)
        return std::nullopt;
    // Out-of-range values are not clamped to the nearer end: 300 and -1 both become 0, while 255
    // stays 255. The replaced value is also the one kept for Cancel.
    const std::int16_t value = *read.value < 0 || *read.value > kHighestRegisterValue ? 0 : *read.value;
    kept.take(value);
    return value;
}

}  // namespace

frmQuality::frmQuality() : CmosDialog(QStringLiteral("frmQuality"), CmosTwin::Older, vars().flags)
{
    Form_Load();
}

void frmQuality::Form_Load()
{
    showWaitNotice();
    v_.updating = true;
    setCaptions("SET_QUALITY_CMOS_A", {{Check1, 7},
                                       {Label1, 2},
                                       {fmComp, 1},
                                       {fmIS, 3},
                                       {Label2[2], 4},
                                       {Label2[3], 5},
                                       {Label2[6], 6},
                                       {Label2[0], 11},
                                       {Label2[5], 12},
                                       {Label2[1], 13}});
    setCommonCaptions();
    // On false the abort tail has already run, so just the wait notice is left to take down.
    if (!ReloadImageSettings()) {
        hideWaitNotice();
        return;
    }
    const bool type3 = core::session().CameraType == kTypeWithLens;
    if (type3)
        lens->fillShared();
    OlderVariables& kept = vars();
    kept.rate.forget();
    if (const std::optional<std::int16_t> rate = readRateChecked()) {
        kept.rate.take(*rate);
        showRate(*rate);
        if (aborted())
            return;
    }
    hideWaitNotice();
    v_.updating = false;
    // The casts give the braced list one element type; a label, a slider and a line edit pointer
    // would not deduce to a common one.
    for (QWidget* control : {static_cast<QWidget*>(Label2[1]), static_cast<QWidget*>(Slider1[1]),
                             static_cast<QWidget*>(txtColorV[1])})
        control->setVisible(!type3);
    showLensFrame(type3);
}

bool frmQuality::ReloadImageSettings()
{
    OlderVariables& kept = vars();
    const RegisterRead reg0 = readRegisterChecked(0);
    // Any failing status ends the opening here, whereas the level reads below stop at
    // kNoConnection alone.
    if (reg0.status != 0) {
        abortTail();
        return false;
    }
    kept.reg0.forget();
    if (reg0.value)
        kept.reg0.take(*reg0.value);
    // An empty value equals neither 1 nor 0, so both branches are passed over and the controls
    // keep their state. With 1, positions 2 and 3 are left out of the disabling and stay
    // adjustable.
    if (reg0.value == 1) {
        Check1->setChecked(true);
        for (int position : {0, 1, 5, 6, 7}) {
            const auto n = static_cast<std::size_t>(position);
            txtColorV[n]->setText(QString());
            txtColorV[n]->setEnabled(false);
            Slider1[n]->setEnabled(false);
        }
    } else if (reg0.value == 0) {
        Check1->setChecked(false);
        for (int position = 0; position < kLevelPositions; ++position) {
            txtColorV[static_cast<std::size_t>(position)]->setEnabled(true);
            Slider1[static_cast<std::size_t>(position)]->setEnabled(true);
        }
    }
    // Pairs each store with its slider position. levelRegister(position) has to name the same
    // register as the store, because Cancel writes each store back to a fixed register number.
    const std::pair<KeptValue*, int> shownLevels[] = {
        {&kept.reg12, 0}, {&kept.reg13, 6}, {&kept.reg16, 5}, {&kept.reg14, 2}, {&kept.reg15, 3}};
    for (const auto& [value, position] : shownLevels) {
        const RegisterRead read = readRegisterChecked(levelRegister(position));
        if (const std::optional<std::int16_t> level = keepLevel(*value, read))
            showLevel(position, registerToPercent(*level));
        if (read.status == kNoConnection) {
            abortTail();
            return false;
        }
    }
    // Register 18 has no slider here; it is read so that Cancel can restore it.
    keepLevel(kept.reg18, readRegisterChecked(18));
    const RegisterRead reg19 = readRegisterChecked(19);
    if (const std::optional<std::int16_t> level = keepLevel(kept.reg19, reg19))
        showLevel(1, registerToPercent(*level));
    if (reg19.status == kNoConnection) {
        abortTail();
        return false;
    }
    return true;
}

void frmQuality::cmd_Default_Click()
{
    const bool type3 = core::session().CameraType == kTypeWithLens;
    const std::pair<int, int> levels3[] = {{2, 31}, {3, 50}, {0, 0}, {1, 75}, {5, 0}, {6, 31}, {7, 83}};
    const std::pair<int, int> levels[] = {{2, 13}, {3, 50}, {0, 0}, {1, 19}, {5, 0}, {6, 31}, {7, 0}};
    // Both tables need the same number of pairs. With equal array types the conditional yields the
    // array itself; with different lengths it would decay to a pointer, which a range loop cannot
    // walk.
    for (const auto& [position, value] : type3 ? levels3 : levels)
        if (!setLevel(position, value))
            return;
    if (!setRate(2))
        return;
    v_.updating = true;
    Check1->setChecked(true);
    if (writeRegister(0, 1) != 0) {
        abortTail();
        return;
    }
    for (int position : {0, 5, 6, 7}) {
        txtColorV[static_cast<std::size_t>(position)]->setEnabled(false);
        Slider1[static_cast<std::size_t>(position)]->setEnabled(false);
    }
    v_.updating = false;
}

void frmQuality::cmd_Cancel_Click()
{
    // Only what this opening read goes back. Register 17 is never read, so
    // it has nothing to restore.
    OlderVariables& kept = vars();
    // Returns true when Cancel may go on, which includes a value that was never read. With
    // onlyUnreachable set, a status of 2 is passed over and 1 aborts; without it, both abort.
    const auto restore = [this](std::int16_t reg, const KeptValue& value, bool onlyUnreachable) {
        if (!value.known)
            return true;
        const std::int16_t status = writeRegister(reg, value.kept);
        if (status == 0 || (onlyUnreachable && status != kNoConnection))
            return true;
        abortTail();
        return false;
    };
    if (!restore(14, kept.reg14, true) || !restore(15, kept.reg15, true) || !restore(18, kept.reg18, true))
        return;
    // If register 0 was 1 at opening, it goes back alone. If it was 0, it is written first and the
    // levels follow, with register 19 left out for type 3.
    if (kept.reg0.known && kept.reg0.kept == 1) {
        if (!restore(0, kept.reg0, false))
            return;
    } else if (kept.reg0.known && kept.reg0.kept == 0) {
        if (!restore(0, kept.reg0, false) || !restore(12, kept.reg12, false))
            return;
        if (core::session().CameraType != kTypeWithLens && !restore(19, kept.reg19, false))
            return;
        if (!restore(16, kept.reg16, false) || !restore(13, kept.reg13, false))
            return;
    }
    restoreRateAndUnload(kept.rate);
}

}  // namespace app::settings
