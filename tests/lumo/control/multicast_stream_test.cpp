// The multicast picture stream of a type-11 camera in multicast mode: the
// simulated camera sends its frames to a group by the loopback interface
// (time-to-live 0), the control joins the group there, shows the frames,
// renews the stream and ends it with the code of each failed renewal.

#include "camera_method_fixture.h"
#include "test_support.h"
#include "platform/net/udp_socket.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

namespace lumotest {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kGroup = (239u << 24) | (255u << 16) | (77u << 8) | 14u;

std::uint16_t freePort()
{
    // Binding to port 0 lets the system pick an unused port, which is then read back from the
    // socket. A result of 0 means failure, and SetUp() skips the test on it.
    platform::net::UdpSocket probe;
    if (!probe.open() || !probe.bind({platform::net::kLoopback, 0}))
        return 0;
    const auto local = probe.localEndpoint();
    return local ? local->port : 0;
}

// True when a datagram sent to the group by the loopback interface reaches
// a socket that joined it there.
bool loopbackMulticastWorks(std::uint16_t port)
{
    platform::net::UdpSocket receiver;
    platform::net::UdpSocket sender;
    // The receiver joins before anything is sent, since a datagram sent to a group earlier would
    // not reach it. Address reuse has to be set before bind to take effect.
    if (!receiver.open() || !receiver.setReuseAddress(true) || !receiver.bind({platform::net::kAny, port}) ||
        !receiver.joinMulticast(kGroup, platform::net::kLoopback))
        return false;
    // Time-to-live 0 keeps the datagram on this host, and multicast loopback must be on for
    // sockets of the same host to get a copy.
    if (!sender.open() || !sender.bind({platform::net::kLoopback, 0}) ||
        !sender.setMulticastInterface(platform::net::kLoopback) || !sender.setMulticastTtl(0) ||
        !sender.setMulticastLoopback(true))
        return false;
    const std::uint8_t probe[] = {1, 2, 3};
    if (!sender.sendTo({kGroup, port}, probe).ok())
        return false;
    std::uint8_t got[8];
    return receiver.receiveFrom(got, 500ms).ok();
}

class MulticastStreamTest : public CameraMethodTest {
protected:
    void SetUp() override
    {
        CameraMethodTest::SetUp();
        port = freePort();
        // GTEST_SKIP returns from SetUp() here, so the camera is not switched to multicast and the
        // test body does not run. TearDown() still does.
        if (port == 0 || !loopbackMulticastWorks(port))
            GTEST_SKIP() << "this host does not deliver multicast on the loopback interface";
        sim->updateState([&](camsim::CameraState& s) {
            s.multicastMode = 1;
            s.multicastGroup = {239, 255, 77, 14};
            s.multicastPort = port;
            s.multicastFrameMs = 60;
        });
    }
    void TearDown() override
    {
        // sim is tested because TearDown() also runs when SetUp() stopped early. Sending is
        // switched off before the base class takes its parts down.
        if (sim)
            sim->updateState([](camsim::CameraState& s) { s.multicastSending = false; });
        CameraMethodTest::TearDown();
    }

    lumo::CLumoCtrl& streamingControl()
    {
        lumo::CLumoCtrl& control = controlForType(11);
        // The simulated camera answers from a thread of this busy test
        // process: on a loaded machine a reply can take longer than the
        // fixture's 200 ms. Only a case without a reply waits this long.
        control.SetTimeout(2000);
        // images is not reset between controls of one test, so a test that makes several compares
        // it with a count taken beforehand.
        QObject::connect(&control, &lumo::CLumoCtrl::NewImage, [this] { ++images; });
        QObject::connect(&control, &lumo::CLumoCtrl::EndDownloading,
                         [this](std::int16_t code) { ends.push_back(code); });
        return control;
    }

    // The flags of the multicast requests (131) the camera got, in order.
    std::vector<int> streamRequests() const
    {
        std::vector<int> flags;
        for (const camsim::LogEntry& e : sim->log())
            if (e.command == 131)
                flags.push_back(e.bytes[12] | (e.bytes[13] << 8));
        return flags;
    }

