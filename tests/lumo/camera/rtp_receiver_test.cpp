// The camera control's RTP receiver: opening and closing its socket, the
// worker that takes the camera's datagrams (and no one else's) off it, and
// the dump file with its limit. Datagrams come from plain UDP sockets on
// loopback addresses.

#include "lumo/camera/camera_rtp_receiver.h"
#include "platform/net/udp_socket.h"
#include "platform/paths/paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using lumo::CameraRtpReceiver;
using platform::net::Endpoint;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCameraAddress = 0x7F000001;   // 127.0.0.1
constexpr std::uint32_t kStrangerAddress = 0x7F000002; // 127.0.0.2

Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Counts up from `first` and wraps at 256: forty bytes from 232 end at 15. Since 0x80 is followed
// by 0x81, a payload never contains the marker pair 80 E2 by accident.
Bytes filled(std::size_t n, std::uint8_t first)
{
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// A 12-byte RTP header: marked (80 E2) or not (80 62).
Bytes header(bool marked) { return join({bytes({0x80, marked ? 0xE2 : 0x62}), Bytes(10, 0x11)}); }

// Plays a host on the network by binding to the given source address. Its port is chosen by the
// system and is not the 554 given to the receiver, so the tests rely on the camera being
// recognised by address alone.
class Sender {
public:
    explicit Sender(std::uint32_t address)
    {
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(socket_.open());
        EXPECT_TRUE(socket_.bind(Endpoint{address, 0})) << "cannot bind " << platform::net::formatAddress(address);
    }
    void send(std::uint16_t port, const Bytes& datagram)
    {
        EXPECT_TRUE(socket_.sendTo(Endpoint{platform::net::kLoopback, port}, datagram).ok());
    }

private:
    platform::net::UdpSocket socket_;
};

class RtpReceiverTest : public ::testing::Test {
protected:
    // Moves the program's home into a temporary directory, where dump() looks for the file. The
    // variable is set before the paths are reset, so that what is looked up afterwards sees the
    // new value.
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home_.path().c_str(), 1);
        platform::paths::resetForTests();
    }
    void TearDown() override
    {
        // The receiver has to go first, while its directory still exists. Left to the destructors,
        // home_ would be removed before it, as it is declared later.
        receiver.reset();
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    // Opens on local port 0, so tests must ask localPort() where to send. A second call replaces
    // the receiver and leaves references from the first one dangling.
    CameraRtpReceiver& openReceiver(const std::string& address = "127.0.0.1")
    {
        receiver = std::make_unique<CameraRtpReceiver>("rtptest");
        EXPECT_EQ(receiver->OpenReceiveSocket(address, "554", "0"), 0);
        return *receiver;
    }

    // Polls for up to five seconds, because the worker takes datagrams on its own thread. It
    // accepts a higher count too, which the flooding test needs.
    bool waitForDatagrams(std::uint64_t count)
    {
        return kdtest::waitFor([&] { return receiver->datagramsReceived() >= count; }, 5000ms);
    }

    std::string dump() const { return kdtest::readFile(home_.path() / "unko.b"); }
    // Asked separately from the content, since an empty dump and an absent one mean different
    // things: a start creates an empty file, a limit of 0 none.
    bool dumpExists() const { return std::filesystem::exists(home_.path() / "unko.b"); }

    std::unique_ptr<CameraRtpReceiver> receiver;

private:
    kdtest::TempDir home_;
};

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(RtpReceiverTest, OpenCloseStartAndStopReportTheirState)
{
    CameraRtpReceiver r("rtptest");
    // Without an open socket, closing, starting and stopping all answer -200.
    EXPECT_EQ(r.CloseReceiveSocket(), -200);
    EXPECT_EQ(r.StartReceiveThread(true), -200);
    EXPECT_EQ(r.StopReceiveThread(), -200);

    // Missing arguments and unusable local ports give -100, and 65536 is one past the largest
    // port. An address that is present but unusable gives -5.
    const struct {
        const char* address;
        const char* cameraPort;
        const char* localPort;
        int result;
    } refused[] = {
        {"", "554", "0", -100},
        {"127.0.0.1", "", "0", -100},
        {"127.0.0.1", "554", "", -100},
        {"127.0.0.1", "554", "port", -100},
        {"127.0.0.1", "554", "65536", -100},
        {"127.0.0.300", "554", "0", -5},
        {"0.0.0.0", "554", "0", -5},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(r.OpenReceiveSocket(c.address, c.cameraPort, c.localPort), c.result)
            << c.address << " " << c.cameraPort << " " << c.localPort;
        // A refusal leaves the receiver closed, which is why the same object can go through the
        // whole table and still open afterwards.
        EXPECT_FALSE(r.isOpen());
    }

    // Octets padded with zeros are accepted and come back in their plain form.
    ASSERT_EQ(r.OpenReceiveSocket("127.000.000.001", "554", "0"), 0);
    EXPECT_EQ(r.receiveSocket().cameraAddressText(), "127.0.0.1");
    EXPECT_NE(r.localPort(), 0) << "port 0 lets the system choose one, and the receiver tells which";
    EXPECT_EQ(r.OpenReceiveSocket("127.0.0.1", "554", "0"), -201);
    EXPECT_EQ(r.StartReceiveThread(true), 0);
    EXPECT_EQ(r.StartReceiveThread(true), -60);
    EXPECT_EQ(r.StopReceiveThread(), 0);
    EXPECT_FALSE(r.isRunning());
    EXPECT_EQ(r.StartReceiveThread(false), 0) << "a stopped receiver starts again";
    EXPECT_EQ(r.StopReceiveThread(), 0);
    EXPECT_FALSE(r.isRunning()) << "a stop ends the worker whatever the continuous flag";
    EXPECT_EQ(r.CloseReceiveSocket(), 0);
    EXPECT_EQ(r.CloseReceiveSocket(), -200);
}

