// The link on the real RTSP client engine, against the simulated stream
// server: its RTSP side in-process on loopback, its RTP sender as the media
// side.

#include "receive_fixture.h"

#include "stream/rtsp/rtsp_stream_link.h"
#include "stream/rtsp/rtsp_stream_link_engine_adapter.h"
#include "tools/camsim/streamserver/rtp_sender.h"
#include "tools/camsim/streamserver/rtp_sender_source.h"
#include "tools/camsim/streamserver/rtsp_server.h"
#include "tools/camsim/streamserver/stream_server_media.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <thread>

namespace {

using namespace rtsptest;
using namespace stream::rtsp;
using namespace camsim::streamserver;
using Bytes = std::vector<std::uint8_t>;

// The server's media side: PLAY starts (or, after PAUSE, resumes) the RTP
// sender towards the port the client named in SETUP.
class SenderMedia final : public StreamServerMedia {
public:
    // 500 datagrams a second, ten times a real stream's rate: the link's
    // ring of 255 datagrams lasts half a second, so a loaded machine that
    // holds the receiver thread back a moment does not overrun it (an
    // overrun ends the reception, as it should).
    RtpSendSetup setup = [] {
        // The port 0 is only a placeholder. onPlay puts in the port that the client named.
        RtpSendSetup s = sendTo(0);
        s.interval = std::chrono::milliseconds(2);
        return s;
    }();
    std::uint64_t streamLength = 0;  // 0: without end
    StreamRtpSender sender;

    void onPlay(const std::string&, std::uint16_t clientRtpPort, std::uint32_t) override
    {
        // Starting, resuming and stopping the sender exclude each other, so a TEARDOWN cannot fall
        // between the check for a paused sender and the start.
        std::lock_guard lock(mutex_);
        // A paused sender goes on from where it was. In any other state a new source is made, and
        // the stream begins again with its header.
        if (sender.running() && sender.paused()) {
            sender.resume();
            return;
        }
        // A copy takes the client's port, so the setup that a test has filled in stays the same
        // for the next PLAY.
        RtpSendSetup s = setup;
        s.clientPort = clientRtpPort;
        sender.start(s, std::make_unique<PlaceholderAsfSource>(streamLength));
    }
    void onPause(std::uint32_t) override { sender.pause(); }
    void onTeardown(std::uint32_t) override
    {
        std::lock_guard lock(mutex_);
        sender.stop();
    }

private:
    std::mutex mutex_;
};

// The order of the members matters. The server keeps a pointer to the media, and the link uses the
// log and the clock, so each is declared after what it needs and destroyed before it.
struct RealLink {
    SenderMedia media;
    RtspServer server{RtspServerOptions{}, &media};
    NoticeLog log;
    // With manualClock the engine's deadlines and the UDP receiver's run on
    // this clock, which only the test moves.
    ManualClock clock;
    RtspStreamLink link;

    // The engine and the link get the same clock, so one advance in a test moves the deadlines of
    // both.
    explicit RealLink(bool manualClock = false)
        : link(rtspCommEngineFactory(manualClock ? static_cast<const MonotonicClock&>(clock) : MonotonicClock::steady()),
               manualClock ? static_cast<const MonotonicClock&>(clock) : MonotonicClock::steady())
    {
        // EXPECT and not ASSERT, because a failing ASSERT returns from the function, which does
        // not compile in a constructor.
        EXPECT_TRUE(server.start()) << server.lastError();
    }
    // This body runs before any member is destroyed, so the server stops while its media side
    // still exists.
    ~RealLink() { server.stop(); }

