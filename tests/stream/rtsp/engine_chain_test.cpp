// The engine's connect chain against the simulated stream server: the exact
// request bytes, the CSeq count, the request file, and the outcome of each
// fault of the chain.

#include "engine_fixture.h"
#include "loopback_sockets.h"

#include <ostream>

#include "stream/rtsp/socket_error_codes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

namespace enginetest {
namespace {

using rtsptest::localPortOf;
using rtsptest::loopbackAddress;
using rtsptest::loopbackTcpSocket;

// Returns -1 when the socket cannot be queried. The value is what the system reports, which need
// not be the size that was asked for.
int receiveBufferOf(int fd)
{
    int size = 0;
    socklen_t n = sizeof size;
    return ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &n) == 0 ? size : -1;
}

// Runs connect, play, pause, return code and close on one connection, then compares the parsed
// requests, the raw bytes and the engine's state after closing.
TEST_F(EngineTest, AWholeSessionSendsTheDialectByteForByte)
{
    // The start value differs from the camera's name, so the check below proves that the connect
    // filled the buffer.
    char host[128] = "x";
    ASSERT_TRUE(connect(0, host, sizeof host));
    EXPECT_STREQ(host, "cam-01");
    // The port has to be read while the session is open, since Close resets the socket to -1; the
    // SETUP line below needs it.
    const int rtp = engine->RtpSocket();
    ASSERT_GE(rtp, 0);
    const std::string port = std::to_string(localPortOf(rtp));
    // Slot 0 mirrors the RTSP socket and slot 1 the RTP socket. Both must follow the engine when
    // it opens and closes them.
    EXPECT_EQ(socketSlots[0].load(), engine->RtspSocket());
    EXPECT_EQ(socketSlots[1].load(), rtp);
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    ASSERT_TRUE(run([&] { return engine->Pause(); }));
    ASSERT_TRUE(run([&] { return engine->SendCaptureTriggerReturnCode(-7); }));
    ASSERT_TRUE(run([&] { return engine->Close(); }));

    const std::string url = streamUrl();
    // Spaces before line ends, bare line feeds and the missing space after some colons are part of
    // the expected bytes and must not be tidied. Content-Length counts the body with its own line
    // end: 10 + 1 + 8 + 2 = 21 for the two names, and 16 for the status line.
    const std::vector<std::string> expected{
        "OPTIONS 127.0.0.1 RTSP/1.0 \r\nCSeq: 1\r\nUser-Agent: RTSP-Client program/0.1 (Windows)\r\n\r\n",
        "DESCRIBE " + url + " RTSP/1.0 \r\nCSeq: 2\r\nAccept: application/sdp;\n\r\n\r\n",
        "SETUP " + url + " RTSP/1.0 \r\nCSeq: 3\r\nTransport: rtp/avp;port=" + port + "\r\n\r\n",
        "GET_PARAMETER " + url + " RTSP/1.0 \r\nCSeq: 4\r\nContent-Length: 21\r\nContent-type:text/parameters\r\n\r\n"
        "RecTrigger\nHostName\r\n",
        "PLAY " + url + " RTSP/1.0 \r\nCSeq: 5\r\nSession:20240611\r\nRange: smpte=00:00:00-\n\r\n\r\n",
        "PAUSE * RTSP/1.0 \r\nCSeq: 6\r\n\r\n",
        "SET_PARAMETER " + url + " RTSP/1.0 \r\nCSeq: 7\r\nContent-Length: 16\r\nContent-type:text/parameters\r\n\r\n"
        "RespStatus: -7\r\n",
        "TEARDOWN * RTSP/1.0 \r\nCSeq: 8\r\n\r\n",
    };
    const std::vector<std::string> got = requestBytes();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "request " << i;
    // On the wire, each parameter body is followed by one more CR LF.
    std::string wire;
    // rfind with position 0 tests for a prefix, so just the two requests with a body get the extra
    // line end, which Content-Length does not count.
    for (const std::string& r : expected)
        wire += r + (r.rfind("GET_PARAMETER", 0) == 0 || r.rfind("SET_PARAMETER", 0) == 0 ? "\r\n" : "");
    // All eight requests must have travelled over a single connection.
    ASSERT_EQ(server.connectionBytes().size(), 1u);
    EXPECT_EQ(server.connectionBytes()[0], wire);
    EXPECT_EQ(server.lastRespStatus(), -7);

    EXPECT_EQ(engine->GetSessionState(), CRtspComm::kInit);
    EXPECT_EQ(engine->GetResultCode(), CRtspComm::kTeardownAccepted);
    EXPECT_EQ(engine->RtspSocket(), -1);
    EXPECT_EQ(engine->RtpSocket(), -1);
    EXPECT_EQ(socketSlots[0].load(), -1);
    EXPECT_EQ(socketSlots[1].load(), -1);
    // The description learned from the DESCRIBE reply stays readable after the session is closed.
    const StreamDescription d = engine->Description();
    EXPECT_EQ(d.payloadType, 101);
    EXPECT_EQ(d.maxBitRate, 512000);
    EXPECT_EQ(d.maxPktSize, 1450);
}

TEST_F(EngineTest, TheRtpSocketHasTheLargeReceiveBuffer)
{
    ASSERT_TRUE(connect());
    // The same request on a fresh socket shows what the system grants.
    const int reference = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The system may cap or adjust the size, so the engine's socket is compared with one that made
    // the same request, not with this constant.
    const int size = CRtspComm::kRtpReceiveBuffer;
    ::setsockopt(reference, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    EXPECT_EQ(receiveBufferOf(engine->RtpSocket()), receiveBufferOf(reference));
    ::close(reference);
}

// A connect and a close take five requests, so two sessions use 1 to 10. The third connect sends
// four, numbered 65534, 65535, 0 and 1.
TEST_F(EngineTest, CSeqContinuesAcrossConnectsAndWrapsAfter65535)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Close(); }));
    ASSERT_TRUE(server.waitForConnections(1, 2s));
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Close(); }));
    engine->SetNextCSeq(65534);
    ASSERT_TRUE(connect()) << "the replies with CSeq 0 and 1 match across the wrap";
    std::vector<std::uint32_t> cseqs;
    // 99999 lies outside the 16-bit range, so a request without a CSeq cannot match an expected
    // number.
    for (const sim::WireMessage& m : server.requests())
        cseqs.push_back(m.cseq.value_or(99999));
    const std::vector<std::uint32_t> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 65534, 65535, 0, 1};
    EXPECT_EQ(cseqs, expected);
}

