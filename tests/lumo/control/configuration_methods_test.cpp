// The methods that configure the camera itself, called through the
// automation layer as a host calls them, against the simulated camera: one
// table per family (arguments, camera state or scripted result word, the
// status and the outputs), plus the argument checks that come before any
// exchange and the bounds on buffers and texts.

#include "camera_method_fixture.h"

#include <functional>

namespace lumotest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using State = std::function<void(camsim::CameraState&)>;
using Check = std::function<void(const std::vector<Variant>&, const camsim::CameraState&)>;

// Each table row describes one call: arguments, camera state, an optional forced result word, and
// the status and outputs expected. runRows resets the simulator to the state saved in SetUp,
// applies the row, makes the call by name through the automation layer and hands the arguments and
// the camera's state to the row's check. A set method is therefore checked by what the camera now
// holds, a get method by its by-reference arguments. Sequences that need several calls or other
// faults have tests of their own.
struct Row {
    const char* label;
    const char* method;
    std::vector<Variant> args;
    State state;          // camera state before the call (may be empty)
    int forcedCommand;    // 0: none; else the command whose result word is forced
    // The word the camera is made to answer with. How it maps to a status depends on the method,
    // so a 2 can lead to 2, 5, 6, 10 or 100 in these tables.
    std::int16_t forcedWord;
    // Compared with what call returns, which is -1000 if the call did not get through the
    // automation layer, so that cannot pass for a status.
    int status;
    Check check;          // outputs and camera state afterwards (may be empty)
};

Variant i2(int v)
{
    // Automation passes 16-bit signed integers here. Ports such as 8080 fit, but a value above
    // 32767 would arrive as a negative number.
    return Variant(static_cast<std::int16_t>(v));
}
Variant i4(std::int32_t v)
{
    return Variant(v);
}
Variant str(const char* s)
{
    return Variant(std::string(s));
}
Variant bytes(Bytes b)
{
    return Variant(std::move(b));
}

class ConfigurationMethodTest : public CameraMethodTest {
protected:
    // The order matters: old faults go first, then the saved state returns, and only then do the
    // row's own state and forced word apply. A new control is made for each row, so no setting of
    // an earlier control carries over.
    void runRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.label);
            sim->clearFaults();
            sim->setState(baseline_);
            if (row.state)
                sim->updateState(row.state);
            if (row.forcedCommand)
                sim->forceResultWord(row.forcedCommand, row.forcedWord);
            lumo::CLumoCtrl& control = controlForType(0);
            // A copy, because the call writes its outputs into the arguments and the rows are
            // constant.
            std::vector<Variant> args = row.args;
            EXPECT_EQ(call(control, row.method, args), row.status);
            if (row.check)
                row.check(args, sim->state());
            EXPECT_FALSE(control.camera()->isConnected()) << "a channel the method opened is closed again";
        }
    }

    void SetUp() override
    {
        CameraMethodTest::SetUp();
        // Can be read only after the base SetUp, which creates and starts the simulator.
        baseline_ = sim->state();
    }

    camsim::CameraState baseline_;
};

TEST_F(ConfigurationMethodTest, NetworkAndIdentity)
{
    // Addresses are parsed before anything is sent: a number above 255 or fewer than four numbers
    // gives 100 and leaves the camera as it was. Once sent, a result word of 1 counts as a refusal
    // and gives 2. The MAC address is written as two-digit uppercase hex joined by dots, so the
    // byte 0x00 appears as "00". A refused query must leave the caller's text alone, which is why
    // that row passes in "old".
    runRows({
        {"mac address", "GetMacAddress", {str("")},
         [](auto& s) { s.macAddress = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}; }, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asString(), "00.11.22.AA.BB.CC"); }},
        {"new IP address", "SetNewIPAddress", {str("10.1.2.3")}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.ipAddress, (camsim::IPv4{10, 1, 2, 3})); }},
        {"IP number above 255", "SetNewIPAddress", {str("192.168.0.300")}, nullptr, 0, 0, 100,
         [](auto&, auto& s) { EXPECT_EQ(s.ipAddress, (camsim::IPv4{192, 168, 0, 10})); }},
        {"three numbers", "SetNewIPAddress", {str("10.1.2")}, nullptr, 0, 0, 100, nullptr},
        {"IP refused", "SetNewIPAddress", {str("10.1.2.3")}, nullptr, 161, 1, 2, nullptr},
        {"subnet mask", "GetSubnetMask", {str("old")}, [](auto& s) { s.subnetMask = {255, 255, 0, 0}; }, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asString(), "255.255.0.0"); }},
        {"subnet mask refused: text untouched", "GetSubnetMask", {str("old")}, nullptr, 162, 1, 2,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asString(), "old"); }},
        {"set subnet mask", "SetSubnetMask", {str("255.0.0.0")}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.subnetMask, (camsim::IPv4{255, 0, 0, 0})); }},
        {"gateway", "GetDefaultGateway", {str("")}, nullptr, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asString(), "192.168.0.1"); }},
        {"set gateway", "SetDefaultGateway", {str("10.0.0.254")}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.defaultGateway, (camsim::IPv4{10, 0, 0, 254})); }},
        {"camera id", "GetCameraID", {str("")}, nullptr, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asString(), "camsim"); }},
        {"set camera id", "SetCameraID", {str("gate")}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.cameraId[3], 'e'); }},
        {"camera id refused", "SetCameraID", {str("gate")}, nullptr, 177, 1, 2, nullptr},
        {"IP address", "GetIPAddress", {str("")}, nullptr, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asString(), "192.168.0.10"); }},
        {"IP address: camera failure", "GetIPAddress", {str("")}, nullptr, 166, 2, 6, nullptr},
        {"DHCP on", "SetDHCP", {i2(1)}, nullptr, 0, 0, 0, [](auto&, auto& s) { EXPECT_EQ(s.dhcpEnabled, 1); }},
        {"DHCP bad value", "SetDHCP", {i2(7)}, nullptr, 0, 0, 6, nullptr},
        {"DHCP fields", "GetDHCP", {i2(0), i2(0), bytes({}), i4(0), i4(0)},
         [](auto& s) {
             // The values all differ, so an output filled from the wrong field would show.
             s.dhcpEnabled = 1;
             s.dhcpStatus = 3;
             s.dhcpAddress = {10, 9, 8, 7};
             s.leaseObtained = 100;
             s.leaseExpires = 200;
         },
         0, 0, 0,
         [](auto& a, auto&) {
             EXPECT_EQ(a[0].asI2(), 1);
             EXPECT_EQ(a[1].asI2(), 3);
             // The address comes back as four raw bytes in the order of its numbers, not as text
             // like the address queries above.
             EXPECT_EQ(a[2].asBytes(), (Bytes{10, 9, 8, 7}));
             EXPECT_EQ(a[3].asI4(), 100);
             EXPECT_EQ(a[4].asI4(), 200);
         }},
        {"reset", "ResetCamera", {}, nullptr, 0, 0, 0, [](auto&, auto& s) { EXPECT_EQ(s.resets, 1); }},
        {"reset refused", "ResetCamera", {}, nullptr, 178, 1, 2, nullptr},
    });
}

