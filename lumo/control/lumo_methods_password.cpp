// The camera control's password methods.

#include "lumo/control/lumo_ctrl.h"

namespace lumo {

namespace {

// Reads, changes and checks the camera's passwords at three levels, each served by its own set of
// commands. Level 0 selects the user commands, 1 the unqualified ones and 2 the super or admin
// ones. The methods test the level inside the channel lambda and before choosing a command,
// because the last branch of each choice would take any other number as level 2.
bool isLevel(std::int16_t level)
{
    return level >= 0 && level <= 2;
}

}  // namespace

std::int16_t CLumoCtrl::GetPasswordEnable(std::int16_t Level, std::int16_t& Enable)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (!isLevel(Level))
            return kStatusBadParameter;
        // These queries answer with the state itself: 0 or 1 is the value for Enable, not a
        // success or refusal code. That is why mapCommandResult isn't used and other numbers mean
        // failure.
        const int result = Level == 0   ? camera.cl_get_user_passwd_enable()
                           : Level == 1 ? camera.cl_get_passwd_enable()
                                        : camera.cl_get_super_passwd_enable();
        if (result != 0 && result != 1)
            return kStatusFailed;
        Enable = static_cast<std::int16_t>(result);
        return kStatusOk;
    });
}

std::int16_t CLumoCtrl::SetPasswordEnable(std::int16_t Level, std::int16_t Enable, const std::string& Password)
{
    // Checked ahead of the channel, unlike Level, so a bad Enable is reported first.
    if (Enable != 0 && Enable != 1)
        return kStatusBadParameter;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (!isLevel(Level))
            return kStatusBadParameter;
        int result = 0;
        // Password has two roles: when disabling it is the one argument of the command, and when
        // enabling it is the new password, sent after the old one.
        if (Enable == 0) {
            result = Level == 0   ? camera.cl_set_passwd_disable_user(Password)
                     : Level == 1 ? camera.cl_set_passwd_disable(Password)
                                  : camera.cl_set_super_passwd_disable(Password);
        } else {
            // The camera checks the old password: the one the channel holds.
            const PasswordField held = camera.passwordBytes();
            const std::string oldPassword = fieldText(held);
            result = Level == 0   ? camera.cl_set_passwd_user(oldPassword, Password)
                     : Level == 1 ? camera.cl_set_passwd(oldPassword, Password)
                                  : camera.cl_set_super_passwd(oldPassword, Password);
        }
        return mapCommandResult(result, {{kOk, kStatusOk}, {kRefused, kStatusRefused}});
    });
}

std::int16_t CLumoCtrl::CheckPassword(std::int16_t Level, const std::string& Password)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (!isLevel(Level))
            return kStatusBadParameter;
        const int result = Level == 0   ? camera.cl_check_user_passwd(Password)
                           : Level == 1 ? camera.cl_check_passwd(Password)
                                        : camera.cl_check_admin_passwd(Password);
        // Here 1 is a refusal, in contrast to GetPasswordEnable, where 1 means enabled.
        return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}});
    });
}

}  // namespace lumo
