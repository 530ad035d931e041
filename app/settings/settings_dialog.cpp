/*
 * Carries out the steps the settings dialogs share, with the session state as the link between
 * them: checkPassword() leaves its status in Result, and reportFailure() picks its ending from
 * Connected and PasswordCancelled. The close box runs through closeEvent(), closeBox() and, by
 * default, unloadDialog() to the dialog's own Form_Unload(), which unloaded_ lets run only once.
 * An unload by code enters at unloadByCode() and so skips closeBox().
 */
#include "app/settings/settings_dialog.h"

#include "app/core/camera_passwords.h"
#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/core/window_position.h"
#include "app/workforms/frmWait.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

namespace app::settings {

namespace {

constexpr std::int16_t kPasswordRefusedStatus = 2;

}  // namespace

SettingsDialog::SettingsDialog(const QString& formName, bool withDefault)
    : QWidget(nullptr, Qt::Dialog), formName_(formName)
{
    setObjectName(formName);
    core::forms::registerLoading(formName, this);
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    if (withDefault) {
        cmdDefault = new QPushButton(this);
        cmdDefault->setObjectName(QStringLiteral("cmdDefault"));
    }
    // Enter and Esc do only what the dialog's own buttons say.
    for (QPushButton* button : {cmdOk, cmdCancel, cmdDefault})
        if (button)
            button->setAutoDefault(false);
}

void SettingsDialog::forgetEarlierPasswordPrompt()
{
    // The flag belongs to the whole session: left set, it would make reportFailure() answer an
    // unrelated failure in this dialog with message 312.
    core::session().PasswordCancelled = false;
}

void SettingsDialog::showWaitNotice()
{
    core::SessionState& s = core::session();
    s.WaitMessageNo = 1;
    auto* wait = core::forms::get<workforms::frmWait>(QStringLiteral("frmWait"));
    if (!wait)
        return;
    wait->Label1->setText(core::GetLangText(QStringLiteral("WAIT_A"), QString::number(s.WaitMessageNo)));
    wait->Timer1.setEnabled(true);
    wait->show();
    wait->repaint();
}

void SettingsDialog::hideWaitNotice()
{
    if (QWidget* wait = core::forms::loaded(QStringLiteral("frmWait")))
        wait->hide();
}

void SettingsDialog::setCameraCaption()
{
    const core::SessionState& s = core::session();
    setWindowTitle(s.CameraName + s.CameraIDSuffix);
}

void SettingsDialog::setCaptions(const char* section, std::initializer_list<std::pair<QWidget*, int>> captions)
{
    for (const auto& [control, key] : captions) {
        // setButtonCaptions() passes cmdDefault even in a dialog that has none.
        if (!control)
            continue;
        // Frames carry their caption as a title, the other controls as text.
        const char* property = control->metaObject()->indexOfProperty("title") >= 0 ? "title" : "text";
        control->setProperty(property, core::GetLangText(QLatin1String(section), QString::number(key)));
    }
}

void SettingsDialog::setButtonCaptions()
{
    setCaptions("BUTTON_A", {{cmdOk, 1}, {cmdCancel, 2}, {cmdDefault, 3}});
}

void SettingsDialog::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize screenTwips(core::pixelsToTwipsX(screen->geometry().width()),
                            core::pixelsToTwipsY(screen->geometry().height()));
    // The size is taken as it is now, so the dialog needs its final size before this runs, or it
    // ends up off centre.
    const QSize dialogTwips(core::pixelsToTwipsX(width()), core::pixelsToTwipsY(height()));
    const QPoint topLeft = core::placeFromSaved(QString(), dialogTwips, screenTwips);
    move(screen->geometry().x() + core::twipsToPixelsX(topLeft.x()),
         screen->geometry().y() + core::twipsToPixelsY(topLeft.y()));
}

PasswordCheck SettingsDialog::checkPassword()
{
    core::SessionState& s = core::session();
    s.Result = core::checkPasswordOnCamera(1, core::storedPassword());
    if (s.Result == 0)
        return PasswordCheck::Accepted;
    // Only status 2 leads to the password prompt; another failure returns with its status still in
    // Result.
    if (s.Result != kPasswordRefusedStatus)
        return PasswordCheck::OtherError;
    s.PasswordEntered = false;
    // The prompt's status replaces the 2, so after Refused, Result tells how the prompt ended; a
    // password accepted there leaves 0.
    s.Result = static_cast<std::int16_t>(core::CheckAndSetPassword());
    return s.Result == 0 ? PasswordCheck::Accepted : PasswordCheck::Refused;
}

void SettingsDialog::refuseAtOpening()
{
    hideWaitNotice();
    disableAllControls();
    core::ShowMessage(kMessageNoValidPassword);
}

void SettingsDialog::reportFailure(const FailureReport& report)
{
    const core::SessionState& s = core::session();
    // A lost connection outranks a prompt given up. With kSliderFailure, a prompt given up while
    // connected disables the controls, shows 312 and unloads; connected with no prompt given up,
    // nothing happens and the status stays in Result.
    const FailureEnding& ending = !s.Connected        ? report.connectionLost
                                  : s.PasswordCancelled ? report.promptGivenUp
                                                        : report.otherwise;
    if (ending.disable == Disable::Controls)
        disableControls();
    else if (ending.disable == Disable::AllControls)
        disableAllControls();
    if (!s.Connected)
        core::ShowMessage(kMessageConnectionLost);
    else if (s.PasswordCancelled)
        core::ShowMessage(kMessageNoValidPassword);
    // Comes last because the unload can dispose of the dialog; a caller should not count on the
    // dialog after this either.
    if (ending.unload)
        unloadDialog();
}

void SettingsDialog::unloadDialog()
{
    // Compared by address, so that another instance loaded under the same name is not unloaded in
    // place of this one.
    if (core::forms::loaded(formName_) == this) {
        core::forms::unload(formName_);
        return;
    }
    // Not (or no longer) reached by name: unload this instance itself.
    unloadByCode();
    hide();
    // Deletion waits for the event loop, since this can run inside the dialog's own closeEvent().
    deleteLater();
}

void SettingsDialog::unloadByCode()
{
    if (unloaded_)
        return;
    // Set before the call, so an unload started from within Form_Unload() returns at once.
    unloaded_ = true;
    Form_Unload();
}

void SettingsDialog::closeBox()
{
    unloadDialog();
}

void SettingsDialog::closeEvent(QCloseEvent* event)
{
    // The dialog goes away through its unload, never by the close itself.
    event->ignore();
    if (!unloaded_)
        closeBox();
}

bool SettingsDialog::shown(const QWidget* control) const
{
    // isVisible() would be false for each control until the dialog itself is on screen.
    return control && control->isVisibleTo(this);
}

}  // namespace app::settings