TEST_F(ConfigurationMethodTest, Passwords)
{
    // The level is an index into the camera's passwords: 0 user, 1 administrator, 2 super-user.
    // Levels -1 and 3 give 100, and the failed query leaves the 9 passed in for the output. A
    // wrong password gives 2, the same status as a refusal.
    runRows({
        {"administrator enabled", "GetPasswordEnable", {i2(1), i2(9)},
         [](auto& s) { s.passwords[1] = {true, camsim::makePassword("adm")}; }, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[1].asI2(), 1); }},
        {"level 3", "GetPasswordEnable", {i2(3), i2(9)}, nullptr, 0, 0, 100,
         [](auto& a, auto&) { EXPECT_EQ(a[1].asI2(), 9); }},
        {"enable 2 whatever the level", "SetPasswordEnable", {i2(7), i2(2), str("x")}, nullptr, 0, 0, 100, nullptr},
        {"set user password", "SetPasswordEnable", {i2(0), i2(1), str("newpw")}, nullptr, 0, 0, 0,
         [](auto&, auto& s) {
             // The enable flag and the password are both checked, since one call sets the two
             // together.
             EXPECT_TRUE(s.passwords[0].enabled);
             EXPECT_EQ(s.passwords[0].password, camsim::makePassword("newpw"));
         }},
        {"disable super-user password", "SetPasswordEnable", {i2(2), i2(0), str("su")},
         [](auto& s) { s.passwords[2] = {true, camsim::makePassword("su")}; }, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_FALSE(s.passwords[2].enabled); }},
        {"check wrong password", "CheckPassword", {i2(1), str("wrong")},
         [](auto& s) { s.passwords[1] = {true, camsim::makePassword("adm")}; }, 0, 0, 2, nullptr},
        {"check right password", "CheckPassword", {i2(1), str("adm")},
         [](auto& s) { s.passwords[1] = {true, camsim::makePassword("adm")}; }, 0, 0, 0, nullptr},
        {"check level -1", "CheckPassword", {i2(-1), str("adm")}, nullptr, 0, 0, 100, nullptr},
    });
}

// A camera that already has a password accepts a new one: the change is
// authenticated with the password the channel holds.
TEST_F(ConfigurationMethodTest, PasswordChangeCarriesTheHeldPassword)
{
    sim->setPassword(1, "current");
    lumo::CLumoCtrl& control = controlForType(0);
    // Has to match the password set on the simulator above and be in place before the call, which
    // opens its own channel.
    control.SetPassword("current");
    std::vector<Variant> args{i2(1), i2(1), str("next")};
    EXPECT_EQ(call(control, "SetPasswordEnable", args), 0);
    // The status alone would not show which password the camera now holds.
    EXPECT_EQ(sim->state().passwords[1].password, camsim::makePassword("next"));
}

