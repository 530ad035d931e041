// The three password levels: which requests are refused while passwords are
// enabled, and the query, check, disable and set commands on the wire.

#include <ostream>
#include <string>

#include "camsim_test_support.h"
#include "tools/camsim/camera_engine.h"
#include "tools/camsim/commands.h"

namespace camsimtest {
namespace {

using CamsimPasswords = ClearedSimulatorFixture;

// Password fields, 8 bytes each.
constexpr const char* kEmpty = "00 00 00 00 00 00 00 00";
constexpr const char* kUsr = "75 73 72 00 00 00 00 00";     // "usr"
constexpr const char* kAdm = "61 64 6d 00 00 00 00 00";     // "adm"
constexpr const char* kSup = "73 75 70 00 00 00 00 00";     // "sup"
constexpr const char* kWrong = "78 78 78 00 00 00 00 00";   // "xxx"
constexpr const char* kLong = "31 32 33 34 35 36 37 38";    // "12345678" of "123456789"

std::string passwordRequest(const char* head, const char* password, const char* params = "")
{
    return std::string(head) + " " + password + " " + params;
}

TEST_F(CamsimPasswords, EnabledPasswordGuardsCommandsWithPasswordField)
{
    // Open camera: any password field passes.
    EXPECT_EQ(toHex(ask(passwordRequest("01 00 76 00", kWrong))), "01 00 00 00 00 00 00 00");

    sim.setPassword(camsim::kAdministratorLevel, "adm");
    EXPECT_EQ(toHex(ask(passwordRequest("02 00 76 00", kWrong))), "02 00 00 00 01 00");
    EXPECT_EQ(toHex(ask(passwordRequest("03 00 76 00", kEmpty))), "03 00 00 00 01 00");
    EXPECT_EQ(toHex(ask(passwordRequest("04 00 76 00", kAdm))), "04 00 00 00 00 00 00 00");
    // Short requests have no password field and are always answered.
    EXPECT_EQ(toHex(ask("05 00 01 00")), "05 00 00 00 0c 00 14 00 6e 00");
    // A refused set changes nothing.
    EXPECT_EQ(toHex(ask(passwordRequest("06 00 a1 00", kWrong, "0a 01 02 03"))), "06 00 00 00 01 00");
    EXPECT_EQ(sim.state().ipAddress, (camsim::IPv4{192, 168, 0, 10}));
    ASSERT_TRUE(sim.waitForRequests(6, kReplyTimeout));
    EXPECT_TRUE(sim.log()[5].refused);

    // A text longer than 8 characters is cut to its first 8 on both sides.
    sim.setPassword(camsim::kAdministratorLevel, "123456789");
    EXPECT_EQ(toHex(ask(passwordRequest("07 00 76 00", kLong))), "07 00 00 00 00 00 00 00");
}

TEST_F(CamsimPasswords, RequiredLevelNeedsThatLevelOrAHigherOne)
{
    sim.setPassword(camsim::kUserLevel, "usr");
    sim.setPassword(camsim::kAdministratorLevel, "adm");
    sim.setRequiredLevel(camsim::code::kSetIpAddress, camsim::kAdministratorLevel);

    // Level 0 commands take either enabled password.
    EXPECT_EQ(toHex(ask(passwordRequest("01 00 76 00", kUsr))), "01 00 00 00 00 00 00 00");
    EXPECT_EQ(toHex(ask(passwordRequest("02 00 76 00", kAdm))), "02 00 00 00 00 00 00 00");
    // The administrator command refuses the user password.
    EXPECT_EQ(toHex(ask(passwordRequest("03 00 a1 00", kUsr, "0a 01 02 03"))), "03 00 00 00 01 00");
    EXPECT_EQ(toHex(ask(passwordRequest("04 00 a1 00", kAdm, "0a 01 02 03"))), "04 00 00 00 00 00");
    EXPECT_EQ(sim.state().ipAddress, (camsim::IPv4{10, 1, 2, 3}));

    // Needing the super-user level while that level is off: the highest
    // enabled level (administrator) suffices.
    sim.setRequiredLevel(camsim::code::kSetIpAddress, camsim::kSuperUserLevel);
    EXPECT_EQ(toHex(ask(passwordRequest("05 00 a1 00", kUsr, "0a 01 02 04"))), "05 00 00 00 01 00");
    EXPECT_EQ(toHex(ask(passwordRequest("06 00 a1 00", kAdm, "0a 01 02 04"))), "06 00 00 00 00 00");
    sim.setPassword(camsim::kSuperUserLevel, "sup");
    EXPECT_EQ(toHex(ask(passwordRequest("07 00 a1 00", kAdm, "0a 01 02 05"))), "07 00 00 00 01 00");
    EXPECT_EQ(toHex(ask(passwordRequest("08 00 a1 00", kSup, "0a 01 02 05"))), "08 00 00 00 00 00");

    // An open command ignores the password field.
    sim.setRequiredLevel(camsim::code::kGetCaptSpeed, camsim::kOpenAccess);
    EXPECT_EQ(toHex(ask(passwordRequest("09 00 76 00", kWrong))), "09 00 00 00 00 00 00 00");
}

TEST(CamsimPasswordRule, AcceptanceByLevelTable)
{
    struct Case {
        bool user, admin, super;
        int required;
        const char* password;
        bool accepted;
    };
    const Case cases[] = {
        {false, false, false, 0, "xxx", true},
        {false, false, false, 2, "", true},
        {true, false, false, 0, "usr", true},
        {true, false, false, 0, "adm", false},  // admin level is off
        {true, false, false, 2, "usr", true},   // highest enabled level is user
        {true, true, false, 1, "usr", false},
        {true, true, false, 0, "adm", true},
        {false, true, true, 0, "adm", true},
        {false, true, true, 2, "adm", false},
        {false, true, true, 2, "sup", true},
        {true, true, true, camsim::kOpenAccess, "xxx", true},
    };
    for (const Case& c : cases) {
        camsim::CameraState state;
        state.passwords[0] = {c.user, camsim::makePassword("usr")};
        state.passwords[1] = {c.admin, camsim::makePassword("adm")};
        state.passwords[2] = {c.super, camsim::makePassword("sup")};
        EXPECT_EQ(camsim::passwordAccepted(state, c.required, camsim::makePassword(c.password)),
                  c.accepted)
            << c.user << c.admin << c.super << " level " << c.required << " " << c.password;
    }
}

// Query, set, check and disable for each level, on the wire.
struct LevelCodes {
    int level;
    const char* query;    // short request heads
    const char* disable;
    const char* check;
    const char* set;
};

void PrintTo(const LevelCodes& codes, std::ostream* os) { *os << "level " << codes.level; }

class CamsimPasswordLevels : public ClearedSimulatorFixture,
                             public ::testing::WithParamInterface<LevelCodes> {};

TEST_P(CamsimPasswordLevels, SetCheckDisableCycle)
{
    const LevelCodes& p = GetParam();
    const std::string query = std::string("01 00 ") + p.query;
    const std::string head = std::string("02 00 ");
    auto slot = [&] { return sim.state().passwords[static_cast<std::size_t>(p.level)]; };

    EXPECT_EQ(toHex(ask(query)), "01 00 00 00 00 00");
    // A disabled level checks any password as right.
    EXPECT_EQ(toHex(ask(passwordRequest((head + p.check).c_str(), kWrong))), "02 00 00 00 00 00");

    // Set from disabled: old password field empty, new "adm" at 12.
    EXPECT_EQ(toHex(ask(passwordRequest((head + p.set).c_str(), kEmpty, kAdm))), "02 00 00 00 00 00");
    EXPECT_TRUE(slot().enabled);
    EXPECT_EQ(slot().password, camsim::makePassword("adm"));
    EXPECT_EQ(toHex(ask(query)), "01 00 00 00 01 00");

    EXPECT_EQ(toHex(ask(passwordRequest((head + p.check).c_str(), kWrong))), "02 00 00 00 01 00");
    EXPECT_EQ(toHex(ask(passwordRequest((head + p.check).c_str(), kAdm))), "02 00 00 00 00 00");

    // Changing needs the old password.
    EXPECT_EQ(toHex(ask(passwordRequest((head + p.set).c_str(), kWrong, kSup))), "02 00 00 00 01 00");
    EXPECT_EQ(slot().password, camsim::makePassword("adm"));
    EXPECT_EQ(toHex(ask(passwordRequest((head + p.set).c_str(), kAdm, kSup))), "02 00 00 00 00 00");
    EXPECT_EQ(slot().password, camsim::makePassword("sup"));

    // Disabling needs the password too.
    EXPECT_EQ(toHex(ask(passwordRequest((head + p.disable).c_str(), kAdm))), "02 00 00 00 01 00");
    EXPECT_TRUE(slot().enabled);
    EXPECT_EQ(toHex(ask(passwordRequest((head + p.disable).c_str(), kSup))), "02 00 00 00 00 00");
    EXPECT_FALSE(slot().enabled);
    EXPECT_EQ(toHex(ask(query)), "01 00 00 00 00 00");

    // The other levels were not touched.
    for (int other = 0; other < camsim::kPasswordLevels; ++other) {
        if (other != p.level) {
            EXPECT_FALSE(sim.state().passwords[static_cast<std::size_t>(other)].enabled);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CamsimPasswordLevels,
                         ::testing::Values(LevelCodes{0, "99 00", "9a 00", "98 00", "9b 00"},
                                           LevelCodes{1, "90 00", "91 00", "92 00", "93 00"},
                                           LevelCodes{2, "96 00", "97 00", "95 00", "a0 00"}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
}  // namespace camsimtest
