// The simulator over real loopback sockets: reply layout of the basic
// requests, the start flag, the request log, malformed requests and the
// simulator's life cycle.

#include <algorithm>
#include <mutex>
#include <string>

#include "camsim_test_support.h"
#include "tools/camsim/commands.h"

namespace camsimtest {
namespace {

using CamsimBasics = SimulatorFixture;

// Requests start with a 16-bit sequence number and a 16-bit command code, low byte first. Replies
// echo the sequence number and follow it with the flag word, so 0x8000 shows up as "00 80". The
// steps share one simulator and depend on their order.
TEST_F(CamsimBasics, NopAndVersionCarryStartFlagUntilClearStartFlag)
{
    // A fresh camera: the flag word is negative (bit 15 set).
    EXPECT_EQ(toHex(ask("01 00 00 00")), "01 00 00 80 00 00");
    // The default identity follows the flag word as three 16-bit numbers: 0x0c is 12, 0x14 is 20
    // and 0x6e is 110.
    EXPECT_EQ(toHex(ask("02 00 01 00")), "02 00 00 80 0c 00 14 00 6e 00");

    // clear_start_flag with an empty password field.
    EXPECT_EQ(toHex(ask("03 00 b0 00 00 00 00 00 00 00 00 00")), "03 00 00 00 00 00");
    EXPECT_FALSE(sim.startFlag());

    // The highest sequence number, 0xffff, has to come back unchanged, and the flag word now stays
    // zero for later requests.
    EXPECT_EQ(toHex(ask("ff ff 00 00")), "ff ff 00 00 00 00");
    EXPECT_EQ(toHex(ask("04 00 01 00")), "04 00 00 00 0c 00 14 00 6e 00");

    // A restart of the camera sets the flag again.
    sim.reboot();
    EXPECT_EQ(toHex(ask("05 00 00 00")), "05 00 00 80 00 00");
}

// options(false) builds a simulator whose start flag is clear from the beginning, so the first
// reply already has "00 00" where the fixture's camera sends "00 80".
TEST(CamsimIdentity, VersionReportsConfiguredIdentityAndInitialFlag)
{
    camsim::SimulatorOptions o = options(false);
    o.identity = {11, 3, -205};
    camsim::Simulator sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    UdpClient client;
    // -205 is 0xff33.
    EXPECT_EQ(toHex(client.exchange(hex("7f 00 01 00"), sim.port())),
              "7f 00 00 00 0b 00 03 00 33 ff");
}

// Bytes 4..11 of a request hold the password; "61 64 6d 69 6e 70 77 00" is "adminpw" with its
// closing zero. The log must keep the header readable and hide those bytes.
TEST_F(CamsimBasics, LogRecordsNameSenderSequenceAndMasksPasswords)
{
    sim.setPassword(camsim::kAdministratorLevel, "adminpw");
    ask("10 00 01 00");                                             // get_version
    ask("11 00 76 00 61 64 6d 69 6e 70 77 00");                     // get_capt_speed
    ask("12 00 93 00 61 64 6d 69 6e 70 77 00 6e 65 77 70 77 00 00 00");  // set_passwd
    // The log is read only after three entries are known to be there, so the test does not depend
    // on whether an entry is written before or after its reply is sent.
    ASSERT_TRUE(sim.waitForRequests(3, kReplyTimeout));

    const auto log = sim.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].commandName, "get_version");
    EXPECT_EQ(log[0].command, 1);
    EXPECT_EQ(log[0].sequence, 0x10);
    // The address is held as a number with the first octet on top: 0x7f000001 is 127.0.0.1.
    EXPECT_EQ(log[0].senderAddress, 0x7f000001u);
    EXPECT_EQ(log[0].senderPort, client.localPort());
    EXPECT_EQ(toHex(log[0].bytes), "10 00 01 00");

    EXPECT_EQ(log[1].commandName, "get_capt_speed");
    // All eight bytes of the field become 0x2a ('*'), the closing zero too, so the log does not
    // give away the length of the password.
    EXPECT_EQ(toHex(log[1].bytes), "11 00 76 00 2a 2a 2a 2a 2a 2a 2a 2a");
    EXPECT_FALSE(log[1].refused);
    EXPECT_TRUE(log[1].answered);

