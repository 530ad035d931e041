/*
 * Edits a camera's compression rate and two picture registers through sliders paired with text
 * boxes. A slider's value change sends the new value and rewrites its box; a percentage typed into
 * a row's box moves that row's slider and is sent that way. Form_Load fills the controls after the
 * password check while updating_ is raised, which keeps the handlers from sending back the values
 * just read. The enabled state of cmdOk records that something changed, and Cancel relies on it to
 * decide whether to write the kept values back.
 */
#include "app/settings/frmSet_Quality_P8.h"

#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/settings/dialog_controls.h"
#include "app/settings/disable_with_notice.h"
#include "app/settings/picture_registers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <optional>

namespace app::settings {

namespace {

// Indexed by row, in step with rows_, sldQuality and txtQuality; reordering it alone would send a
// row's percentage to the other row's register.
constexpr std::array<std::int16_t, 2> kRowRegisters = {kRegRow0, kRegRow1};
constexpr int kLowestRate = 1;
constexpr int kHighestRate = 7;
constexpr int kHighestPercent = 100;

// The number the text starts with (leading blanks skipped); 0 when it
// starts with none. Long digit runs saturate rather than wrap.
int leadingNumber(const QString& text)
{
    long long value = 0;
    for (const QChar c : text.trimmed()) {
        // A sign or a decimal point ends the scan too: "12.5" gives 12.
        if (!c.isDigit())
            break;
        // Saturating at each digit keeps the product far from overflow and the result within int.
        value = std::min<long long>(value * 10 + c.digitValue(), 1'000'000);
    }
    return static_cast<int>(value);
}

}  // namespace

frmSet_Quality_P8::frmSet_Quality_P8() : SettingsDialog(QStringLiteral("frmSet_Quality_P8"), true)
{
    resize(core::twipsToPixels(QSize(5760, 3375)));
    frCompRate = place<QGroupBox>(this, QStringLiteral("frCompRate"), {120, 60, 5520, 960});
    lblLevel = place<QLabel>(frCompRate, QStringLiteral("lblLevel"), {120, 360, 1200, 300});
    sldCompRate = place<QSlider>(frCompRate, QStringLiteral("sldCompRate"), {1320, 300, 3000, 420});
    sldCompRate->setOrientation(Qt::Horizontal);
    sldCompRate->setRange(kLowestRate, kHighestRate);
    // Its value changes at the end of a drag, which sends once.
    sldCompRate->setTracking(false);
    txtRate = place<QLineEdit>(frCompRate, QStringLiteral("txtRate"), {4440, 330, 840, 330});

    // Two rows: the third (gain) is never shown.
    frQuality_P8 = place<QGroupBox>(this, QStringLiteral("frQuality_P8"), {120, 1080, 5520, 1680});
    const char* designCaptions[] = {"Saturation", "Brightness", ""};
    // Three labels for two sliders: the third is hidden below, but it must exist because
    // Form_Load's caption list names lblQuality[2].
    for (int i = 0; i < 3; ++i) {
        lblQuality[static_cast<std::size_t>(i)] =
            place<QLabel>(frQuality_P8, element("lblQuality", i), {120, 360 + 720 * i, 1200, 300});
        lblQuality[static_cast<std::size_t>(i)]->setText(QLatin1String(designCaptions[i]));
    }
    for (int i = 0; i < 2; ++i) {
        const auto n = static_cast<std::size_t>(i);
        sldQuality[n] = place<QSlider>(frQuality_P8, element("sldQuality", i), {1320, 300 + 720 * i, 3000, 420});
        sldQuality[n]->setOrientation(Qt::Horizontal);
        sldQuality[n]->setRange(0, kHighestPercent);
        // Dragging the thumb sends nothing; its release does.
        sldQuality[n]->setTracking(false);
        txtQuality[n] = place<QLineEdit>(frQuality_P8, element("txtQuality", i), {4440, 330 + 720 * i, 840, 330});
        opAGC[n] = place<QRadioButton>(frQuality_P8, element("opAGC", i), {1320 + 1560 * i, 1800, 1440, 300});
        opAGC[n]->hide();
        connect(sldQuality[n], &QSlider::valueChanged, this, [this, i] { sldQuality_Change(i); });
        // A release that moves the value (the end of a drag) sends through
        // the value's change; a press and release that leave it where it
        // was is a click, which sends the value it holds.
        connect(sldQuality[n], &QSlider::sliderReleased, this, [this, i] {
            const QSlider* slider = sldQuality[static_cast<std::size_t>(i)];
            // Without tracking, the position still differs from the value when the release of a
            // drag is signalled, say 60 against 40. That release is left to valueChanged, so the
            // register is not written twice.
            if (slider->sliderPosition() == slider->value())
                sldQuality_Click(i);
        });
        connect(sldQuality[n], &QSlider::sliderMoved, this, [this, i] { sldQuality_Scroll(i); });
        connect(txtQuality[n], &QLineEdit::textChanged, this, [this, i] { txtQuality_Change(i); });
    }
    lblQuality[2]->hide();

    cmdDefault->setGeometry(core::twipsToPixels(QRect(120, 2880, 1200, 375)));
    cmdOk->setGeometry(core::twipsToPixels(QRect(3120, 2880, 1200, 375)));
    cmdCancel->setGeometry(core::twipsToPixels(QRect(4440, 2880, 1200, 375)));
    connect(sldCompRate, &QSlider::valueChanged, this, [this] { sldCompRate_Change(); });
    connect(txtRate, &QLineEdit::textChanged, this, [this] { txtRate_Change(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    // Runs last: it captions and fills the controls made above, and their signals must already
    // find updating_ true.
    Form_Load();
}

void frmSet_Quality_P8::Form_Load()
{
    updating_ = true;
    forgetEarlierPasswordPrompt();
    setCameraCaption();
    setCaptions("SET_QUALITY_P8_A", {{frCompRate, 2},
                                     {lblLevel, 3},
                                     {frQuality_P8, 4},
                                     {lblQuality[0], 5},
                                     {lblQuality[1], 6},
                                     {lblQuality[2], 7},
                                     {opAGC[0], 8},
                                     {opAGC[1], 9}});
    setButtonCaptions();

    switch (checkPassword()) {
    case PasswordCheck::Accepted: break;
    case PasswordCheck::Refused:
        refuseAtOpening();
        return;
    case PasswordCheck::OtherError:
        hideWaitNotice();
        disableControls();
        core::ShowMessage(kMessageConnectionLost);
        return;
    }

    if (!readSettings()) {
        disableControls();
        return;
    }
    updating_ = false;
    // cmdOk doubles as the changed mark: the handlers enable it, and cmdCancel_Click writes back
    // only while it is enabled.
    cmdOk->setEnabled(false);
}

// Each value is shown and kept as soon as it is read, so when a register fails, the values read
// before it are already on screen.
bool frmSet_Quality_P8::readSettings()
{
    const std::optional<std::int16_t> rate = readCompressionRate();
    if (!rate)
        return false;
    showRate(*rate);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::optional<std::int16_t> value = readRegister(kRowRegisters[i]);
        if (!value)
            return false;
        showRow(i, *value);
    }
    return true;
}

// Call with updating_ raised, or setting the slider would send the rate back. The slider clamps to
// its range while the box and rate_ do not: a rate of 9 would show as 7 on the slider and 9 in the
// box.
void frmSet_Quality_P8::showRate(std::int16_t rate)
{
    rate_.take(rate);
    sldCompRate->setValue(rate);
    txtRate->setText(QString::number(rate));
}

// Keeps the raw register value, so Cancel need not convert back from a percentage. The box copies
// the slider after its clamping, so the two agree. Needs updating_ raised, like showRate.
void frmSet_Quality_P8::showRow(std::size_t row, std::int16_t value)
{
    rows_[row].take(value);
    sldQuality[row]->setValue(registerToPercent(value));
    txtQuality[row]->setText(QString::number(sldQuality[row]->value()));
}

void frmSet_Quality_P8::sldCompRate_Change()
{
    if (updating_)
        return;
    cmdOk->setEnabled(true);
    writeCompressionRate(static_cast<std::int16_t>(sldCompRate->value()));
    // This runs txtRate_Change, which finds a rate within the limits and leaves it alone.
    txtRate->setText(QString::number(sldCompRate->value()));
}

// Takes the percentage from the text box, not from the slider, so both callers run showSliderValue
// first. With the slider at 40 the box reads "40", and percentToRegister(40) is what goes to the
// camera.
void frmSet_Quality_P8::sendRow(int Index)
{
    const auto n = static_cast<std::size_t>(Index);
    workingPercent_[n] = leadingNumber(txtQuality[n]->text());
    writeRegister(kRowRegisters[n], percentToRegister(workingPercent_[n]));
}

void frmSet_Quality_P8::showSliderValue(int Index)
{
    const auto n = static_cast<std::size_t>(Index);
    txtQuality[n]->setText(QString::number(sldQuality[n]->value()));
}

// A typed "45" arrives here through the slider. Rewriting the box with the same number does not
// move the slider again, so the row is sent once.
void frmSet_Quality_P8::sldQuality_Change(int Index)
{
    showSliderValue(Index);
    if (updating_)
        return;
    cmdOk->setEnabled(true);
    sendRow(Index);
}

// Sends the held value again. cmdOk keeps its state, as the value has not changed.
void frmSet_Quality_P8::sldQuality_Click(int Index)
{
    showSliderValue(Index);
    if (updating_)
        return;
    sendRow(Index);
}

// Follows the thumb during a drag. The slider's value is still the old one, so the position is
// read instead; changing the box runs txtQuality_Change, which stops at isSliderDown, and nothing
// is sent before the release.
void frmSet_Quality_P8::sldQuality_Scroll(int Index)
{
    const auto n = static_cast<std::size_t>(Index);
    txtQuality[n]->setText(QString::number(sldQuality[n]->sliderPosition()));
    if (!updating_)
        workingPercent_[n] = sldQuality[n]->sliderPosition();
}

void frmSet_Quality_P8::txtQuality_Change(int Index)
{
    if (updating_)
        return;
    cmdOk->setEnabled(true);
    // Text without a leading number counts as 0, so an emptied box moves the slider to 0.
    const int percent = leadingNumber(txtQuality[static_cast<std::size_t>(Index)]->text());
    // The slider would clamp a value beyond its range and send that. While
    // its thumb is dragged the box follows the thumb: the value changes at
    // the end of the drag.
    if (percent > kHighestPercent || sldQuality[static_cast<std::size_t>(Index)]->isSliderDown())
        return;
    // The sending happens in sldQuality_Change, which this runs if the value differs from the
    // slider's.
    sldQuality[static_cast<std::size_t>(Index)]->setValue(percent);
}

// Corrects the box to the nearest limit. Setting the text runs this handler again, and the second
// pass finds a valid rate and ends: "9" becomes "7", and an empty box counts as 0 and becomes "1".
void frmSet_Quality_P8::txtRate_Change()
{
    if (updating_)
        return;
    cmdOk->setEnabled(true);
    const int rate = leadingNumber(txtRate->text());
    if (rate > kHighestRate)
        txtRate->setText(QString::number(kHighestRate));
    else if (rate < kLowestRate)
        txtRate->setText(QString::number(kLowestRate));
}

void frmSet_Quality_P8::cmdOk_Click()
{
    // The sliders have already sent their changes, so closing is all that is left.
    unloadDialog();
}

void frmSet_Quality_P8::cmdCancel_Click()
{
    if (cmdOk->isEnabled()) {
        // A value the camera never gave is not written back.
        if (rate_.known)
            writeCompressionRate(rate_.kept);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].known)
                writeRegister(kRowRegisters[i], rows_[i].kept);
    }
    unloadDialog();
}

void frmSet_Quality_P8::cmdDefault_Click()
{
    core::session().Result = core::CallLumo1("SetCCDDefault", {});
    // Raised for the refresh, so that the sliders set from the values just read do not send them
    // again.
    updating_ = true;
    // The statuses are not looked at: a value that could not be read keeps
    // what the dialog had.
    if (const std::optional<std::int16_t> rate = readCompressionRate())
        showRate(*rate);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (const std::optional<std::int16_t> value = readRegister(kRowRegisters[i]))
            showRow(i, *value);
    updating_ = false;
    // Set by hand, because the handlers return before enabling it while updating_ is raised.
    cmdOk->setEnabled(true);
}

void frmSet_Quality_P8::disableControls()
{
    // Disabling cmdOk also clears the changed mark, so a later Cancel closes without writing to
    // the camera.
    disableWithNotice({sldCompRate, sldQuality[0], sldQuality[1], txtRate, txtQuality[0], txtQuality[1], cmdOk});
}

}  // namespace app::settings
