// Password commands for the three levels: enable query, disable, check and
// set. Their password field carries the password the command is about, so
// they skip the general password check.
//
// Rules of the simulated camera:
//  - query: the result word is 1 when the level is enabled, else 0;
//  - check: word 1 (wrong) when the level is enabled and the password
//    differs, else 0 (a disabled level accepts any password);
//  - disable: word 1 (refused) when the level is enabled and the password
//    differs, else the level is disabled and the word is 0;
//  - set: the old password is in the password field and the new one at 12;
//    word 1 (refused) when the level is enabled and the old password
//    differs, else the level takes the new password, is enabled, word 0.

#include <utility>

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

struct LevelCommands {
    int level;
    std::uint16_t query;
    const char* queryName;
    std::uint16_t disable;
    const char* disableName;
    std::uint16_t check;
    const char* checkName;
    std::uint16_t set;
    const char* setName;
};

constexpr LevelCommands kLevels[] = {
    {kUserLevel, code::kGetUserPasswdEnable, "get_user_passwd_enable", code::kSetPasswdDisableUser,
     "set_passwd_disable_user", code::kCheckUserPasswd, "check_user_passwd", code::kSetPasswdUser,
     "set_passwd_user"},
    {kAdministratorLevel, code::kGetPasswdEnable, "get_passwd_enable", code::kSetPasswdDisable,
     "set_passwd_disable", code::kCheckPasswd, "check_passwd", code::kSetPasswd, "set_passwd"},
    {kSuperUserLevel, code::kGetSuperPasswdEnable, "get_super_passwd_enable",
     code::kSetSuperPasswdDisable, "set_super_passwd_disable", code::kCheckAdminPasswd,
     "check_admin_passwd", code::kSetSuperPasswd, "set_super_passwd"},
};

constexpr std::size_t kNewPasswordOffset = 12;

void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

bool matches(const PasswordSlot& slot, const Password& password)
{
    return !slot.enabled || slot.password == password;
}

CommandEntry passwordCommand(std::uint16_t code, const char* name, std::size_t length, Handler h)
{
    CommandEntry entry = headerCommand(code, name, length, std::move(h));
    entry.requiredLevel = kOpenAccess;
    return entry;
}

}  // namespace

void addPasswordCommands(CommandTable& table)
{
    for (const LevelCommands& c : kLevels) {
        const std::size_t level = static_cast<std::size_t>(c.level);

        table.add(shortCommand(c.query, c.queryName,
                               [level](const Request&, CameraState& s, Response& r) {
                                   result(r, s.passwords[level].enabled ? 1 : 0);
                               }));

        table.add(passwordCommand(c.disable, c.disableName, 12,
                                  [level](const Request& q, CameraState& s, Response& r) {
                                      PasswordSlot& slot = s.passwords[level];
                                      if (!matches(slot, q.password()))
                                          return result(r, 1);
                                      slot.enabled = false;
                                      result(r, 0);
                                  }));

        table.add(passwordCommand(c.check, c.checkName, 12,
                                  [level](const Request& q, CameraState& s, Response& r) {
                                      result(r, matches(s.passwords[level], q.password()) ? 0 : 1);
                                  }));

        CommandEntry set = passwordCommand(
            c.set, c.setName, kNewPasswordOffset + kPasswordLength,
            [level](const Request& q, CameraState& s, Response& r) {
                PasswordSlot& slot = s.passwords[level];
                if (!matches(slot, q.password()))
                    return result(r, 1);
                q.reader().copy(kNewPasswordOffset, slot.password);
                slot.enabled = true;
                result(r, 0);
            });
        set.secrets.push_back({kNewPasswordOffset, kPasswordLength});
        table.add(std::move(set));
    }
}

}  // namespace camsim