    // The new password at 12..19 is hidden too.
    EXPECT_EQ(log[2].commandName, "set_passwd");
    EXPECT_EQ(toHex(log[2].bytes), "12 00 93 00 2a 2a 2a 2a 2a 2a 2a 2a 2a 2a 2a 2a 2a 2a 2a 2a");
    // Equal times are allowed, because two requests can fall into the same clock tick.
    EXPECT_TRUE(log[0].time <= log[1].time && log[1].time <= log[2].time);

    const std::string line = camsim::formatLogLine(log[2]);
    EXPECT_NE(line.find("set_passwd"), std::string::npos) << line;
    // Two masked fields of 8 bytes take two characters a byte in the log line, hence 32 stars
    // after the four header bytes.
    EXPECT_NE(line.find("12009300" + std::string(32, '*')), std::string::npos) << line;
    EXPECT_EQ(line.find("6e6577"), std::string::npos) << line;    // "new"
    EXPECT_EQ(line.find("61646d"), std::string::npos) << line;    // "adm"

    sim.clearLog();
    EXPECT_TRUE(sim.log().empty());
    // clearLog() also takes the old requests out of the count, so waiting for a single one has to
    // time out.
    EXPECT_FALSE(sim.waitForRequests(1, std::chrono::milliseconds(20)));
}

TEST_F(CamsimBasics, MalformedAndUnknownRequestsAreLoggedAndNotAnswered)
{
    struct Case {
        const char* bytes;
        const char* name;
        bool malformed;
    };
    // The order matters, since the checks below pick entries 3 and 4 by index. The first three
    // cases are shorter than the four-byte header.
    const Case cases[] = {
        {"", "malformed", true},
        {"01", "malformed", true},
        {"01 00 01", "malformed", true},
        {"02 00 21 00 00 00 00 00 00 00 00 00", "get_motor_pos", true},  // needs 14 bytes
        {"03 00 b1 00 00 00", "set_camera_id", true},                    // needs 20 bytes
        {"04 00 e7 03 00 00 00 00 00 00 00 00 00 00", "unknown", false},  // code 999
    };
    // The requests go out one at a time, which keeps the log in the order of the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_TRUE(silentFor(c.bytes));
    }
    ASSERT_TRUE(sim.waitForRequests(std::size(cases), kReplyTimeout));
    const auto log = sim.log();
    ASSERT_EQ(log.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].bytes);
        EXPECT_EQ(log[i].commandName, cases[i].name);
        EXPECT_EQ(log[i].malformed, cases[i].malformed);
        EXPECT_FALSE(log[i].answered);
        // Five characters of hex text are the first two bytes, the sequence number. Shorter cases
        // compare whatever they have, down to an empty string.
        EXPECT_EQ(toHex(log[i].bytes).substr(0, 5), std::string(cases[i].bytes).substr(0, 5));
    }
    EXPECT_EQ(log[3].sequence, 2);
    // 0x21 is 33: the command code is decoded even though the request is too short for that
    // command.
    EXPECT_EQ(log[3].command, 33);
    // A short request's stray password bytes are masked all the same.
    EXPECT_EQ(toHex(log[4].bytes), "03 00 b1 00 2a 2a");

    // Still alive, and longer-than-needed requests are fine.
    EXPECT_EQ(toHex(ask("05 00 00 00 99 99")), "05 00 00 80 00 00");
}

TEST(CamsimLifecycle, RefusesNonLoopbackAddresses)
{
    for (const char* address : {"0.0.0.0", "10.0.0.1", "192.168.1.20", "localhost"}) {
        camsim::Simulator sim(options(true, address));
        EXPECT_FALSE(sim.start()) << address;
        EXPECT_FALSE(sim.running());
        EXPECT_FALSE(sim.lastError().empty());
    }
    camsim::Simulator sim(options(true, "10.0.0.1"));
    sim.start();
    EXPECT_NE(sim.lastError().find("loopback"), std::string::npos) << sim.lastError();
}