TEST_F(RtpReceiverTest, ALocalPortInUseFailsTheOpening)
{
    // Bound to every local address, so the port clashes whichever address the receiver binds. The
    // system picks the number, which avoids depending on a fixed port being free.
    platform::net::UdpSocket holder;
    ASSERT_TRUE(holder.open());
    ASSERT_TRUE(holder.bind(Endpoint{platform::net::kAny, 0}));
    const std::string busy = std::to_string(holder.localEndpoint()->port);
    CameraRtpReceiver r("rtptest");
    EXPECT_EQ(r.OpenReceiveSocket("127.0.0.1", "554", busy), -8);
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(r.StartReceiveThread(true), -200);
}

TEST_F(RtpReceiverTest, TheDumpKeepsWhatFollowsTheFirstMarkedHeader)
{
    const Bytes payload = filled(40, 1);
    // A header counts only if all its 12 bytes are there. In the third case 3 + 12 bytes are cut
    // and 40 kept. In the fourth the pair stands at offset 40 of 51, leaving 11 bytes, so the
    // whole datagram is kept. A header alone is counted as a datagram but adds nothing.
    const struct {
        const char* name;
        Bytes datagram;
        Bytes kept;
    } cases[] = {
        {"marked header at the start", join({header(true), payload}), payload},
        {"no marked header: all of it", join({header(false), payload}), join({header(false), payload})},
        {"marked header further in", join({bytes({9, 9, 9}), header(true), payload}), payload},
        {"marked bytes too near the end for a header", join({payload, bytes({0x80, 0xE2}), Bytes(9, 7)}),
         join({payload, bytes({0x80, 0xE2}), Bytes(9, 7)})},
        {"a header alone", header(true), {}},
        {"shorter than a header", bytes({0x80, 0xE2, 1}), bytes({0x80, 0xE2, 1})},
    };
    CameraRtpReceiver& r = openReceiver();
    ASSERT_EQ(r.StartReceiveThread(true), 0);
    Sender camera(kCameraAddress);
    Bytes expected;
    std::uint64_t sent = 0;
    // One run takes all the cases, so the dump is their concatenation and its size goes 40, 92,
    // 132, 183, 183, 186. Waiting after each send ties a wrong size to its case.
    for (const auto& c : cases) {
        camera.send(r.localPort(), c.datagram);
        ASSERT_TRUE(waitForDatagrams(++sent)) << c.name;
        expected.insert(expected.end(), c.kept.begin(), c.kept.end());
        EXPECT_EQ(r.dumpedBytes(), expected.size()) << c.name;
    }
    ASSERT_EQ(r.StopReceiveThread(), 0);
    EXPECT_EQ(dump(), text(expected));
}

