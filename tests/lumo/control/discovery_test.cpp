// Discovery by broadcast against simulated cameras that answer on a
// loopback broadcast address: the control's broadcast destination is
// pointed there through LUMO_DISCOVERY_TARGET, so nothing leaves this host.

#include "camera_method_fixture.h"
#include "platform/net/udp_socket.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace lumotest {
namespace {

// Runs the control's searches against simulators and compares the returned bytes and count with
// what those were set up to answer. The fixture first finds a port and proves that a broadcast
// there arrives, or skips the test. That port then goes both to the control, through the
// environment, and to each simulator in addCamera, so cameras can only be added after SetUp. This
// text and 0x7FFFFFFF below are the same address and must change together.
constexpr const char* kBroadcastAddress = "127.255.255.255";

// A free UDP port on the loopback broadcast address (0 when none).
std::uint16_t freeBroadcastPort()
{
    platform::net::UdpSocket probe;
    if (!probe.open() || !probe.bind({0x7FFFFFFF, 0}))
        return 0;
    const auto local = probe.localEndpoint();
    return local ? local->port : 0;
}

// True when a datagram sent to the loopback broadcast address reaches a
// socket bound there (the kernel allows it on this host).
bool loopbackBroadcastWorks(std::uint16_t port)
{
    platform::net::UdpSocket receiver;
    platform::net::UdpSocket sender;
    // The reuse option must be set before bind to have an effect on it.
    if (!receiver.open() || !receiver.setReuseAddress(true) || !receiver.bind({0x7FFFFFFF, port}))
        return false;
    // Without the broadcast option the system refuses to send to a broadcast address.
    if (!sender.open() || !sender.setBroadcast(true))
        return false;
    const std::uint8_t probe[] = {1, 2, 3};
    if (!sender.sendTo({0x7FFFFFFF, port}, probe).ok())
        return false;
    std::uint8_t got[8];
    return receiver.receiveFrom(got, std::chrono::milliseconds(500)).ok();
}

class DiscoveryTest : public CameraMethodTest {
protected:
    void SetUp() override
    {
        CameraMethodTest::SetUp();
        port = freeBroadcastPort();
        // A skip leaves SetUp here and the test body does not run, but TearDown still does;
        // unsetting a variable that was never set is harmless.
        if (port == 0 || !loopbackBroadcastWorks(port))
            GTEST_SKIP() << "this host does not deliver broadcasts on the loopback interface";
        const std::string target = std::string(kBroadcastAddress) + ":" + std::to_string(port);
        ::setenv("LUMO_DISCOVERY_TARGET", target.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("LUMO_DISCOVERY_TARGET");
        // Ends the simulators before the base fixture is taken down; left to the member's own
        // destruction they would outlive that step.
        cameras.clear();
        CameraMethodTest::TearDown();
    }

    // The returned reference stays valid while more cameras are added, since the vector moves only
    // the pointers.
    camsim::Simulator& addCamera(const char* address, const std::function<void(camsim::CameraState&)>& setup = {})
    {
        camsim::SimulatorOptions options;
        options.bindAddress = address;
        options.startFlagSet = false;
        options.discoveryAddress = kBroadcastAddress;
        options.discoveryPort = port;
        cameras.push_back(std::make_unique<camsim::Simulator>(options));
        // State is changed before start, so the first reply already shows it.
        if (setup)
            cameras.back()->updateState(setup);
        EXPECT_TRUE(cameras.back()->start()) << cameras.back()->lastError();
        return *cameras.back();
    }

    // Cuts the first count * size bytes into entries; the list must be at least that long. A set
    // makes the order of replies irrelevant, and a repeated entry leaves it one short, so a
    // duplicate fails the comparison.
    static std::set<std::vector<std::uint8_t>> entriesOf(const std::vector<std::uint8_t>& list, std::size_t size,
                                                         int count)
    {
        std::set<std::vector<std::uint8_t>> entries;
        for (int i = 0; i < count; ++i)
            entries.emplace(list.begin() + i * static_cast<long>(size), list.begin() + (i + 1) * static_cast<long>(size));
        return entries;
    }

    std::uint16_t port = 0;
    std::vector<std::unique_ptr<camsim::Simulator>> cameras;
};

TEST_F(DiscoveryTest, TwoCamerasAreFoundOnceEachWhileShortAndForeignRepliesAreIgnored)
{
    addCamera("127.0.0.1");
    addCamera("127.0.0.2");
    // This camera and the next are in the vector too, so the request count at the end shows that
    // they were asked and only their replies were dropped.
    addCamera("127.0.0.4", [](camsim::CameraState& s) { s.discoveryShortReplies = true; });
    addCamera("127.0.0.5", [](camsim::CameraState& s) { s.discoveryWrongSequence = true; });
    lumo::CLumoCtrl& control = makeControl();

    // The count starts at -1 and the buffer at 0xEE, so the values checked below must come from
    // the call.
    std::vector<Variant> args{std::vector<std::uint8_t>(64, 0xEE), std::int16_t{64}, std::int16_t{-1}, std::int16_t{1}};
    ASSERT_EQ(call(control, "SearchTALMYRE", args), 0);
    ASSERT_EQ(args[2].asI2(), 2);
    const std::vector<std::uint8_t> list = args[0].asBytes();
    EXPECT_EQ(entriesOf(list, 4, 2),
              (std::set<std::vector<std::uint8_t>>{{127, 0, 0, 1}, {127, 0, 0, 2}}));
    // The rest of the list is zero, up to the size given.
    EXPECT_TRUE(std::all_of(list.begin() + 8, list.end(), [](std::uint8_t b) { return b == 0; }));
    // Every camera heard all ten passes.
    for (const auto& camera : cameras)
        EXPECT_EQ(camera->discoveryRequests(), 10u);
}

TEST_F(DiscoveryTest, TheListIsBoundedByTheCallersSize)
{
    addCamera("127.0.0.1");
    addCamera("127.0.0.2");
    lumo::CLumoCtrl& control = makeControl();
    struct Case {
        std::int16_t bufferSize;
        std::size_t bufferBytes;
        std::int16_t found;
    };
    // Two cameras answer, so room decides, at four bytes an entry: 7 / 4 gives 1, 3 / 4 gives 0.
    // With size 64 but 6 real bytes the buffer is the limit, 6 / 4 = 1, and a negative size leaves
    // room for none.
    for (const Case c : {Case{4, 64, 1}, Case{7, 64, 1}, Case{3, 64, 0}, Case{64, 6, 1}, Case{-4, 64, 0}}) {
        SCOPED_TRACE(c.bufferSize);
        std::vector<std::uint8_t> list(c.bufferBytes, 0xEE);
        std::int16_t number = -1;
        ASSERT_EQ(control.SearchTALMYRE(list, c.bufferSize, number, 1), 0);
        EXPECT_EQ(number, c.found);
        // Nothing beyond the size the caller gave (and the buffer holds).
        const std::size_t used = std::min<std::size_t>(c.bufferSize > 0 ? c.bufferSize : 0, c.bufferBytes);
        EXPECT_TRUE(std::all_of(list.begin() + static_cast<long>(used), list.end(), [](std::uint8_t b) { return b == 0xEE; }));
    }
}

TEST_F(DiscoveryTest, MulticastSettingsOfEachCameraAreListed)
{
    addCamera("127.0.0.1", [](camsim::CameraState& s) {
        s.multicastGroup = {239, 1, 2, 3};
        s.multicastPort = 5004;
        s.multicastTtl = 2;
    });
    addCamera("127.0.0.2", [](camsim::CameraState& s) {
        s.multicastGroup = {239, 1, 2, 4};
        s.multicastPort = 5006;
        s.multicastTtl = 3;
    });
    lumo::CLumoCtrl& control = makeControl();
    std::vector<std::uint8_t> list(24 + 11, 0);  // room for two entries, not three
    std::int16_t number = 0;
    ASSERT_EQ(control.SearchMulticastIP(list, static_cast<std::int16_t>(list.size()), number, 1), 0);
    ASSERT_EQ(number, 2);
    // An entry is twelve bytes: the group, then port and TTL in four bytes each, low byte first.
    // 5004 is 0x138C, hence 0x8C, 0x13, 0, 0.
    EXPECT_EQ(entriesOf(list, 12, 2), (std::set<std::vector<std::uint8_t>>{
                                          {239, 1, 2, 3, 0x8C, 0x13, 0, 0, 2, 0, 0, 0},
                                          {239, 1, 2, 4, 0x8E, 0x13, 0, 0, 3, 0, 0, 0},
                                      }));
}

TEST_F(DiscoveryTest, NoCameraGivesAnEmptyList)
{
    lumo::CLumoCtrl& control = makeControl();
    std::vector<std::uint8_t> list(16, 0xEE);
    std::int16_t number = -1;
    EXPECT_EQ(control.SearchTALMYRE(list, 16, number, 1), 0);
    EXPECT_EQ(number, 0);
    // Finding nothing is a success, and the list is still cleared: the filler bytes become zero.
    EXPECT_EQ(list, std::vector<std::uint8_t>(16, 0));
}

}  // namespace
}  // namespace lumotest