TEST(CamsimLifecycle, BindsAnyLoopbackAddressAndRestartsOnTheSamePort)
{
    camsim::Simulator sim(options(true, "127.0.0.3"));
    ASSERT_TRUE(sim.start()) << sim.lastError();
    EXPECT_EQ(sim.address(), "127.0.0.3");
    // The failed second start must leave the running simulator alone; the exchange below still
    // uses it.
    EXPECT_FALSE(sim.start());  // already running
    const std::uint16_t port = sim.port();
    ASSERT_NE(port, 0);

    UdpClient client;
    client.send(hex("01 00 00 00"), port, "127.0.0.3");
    auto reply = client.receive(kReplyTimeout);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->fromAddress, "127.0.0.3");

    sim.stop();
    EXPECT_FALSE(sim.running());
    // This request must get no answer, neither now nor after the restart: the next reply received
    // has to carry sequence 3.
    client.send(hex("02 00 00 00"), port, "127.0.0.3");
    EXPECT_FALSE(client.receive(kSilenceTimeout));

    // State survives a restart (the camera object is the same).
    sim.updateState([](camsim::CameraState& s) { s.httpPort = 8080; });
    ASSERT_TRUE(sim.start()) << sim.lastError();
    EXPECT_EQ(sim.port(), port);
    // Command 0x0401 returns the port set while the simulator was stopped: 8080 is 0x1f90, sent as
    // "90 1f".
    client.send(hex("03 00 01 04"), port, "127.0.0.3");
    reply = client.receive(kReplyTimeout);
    ASSERT_TRUE(reply);
    EXPECT_EQ(toHex(reply->bytes), "03 00 00 80 90 1f");
}

TEST(CamsimLifecycle, AddedCommandsAreDispatchedWithoutChangingTheCore)
{
    camsim::Simulator sim(options(false));
    camsim::CommandEntry entry = camsim::headerCommand(
        0x3e8, "test_echo", 14,
        [](const camsim::Request& q, camsim::CameraState&, camsim::Response& r) {
            camsim::WireWriter w = r.writer();
            w.i16(4, 0);
            w.u16(6, q.reader().u16(12));
            r.followUps.push_back({0xaa, 0xbb});
        });
    // The command is added before start(). Its handler copies the word at offset 12, just behind
    // the password field, to offset 6 of the reply, so "34 12" comes back as it was sent.
    sim.addCommand(entry);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    UdpClient client;
    EXPECT_EQ(toHex(client.exchange(hex("09 00 e8 03 00 00 00 00 00 00 00 00 34 12"), sim.port())),
              "09 00 00 00 00 00 34 12");
    // A follow-up arrives as a datagram of its own after the reply, so it needs a second receive.
    auto followUp = client.receive(kReplyTimeout);
    ASSERT_TRUE(followUp);
    EXPECT_EQ(toHex(followUp->bytes), "aa bb");
    ASSERT_TRUE(sim.waitForRequests(1, kReplyTimeout));
    EXPECT_EQ(sim.log()[0].commandName, "test_echo");
}

TEST(CamsimLifecycle, ObserverSeesEveryRequest)
{
    camsim::Simulator sim;
    // The observer may be called on another thread than the test's, so the list is locked while it
    // grows.
    std::mutex mutex;
    std::vector<std::string> names;
    sim.setRequestObserver([&](const camsim::LogEntry& e) {
        std::lock_guard lock(mutex);
        names.push_back(e.commandName);
    });
    ASSERT_TRUE(sim.start()) << sim.lastError();
    UdpClient client;
    client.exchange(hex("01 00 00 00"), sim.port());
    client.exchange(hex("02 00 02 00"), sim.port());
    // The names are compared without the lock, so the simulator has to be stopped first.
    sim.stop();
    EXPECT_EQ(names, (std::vector<std::string>{"nop", "get_mac_address"}));
}

}  // namespace
}  // namespace camsimtest