// The counters as another thread reads them while datagrams come: a
// datagram counted has its payload counted in the dump too, whenever the
// counters are read (a reader that waited for the count and then looked at
// the dump found it a datagram short).
TEST_F(RtpReceiverTest, ADatagramCountedHasItsPayloadInTheDump)
{
    constexpr std::size_t kPayload = 40;
    constexpr std::uint64_t kDatagrams = 1000;
    CameraRtpReceiver& r = openReceiver();
    ASSERT_EQ(r.StartReceiveThread(true), 0);
    std::atomic<std::uint64_t> behind{0};
    // If an assertion below returns early, the jthread destructor requests the stop and joins, so
    // the watcher cannot outlive the counters it refers to.
    std::jthread watcher([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            // The count has to be read before the bytes. The other way round, a datagram arriving
            // between the two reads would look like a count running ahead.
            const std::uint64_t counted = r.datagramsReceived();
            if (r.dumpedBytes() < counted * kPayload)
                behind.fetch_add(1);
        }
    });
    Sender camera(kCameraAddress);
    int shortAfterTheWait = 0;
    for (std::uint64_t sent = 1; sent <= kDatagrams; ++sent) {
        camera.send(r.localPort(), join({header(true), filled(kPayload, static_cast<std::uint8_t>(sent))}));
        ASSERT_TRUE(waitForDatagrams(sent)) << sent;
        // Only one datagram is under way at a time, so the size must match exactly here, whereas
        // the watcher can only ask for at least as much.
        if (r.dumpedBytes() != sent * kPayload)
            ++shortAfterTheWait;
    }
    watcher.request_stop();
    // Joined before `behind` is judged, so no late increment is missed.
    watcher.join();
    EXPECT_EQ(shortAfterTheWait, 0) << "datagrams whose payload was not counted once the count said they were taken";
    EXPECT_EQ(behind.load(), 0u) << "times the datagram count ran ahead of the dump";
    ASSERT_EQ(r.StopReceiveThread(), 0);
    EXPECT_EQ(dump().size(), kDatagrams * kPayload);
}

TEST_F(RtpReceiverTest, OnlyTheCamerasDatagramsAreTaken)
{
    CameraRtpReceiver& r = openReceiver();
    ASSERT_EQ(r.StartReceiveThread(true), 0);
    Sender camera(kCameraAddress);
    Sender stranger(kStrangerAddress);
    const Bytes mine = join({header(true), filled(20, 100)});
    // The stranger's datagrams carry a marked header as well, so their form gives no reason to
    // refuse them. Their payloads start at other values, and one that slipped into the dump would
    // be seen.
    stranger.send(r.localPort(), join({header(true), filled(20, 200)}));
    camera.send(r.localPort(), mine);
    stranger.send(r.localPort(), join({header(true), filled(20, 50)}));
    camera.send(r.localPort(), mine);
    ASSERT_TRUE(waitForDatagrams(2));
    // A separate wait, because the second stranger's datagram may still be uncounted when the
    // camera's two are in; stopping then could miss it.
    ASSERT_TRUE(kdtest::waitFor([&] { return r.foreignDatagrams() == 2; }, 5000ms));
    ASSERT_EQ(r.StopReceiveThread(), 0);
    EXPECT_EQ(r.datagramsReceived(), 2u);
    EXPECT_EQ(dump(), text(join({filled(20, 100), filled(20, 100)})));
}

