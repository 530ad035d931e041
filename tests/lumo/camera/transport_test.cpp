// The command channel's exchange against the simulated camera: resends and
// their sequence numbers, stale, foreign, short and oversize replies, the
// start-flag recovery, opening and closing, the settings file and the
// streaming control's variant.

#include "camera_fixture.h"

#include "lumo/camera/address_text.h"

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace camtest {
namespace {

using lumo::CameraCommands;
using Clock = std::chrono::steady_clock;

// Reduces a log to its command codes in sending order, so a test can compare a whole exchange with
// one literal list. Such a comparison catches a missing, an extra and a misplaced command alike.
std::vector<std::uint16_t> commandsOf(const std::vector<camsim::LogEntry>& entries)
{
    std::vector<std::uint16_t> codes;
    for (const auto& e : entries)
        codes.push_back(e.command);
    return codes;
}

TEST_F(CameraTest, TheReceiveBufferHoldsMoreThanABurstOf64KiB)
{
    startCamera();
    makeCamera();
    ASSERT_EQ(connect(), 0);
    // Linux reports twice the granted size; either way it is past 64 KiB
    // unless the system caps it lower.
    EXPECT_GT(camera->receiveBufferSize(), 2 * 65534);
}

TEST_F(CameraTest, WithoutResendWindowAnUnansweredCommandIsSentOnce)
{
    startCamera();
    makeCamera().setReplyTimeout(300);
    ASSERT_EQ(connect(), 0);  // no settings file: [udp] retry is 0
    EXPECT_EQ(camera->resendWindow(), 0u);

    // The fault is set after the opening, because the opening itself needs answers. Clearing the
    // log then leaves only the copies of the one command below to be counted.
    sim->dropReplies(camsim::kAlways);
    sim->clearLog();
    const auto start = Clock::now();
    EXPECT_EQ(camera->cl_get_camera_info(7), -1);
    // The bound lies 10 ms under the 300 ms time-out, which leaves room for timer rounding while
    // still failing a call that gives up early.
    EXPECT_GE(Clock::now() - start, 290ms) << "waits one reply time-out";

    std::this_thread::sleep_for(300ms);  // room for a resend that must not come
    EXPECT_EQ(log().size(), 1u);
    EXPECT_TRUE(camera->isConnected()) << "a missing reply leaves the channel open";
}

TEST_F(CameraTest, WithinTheResendWindowEachCopyTakesANewSequence)
{
    // The file has to exist before connect(), since the channel takes its resend window from it
    // while opening.
    writeSettings("[udp]\nretry=1500\n");
    startCamera();
    makeCamera().setReplyTimeout(500);
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(camera->resendWindow(), 1500u);

    sim->dropReplies(camsim::kAlways);
    sim->clearLog();
    EXPECT_EQ(camera->cl_get_camera_info(7), -1);

    const auto entries = log();
    // With a 500 ms wait and a 1500 ms window, copies go out at about 0, 500 and 1000 ms. One more
    // at 1500 ms depends on which side of the limit the clock falls, so three and four are both
    // accepted.
    ASSERT_GE(entries.size(), 3u);
    ASSERT_LE(entries.size(), 4u);
    std::set<std::uint16_t> sequences;
    for (const auto& e : entries) {
        EXPECT_EQ(e.command, 65);
        sequences.insert(e.sequence);
    }
    EXPECT_EQ(sequences.size(), entries.size()) << "every copy has its own sequence number";
    // The channel's counter moves with each copy, not once per command, so after the failure it
    // equals the number in the last copy sent.
    EXPECT_EQ(entries.back().sequence, camera->currentSequence());

    sim->clearFaults();
    EXPECT_EQ(camera->cl_nop(), 0) << "the lock was released";
}

TEST_F(CameraTest, AResendIsAnsweredWhenTheFirstReplyIsLost)
{
    writeSettings("[udp]\nretry=1500\n");
    startCamera().updateState([](camsim::CameraState& s) { s.cameraInfo[7] = 1; });
    makeCamera().setReplyTimeout(300);
    ASSERT_EQ(connect(), 0);
    // Only the first reply to command 65 is lost. The copy sent after 300 ms is inside the 1500 ms
    // window and gets its answer, hence two requests in the log and a normal result.
    sim->dropReplies(1, 65);
    sim->clearLog();
    EXPECT_EQ(camera->cl_get_camera_info(7), 1);
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(CameraTest, AStaleCopyBeforeTheReplyIsDropped)
{
    startCamera().updateState([](camsim::CameraState& s) { s.cameraInfo[7] = 1; });
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    // The simulator sends a datagram with an old sequence number ahead of the true reply. The
    // second call, made without a fault, shows that the channel is still in step after dropping
    // it.
    sim->sendStaleSequenceFirst(1, 65);
    EXPECT_EQ(camera->cl_get_camera_info(7), 1);
    EXPECT_EQ(camera->cl_get_camera_info(7), 1);
}

TEST_F(CameraTest, ALateReplyToAnEarlierCommandIsDroppedAndTheWaitStartsAnew)
{
    startCamera().updateState([](camsim::CameraState& s) {
        s.cameraInfo[7] = 1;
        s.frameRateCode = 9;
    });
    makeCamera().setReplyTimeout(600);
    ASSERT_EQ(connect(), 0);

    // The first command's reply comes at 900 ms, after its wait ended (600).
    sim->delayReplies(900ms, 65);
    EXPECT_EQ(camera->cl_get_camera_info(7), -1);
    // The second one's reply comes 750 ms after it was sent (at about 1350):
    // later than one wait, but the stale reply at 900 restarts the wait.
    sim->delayReplies(750ms, 118);
    std::int16_t code = -1;
    // This command goes out at about 600 ms, so a single wait would end at 1200. Restarted by the
    // stale reply at 900, the wait runs to 1500 and covers the reply at 1350. No settings file
    // means no resend, so a second copy cannot be what gets answered.
    EXPECT_EQ(camera->cl_get_capt_speed(&code), 0);
    EXPECT_EQ(code, 9);
}

TEST_F(CameraTest, AReplyFromAnotherAddressIsIgnoredAndCounted)
{
    writeSettings("[udp]\nretry=1500\n");
    startCamera().updateState([](camsim::CameraState& s) { s.cameraInfo[7] = 3; });
    if (sim->foreignAddress().empty())
        GTEST_SKIP() << "the simulator could not bind its second address";
    makeCamera().setReplyTimeout(400);
    ASSERT_EQ(connect(), 0);

    // The first answer comes from the wrong address, so the channel counts it and goes on waiting.
    // After 400 ms it sends a second copy, whose answer comes from the right address. That gives
    // one foreign datagram and two requests.
    sim->answerFromForeignAddress(1, 65);
    sim->clearLog();
    EXPECT_EQ(camera->cl_get_camera_info(7), 3) << "the answer to the resent copy counts";
    EXPECT_EQ(camera->foreignDatagrams(), 1u);
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(CameraTest, ANegativeFlagWordIsFollowedByOneClearStartFlag)
{
    startCamera(quietCamera()).updateState([](camsim::CameraState& s) { s.cameraInfo[7] = 4; });
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);

    // After a reboot the simulator's replies carry the negative flag word. The expected order 65,
    // 176 shows that the recovery follows the command's reply and that the command is not sent a
    // second time.
    sim->reboot();
    sim->clearLog();
    EXPECT_EQ(camera->cl_get_camera_info(7), 4) << "the command keeps its own result";
    EXPECT_EQ(commandsOf(log()), (std::vector<std::uint16_t>{65, 176}));
    EXPECT_FALSE(sim->startFlag());

    // The flag is clear now, so the same command travels alone. This tells a recovery caused by
    // the flag word from one sent after every command.
    sim->clearLog();
    EXPECT_EQ(camera->cl_get_camera_info(7), 4);
    EXPECT_EQ(commandsOf(log()), (std::vector<std::uint16_t>{65}));

    // A camera that keeps its flag gets one recovery after every command;
    // the recovery itself is not recovered and the command is not repeated.
    sim->refuseCommand(176);
    // With 176 refused the flag stays set, so both commands below are followed by a recovery: 65,
    // 176, then 0, 176. If the reply to 176 started a recovery of its own, further 176 entries
    // would appear in the list.
    sim->reboot();
    sim->clearLog();
    EXPECT_EQ(camera->cl_get_camera_info(7), 4);
    EXPECT_EQ(camera->cl_nop(), 0);
    EXPECT_EQ(commandsOf(log()), (std::vector<std::uint16_t>{65, 176, 0, 176}));
}

TEST_F(CameraTest, OpeningACameraWithItsStartFlagSetClearsIt)
{
    camsim::SimulatorOptions options = quietCamera();
    options.startFlagSet = true;
    startCamera(options);
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    // Opening sends a nop (0) and then asks for the version (1). The reply to the nop already
    // shows the flag, so the recovery comes between the two.
    EXPECT_EQ(commandsOf(log()), (std::vector<std::uint16_t>{0, 176, 1}));
}

TEST_F(CameraTest, OpeningAnOpenChannelAndClosingAClosedOneChangeNothing)
{
    startCamera();
    makeCamera().setReplyTimeout(1000);
    EXPECT_EQ(camera->DisconnectCamera(), -200);
    ASSERT_EQ(connect(), 0);
    EXPECT_NE(camera->frameBuffer(), nullptr);

    // These are the values an opening would replace. They are kept here and compared after the two
    // refused openings, so a partial overwrite shows up even though the return code is right.
    const auto seed = camera->sessionSeed();
    const auto local = camera->localEndpoint();
    const auto peer = camera->cameraEndpoint();
    const auto sequence = camera->currentSequence();
    sim->clearLog();

    // Address and port both differ from the open connection, so a stored endpoint that changed
    // despite the refusal would be noticed. On a closed channel the port -1 in the next call gives
    // -100; here the open channel is reported first.
    EXPECT_EQ(camera->ConnectCamera("127.0.0.9", 4000), -201);
    EXPECT_EQ(camera->ConnectCamera(sim->address(), -1), -201) << "open comes before argument checks";
    EXPECT_TRUE(camera->isConnected());
    EXPECT_EQ(camera->sessionSeed(), seed);
    EXPECT_EQ(camera->localEndpoint(), local);
    EXPECT_EQ(camera->cameraEndpoint(), peer);
    EXPECT_EQ(camera->currentSequence(), sequence);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(camera->cl_nop(), 0);

    EXPECT_EQ(camera->DisconnectCamera(), 0);
    EXPECT_FALSE(camera->isConnected());
    EXPECT_EQ(camera->frameBuffer(), nullptr);
    EXPECT_EQ(camera->DisconnectCamera(), -200);
    EXPECT_EQ(camera->cl_nop(), -200);
}

TEST_F(CameraTest, AddressTextsOpenOrFail)
{
    startCamera();
    // The simulator's port is known only at run time, so the table holds a flag for it. The port
    // member counts only where that flag is false, which is the row testing -1.
    struct Case {
        const char* text;
        bool simulatorPort;
        int port;
        int result;
    };
    const Case cases[] = {
        {"127.000.000.001", true, 0, 0},
        {"127-0-0-1", true, 0, 0},
        {"300.1.1.1", true, 0, -5},
        {"127.0.0.1", false, -1, -100},
        {"1234567890123456789012345678901234567890", true, 0, -5},
        {"127.0.0.1234567890123456789012345678901234567890", true, 0, -5},
        {"0.0.0.0", true, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text gets a new channel. On a shared one, the first successful opening would turn
        // every later result into -201.
        CameraCommands& cam = makeCamera();
        cam.setReplyTimeout(1000);
        const int port = c.simulatorPort ? sim->port() : c.port;
        EXPECT_EQ(cam.ConnectCamera(c.text, port), c.result);
        EXPECT_EQ(cam.isConnected(), c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(cam.cameraEndpoint(), (platform::net::Endpoint{platform::net::kLoopback, sim->port()}));
        }
    }
}

// Normalising keeps the first four runs of digits, writes them without leading zeros, fills
// missing runs with 0 and ignores a fifth. It does not check ranges: 300 passes through unchanged
// and is refused later, when the text is turned into an address.
TEST(AddressText, NormalisingReadsFourDigitRuns)
{
    struct Case {
        const char* text;
        const char* normalised;
    };
    const Case cases[] = {
        {"192.168.001.010", "192.168.1.10"},
        {"10-1-2-3", "10.1.2.3"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"1.2", "1.2.0.0"},
        {"", "0.0.0.0"},
        {"300.1.1.1", "300.1.1.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumo::normalizeAddressText(c.text), c.normalised) << c.text;
    // A long run stays a number above 255 (so the opening fails), never wraps.
    const std::string normalised = lumo::normalizeAddressText(std::string(40, '9') + ".1.1.1");
    EXPECT_FALSE(lumo::dottedQuadToAddress(normalised).has_value()) << normalised;
    // 4294967297 is 2^32 + 1. Read into 32 bits with wrap-around it would become 1, and the text
    // would turn into the valid address 1.0.0.1.
    const std::string wrapsTo1 = lumo::normalizeAddressText("4294967297.0.0.1");
    EXPECT_FALSE(lumo::dottedQuadToAddress(wrapsTo1).has_value()) << wrapsTo1;
}

// This reader is stricter than the normalising one: it wants exactly four parts, each at most 255,
// so 1.2.3.4.5 fails here. A part that is empty or not a number still counts, with the value 0.
TEST(AddressText, SetAddressTextsGiveFourBytes)
{
    struct Case {
        const char* text;
        bool ok;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {"10.1.2.3", true, {10, 1, 2, 3}},
        {"192.168.000.001", true, {192, 168, 0, 1}},
        {"1..2.3", true, {1, 0, 2, 3}},
        {"1.x.2.3", true, {1, 0, 2, 3}},
        {"192.168.0.256", false, {}},
        {"10.1.2", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.999", false, {}},
        {"255.255.255.2550", true, {255, 255, 255, 255}},  // only 15 characters are read
        {"1.2.3.4        .5", true, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto bytes = lumo::addressTextToBytes(c.text);
        ASSERT_EQ(bytes.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*bytes, c.bytes);
        }
    }
}

TEST_F(CameraTest, ANewAddressForgetsTheOldCamerasIdentity)
{
    startCamera().updateState([](camsim::CameraState& s) { s.identity = {12, 20, 5}; });
    makeCamera().setReplyTimeout(300);
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(camera->GetCameraType(), 20);
    ASSERT_EQ(camera->DisconnectCamera(), 0);

    // The same camera without an answer to the version: its identity stays.
    sim->dropReplies(1, 1);
    // Opening succeeds although the version request goes unanswered. The type read earlier stays
    // because the address is the same as before.
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(camera->GetCameraType(), 20);
    ASSERT_EQ(camera->DisconnectCamera(), 0);

    // Another address where nothing answers.
    camsim::Simulator silent(quietCamera("127.0.0.3"));
    if (!silent.start())
        GTEST_SKIP() << "cannot bind 127.0.0.3: " << silent.lastError();
    silent.dropReplies(camsim::kAlways);
    // The old identity is dropped even though this opening fails. Otherwise the type 20 of the
    // first camera would be reported for an address that has not answered at all.
    EXPECT_EQ(camera->ConnectCamera(silent.address(), silent.port()), -1);
    EXPECT_FALSE(camera->isConnected());
    EXPECT_EQ(camera->GetCameraType(), 0);
    EXPECT_EQ(camera->identity().typeCode, 0);
}

TEST_F(CameraTest, OpeningFailsWhenTheCameraGivesANegativeTypeCode)
{
    // The opening hands a negative type code on as its own result, so the caller sees -3 here and
    // not a general failure code, and the channel is closed again.
    startCamera().updateState([](camsim::CameraState& s) { s.identity = {-3, 0, 0}; });
    makeCamera().setReplyTimeout(1000);
    EXPECT_EQ(connect(), -3);
    EXPECT_FALSE(camera->isConnected());
}

TEST_F(CameraTest, AReplyShorterThanItsFieldsIsNoReply)
{
    startCamera();
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    CameraCommands& c = *camera;

    // The outputs are preset to values that are recognisable afterwards. A command that wrote part
    // of its data before checking the length would change one of them and fail the checks after
    // the loop.
    std::string text = "kept";
    std::int16_t a = 77, b = 78;
    std::array<std::uint16_t, 18> table{};
    table.fill(9);
    std::vector<std::uint8_t> ex(200, 9);
    std::array<std::uint16_t, 7> lens7{};
    lens7.fill(9);
    std::array<std::uint16_t, 6> lens6{};
    lens6.fill(9);
    lumo::DhcpFields dhcp{9, 9, 9, 9, 9};
    const lumo::CameraIdentity identity = c.identity();

    // Each length is the last one that must be refused. For command 38, six bytes and the 200
    // table bytes make 206, so 205 is used. A check that is off by one would let such a reply
    // through.
    struct Case {
        std::uint16_t code;
        std::size_t length;  // one byte less than the command reads
        std::function<int()> call;
    };
    const Case cases[] = {
        {1, 9, [&] { return c.cl_get_version(); }},
        {2, 9, [&] { return c.cl_get_mac_address(&text); }},
        {4, 11, [&] { return c.cl_get_camera_id(&text); }},
        {177, 5, [&] { return c.cl_set_camera_id("x"); }},
        {176, 5, [&] { return c.cl_clear_start_flag(); }},
        {33, 9, [&] { return c.cl_get_motor_pos(0, &a); }},
        {34, 53, [&] { return c.cl_get_motor_tbl(table); }},
        {35, 5, [&] { return c.cl_set_motor_tbl(table); }},
        {38, 205, [&] { return c.cl_get_exmotor_tbl(ex); }},
        {560, 21, [&] { return c.get_zfi(lens7); }},
        {561, 19, [&] { return c.set_zfi(lens6); }},
        {65, 9, [&] { return c.cl_get_camera_info(7); }},
        {50, 5, [&] { return c.cl_set_ccd_default(); }},
        {113, 9, [&] { return c.cl_set_frame_size(1); }},
        {116, 7, [&] { return c.cl_set_scale_factor(30); }},
        {117, 7, [&] { return c.cl_get_scale_factor(); }},
        {118, 7, [&] { return c.cl_get_capt_speed(&a); }},
        {119, 9, [&] { return c.cl_get_capt_size(&a, &b); }},
        {152, 5, [&] { return c.cl_check_user_passwd("x"); }},
        {144, 5, [&] { return c.cl_get_passwd_enable(); }},
        {162, 9, [&] { return c.cl_get_subnet_mask(&text); }},
        {164, 9, [&] { return c.cl_get_default_gateway(&text); }},
        {166, 9, [&] { return c.cl_get_IP_address(&text); }},
        {168, 25, [&] { return c.cl_get_DHCP(&dhcp); }},
        {2, 3, [&] { return c.cl_get_mac_address(&text); }},  // not even a flag word
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        sim->truncateReplies(k.length, 1, k.code);
        EXPECT_EQ(k.call(), -1);
    }
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(a, 77);
    EXPECT_EQ(b, 78);
    EXPECT_EQ(table[0], 9);
    EXPECT_EQ(ex[0], 9);
    EXPECT_EQ(lens7[0], 9);
    EXPECT_EQ(lens6[0], 9);
    EXPECT_EQ(dhcp.at6, 9);
    // The shortened version reply must not touch the identity read while opening, and the status
    // fields must still hold -1, so a refused reply has no effect beyond the outputs either.
    EXPECT_EQ(c.identity().typeCode, identity.typeCode);
    EXPECT_EQ(c.pictureStatus().motorMoving.load(), -1);
    EXPECT_EQ(c.pictureStatus().zoom.load(), -1);
}

TEST_F(CameraTest, AnOversizeReplyIsNoReply)
{
    startCamera();
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    // With no resend window, one unusable reply is enough to fail the command. The datagram is
    // counted, and the next call reads its own normal reply, so nothing of the large one is left
    // in the way.
    sim->oversizeReplies(1, 65);
    EXPECT_EQ(camera->cl_get_camera_info(7), -1);
    EXPECT_EQ(camera->oversizeDatagrams(), 1u);
    EXPECT_EQ(camera->cl_get_camera_info(7), 0);
}

// --- settings file -----------------------------------------------------------

std::array<std::uint8_t, 8> row(const lumo::CameraSettings& s, int table, int index)
{
    // The tables lie one after the other in a flat array, 64 values each, in rows of eight. Table
    // 1, row 7 therefore covers indexes 64 + 56 = 120 to 127.
    std::array<std::uint8_t, 8> out{};
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = s.quantTables[static_cast<std::size_t>(table * 64 + index * 8 + i)];
    return out;
}

TEST_F(CameraTest, TheSettingsFileFillsTheTablesAndTheScale)
{
    // The digit in a key counts rows from 1, so qtaby3 fills row 2 of table 0 and qtabc1 row 0 of
    // table 1. Commas and blanks both separate values. The lines end in CR LF, and the log file
    // name checked below must come out without the CR.
    writeSettings(
        "; camera settings\r\n"
        "[jpeg]\r\n"
        "qtaby3=001,002,003,004,005,006,007,008\r\n"
        "qtabc1=300 010 255 256 000 099 100 128\r\n"
        "qtabc2=\r\n"
        "scalef=8\r\n"
        "[check]\r\n"
        "speed=1\r\n"
        "[Log]\r\n"
        "LogFile=cam.log\r\n");
    startCamera();
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    const lumo::CameraSettings& s = camera->settings();
    using Row = std::array<std::uint8_t, 8>;
    EXPECT_EQ(row(s, 0, 2), (Row{1, 2, 3, 4, 5, 6, 7, 8}));
    // 300 is 256 + 44 and is stored as 44, and 256 becomes 0. Values are cut to a byte, not
    // limited to 255.
    EXPECT_EQ(row(s, 1, 0), (Row{44, 10, 255, 0, 0, 99, 100, 128})) << "each value keeps its low 8 bits";
    const Row tens{10, 10, 10, 10, 10, 10, 10, 10};
    EXPECT_EQ(row(s, 0, 0), tens) << "a missing row";
    EXPECT_EQ(row(s, 1, 1), tens) << "an empty row";
    EXPECT_EQ(row(s, 1, 7), tens);
    EXPECT_EQ(camera->jpegScale().code, 0x30);
    EXPECT_DOUBLE_EQ(camera->jpegScale().factor, 6.25);
    EXPECT_EQ(s.speedCheck, 1);
    EXPECT_EQ(s.logFile, "cam.log");
    EXPECT_EQ(camera->resendWindow(), 0u);
}

TEST_F(CameraTest, ScaleFactorSettingPicksOneOfFourPairs)
{
    startCamera();
    struct Case {
        const char* setting;  // nullptr: no key
        std::uint8_t code;
        double factor;
    };
    // For the four accepted settings the factor is 50 divided by the setting, for example 50 / 8 =
    // 6.25. Any other text in the table, and a missing key, gives the pair of setting 2 on a new
    // channel.
    const Case cases[] = {
        {nullptr, 0x10, 25.0}, {"1", 0x00, 50.0}, {"2", 0x10, 25.0}, {"3", 0x10, 25.0},
        {"4", 0x20, 12.5},     {"8", 0x30, 6.25}, {"16", 0x10, 25.0}, {"x", 0x10, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        writeSettings(c.setting ? std::string("[jpeg]\nscalef=") + c.setting + "\n" : std::string());
        // A new channel per case matters here, because an unusable value leaves the current pair
        // alone. On a reused channel the case "16" would show the pair chosen by "8".
        CameraCommands& cam = makeCamera();
        cam.setReplyTimeout(1000);
        ASSERT_EQ(cam.ConnectCamera(sim->address(), sim->port()), 0);
        EXPECT_EQ(cam.jpegScale().code, c.code);
        EXPECT_DOUBLE_EQ(cam.jpegScale().factor, c.factor);
    }

    // An unusable value leaves what an earlier opening chose.
    CameraCommands& cam = makeCamera();
    cam.setReplyTimeout(1000);
    writeSettings("[jpeg]\nscalef=8\n");
    ASSERT_EQ(cam.ConnectCamera(sim->address(), sim->port()), 0);
    ASSERT_EQ(cam.DisconnectCamera(), 0);
    // The same channel opens twice. If a bad value fell back to the default, the code would be
    // 0x10 here; 0x30 shows that the first opening's choice was kept.
    writeSettings("[jpeg]\nscalef=3\n");
    ASSERT_EQ(cam.ConnectCamera(sim->address(), sim->port()), 0);
    EXPECT_EQ(cam.jpegScale().code, 0x30);
}

TEST_F(CameraTest, TheSettingsFileIsFoundWhateverItsSpelling)
{
    // File name, section and key are all spelled in another case than in the other tests, so each
    // of the three lookups has to ignore case for the 700 to arrive.
    writeSettings("[UDP]\nRETRY=700\n", "Lumo.ini");
    startCamera();
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(camera->resendWindow(), 700u);

    // Read anew at every opening.
    ASSERT_EQ(camera->DisconnectCamera(), 0);
    writeSettings("[udp]\nretry=0\n", "Lumo.ini");
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(camera->resendWindow(), 0u);
}

// --- streaming control ---------------------------------------------------------

TEST_F(CameraTest, TheStreamingKindResendsForItsFixedWindowAndNeverRecovers)
{
    // Both values differ from what this kind of channel should show. Had the file been read,
    // retry=0 would stop the resends and scalef=8 would give code 0x30.
    writeSettings("[udp]\nretry=0\n[jpeg]\nscalef=8\n");
    startCamera();
    makeCamera(lumo::kStreamingControlChannel).setReplyTimeout(500);
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(camera->frameBuffer(), nullptr) << "no frame buffer";
    EXPECT_EQ(camera->jpegScale().code, 0x10) << "no settings read";

    sim->dropReplies(camsim::kAlways);
    sim->clearLog();
    std::int16_t w = 0, h = 0;
    EXPECT_EQ(camera->cl_get_capt_size(&w, &h), -1);
    const auto entries = log();
    // Waits of 500 ms put copies at about 0, 500, 1000 and 1500 ms, all inside the 1667 ms window.
    // Three are accepted too, in case the waits run long.
    EXPECT_GE(entries.size(), 3u);
    EXPECT_LE(entries.size(), 4u) << "copies go out until 1667 ms have passed";
    std::set<std::uint16_t> sequences;
    for (const auto& e : entries)
        sequences.insert(e.sequence);
    EXPECT_EQ(sequences.size(), entries.size());

    sim->clearFaults();
    sim->reboot();
    sim->clearLog();
    EXPECT_EQ(camera->cl_nop(), 0);
    // The pause gives a late recovery command time to arrive, so the log comparison cannot pass
    // merely because it ran too early.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(commandsOf(log()), (std::vector<std::uint16_t>{0})) << "no clear_start_flag";
    EXPECT_TRUE(sim->startFlag());
}

// Each field of the channel's policy record governs its own behaviour and no
// other: the two controls' records, picked by kind, and two mixed records.
TEST_F(CameraTest, EachPolicyFieldGovernsItsOwnBehaviour)
{
    writeSettings("[udp]\nretry=700\n[jpeg]\nscalef=8\n[check]\nspeed=1\n");
    startCamera().updateState([](camsim::CameraState& s) {
        s.nativeCaptureWidths = true;
        s.frameSize = {320, 240};  // sent as 352 x 240
    });

    // The two mixed records complement each other: one sets only the settings-file field, the
    // other sets the rest. A behaviour tied to the wrong field would therefore differ from its
    // expected value in at least one of them.
    lumo::ChannelPolicy settingsOnly;
    settingsOnly.readsSettingsFile = true;
    lumo::ChannelPolicy picturesWithoutSettings;
    picturesWithoutSettings.fixedResendWindowMs = 250;
    picturesWithoutSettings.servesPictures = true;
    picturesWithoutSettings.recoversStartFlag = true;
    picturesWithoutSettings.mapsNativeCaptureWidths = true;

    struct Case {
        const char* name;
        std::function<std::unique_ptr<CameraCommands>()> make;
        bool readsSettings;           // scale code 0x30 and speed check 1 from the file
        std::uint32_t resendWindow;
        bool servesPictures;          // frame buffer; picture status reset at opening
        bool recovers;                // clear_start_flag after a negative flag word
        std::int16_t captureWidth;    // 320 mapped, 352 as sent
    };
    auto byKind = [](lumo::ChannelKind kind) {
        return [kind] { return std::make_unique<CameraCommands>(kind, uniqueTag()); };
    };
    // The record arrives by reference but is copied into the returned function, which runs only
    // later, inside the loop over the cases.
    auto byRecord = [](const lumo::ChannelPolicy& policy) {
        return [policy] { return std::make_unique<CameraCommands>(policy, uniqueTag()); };
    };
    const Case cases[] = {
        {"camera control", byKind(lumo::ChannelKind::CameraControl), true, 700, true, true, 320},
        {"streaming control", byKind(lumo::ChannelKind::StreamingControl), false, 1667, false, false, 352},
        {"settings only", byRecord(settingsOnly), true, 700, false, false, 352},
        {"pictures without settings", byRecord(picturesWithoutSettings), false, 250, true, true, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera = c.make();
        camera->setReplyTimeout(1000);
        // A channel that takes its window from the file has 0 until it has opened once. A fixed
        // window is in force from construction.
        EXPECT_EQ(camera->resendWindow(), c.readsSettings ? 0u : c.resendWindow) << "before the first opening";
        ASSERT_EQ(connect(), 0);
        EXPECT_EQ(camera->resendWindow(), c.resendWindow);
        EXPECT_EQ(camera->jpegScale().code, c.readsSettings ? 0x30 : 0x10);
        EXPECT_EQ(camera->settings().speedCheck, c.readsSettings ? 1 : 0);
        EXPECT_EQ(camera->frameBuffer() != nullptr, c.servesPictures);

        std::int16_t w = 0, h = 0;
        EXPECT_EQ(camera->cl_get_capt_size(&w, &h), 0);
        EXPECT_EQ(w, c.captureWidth);
        EXPECT_EQ(h, 240);

        sim->reboot();
        sim->clearLog();
        EXPECT_EQ(camera->cl_nop(), 0);
        // The number of requests to wait for depends on the policy, since a recovering channel
        // sends 176 after the nop. Comparing the full list afterwards also catches a recovery from
        // a channel that should not send one.
        ASSERT_TRUE(sim->waitForRequests(c.recovers ? 2 : 1, 2s));
        const std::vector<std::uint16_t> sent = c.recovers ? std::vector<std::uint16_t>{0, 176}
                                                           : std::vector<std::uint16_t>{0};
        EXPECT_EQ(commandsOf(log()), sent);
        // Channels without recovery leave the flag set. Clearing it here keeps one case's reboot
        // from reaching the opening in the next.
        sim->updateState([](camsim::CameraState& s) { s.startFlag = false; });

        // The quality a command kept survives a reopening only where the
        // picture side is not told of it.
        EXPECT_EQ(camera->cl_set_scale_factor(50), 0);
        ASSERT_EQ(camera->DisconnectCamera(), 0);
        EXPECT_EQ(camera->frameBuffer(), nullptr);
        ASSERT_EQ(connect(), 0);
        // Opening sets the picture status back to -1 only on a channel that serves pictures.
        // Elsewhere the 50 stored by cl_set_scale_factor is still there after closing and opening
        // again.
        EXPECT_EQ(camera->pictureStatus().quality.load(), c.servesPictures ? -1 : 50);
        // The channel is destroyed before the next round. The assignment at the top of the loop
        // builds the new object first, so without this line the old channel would still be open at
        // that moment.
        camera.reset();
    }
}

TEST_F(CameraTest, KeepAliveNeedsAnOpenChannelAndWaitsForNothing)
{
    startCamera();
    CameraCommands& c = makeCamera(lumo::kStreamingControlChannel);
    EXPECT_EQ(c.cl_keep_rtsp_session("42"), -200);
    c.setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    sim->clearLog();
    // The simulator does not know command 125 and answers nothing.
    EXPECT_EQ(c.cl_keep_rtsp_session("42"), 0);
    // The call returns without waiting for an answer, so the request may not have reached the
    // simulator yet. Reading the log without this wait would be a race.
    ASSERT_TRUE(sim->waitForRequests(1, 2s));
    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().command, 125);
    EXPECT_EQ(entries.front().bytes.size(), 16u);
    EXPECT_EQ(entries.front().sequence, c.currentSequence());
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is not a
// digit, so ";timeout=60" is ignored. Text without digits gives 0, and a number too large for 64
// bits stops at the nearest limit.
TEST(RtspSessionNumber, ReadsASignedDecimal)
{
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"12345678", 12345678},
        {"  -42;timeout=60", -42},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"99999999999999999999999", INT64_MAX},
        {"-99999999999999999999999", INT64_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumo::rtspSessionNumber(c.text), c.value) << c.text;
}

// --- concurrency -----------------------------------------------------------------

TEST_F(CameraTest, TwoThreadsShareOneChannelWithoutSharingSequences)
{
    // The two items hold different values, so a thread that received the other thread's reply
    // would count as wrong instead of passing unnoticed.
    startCamera().updateState([](camsim::CameraState& s) {
        s.cameraInfo[1] = 111;
        s.cameraInfo[2] = 222;
    });
    makeCamera().setReplyTimeout(3000);
    ASSERT_EQ(connect(), 0);
    sim->clearLog();

    constexpr int kPerThread = 50;
    std::atomic<int> right{0};
    auto worker = [&](std::uint16_t item, int expected) {
        for (int i = 0; i < kPerThread; ++i) {
            if (camera->cl_get_camera_info(item) == expected)
                right.fetch_add(1);
        }
    };
    {
        // The inner block ends the life of both threads, and a jthread joins when destroyed. The
        // counter and the log are therefore read only after all calls have finished.
        std::jthread a(worker, 1, 111);
        std::jthread b(worker, 2, 222);
    }
    EXPECT_EQ(right.load(), 2 * kPerThread);
    const auto entries = log();
    // Exactly 100 requests for 100 calls means that no command was sent twice. The set below then
    // shows that no two of them carried the same number, even across the threads.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(2 * kPerThread));
    std::set<std::uint16_t> sequences;
    for (const auto& e : entries)
        sequences.insert(e.sequence);
    EXPECT_EQ(sequences.size(), entries.size());
}

}  // namespace
}  // namespace camtest
