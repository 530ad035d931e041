/*
 * Lets the user pick a frame rate and sends each pick to the camera at once. The constructor
 * builds and connects the controls, then Form_Load checks the password, reads the current rate and
 * selects it in the list. The enabled state of cmdOk doubles as the record that a choice was made:
 * cmbCaptSpeed_Click switches it on and cmdCancel_Click looks at it before writing the old rate
 * back.
 */
#include "app/settings/frmSet_CaptSpeed.h"

#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/settings/disable_with_notice.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace app::settings {

namespace {

using platform::automation::Variant;

constexpr int kTypeWithEveryRate = 11;

std::int16_t sendRate(std::int16_t rate)
{
    core::session().Result = core::CallLumo1("SetCameraFrameRate", {Variant(rate)});
    return core::session().Result;
}

}  // namespace

// Entries have to be plain whole numbers, since Form_Load finds the camera's rate by its text and
// a choice is converted back with toInt. The first entry is the fallback selection.
QStringList frmSet_CaptSpeed::ratesOfType(int cameraType)
{
    if (cameraType == kTypeWithEveryRate)
        return {"30", "15", "10", "8", "7", "6", "5", "4", "3", "2", "1"};
    return {"30", "15", "10", "6", "5", "3", "2", "1"};
}

frmSet_CaptSpeed::frmSet_CaptSpeed() : SettingsDialog(QStringLiteral("frmSet_CaptSpeed"), false)
{
    resize(core::twipsToPixels(QSize(3600, 1635)));
    fraCaptSpeed = new QGroupBox(this);
    fraCaptSpeed->setObjectName(QStringLiteral("fraCaptSpeed"));
    fraCaptSpeed->setGeometry(core::twipsToPixels(QRect(120, 60, 3360, 900)));
    cmbCaptSpeed = new QComboBox(fraCaptSpeed);
    cmbCaptSpeed->setObjectName(QStringLiteral("cmbCaptSpeed"));
    cmbCaptSpeed->setGeometry(core::twipsToPixels(QRect(240, 360, 1200, 330)));
    lblLabel_Frame = new QLabel(fraCaptSpeed);
    lblLabel_Frame->setObjectName(QStringLiteral("lblLabel_Frame"));
    lblLabel_Frame->setGeometry(core::twipsToPixels(QRect(1560, 390, 1740, 300)));
    cmdOk->setGeometry(core::twipsToPixels(QRect(840, 1140, 1200, 375)));
    cmdCancel->setGeometry(core::twipsToPixels(QRect(2160, 1140, 1200, 375)));

    connect(cmbCaptSpeed, &QComboBox::currentIndexChanged, this, [this] { cmbCaptSpeed_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    Form_Load();
}

void frmSet_CaptSpeed::Form_Load()
{
    forgetEarlierPasswordPrompt();
    showWaitNotice();
    setCameraCaption();
    setCaptions("SET_CAPTSPEED_A", {{fraCaptSpeed, 1}, {lblLabel_Frame, 3}});
    setButtonCaptions();
    centreOnScreen();

    switch (checkPassword()) {
    case PasswordCheck::Accepted: break;
    case PasswordCheck::Refused:
        refuseAtOpening();
        return;
    case PasswordCheck::OtherError:
        // The list stays empty; OK and Cancel close without a camera call.
        hideWaitNotice();
        core::ShowMessage(kMessageSettingsUnavailable);
        return;
    }

    // The status is not looked at: a read that failed leaves the rate 0.
    std::vector<Variant> args{Variant(std::int16_t(0))};
    core::session().Result = core::CallLumo1("GetCameraFrameRate", args);
    keptRate_ = core::session().Result == 0 ? args[0].asI2() : std::int16_t(0);
    workingRate_ = *keptRate_;

    // Filling an empty combo box selects entry 0 and emits currentIndexChanged. While loading_ is
    // up that signal is ignored; otherwise "30" would go to the camera before its own rate is
    // selected.
    cmbCaptSpeed->addItems(ratesOfType(core::session().CameraType));
    const int found = cmbCaptSpeed->findText(QString::number(*keptRate_));
    // A rate of 15 selects index 1. A rate of 7 is found for type 11 only; for other types
    // findText gives -1 and index 0 is taken.
    cmbCaptSpeed->setCurrentIndex(found >= 0 ? found : 0);
    // The selection counts as a choice: the selected rate goes to the
    // camera once.
    loading_ = false;
    cmbCaptSpeed_Click();
    // Has to follow the call above, which enables cmdOk. Left enabled, it would make Cancel write
    // the rate back although the user chose nothing.
    cmdOk->setEnabled(false);
    hideWaitNotice();
}

void frmSet_CaptSpeed::cmbCaptSpeed_Click()
{
    if (loading_ || cmbCaptSpeed->currentIndex() < 0)
        return;
    workingRate_ = cmbCaptSpeed->currentText().toInt();
    // A refused or failed change is not reported: the status stays in
    // session().Result and the rate counts as chosen.
    sendRate(static_cast<std::int16_t>(workingRate_));
    cmdOk->setEnabled(true);
}

void frmSet_CaptSpeed::cmdOk_Click()
{
    unloadDialog();
}

void frmSet_CaptSpeed::cmdCancel_Click()
{
    // After disableControls cmdOk is off, so Cancel then closes without a camera call.
    if (cmdOk->isEnabled() && keptRate_)
        sendRate(*keptRate_);
    unloadDialog();
}

void frmSet_CaptSpeed::closeBox()
{
    cmdCancel_Click();
}

void frmSet_CaptSpeed::disableControls()
{
    disableWithNotice({cmbCaptSpeed, cmdOk});
}

}  // namespace app::settings