TEST_F(ConfigurationMethodTest, Alarms)
{
    Bytes init(36);
    // Filled with 1 to 36, all different and none zero, so a shifted or shortened copy cannot
    // compare equal.
    for (std::size_t i = 0; i < init.size(); ++i)
        init[i] = static_cast<std::uint8_t>(i + 1);
    // Switching on and switching off are separate commands, 0x991 and 0x992, so the two forced
    // words target different rows: the answer 2 gives status 10 and the answer 3 gives 6. A count
    // of 11 and a buffer of 35 bytes instead of 36 are turned down with 100. Deregistering needs
    // both the address and the port of a registered receiver; otherwise the result is 100.
    runRows({
        {"output on", "AlarmOut", {i2(1)}, nullptr, 0, 0, 0, [](auto&, auto& s) { EXPECT_TRUE(s.alarmOutput); }},
        {"flag -1 switches off", "AlarmOut", {i2(-1)}, [](auto& s) { s.alarmOutput = true; }, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_FALSE(s.alarmOutput); }},
        {"output: camera answers 2", "AlarmOut", {i2(1)}, nullptr, 0x991, 2, 10, nullptr},
        {"output: camera answers 3", "AlarmOut", {i2(0)}, nullptr, 0x992, 3, 6, nullptr},
        {"count", "AlarmSetCount", {i2(4)}, nullptr, 0, 0, 0, [](auto&, auto& s) { EXPECT_EQ(s.alarmCount, 4); }},
        {"count 11: refused before sending", "AlarmSetCount", {i2(11)}, nullptr, 0, 0, 100,
         [](auto&, auto& s) { EXPECT_EQ(s.alarmCount, 0); }},
        {"get count", "AlarmGetCount", {i2(0)}, [](auto& s) { s.alarmCount = 7; }, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asI2(), 7); }},
        {"set init", "AlarmSetInit", {bytes(init)}, nullptr, 0, 0, 0,
         [init](auto&, auto& s) { EXPECT_EQ(Bytes(s.alarmInit.begin(), s.alarmInit.end()), init); }},
        {"set init: short buffer", "AlarmSetInit", {bytes(Bytes(35))}, nullptr, 0, 0, 100, nullptr},
        {"get init", "AlarmGetInit", {bytes({})},
         [init](auto& s) { std::copy(init.begin(), init.end(), s.alarmInit.begin()); }, 0, 0, 0,
         [init](auto& a, auto&) { EXPECT_EQ(a[0].asBytes(), init); }},
        {"list: 30 bytes hold two entries", "AlarmGetList", {i2(0), bytes(Bytes(30, 0xEE)), i2(30)},
         [](auto& s) {
             for (std::uint8_t i = 1; i <= 4; ++i)
                 s.alarmReceivers.push_back({{127, 0, 0, i}, 7000});
             // The camera holds four receivers but reports 900. Neither number may decide how much
             // is written, only the space the caller gave.
             s.alarmListCountOverride = 900;
         },
         0, 0, 0,
         [](auto& a, auto&) {
             EXPECT_EQ(a[0].asI2(), 2);
             const Bytes& b = a[1].asBytes();
             ASSERT_EQ(b.size(), 30u);
             EXPECT_EQ(b[15], 2);
             EXPECT_EQ(b[24], 0xEE) << "nothing past the entries that fit";
         }},
        {"list: Size smaller than the buffer", "AlarmGetList", {i2(0), bytes(Bytes(48, 0xEE)), i2(12)},
         [](auto& s) { s.alarmReceivers = {{{127, 0, 0, 1}, 1}, {{127, 0, 0, 2}, 2}}; }, 0, 0, 0,
         [](auto& a, auto&) {
             // The buffer could hold both entries, but Size is 12, so one is written and byte 12
             // keeps its filler.
             EXPECT_EQ(a[0].asI2(), 1);
             EXPECT_EQ(a[1].asBytes()[12], 0xEE);
         }},
        {"deregister another receiver", "AlarmDeregisterIndirect", {bytes({127, 0, 0, 5}), i2(7005)},
         [](auto& s) { s.alarmReceivers = {{{127, 0, 0, 5}, 7005}}; }, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_TRUE(s.alarmReceivers.empty()); }},
        {"deregister unknown receiver", "AlarmDeregisterIndirect", {bytes({127, 0, 0, 5}), i2(1)}, nullptr, 0, 0, 100,
         nullptr},
    });
}