TEST_F(EngineTest, TheRequestFileComesFromTheIniFileAndIsKept)
{
    {
        // The inner scope closes the file before the connect reads it. Section and key are in
        // lower case here, which the engine must accept.
        std::ofstream ini(iniFolder.path() / "RtspComm.ini");
        ini << "[rtspcomm]\nreqfile=live/cam1.asf\n";
    }
    ASSERT_TRUE(connect());
    EXPECT_EQ(engine->RequestFile(), "live/cam1.asf");
    {
        // The file changes while the session is open; the later connect must still ask for the
        // first name.
        std::ofstream ini(iniFolder.path() / "RtspComm.ini");
        ini << "[RtspComm]\nReqFile=other.asf\n";
    }
    ASSERT_TRUE(run([&] { return engine->Close(); }));
    ASSERT_TRUE(connect());
    const auto requests = server.requests();
    // The first session sends five requests, at 0 to 4, so the second session's OPTIONS is at 5
    // and its DESCRIBE at 6.
    ASSERT_GE(requests.size(), 7u);
    EXPECT_EQ(requests[1].uri, "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/live/cam1.asf");
    EXPECT_EQ(requests[6].uri, requests[1].uri) << "read once for the engine's life";
}

// The terminating zero counts towards the size: 6 leaves room for cam-0, and 1 gives an empty
// string.
TEST_F(EngineTest, ConnectCopiesAtMostSizeMinusOneCharactersOfTheHostName)
{
    const struct {
        std::size_t size;
        const char* expected;
    } cases[] = {{1, ""}, {4, "cam"}, {6, "cam-0"}, {7, "cam-01"}, {128, "cam-01"}};
    for (const auto& c : cases) {
        // Two bytes more than the largest size, so that buffer[128] still exists for the check
        // behind the buffer.
        char buffer[130];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        ASSERT_TRUE(connect(0, buffer, c.size)) << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "nothing written past the buffer of " << c.size;
        // Without the close, the next connect would find the session open and start no new chain.
        ASSERT_TRUE(run([&] { return engine->Close(); }));
    }
    ASSERT_TRUE(connect(0, nullptr, 10)) << "no buffer: nothing copied";
}