TEST_F(RtpReceiverTest, EachStartEmptiesTheDump)
{
    CameraRtpReceiver& r = openReceiver();
    Sender camera(kCameraAddress);
    ASSERT_EQ(r.StartReceiveThread(true), 0);
    camera.send(r.localPort(), join({header(true), filled(30, 1)}));
    ASSERT_TRUE(waitForDatagrams(1));
    ASSERT_EQ(r.StopReceiveThread(), 0);
    EXPECT_EQ(dump().size(), 30u);

    ASSERT_EQ(r.StartReceiveThread(true), 0);
    EXPECT_TRUE(dumpExists());
    // Checked before anything is sent, so it is the start that empties the file and not the first
    // write.
    EXPECT_EQ(dump(), "");
    camera.send(r.localPort(), join({header(true), filled(5, 9)}));
    ASSERT_TRUE(waitForDatagrams(1));
    ASSERT_EQ(r.StopReceiveThread(), 0);
    EXPECT_EQ(dump(), text(filled(5, 9)));

    struct stat st {};
    ASSERT_EQ(::stat((CameraRtpReceiver::dumpPath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the dump is private to the user";
}

TEST_F(RtpReceiverTest, TheDumpStopsGrowingAtItsLimit)
{
    // With a limit of 100, two payloads make 80 and the third would make 120, so it is dropped;
    // the last 10 would fit but are dropped too. With 120 the three fit exactly, so reaching the
    // limit is allowed.
    const struct {
        std::uint64_t limit;
        std::size_t keptPayloads;
    } cases[] = {{100, 2}, {120, 3}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        CameraRtpReceiver& r = openReceiver();
        r.setDumpLimit(c.limit);
        ASSERT_EQ(r.StartReceiveThread(true), 0);
        Sender camera(kCameraAddress);
        // 40, 40, 40, then 10 bytes: once a payload does not fit, nothing
        // more is written, even a payload that would.
        std::string expected;
        for (int i = 0; i < 4; ++i) {
            const Bytes payload = filled(i < 3 ? 40 : 10, static_cast<std::uint8_t>(i * 50));
            camera.send(r.localPort(), join({header(true), payload}));
            // Dropped payloads still count as datagrams received, so the wait works past the
            // limit.
            ASSERT_TRUE(waitForDatagrams(static_cast<std::uint64_t>(i) + 1));
            if (static_cast<std::size_t>(i) < c.keptPayloads)
                expected += text(payload);
        }
        ASSERT_EQ(r.StopReceiveThread(), 0);
        EXPECT_EQ(r.dumpedBytes(), expected.size());
        // The payloads sum to 130 bytes, headers not included, so the three limits drop 50, 10 and
        // 130.
        EXPECT_EQ(r.dumpDroppedBytes(), 130 - expected.size());
        if (c.limit == 0)
            EXPECT_FALSE(dumpExists()) << "a limit of 0 switches the dump off";
        else
            EXPECT_EQ(dump(), expected);
    }
}

TEST_F(RtpReceiverTest, AfterTheStopNothingReadsTheSocketAndClosingIsSafeUnderLoad)
{
    CameraRtpReceiver& r = openReceiver();
    ASSERT_EQ(r.StartReceiveThread(true), 0);
    // Copied out before the flood begins, so the flooding thread never touches the receiver while
    // it is stopped and closed.
    const std::uint16_t port = r.localPort();
    std::atomic<bool> flooding{true};
    std::jthread flood([&] {
        Sender camera(kCameraAddress);
        const Bytes datagram = join({header(true), filled(200, 3)});
        while (flooding.load()) {
            camera.send(port, datagram);
            std::this_thread::sleep_for(100us);
        }
    });
    ASSERT_TRUE(waitForDatagrams(20));
    ASSERT_EQ(r.StopReceiveThread(), 0);
    const std::uint64_t counted = r.datagramsReceived();
    // Time for many more datagrams at one per 100 microseconds or so; a worker still reading would
    // move the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(r.datagramsReceived(), counted) << "the worker has ended when the stop returns";

    ASSERT_EQ(r.StartReceiveThread(true), 0);
    ASSERT_TRUE(waitForDatagrams(5));
    // Called while the worker runs and datagrams keep coming, without a stop beforehand.
    EXPECT_EQ(r.CloseReceiveSocket(), 0) << "closing stops the worker first";
    EXPECT_FALSE(r.isRunning());
    // The flood thread takes no stop token, so this flag is what ends its loop and lets the
    // jthread destructor join.
    flooding = false;
}

}  // namespace