    std::uint16_t port = 0;
    int images = 0;
    std::vector<std::int16_t> ends;
};

TEST_F(MulticastStreamTest, FramesOfTheGroupAreShownAndTheStreamIsRenewed)
{
    lumo::CLumoCtrl& control = streamingControl();
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_NE(control.multicastStream(), nullptr);
    EXPECT_TRUE(control.multicastStream()->running());
    EXPECT_TRUE(control.messageTarget().timerRunning(lumo::kStreamTimerId));
    // The first request carries flag 1; the renewal below adds one with flag 0, which makes the
    // log 1, 0.
    EXPECT_EQ(streamRequests(), std::vector<int>{1});
    EXPECT_FALSE(received(128));  // no frame is asked for one by one
    EXPECT_FALSE(received(129));

    ASSERT_TRUE(kdtest::waitFor([&] { return images >= 3; }, 10s));
    EXPECT_EQ(control.camera()->canvas().size(), QSize(320, 240));
    EXPECT_FALSE(control.camera()->currentPicture().empty());

    control.OnStreamTimer(lumo::kStreamTimerId);  // the renewal, without waiting 20 s
    EXPECT_EQ(streamRequests(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(control.multicastStream()->running());
    // Counted after the renewal, so the two further pictures show that the stream goes on past it
    // and not merely up to it.
    const int seen = images;
    ASSERT_TRUE(kdtest::waitFor([&] { return images >= seen + 2; }, 10s));
    EXPECT_TRUE(ends.empty());

    EXPECT_EQ(control.StopDownloading(), 0);
    EXPECT_EQ(control.multicastStream(), nullptr);
    EXPECT_FALSE(control.messageTarget().timerRunning(lumo::kStreamTimerId));
    EXPECT_FALSE(control.camera()->isConnected());
}

// Each way a renewal fails ends the stream with its EndDownloading code.
TEST_F(MulticastStreamTest, FailedRenewalsEndTheStreamWithTheirCode)
{
    struct Case {
        const char* what;
        std::function<void(camsim::Simulator&)> fault;
        std::int16_t code;
    };
    // A reply that names another port or group ends the stream with 10, just as a missing reply
    // does. Status words 0 and 3 to 7 come through as the code itself, while 2 gives 100.
    const Case cases[] = {
        {"no reply", [](camsim::Simulator& s) { s.dropReplies(camsim::kAlways, 131); }, 10},
        {"another group port", [](camsim::Simulator& s) {
             // The sum is an int, hence the cast back to 16 bits.
             s.updateState([](camsim::CameraState& st) { st.multicastPort = static_cast<std::uint16_t>(st.multicastPort + 1); });
         }, 10},
        {"another group", [](camsim::Simulator& s) {
             s.updateState([](camsim::CameraState& st) { st.multicastGroup[3] = 15; });
         }, 10},
        {"status 0", [](camsim::Simulator& s) { s.forceResultWord(131, 0); }, 0},
        {"status 3", [](camsim::Simulator& s) { s.forceResultWord(131, 3); }, 3},
        {"status 4", [](camsim::Simulator& s) { s.forceResultWord(131, 4); }, 4},
        {"status 5", [](camsim::Simulator& s) { s.forceResultWord(131, 5); }, 5},
        {"status 6 (MPEG mode)", [](camsim::Simulator& s) { s.forceResultWord(131, 6); }, 6},
        {"status 7", [](camsim::Simulator& s) { s.forceResultWord(131, 7); }, 7},
        {"status 2 keeps the code in force", [](camsim::Simulator& s) { s.forceResultWord(131, 2); }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The faults and the changed group or port stay in the simulator, so they are undone
        // before the next case. Otherwise the 15 of "another group" would still be in force when
        // the next control starts.
        sim->clearFaults();
        sim->updateState([&](camsim::CameraState& s) {
            s.multicastSending = false;
            s.multicastGroup = {239, 255, 77, 14};
            s.multicastPort = port;
        });
        ends.clear();
        lumo::CLumoCtrl& control = streamingControl();
        ASSERT_EQ(control.StartDownloading(), 0);
        const int seen = images;
        // Waits for a picture from this control, so that the case ends a stream that was really
        // delivering.
        ASSERT_TRUE(kdtest::waitFor([&] { return images > seen; }, 10s));

        // The fault is set only after the start, because starting uses request 131 too and would
        // fail on it before there was a stream to renew.
        c.fault(*sim);
        control.OnStreamTimer(lumo::kStreamTimerId);
        // The 5 s leave room for the "no reply" case, which first has to use up the 2000 ms
        // time-out set in streamingControl().
        ASSERT_TRUE(kdtest::waitFor([&] { return !ends.empty(); }, 5s));
        // Comparing the whole list also checks that EndDownloading was raised once and not
        // repeated.
        EXPECT_EQ(ends, std::vector<std::int16_t>{c.code});
        EXPECT_EQ(control.multicastStream(), nullptr);
        EXPECT_FALSE(control.messageTarget().timerRunning(lumo::kStreamTimerId));
        EXPECT_FALSE(control.camera()->streamActive());
        control.StopDownloading();
        destroy(control);
    }
}

TEST_F(MulticastStreamTest, FramesFromAnotherSenderAreNotShown)
{
    ASSERT_FALSE(sim->foreignAddress().empty()) << "127.0.0.2 cannot be bound here";
    sim->updateState([](camsim::CameraState& s) { s.multicastFromForeign = true; });
    lumo::CLumoCtrl& control = streamingControl();
    ASSERT_EQ(control.StartDownloading(), 0);
    const std::uint64_t sent = sim->multicastFramesSent();
    // The absence of pictures means something only once frames have gone out and arrived. So the
    // test waits for three more sent frames, then for the stream to count a foreign datagram, and
    // only then checks that nothing was shown.
    ASSERT_TRUE(kdtest::waitFor([&] { return sim->multicastFramesSent() >= sent + 3; }, 10s));
    ASSERT_TRUE(kdtest::waitFor([&] { return control.multicastStream()->foreignDatagrams() > 0; }, 5s));
    EXPECT_EQ(images, 0);
    EXPECT_EQ(control.multicastStream()->framesReady(), 0u);
    control.StopDownloading();
}

TEST_F(MulticastStreamTest, StartFailuresGiveTheirStatus)
{
    {
        // The camera refuses to send: the channel is closed again.
        sim->forceResultWord(131, 0);
        lumo::CLumoCtrl& control = streamingControl();
        // The result word 0 gives status 6 at the start, whereas the same word on a renewal ends
        // the stream with code 0.
        EXPECT_EQ(control.StartDownloading(), 6);
        EXPECT_FALSE(control.camera()->streamActive());
        EXPECT_FALSE(control.camera()->isConnected());
        EXPECT_EQ(control.multicastStream(), nullptr);
        destroy(control);
    }
    // Without this the refusal forced above would also meet the second start and hide the status
    // of the bad group.
    sim->clearFaults();
    {
        // A group the camera names that is no multicast group.
        sim->updateState([](camsim::CameraState& s) { s.multicastGroup = {10, 0, 0, 1}; });
        lumo::CLumoCtrl& control = streamingControl();
        EXPECT_EQ(control.StartDownloading(), 5);
        EXPECT_FALSE(control.camera()->streamActive());
        control.StopDownloading();
    }
}

TEST_F(MulticastStreamTest, ATypeTwentyCameraBeforeVersionElevenGetsTheUnicastDownload)
{
    // Only the identity changes; the multicast mode from SetUp() stays on. The download must
    // therefore be chosen by the kind of camera, and the log must hold no request 131.
    sim->updateState([](camsim::CameraState& s) { s.identity = {12, 20, 10}; });
    lumo::CLumoCtrl& control = makeControl();
    control.SetRemoteIPAddress(sim->address());
    control.SetCameraPort(sim->port());
    control.SetTimeout(200);
    QObject::connect(&control, &lumo::CLumoCtrl::NewImage, [this] { ++images; });
    ASSERT_EQ(control.StartDownloading(), 0);
    EXPECT_EQ(control.multicastStream(), nullptr);
    ASSERT_TRUE(kdtest::waitFor([&] { return images >= 1; }, 10s));
    EXPECT_TRUE(streamRequests().empty());
    control.StopDownloading();
}

}  // namespace
}  // namespace lumotest