TEST_F(EngineTest, AConnectWhileConnectedChangesNothing)
{
    ASSERT_TRUE(connect());
    const int rtsp = engine->RtspSocket();
    EXPECT_TRUE(connect()) << "still Ready";
    EXPECT_EQ(engine->RtspSocket(), rtsp);
    // Four requests are one chain: OPTIONS, DESCRIBE, SETUP and GET_PARAMETER.
    EXPECT_EQ(server.requests().size(), 4u) << "no second chain";
    EXPECT_EQ(server.connectionsAccepted(), 1u);
}

struct ChainFault {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    sim::StepFault fault;
    bool connected;
    // Compared only when the connect is expected to fail; rows that connect carry 0 here.
    int result;
    // In the rows that need it, this is the place of the faulty request in the chain: 1 for
    // OPTIONS, 2 for DESCRIBE and 4 for GET_PARAMETER.
    std::size_t requestsBeforeDeadline;  // 0: no deadline needed
    // Whether the engine must report the connection as closed. This is checked in both directions,
    // so an unexpected notice fails the row too.
    bool closedNotice;
};

// Test output names the row, not its bytes.
void PrintTo(const ChainFault& c, std::ostream* os)
{
    *os << c.name;
}

// Each row runs with its own EngineTest fixture, so faults and notices do not carry over to the
// next.
class ChainFaultTable : public EngineTest, public ::testing::WithParamInterface<ChainFault> {};

TEST_P(ChainFaultTable, EndsWithItsCode)
{
    const ChainFault& c = GetParam();
    // The fault has to be in place before the connect, because the whole chain runs inside that
    // call.
    server.addFault(c.fault);
    EXPECT_EQ(connect(c.requestsBeforeDeadline), c.connected);
    if (!c.connected)
        EXPECT_EQ(engine->GetResultCode(), c.result);
    EXPECT_EQ(engine->GetSessionState(), c.connected ? CRtspComm::kReady : CRtspComm::kInit);
    const bool closed = std::find(notices.begin(), notices.end(), CRtspComm::kNoticeConnectionClosed) != notices.end();
    EXPECT_EQ(closed, c.closedNotice);
    if (c.closedNotice) {
        EXPECT_EQ(engine->RtspSocket(), -1);
        EXPECT_EQ(socketSlots[0].load(), -1);
    }
    // Whatever happened, the engine connects again afterwards.
    server.clearFaults();
    // A row that connected is already Ready; a failed one must reach Ready through a second chain
    // without the fault.
    if (!c.connected)
        ASSERT_TRUE(connect()) << "a new chain after the failed one";
    EXPECT_EQ(engine->GetSessionState(), CRtspComm::kReady);
}

using K = sim::StepFaultKind;