TEST_F(ConfigurationMethodTest, CameraSideRecording)
{
    // The name as the card stores it: 32 bytes, padded with zeros.
    const Bytes name = [] {
        Bytes n(32, 0);
        const std::string t = "rec0007.avi";
        std::copy(t.begin(), t.end(), n.begin());
        return n;
    }();
    // Adds one file named rec0007.avi to the card. The name is captured by value, so the copies of
    // this function stored in the rows do not depend on the local variable.
    auto withFile = [name](camsim::CameraState& s) {
        camsim::CameraState::CardFile f;
        std::copy(name.begin(), name.end(), f.name.begin());
        s.cardFiles.push_back(f);
    };
    // Four little-endian words, of which words 1 and 3 are the frame rates. Here word 1 is the 9,
    // while the 1 in word 3 is acceptable.
    const Bytes fps = wordsAsBytes({5, 9, 7, 1});  // 9 fps is not a recording rate
    // Starting while a recording runs gives 9, and stopping when none runs gives 2. For the start
    // command a forced 2 gives status 2 and a forced 4 gives 6. Deleting gives 101 both for a name
    // that is not on the card and for one of 33 characters, which cannot fit the 32-byte field.
    // The information blocks have fixed sizes, so a timer block of 179 bytes instead of 180 is
    // turned down with 100.
    runRows({
        {"start", "StartLocalRec", {}, nullptr, 0, 0, 0, [](auto&, auto& s) { EXPECT_TRUE(s.localRecording); }},
        {"start while recording", "StartLocalRec", {}, [](auto& s) { s.localRecording = true; }, 0, 0, 9, nullptr},
        {"start: camera answers 2", "StartLocalRec", {}, nullptr, 192, 2, 2, nullptr},
        {"start: camera answers 4", "StartLocalRec", {}, nullptr, 192, 4, 6, nullptr},
        {"stop while not recording", "StopLocalRec", {}, nullptr, 0, 0, 2, nullptr},
        {"delete", "DeleteLocalRecFile", {str("rec0007.avi")}, withFile, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_TRUE(s.cardFiles.empty()); }},
        {"delete unknown file", "DeleteLocalRecFile", {str("none.avi")}, nullptr, 0, 0, 101, nullptr},
        {"delete: name beyond 32 characters", "DeleteLocalRecFile", {Variant(std::string(33, 'r'))}, nullptr, 0, 0,
         101, nullptr},
        {"delete all", "DeleteLocalRecFileAll", {}, withFile, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_TRUE(s.cardFiles.empty()); }},
        {"status while recording", "GetLocalRecStatus", {i2(0), i2(0), str("stale"), bytes({})},
         [withFile](auto& s) {
             withFile(s);
             s.localRecording = true;
             s.localRecStatus = 3;
             // Seven values that come back as eight words, as the check below shows.
             s.localRecTime = {2026, 1, 2, 3, 4, 5, 6};
         },
         0, 0, 0,
         [](auto& a, auto&) {
             EXPECT_EQ(a[0].asI2(), 1);
             EXPECT_EQ(a[1].asI2(), 3);
             // Replaces the "stale" passed in and ends at the first zero of the 32-byte field.
             EXPECT_EQ(a[2].asString(), "rec0007.avi");
             const Bytes& t = a[3].asBytes();
             ASSERT_EQ(t.size(), 16u);
             EXPECT_EQ(wordOf(t, 0), 2026);
             // Word 6 is zero and the last of the seven values, the 6, lands in word 7. The 16
             // bytes are thus not a plain copy of the seven values.
             EXPECT_EQ(wordOf(t, 6), 0);
             EXPECT_EQ(wordOf(t, 7), 6);
         }},
        {"status: camera answers 2", "GetLocalRecStatus", {i2(0), i2(0), str("stale"), bytes({})}, nullptr, 194, 2, 2,
         nullptr},
        {"information: 9 fps refused", "SetLocalRecInformation",
         {bytes(Bytes(4)), bytes(Bytes(4)), bytes(Bytes(180)), bytes(fps), bytes(Bytes(4)), bytes(Bytes(4))}, nullptr,
         0, 0, 100, nullptr},
        {"information: short timer block", "SetLocalRecInformation",
         {bytes(Bytes(4)), bytes(Bytes(4)), bytes(Bytes(179)), bytes(wordsAsBytes({0, 30, 0, 1})), bytes(Bytes(4)),
          bytes(Bytes(4))},
         nullptr, 0, 0, 100, nullptr},
        {"information round trip", "SetLocalRecInformation",
         {bytes({1, 0, 0, 0}), bytes({2, 0, 0, 0}), bytes(Bytes(180, 7)), bytes(wordsAsBytes({0, 30, 0, 2})),
          bytes({3, 0, 0, 0}), bytes({4, 0, 0, 0})},
         nullptr, 0, 0, 0,
         [](auto&, auto& s) {
             // The blocks before the rates take 4 + 4 + 180 = 188 bytes, so rate words 1 and 3
             // fall at bytes 190 and 194. The camera stores a code there instead of the rate
             // itself.
             EXPECT_EQ(s.localRecInfo[190], 0);   // 30 fps: code 0
             EXPECT_EQ(s.localRecInfo[194], 14);  // 2 fps: code 14
         }},
        {"get information", "GetLocalRecInformation", {bytes({}), bytes({}), bytes({}), bytes({}), bytes({}), bytes({})},
         [](auto& s) {
             s.localRecInfo[0] = 9;
             // The code for 1 fps, which the check below expects back as a rate in word 1 of the
             // fourth output.
             s.localRecInfo[190] = 29;
         },
         0, 0, 0,
         [](auto& a, auto&) {
             EXPECT_EQ(a[0].asBytes(), (Bytes{9, 0, 0, 0}));
             EXPECT_EQ(wordOf(a[3].asBytes(), 1), 1);
             EXPECT_EQ(a[2].asBytes().size(), 180u);
         }},
        {"set clock", "SetCurrentDatetime", {i2(1), bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6}), bytes(Bytes(16, 9))},
         nullptr, 0, 0, 0,
         [](auto&, auto& s) {
             EXPECT_EQ(s.clock[0], 1);
             // The first four bytes, FE FF FF FF, are -2 as a 32-bit number, and the camera gets
             // just the low byte. The six bytes after it follow at 2 to 7, and the 16-byte block
             // fills 8 to 23.
             EXPECT_EQ(s.clock[1], 0xFE);
             EXPECT_EQ(s.clock[7], 6);
             EXPECT_EQ(s.clock[23], 9);
         }},
        {"get clock", "GetCurrentDateTime", {i2(0), bytes({}), bytes({})},
         [](auto& s) { s.clock = {3, 0xFF, 1, 2, 3, 4, 5, 6, 7}; }, 0, 0, 0,
         [](auto& a, auto&) {
             EXPECT_EQ(a[0].asI2(), 3);
             // The reverse of setting the clock: the single byte FF is -1 and is widened with its
             // sign to four FF bytes. Padding with zeros would turn it into 255. The 1 to 6 follow
             // unchanged, and the 7 at byte 8 starts the third output.
             EXPECT_EQ(a[1].asBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6}));
             EXPECT_EQ(a[2].asBytes()[0], 7);
         }},
        {"clock: camera failure", "GetCurrentDateTime", {i2(0), bytes({}), bytes({})}, nullptr, 225, 2, 6, nullptr},
        {"card information", "GetCFInformaiton", {i2(0), bytes({}), bytes({})},
         [](auto& s) {
             s.cfCount = 2;
             // The last byte of the second block, so a copy that stops early would miss it.
             s.cf2[291] = 0x5A;
         },
         0, 0, 0,
         [](auto& a, auto&) {
             EXPECT_EQ(a[0].asI2(), 2);
             EXPECT_EQ(a[2].asBytes().size(), 292u);
             EXPECT_EQ(a[2].asBytes()[291], 0x5A);
         }},
    });
}

