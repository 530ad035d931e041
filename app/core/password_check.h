#pragma once
// Getting a camera password accepted again after the camera refused a
// command: the stored password is checked, and the user is asked for a new
// one through the password dialog until the camera accepts it or the user
// gives up.

#include <QString>

#include <cstdint>
#include <functional>

namespace app::core {

// Loads the password dialog `formName` ("frmWork_Password_Cport" or
// "frmWork_Password_Live"), shows it modally, runs its OK or Cancel (the
// close box is Cancel) and unloads it. True for OK; false also when no
// such dialog can be loaded.
bool showPasswordDialog(const QString& formName);

// The program's code for a refused password, passed to the prompts.
inline constexpr std::int32_t kPasswordRefused = -401;

// Checks the stored password of the current camera; when the camera refuses
// it, shows message 207 and asks (message 206 before a repeated ask) until a
// typed password is accepted. 1 when the user gave up, else 0; a camera
// that does not answer the check ends it with 0 at once, so no caller can be
// held in it.
std::int32_t CheckAndSetPassword();

// Shows the password dialog when `code` is kPasswordRefused (message 206
// first after a password the camera refused): true when the user confirmed
// a password (then in PasswordLevel1, or PasswordLevel2 while AskLevel2 is
// set). The B variant leaves PasswordCancelled unchanged on OK.
bool PromptControlPortPassword(std::int32_t& code);
bool PromptControlPortPasswordB(std::int32_t& code);

// Sends a camera command; when the camera refuses it for its password and a
// password is accepted afterwards, the command is sent once more, so a
// refused command never counts as done unsent. The status of the last send,
// or the refusal when the user gave up.
std::int16_t SendWithPasswordCheck(const std::function<std::int16_t()>& command);

}  // namespace app::core