    bool open(std::span<char> host = {})
    {
        return link.Open("127.0.0.1", log.id(), NoticeLog::kMessage, server.port(), 0, 0, host);
    }
};

// A loopback TCP port that nothing listens on.
std::uint16_t closedPort()
{
    const int fd = loopbackTcpSocket();
    // The port has to be read while the socket is open. Once the socket is closed, a connection to
    // that port is refused.
    const std::uint16_t port = localPortOf(fd);
    ::close(fd);
    return port;
}

TEST(LinkOnEngine, ARefusedConnectionGives101)
{
    NoticeLog log;
    RtspStreamLink link(rtspCommEngineFactory());
    EXPECT_FALSE(link.Open("127.0.0.1", log.id(), NoticeLog::kMessage, closedPort(), 0, 0, {}));
    EXPECT_EQ(link.LastError(), 101);
    EXPECT_FALSE(link.StartReceive());
    // The failed Open leaves the link unconnected, and StartReceive then reports 305 in place of
    // the earlier 101.
    EXPECT_EQ(link.LastError(), 305);
}

TEST(LinkOnEngine, AReceptionFromOpenToClose)
{
    RealLink r;
    // Two datagrams from a foreign source are put in at position 3. They must be counted further
    // down and leave no trace in the stored bytes.
    r.media.setup.plan.faults = {RtpFault{3, RtpFaultKind::Foreign, 2}};
    std::array<char, 64> host{};
    ASSERT_TRUE(r.open(host));
    EXPECT_EQ(r.link.LastError(), 100);
    EXPECT_STREQ(host.data(), "cam-01");
    // A second Open is refused with 103 and must leave the first connection usable, as the
    // reception that follows shows.
    EXPECT_FALSE(r.open(host));
    EXPECT_EQ(r.link.LastError(), 103);

    Bytes received;
    ASSERT_TRUE(r.link.StartReceive());
    EXPECT_EQ(r.link.LastError(), 300);
    EXPECT_FALSE(r.link.StartReceive());
    EXPECT_EQ(r.link.LastError(), 306);
    EXPECT_FALSE(r.link.Close());
    EXPECT_EQ(r.link.LastError(), 203);
    // 50 payloads of 1400 bytes, 70000 bytes in all. The stream has no end, so the test itself
    // must set an amount to compare.
    const std::size_t wanted = 50 * 1400;
    std::vector<std::uint8_t> chunk(2800);
    ASSERT_TRUE(kdtest::waitFor(
        [&] {
            // The buffer grows by a whole chunk, Read fills its tail, and the buffer then shrinks
            // to what really came. If 1400 of 2800 bytes arrive, the last 1400 are cut off again;
            // if none arrive, the size is as before.
            received.resize(received.size() + chunk.size());
            const std::size_t n = r.link.streamStore().Read(
                std::span<std::uint8_t>(received.data() + received.size() - chunk.size(), chunk.size()));
            received.resize(received.size() - chunk.size() + n);
            return received.size() >= wanted;
        },
        10000ms));
    // The last read may go past the wanted amount, and the comparison below needs equal lengths.
    received.resize(wanted);
    Bytes expected = PlaceholderAsfSource::bytes(wanted);
    // The receiver patches the stream's header on its way into the store: bytes 86 to 89 become
    // 0xFF and bytes 90 to 109 become 0. The expected bytes need the same change.
    std::fill(expected.begin() + 86, expected.begin() + 90, std::uint8_t{0xFF});
    std::fill(expected.begin() + 90, expected.begin() + 110, std::uint8_t{0});
    EXPECT_EQ(received, expected);
    EXPECT_EQ(r.link.udpReceiver().foreignDatagrams(), 2u);

    EXPECT_TRUE(r.link.StopReceive());
    EXPECT_EQ(r.link.LastError(), 400);
    EXPECT_FALSE(r.link.rtpReceiver().store().isOpen());
    EXPECT_FALSE(r.link.StopReceive());
    EXPECT_EQ(r.link.LastError(), 406);
    // The connection outlives the reception, so a reply can still be sent between StopReceive and
    // Close.
    EXPECT_TRUE(r.link.SendCaptureTriggerReply(0));
    EXPECT_TRUE(r.link.Close());
    EXPECT_EQ(r.link.LastError(), 200);
    EXPECT_FALSE(r.link.Close());
    EXPECT_EQ(r.link.LastError(), 202);
    // A reception that the caller stops itself posts no notice; notices tell of ends that the
    // caller did not ask for.
    EXPECT_TRUE(r.log.settle().empty());
}

TEST(LinkOnEngine, TheEndMarkEndsTheReceptionWithNoticeSeven)
{
    RealLink r;
    // 20 payloads and the end mark make the 21 datagrams checked below, so the end mark passes
    // through the RTP receiver like the rest.
    r.media.streamLength = 20 * 1400;
    r.media.setup.endOfStreamWhenDry = true;
    ASSERT_TRUE(r.open());
    ASSERT_TRUE(r.link.StartReceive());
    ASSERT_TRUE(r.log.waitFor(kNoticeEndOfStream));
    // The engine waits for the RTP receiver, then leaves Playing by itself.
    ASSERT_TRUE(kdtest::waitFor([&] { return r.link.engineState() == EngineSession::Ready; }, 20000ms));
    // The engine has already left Playing, so there is nothing to stop. A caller that reacts to
    // the notice with StopReceive must expect 406.
    EXPECT_FALSE(r.link.StopReceive());
    EXPECT_EQ(r.link.LastError(), 406);
    EXPECT_TRUE(kdtest::waitFor([&] { return r.link.rtpReceiver().isWaiting() && r.link.udpReceiver().isWaiting(); }));
    EXPECT_EQ(r.link.rtpReceiver().datagramsProcessed(), 21u);
    EXPECT_TRUE(r.link.Close());
}

// Looks through the requests the server has recorded so far. A request still on its way is not
// found, so a caller that expects one has to poll.
bool sawRequest(const RtspServer& server, const std::string& method)
{
    for (const WireMessage& m : server.requests())
        if (m.method == method)
            return true;
    return false;
}

TEST(LinkOnEngine, TenSecondsOfSilenceGiveNoticeEightAndTheEnginePauses)
{
    RealLink r(true);
    r.media.streamLength = 10 * 1400;
    // Without an end mark the sender simply falls silent after its 10 payloads, which is the case
    // wanted here.
    r.media.setup.endOfStreamWhenDry = false;
    ASSERT_TRUE(r.open());
    ASSERT_TRUE(r.link.StartReceive());
    ASSERT_TRUE(r.media.sender.waitFinished(5000ms));
    // All 10 datagrams must be taken in before the clock moves, so that the ten seconds are
    // counted from the last of them.
    ASSERT_TRUE(kdtest::waitFor([&] { return r.link.udpReceiver().datagramsTaken() >= 10; }));
    EXPECT_FALSE(sawRequest(r.server, "PAUSE"));
    r.clock.advance(10000ms);
    ASSERT_TRUE(r.log.waitFor(kNoticeDataStopped));
    EXPECT_TRUE(kdtest::waitFor([&] { return sawRequest(r.server, "PAUSE"); }));
    EXPECT_TRUE(kdtest::waitFor([&] { return r.link.engineState() == EngineSession::Ready; }));
    EXPECT_TRUE(kdtest::waitFor([&] { return r.link.rtpReceiver().isWaiting(); }));
    // The whole log is compared, so a second notice for the same end would fail the test.
    EXPECT_EQ(r.log.settle(), std::vector<int>{kNoticeDataStopped});
    EXPECT_TRUE(r.link.Close());
}

TEST(LinkOnEngine, TenStartsAndStopsLeaveNoThreadOrSocket)
{
    NoticeLog log;
    // Lets Qt make its own threads and descriptors before the counts are taken; otherwise they
    // would look like leaks.
    kdtest::pumpEvents(20ms);
    // On Linux this directory has one entry for each thread of the process, and /proc/self/fd has
    // one for each open descriptor.
    const std::size_t threads = entriesIn("/proc/self/task");
    const std::size_t files = entriesIn("/proc/self/fd");
    {
        SenderMedia media;
        RtspServer server{RtspServerOptions{}, &media};
        ASSERT_TRUE(server.start());
        RtspStreamLink link(rtspCommEngineFactory());
        ASSERT_TRUE(link.Open("127.0.0.1", log.id(), NoticeLog::kMessage, server.port(), 0, 0, {}));
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(link.StartReceive()) << round << " " << link.LastError();
            ASSERT_TRUE(media.sender.waitForDatagrams(3, 5000ms));
            ASSERT_TRUE(link.StopReceive()) << round << " " << link.LastError();
            // Both receiver threads must be back in their waiting state before the next round
            // starts them again.
            EXPECT_TRUE(kdtest::waitFor(
                [&] { return link.udpReceiver().isWaiting() && link.rtpReceiver().isWaiting(); }))
                << round;
        }
        ASSERT_TRUE(link.Close());
        server.stop();
    }
    // Polled, because the entry of a thread that has ended can stay in /proc for a moment.
    EXPECT_TRUE(kdtest::waitFor([&] { return entriesIn("/proc/self/task") == threads; }, 2000ms));
    EXPECT_EQ(entriesIn("/proc/self/fd"), files);
}

}  // namespace