// The recording's name is replaced even when the query fails.
TEST_F(ConfigurationMethodTest, LocalRecStatusAlwaysReplacesTheName)
{
    lumo::CLumoCtrl& control = controlForType(0);
    // The camera gets the query but its reply is lost, which gives 5 and not the 2 or 6 of an
    // answered failure.
    sim->dropReplies(camsim::kAlways, 194);
    std::vector<Variant> args{i2(0), i2(0), str("stale"), bytes({})};
    EXPECT_EQ(call(control, "GetLocalRecStatus", args), 5);
    // The other rows for this method check the name after a success or not at all, so the cleared
    // text on failure is checked here.
    EXPECT_EQ(args[2].asString(), "");
}

TEST_F(ConfigurationMethodTest, MotionDetection)
{
    // The caller's buffer has 40 bytes, but the camera's mask has 38: 300 cells at eight to a byte
    // need 37.5 bytes. The last two stay zero, so the same buffer also serves as the expected
    // result of the get.
    Bytes area(40, 0);
    area[0] = 0x81;
    // The four low bits of byte 37 are cells 296 to 299, the last ones there are.
    area[37] = 0x0F;
    // The same word means different things here: a 3 gives status 5 when the information is set
    // and 6 when it is read, and a 2 gives 100 for the set and 6 for the base update. Setting a
    // single cell first reads the mask with command 211, so a refusal of that read ends the call
    // with 2. A cell number of 300 gives 101 and an enable value of 2 gives 102, each naming the
    // argument at fault.
    runRows({
        {"set information", "SetMotionDetectInformation", {i2(1), i2(10), i2(3), i2(5)}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.motionInfo, (std::array<std::uint16_t, 4>{1, 10, 3, 5})); }},
        {"set information: camera answers 2", "SetMotionDetectInformation", {i2(1), i2(10), i2(3), i2(5)}, nullptr, 208,
         2, 100, nullptr},
        {"set information: camera answers 3", "SetMotionDetectInformation", {i2(1), i2(10), i2(3), i2(5)}, nullptr, 208,
         3, 5, nullptr},
        {"get information", "GetMotionDetectInformation", {i2(0), i2(0), i2(0), i2(0)},
         [](auto& s) { s.motionInfo = {1, 2, 3, 4}; }, 0, 0, 0,
         [](auto& a, auto&) {
             // The first and the last output are checked; with four different values a shift would
             // show at either end.
             EXPECT_EQ(a[0].asI2(), 1);
             EXPECT_EQ(a[3].asI2(), 4);
         }},
        {"get information: camera answers 3", "GetMotionDetectInformation", {i2(0), i2(0), i2(0), i2(0)}, nullptr, 209,
         3, 6, nullptr},
        {"detail", "SetAreaDetailInformation", {i2(4), i2(50), i2(20)}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.areaDetail, (std::array<std::uint8_t, 3>{4, 50, 20})); }},
        {"get detail", "GetAreaDetailInformation", {i2(0), i2(0), i2(0)}, [](auto& s) { s.areaDetail = {9, 8, 250}; },
         0, 0, 0, [](auto& a, auto&) { EXPECT_EQ(a[2].asI2(), 250); }},
        {"base", "UpdateMotionDetectBase", {}, nullptr, 0, 0, 0, [](auto&, auto& s) { EXPECT_EQ(s.baseUpdates, 1); }},
        {"base: camera answers 2", "UpdateMotionDetectBase", {}, nullptr, 214, 2, 6, nullptr},
        {"cell 297 on", "SetSingleAreaInformation", {i2(297), i2(1)}, nullptr, 0, 0, 0,
         [](auto&, auto& s) {
             std::array<std::uint8_t, 38> expected{};
             // 297 = 37 * 8 + 1, so the cell is bit 1 of byte 37, which is 0x02. Comparing the
             // whole mask shows that no other cell changed.
             expected[37] = 0x02;
             EXPECT_EQ(s.areaMask, expected);
         }},
        {"cell 300", "SetSingleAreaInformation", {i2(300), i2(1)}, nullptr, 0, 0, 101, nullptr},
        {"cell enable 2", "SetSingleAreaInformation", {i2(3), i2(2)}, nullptr, 0, 0, 102, nullptr},
        {"cell: read refused", "SetSingleAreaInformation", {i2(3), i2(1)}, nullptr, 211, 1, 2, nullptr},
        {"area", "SetAreaInformation", {bytes(area)}, nullptr, 0, 0, 0,
         [area](auto&, auto& s) { EXPECT_EQ(Bytes(s.areaMask.begin(), s.areaMask.end()), Bytes(area.begin(), area.begin() + 38)); }},
        {"area: short buffer", "SetAreaInformation", {bytes(Bytes(39))}, nullptr, 0, 0, 100, nullptr},
        {"get area", "GetAreaInformation", {bytes({})},
         [area](auto& s) { std::copy_n(area.begin(), 38, s.areaMask.begin()); }, 0, 0, 0,
         [area](auto& a, auto&) { EXPECT_EQ(a[0].asBytes(), area); }},
        {"action", "SetMotionDetectAction", {i2(1), i2(2), i2(1)}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.motionAction, (std::array<std::uint16_t, 3>{1, 2, 1})); }},
        {"get action", "GetMotionDetectAction", {i2(0), i2(0), i2(0)}, [](auto& s) { s.motionAction = {1, 5, 0}; }, 0,
         0, 0, [](auto& a, auto&) { EXPECT_EQ(a[1].asI2(), 5); }},
    });
}

