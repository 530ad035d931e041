/*
 * Gets a refused camera command through by finding a password the camera accepts.
 * SendWithPasswordCheck runs the command and, on a refusal, calls CheckAndSetPassword, which tests
 * the stored password and then repeats the dialog. The steps talk to each other through the shared
 * session state: PasswordLevel1 brings the typed text, PasswordRetry marks a repeated ask, and
 * Result keeps the status of the last check. A typed password is stored only after the camera has
 * accepted it.
 */
#include "app/core/password_check.h"

#include "app/core/camera_passwords.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/window_calls.h"

namespace app::core {

namespace {

constexpr std::int16_t kAccepted = 0;
constexpr std::int16_t kRefused = 2;

bool prompt(std::int32_t code, bool keepCancelledOnOk)
{
    SessionState& s = session();
    if (code != kPasswordRefused)
        return false;
    if (s.PasswordRetry)
        ShowMessage(206);
    showPasswordDialog(QStringLiteral("frmWork_Password_Cport"));
    if (!s.PasswordDlgOk) {
        s.PasswordRetry = false;
        s.PasswordCancelled = true;
        return false;
    }
    if (!keepCancelledOnOk)
        s.PasswordCancelled = false;
    // Set before the camera has seen the password: if it is refused, the next ask opens with
    // message 206. takeTypedPassword clears it on acceptance.
    s.PasswordRetry = true;
    return true;
}

// The typed password was accepted: it becomes the camera's stored password
// and the one both controls send.
void takeTypedPassword()
{
    SessionState& s = session();
    storePassword(s.PasswordLevel1);
    s.PasswordRetry = false;
    if (HostedControl* lumo = Lumo1())
        lumo->put("Password", controlPasswordText(s.PasswordLevel1));
    // This control gets the password read back from the store, so storePassword has to run first.
    if (s.MpegMode == 1)
        if (HostedControl* quimbrel = loadedControl(QStringLiteral("frmCamW_Mpeg4"), QStringLiteral("Quimbrel1")))
            quimbrel->put("Password", controlPasswordText(storedPassword()));
}

}  // namespace

bool showPasswordDialog(const QString& formName)
{
    auto* dialog = callsOf<PasswordDialogCalls>(forms::get(formName));
    if (!dialog)
        return false;
    const bool ok = dialog->askPassword();
    forms::unload(formName);
    return ok;
}

bool PromptControlPortPassword(std::int32_t& code)
{
    return prompt(code, false);
}

bool PromptControlPortPasswordB(std::int32_t& code)
{
    return prompt(code, true);
}

std::int32_t CheckAndSetPassword()
{
    SessionState& s = session();
    s.Result = checkPasswordOnCamera(1, storedPassword());
    // Any status but a refusal ends the check here, so a camera that gave no answer does not bring
    // up the dialog.
    if (s.Result != kRefused) {
        s.PasswordRetry = false;
        return 0;
    }
    ShowMessage(207);
    for (;;) {
        std::int32_t code = kPasswordRefused;
        if (!PromptControlPortPassword(code)) {
            // A cancel ends the loop only while PasswordEntered is false. Otherwise the dialog
            // comes up again, without message 206, because the cancel cleared PasswordRetry.
            if (!s.PasswordEntered) {
                s.PasswordRetry = false;
                return 1;
            }
            continue;
        }
        s.Result = checkPasswordOnCamera(1, s.PasswordLevel1);
        if (s.Result == kAccepted) {
            takeTypedPassword();
            return 0;
        }
        if (s.Result == kRefused)
            continue;
        // No answer or another failure: the caller's own command will tell.
        s.PasswordRetry = false;
        return 0;
    }
}

std::int16_t SendWithPasswordCheck(const std::function<std::int16_t()>& command)
{
    std::int16_t result = command();
    if (result != kRefused)
        return result;
    if (CheckAndSetPassword() != 0)
        return result;
    // The command runs twice at most; a second refusal goes back to the caller as it is.
    return command();
}

}  // namespace app::core