// The rows fall into three groups. A refusal or an unusable description ends with 101, and status
// 203 counts as a refusal. A reply that never arrives, has the wrong CSeq, is oversized or is cut
// off by a close ends with 104. The remaining rows are odd replies that the engine must get past
// and still connect.
INSTANTIATE_TEST_SUITE_P(
    Engine, ChainFaultTable,
    ::testing::Values(
        ChainFault{"optionsRefused", {"OPTIONS", K::Refuse, 404}, false, 101, 0, false},
        ChainFault{"describeRefused", {"DESCRIBE", K::Refuse, 404}, false, 101, 0, false},
        ChainFault{"describeStatus203", {"DESCRIBE", K::Refuse, 203}, false, 101, 0, false},
        ChainFault{"setupRefused", {"SETUP", K::Refuse, 461}, false, 101, 0, false},
        ChainFault{"getParameterRefused", {"GET_PARAMETER", K::Refuse, 451}, false, 101, 0, false},
        ChainFault{"otherContentType", {"DESCRIBE", K::OtherContentType}, false, 101, 0, false},
        ChainFault{"audioMedia", {"DESCRIBE", K::AudioMedia}, false, 101, 0, false},
        ChainFault{"noMaxBitRate", {"DESCRIBE", K::NoMaxBitRate}, false, 101, 0, false},
        ChainFault{"describeWrongCSeq", {"DESCRIBE", K::WrongCSeq}, false, 104, 2, false},
        ChainFault{"describeSilence", {"DESCRIBE", K::Silence}, false, 104, 2, false},
        ChainFault{"getParameterSilence", {"GET_PARAMETER", K::Silence}, false, 104, 4, false},
        ChainFault{"closedAtOptions", {"OPTIONS", K::Close}, false, 104, 1, true},
        ChainFault{"oversizeDescribeReply", {"DESCRIBE", K::Oversize}, false, 104, 2, true},
        ChainFault{"badContentLengthDropped", {"DESCRIBE", K::BadContentLength}, true, 0, 0, false},
        ChainFault{"longFirstLineDropped", {"SETUP", K::LongFirstLine}, true, 0, 0, false},
        ChainFault{"splitReply", {"DESCRIBE", K::SplitReply}, true, 0, 0, false},
        ChainFault{"joinedReplyAndRequest", {"OPTIONS", K::JoinedReply}, true, 0, 0, false},
        ChainFault{"bareLineFeedReplies", {"", K::BareLineFeeds, 0, -1}, true, 0, 0, false},
        ChainFault{"manyHeaderLines", {"", K::ManyHeaderLines, 0, -1}, true, 0, 0, false},
        ChainFault{"longHeaderLine", {"", K::LongHeaderLine, 0, -1}, true, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AHostNameIsResolvedAndSentAsGiven)
{
    // "localhost" comes from the hosts file; no name server is asked.
    ASSERT_TRUE(run([&] { return engine->Connect("localhost", server.port(), 0, 0, nullptr, 0); }));
    // The name itself must appear in the OPTIONS line and in the URL, not the address it resolves
    // to.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].firstLine, "OPTIONS localhost RTSP/1.0 ");
    EXPECT_EQ(requests[1].uri, "rtsp://localhost:" + std::to_string(server.port()) + "/rtsp.asf");
}

// Three ways to be refused: a port without a listener, port 0, and a local RTSP port that is
// already taken. All must give the same code and leave no socket behind.
TEST_F(EngineTest, ARefusedConnectionLeavesTheSocketCode)
{
    // A port where nothing listens: bound, never listening.
    const int holder = loopbackTcpSocket();
    // The holder keeps the port bound during the test, so no other process can start listening on
    // it.
    ASSERT_GE(holder, 0);
    const std::uint16_t port = localPortOf(holder);
    const struct {
        std::uint16_t port;
        std::uint16_t localRtspPort;
    } cases[] = {{port, 0}, {0, 0}, {port, port}};
    for (const auto& c : cases) {
        EXPECT_FALSE(run([&] { return engine->Connect("127.0.0.1", c.port, c.localRtspPort, 0, nullptr, 0); }));
        EXPECT_EQ(engine->GetResultCode(), kSockConnectionRefused) << c.port << " " << c.localRtspPort;
        EXPECT_EQ(engine->RtspSocket(), -1);
    }
    ::close(holder);
    // The count advances with requests, so a connect that fails before the first one leaves it at
    // its start value.
    EXPECT_EQ(engine->NextCSeq(), 1) << "no request went out";
}

TEST_F(EngineTest, AnUnusableLocalRtspPortIsRetriedWithoutIt)
{
    // The local port is taken by a listening socket: the bind fails and is
    // ignored, or the connect from it fails and is repeated without it.
    const int taken = loopbackTcpSocket();
    ASSERT_GE(taken, 0);
    // Listening makes the port firmly occupied, while the server is still reachable from any other
    // local port.
    ASSERT_EQ(::listen(taken, 1), 0);
    const std::uint16_t port = localPortOf(taken);
    EXPECT_TRUE(run([&] { return engine->Connect("127.0.0.1", server.port(), port, 0, nullptr, 0); }));
    ::close(taken);
}

TEST_F(EngineTest, ALocalRtpPortIsUsedAndAnUnusableOneReplacedByAnyPort)
{
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    // The port is left at 0, so the system picks a free one; it is read back and the socket closed
    // to get a number that is very likely free.
    a.sin_family = AF_INET;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const auto busy = static_cast<std::uint16_t>(localPortOf(taken));
    ::close(taken);
    // Now free: used as asked.
    EXPECT_TRUE(run([&] { return engine->Connect("127.0.0.1", server.port(), 0, busy, nullptr, 0); }));
    EXPECT_EQ(localPortOf(engine->RtpSocket()), busy);
    // The engine must let go of the port first, or the bind of the holder below would fail.
    ASSERT_TRUE(run([&] { return engine->Close(); }));
    // Taken: any other port.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    a.sin_port = htons(busy);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_TRUE(run([&] { return engine->Connect("127.0.0.1", server.port(), 0, busy, nullptr, 0); }));
    // The connect succeeds all the same, and the engine reports the port it really got.
    EXPECT_NE(localPortOf(engine->RtpSocket()), busy);
    EXPECT_GT(localPortOf(engine->RtpSocket()), 0);
    ::close(holder);
}

TEST_F(EngineTest, AConnectThatNeverCompletesEndsWithTheTimeOutCode)
{
    // A listener with a full backlog that accepts nothing: the system drops
    // further connection requests, so the engine's connect stays pending.
    const int listener = loopbackTcpSocket();
    ASSERT_GE(listener, 0);
    // A backlog of 0 keeps the queue as short as the system allows, so a few connections fill it.
    ASSERT_EQ(::listen(listener, 0), 0);
    const std::uint16_t port = localPortOf(listener);
    const sockaddr_in a = loopbackAddress(port);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a connect that finds the queue full would otherwise hold up the
        // test itself.
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    // Gives the fillers time to take up the queue before the engine tries.
    std::this_thread::sleep_for(100ms);
    // Connect blocks until it succeeds or times out, so it runs on another thread while this one
    // moves the clock.
    auto result = std::async(std::launch::async,
                             [&] { return engine->Connect("127.0.0.1", port, 0, 0, nullptr, 0); });
    // Lets the engine get as far as waiting for the connection; moving the clock before that would
    // not count towards its time-out.
    std::this_thread::sleep_for(200ms);
    // A result this early means the queue did not hold the connect back, so the time-out cannot be
    // tested here. The sockets and a session that may have opened are closed before skipping.
    if (result.wait_for(0ms) == std::future_status::ready) {
        const bool connected = result.get();
        for (int f : fillers)
            ::close(f);
        ::close(listener);
        if (connected)
            run([&] { return engine->Close(); }, 1);
        GTEST_SKIP() << "this system completed the connect at once (result " << engine->GetResultCode() << ")";
    }
    // The time-out runs on the fixture's clock, so 21 seconds pass at once and the test does not
    // really wait that long.
    clock.advance(21s);
    // Checking for completion first keeps get() from blocking for good if the time-out does not
    // fire.
    EXPECT_TRUE(waitUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_FALSE(result.get());
    EXPECT_EQ(engine->GetResultCode(), kSockTimedOut);
    EXPECT_EQ(engine->RtspSocket(), -1);
    for (int f : fillers)
        ::close(f);
    ::close(listener);
}

}  // namespace
}  // namespace enginetest