TEST_F(ConfigurationMethodTest, SerialPorts)
{
    // The speed takes four bytes, lowest first: 0x2580 is 9600. Five settings of two bytes each
    // follow, which makes a record of 14 bytes.
    Bytes record = {0x80, 0x25, 0, 0};  // 9600
    // The high byte is written as a fixed zero, so this works just for settings below 256.
    for (std::uint16_t w : {8, 1, 0, 2, 3})
        record.insert(record.end(), {static_cast<std::uint8_t>(w), 0});
    // The camera keeps the speed in hundreds, so the methods divide by 100 when setting and
    // multiply when reading. A record of 13 bytes is turned down with 100, and so is port 9, which
    // the camera does not have. Pass-through also gives 100 when the size to send exceeds the
    // data: 3 of 2 bytes. Any row that forces no word gets its status from the simulator's real
    // answer or from a check made before sending.
    runRows({
        {"config: 9600 sent as 96", "SetControlPortConfig", {i2(1), i2(4), bytes(record)},
         [](auto& s) { s.serialPorts[1].speed = 0; }, 0, 0, 0,
         [](auto&, auto& s) {
             // The row sets this speed to 0 beforehand, so the 96 must come from the call.
             EXPECT_EQ(s.serialPorts[1].speed, 96);
             EXPECT_EQ(s.serialPorts[1].deviceType, 4);
             EXPECT_EQ(s.serialPorts[1].settings, (std::array<std::uint16_t, 5>{8, 1, 0, 2, 3}));
         }},
        {"config: short record", "SetControlPortConfig", {i2(1), i2(4), bytes(Bytes(13))}, nullptr, 0, 0, 100, nullptr},
        {"config: unknown port", "SetControlPortConfig", {i2(9), i2(4), bytes(record)}, nullptr, 0, 0, 100, nullptr},
        {"config: camera answers 4", "SetControlPortConfig", {i2(1), i2(4), bytes(record)}, nullptr, 239, 4, 6, nullptr},
        {"get config: 96 read as 9600", "GetControlPortConfig", {i2(2), i2(0), bytes({})},
         [](auto& s) { s.serialPorts[2] = {7, 96, {8, 1, 0, 2, 3}, 0}; }, 0, 0, 0,
         [record](auto& a, auto&) {
             EXPECT_EQ(a[1].asI2(), 7);
             // 96 becomes 9600 again, so the output equals the record the set row sends, byte for
             // byte.
             EXPECT_EQ(a[2].asBytes(), record);
         }},
        {"mode", "SetControlPortMode", {i2(3), i2(0), i2(1)}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.serialPorts[0].mode, 3); }},
        {"get mode", "GetControlPortMode", {i2(2), i2(0)}, [](auto& s) { s.serialPorts[2].mode = 5; }, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[1].asI2(), 5); }},
        {"get mode: camera answers 2", "GetControlPortMode", {i2(2), i2(0)}, nullptr, 0, 0, 0, nullptr},
        {"pass-through", "PassThroughCommand",
         {i2(1), i2(1), bytes({1, 2, 3, 4}), i2(3), bytes(Bytes(8, 0xEE)), i2(0), i4(1000)}, nullptr, 0, 0, 0,
         [](auto& a, auto& s) {
             // The size argument of 3 counts, not the four bytes in the buffer, so the 4 is not
             // sent.
             EXPECT_EQ(s.lastPassThrough, (Bytes{1, 2, 3}));
             EXPECT_EQ(a[5].asI2(), 3);
             // Three bytes of answer are written, and the filler after them shows that the rest of
             // the caller's buffer is left alone.
             EXPECT_EQ(a[4].asBytes(), (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
         }},
        {"pass-through: answer cut at the buffer", "PassThroughCommand",
         {i2(1), i2(1), bytes({1}), i2(1), bytes(Bytes(2)), i2(0), i4(1000)},
         [](auto& s) { s.passThroughAnswer.assign(40, 0x77); }, 0, 0, 0,
         [](auto& a, auto&) {
             // The camera answers with 40 bytes but the buffer has 2. The length reported is what
             // was written, not what the camera had.
             EXPECT_EQ(a[5].asI2(), 2);
             EXPECT_EQ(a[4].asBytes(), (Bytes{0x77, 0x77}));
         }},
        {"pass-through: size beyond the buffer", "PassThroughCommand",
         {i2(1), i2(1), bytes({1, 2}), i2(3), bytes(Bytes(8)), i2(0), i4(1000)}, nullptr, 0, 0, 100, nullptr},
        {"pass-through: camera answers 3", "PassThroughCommand",
         {i2(9), i2(1), bytes({1}), i2(1), bytes(Bytes(8)), i2(0), i4(1000)}, nullptr, 0, 0, 100, nullptr},
        {"pass-through: camera answers 5", "PassThroughCommand",
         {i2(1), i2(1), bytes({1}), i2(1), bytes(Bytes(8)), i2(0), i4(1000)}, nullptr, 238, 5, 6, nullptr},
    });
}

// What a set writes, a get reads back whole: the speed and all five
// settings.
TEST_F(ConfigurationMethodTest, SerialPortConfigurationRoundTrips)
{
    // 0x0001C200 is 115200, which uses three of the four speed bytes. In hundreds it is 1152, more
    // than one byte can hold, so a speed cut to a byte would show.
    Bytes record = {0x00, 0xC2, 0x01, 0x00};  // 115200
    // All five settings differ, so the comparison at the end also catches two that are swapped.
    for (std::uint16_t w : {7, 2, 1, 0, 5})
        record.insert(record.end(), {static_cast<std::uint8_t>(w), 0});
    lumo::CLumoCtrl& control = controlForType(0);
    std::vector<Variant> set{i2(3), i2(6), bytes(record)};
    ASSERT_EQ(call(control, "SetControlPortConfig", set), 0);
    std::vector<Variant> get{i2(3), i2(0), bytes({})};
    ASSERT_EQ(call(control, "GetControlPortConfig", get), 0);
    EXPECT_EQ(get[1].asI2(), 6);
    // One comparison covers the speed and the settings; the device type is a separate argument and
    // is checked above.
    EXPECT_EQ(get[2].asBytes(), record);
}

TEST_F(ConfigurationMethodTest, ServersAndMulticast)
{
    // A record of 164 bytes in which each byte holds its own index, so a block copied to the wrong
    // offset cannot match.
    Bytes ftp(164);
    for (std::size_t i = 0; i < ftp.size(); ++i)
        ftp[i] = static_cast<std::uint8_t>(i);
    // Left at 10 and 11, these bytes would be read as a nonzero result word and the query would
    // look like a failure.
    ftp[10] = ftp[11] = 0;  // where the query's result is read
    // An FTP record of 163 bytes gives 100. A page name of 21 characters gives 101, as does a
    // general setting index of -1 or 4; index 3 is accepted. Port 0 gives 5 and the camera stays
    // at 80. A forced 2 gives 5 for the HTTP port but 100 for the multicast mode. The small-buffer
    // row has 6 bytes, so the page name is cut to the five letters of "index" to leave room for
    // the closing zero.
    runRows({
        {"FTP init", "SetFTPInit", {i2(1), i2(2121), bytes({10, 0, 0, 1}), bytes(ftp)}, nullptr, 0, 0, 0,
         [ftp](auto&, auto& s) {
             EXPECT_EQ(s.ftpServerPort, 2121);
             EXPECT_EQ(Bytes(s.ftpSetting.begin(), s.ftpSetting.end()), ftp);
         }},
        {"FTP init: short record", "SetFTPInit", {i2(1), i2(21), bytes({10, 0, 0, 1}), bytes(Bytes(163))}, nullptr, 0,
         0, 100, nullptr},
        {"get FTP init", "GetFTPInit", {i2(0), i2(0), bytes({}), bytes({})},
         [ftp](auto& s) {
             // Values other than those the set row uses, so the check depends on this state.
             s.ftpEnable = 1;
             s.ftpServerPort = 990;
             s.ftpAddress = {10, 0, 0, 2};
             std::copy(ftp.begin(), ftp.end(), s.ftpSetting.begin());
         },
         0, 0, 0,
         [ftp](auto& a, auto&) {
             EXPECT_EQ(a[0].asI2(), 1);
             EXPECT_EQ(a[1].asI2(), 990);
             // The server address is passed as four raw bytes, in both the set and the get.
             EXPECT_EQ(a[2].asBytes(), (Bytes{10, 0, 0, 2}));
             EXPECT_EQ(a[3].asBytes(), ftp);
         }},
        {"FTP server", "SetFTPServerEnable", {i2(1)}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.ftpServerEnable, 1); }},
        {"get FTP server", "GetFTPSeverEnable", {i2(0)}, [](auto& s) { s.ftpServerEnable = 1; }, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asI2(), 1); }},
        {"default page", "SetHTTPDefaultPage", {str("home.htm")}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.httpDefaultPage[4], '.'); }},
        {"default page of 21 characters", "SetHTTPDefaultPage", {Variant(std::string(21, 'p'))}, nullptr, 0, 0, 101,
         nullptr},
        {"get default page into a small buffer", "GetHTTPDefaultPage", {bytes(Bytes(6, 0xEE))}, nullptr, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asBytes(), (Bytes{'i', 'n', 'd', 'e', 'x', 0})); }},
        {"get default page without terminator", "GetHTTPDefaultPage", {bytes({})},
         [](auto& s) { s.httpDefaultPage.fill('z'); }, 0, 0, 0,
         [](auto& a, auto&) {
             // The camera's field is full and holds no zero. All 32 characters must come back with
             // a terminator added, which makes 33 bytes.
             Bytes expected(32, 'z');
             expected.push_back(0);
             EXPECT_EQ(a[0].asBytes(), expected);
         }},
        {"general setting", "SetHTTPGeneralSetting", {i2(3), i2(8)}, nullptr, 0, 0, 0,
         [](auto&, auto& s) { EXPECT_EQ(s.httpGeneral[3], 8); }},
        {"general setting 4", "SetHTTPGeneralSetting", {i2(4), i2(8)}, nullptr, 0, 0, 101, nullptr},
        {"get general setting", "GetHTTPGeneralSetting", {i2(1), i2(0)}, [](auto& s) { s.httpGeneral[1] = 6; }, 0, 0,
         0, [](auto& a, auto&) { EXPECT_EQ(a[1].asI2(), 6); }},
        {"get general setting -1", "GetHTTPGeneralSetting", {i2(-1), i2(0)}, nullptr, 0, 0, 101, nullptr},
        {"HTTP port", "SetHTTPPort", {i2(8080)}, nullptr, 0, 0, 0, [](auto&, auto& s) { EXPECT_EQ(s.httpPort, 8080); }},
        {"HTTP port 0", "SetHTTPPort", {i2(0)}, nullptr, 0, 0, 5, [](auto&, auto& s) { EXPECT_EQ(s.httpPort, 80); }},
        {"HTTP port: camera answers 2", "SetHTTPPort", {i2(81)}, nullptr, 1024, 2, 5, nullptr},
        {"get HTTP port", "GetHTTPPort", {i2(0)}, [](auto& s) { s.httpPort = 8088; }, 0, 0, 0,
         [](auto& a, auto&) { EXPECT_EQ(a[0].asI2(), 8088); }},
        {"multicast", "SetMulticastMode", {i2(1), bytes({239, 0, 0, 9}), i2(3), i2(40), i2(5006), i2(8)}, nullptr, 0, 0,
         0,
         [](auto&, auto& s) {
             EXPECT_EQ(s.multicastGroup, (std::array<std::uint8_t, 4>{239, 0, 0, 9}));
             // The 40 is the fourth argument and the 8 the last one, so a shift among the
             // neighbouring numbers would show.
             EXPECT_EQ(s.multicastAt14, 40);
             EXPECT_EQ(s.multicastTtl, 8);
         }},
        {"multicast: camera answers 2", "SetMulticastMode", {i2(1), bytes({239, 0, 0, 9}), i2(3), i2(40), i2(5006), i2(8)},
         nullptr, 624, 2, 100, nullptr},
        {"get multicast", "GetMulticastMode", {i2(0), bytes({}), i2(0), i2(0), i2(0), i2(0)},
         [](auto& s) {
             // Six different values, one for each output. The fields At12 and At14 come back as
             // the third and fourth arguments, before the port and the TTL.
             s.multicastMode = 1;
             s.multicastGroup = {239, 1, 1, 1};
             s.multicastAt12 = 2;
             s.multicastAt14 = 30;
             s.multicastPort = 5008;
             s.multicastTtl = 4;
         },
         0, 0, 0,
         [](auto& a, auto&) {
             EXPECT_EQ(a[0].asI2(), 1);
             // The group is raw bytes like the other binary addresses here, while the remaining
             // outputs are 16-bit numbers.
             EXPECT_EQ(a[1].asBytes(), (Bytes{239, 1, 1, 1}));
             EXPECT_EQ(a[2].asI2(), 2);
             EXPECT_EQ(a[3].asI2(), 30);
             EXPECT_EQ(a[4].asI2(), 5008);
             EXPECT_EQ(a[5].asI2(), 4);
         }},
    });
}

}  // namespace
}  // namespace lumotest
