// The engine and its parsers against a real RTSP server: gst-rtsp-server on
// loopback (engine_real_server.py), serving "/rtsp.asf" as MPEG-4 with RTP
// payload type 96. The tests skip, naming the missing Debian packages, when
// it is not installed.
//
// That server is no server of the dialect: it refuses the dialect's request
// line (the blank before CR LF) with a 400 that has no CSeq and closes, so
// the engine's connect ends on its deadline. The replies to requests this
// test sends itself (the dialect's texts with a plain request line, and
// standard ones) are fed to the engine's framing, reply, SDP and session
// readers.

#include "engine_fixture.h"

#include "stream/rtsp/rtsp_framing.h"
#include "stream/rtsp/rtsp_sdp.h"

#include "loopback_sockets.h"
#include "real_rtsp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace enginetest {
namespace {

// The engine's server script on loopback.
class RealServer : public kdtest::RealRtspServer {
public:
    RealServer() : RealRtspServer(KD_ENGINE_REAL_SERVER_SCRIPT, {"--lifetime", "80"}) {}
};

// One connection that sends a text and reads whole messages back with the
// engine's framing.
struct Exchange {
    std::vector<std::string> messages;  // each whole message
    bool closed = false;
};

Exchange exchange(std::uint16_t port, const std::string& request, std::size_t wanted)
{
    Exchange out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = rtsptest::loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        out.closed = true;
        return out;
    }
    std::string buffer;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (out.messages.size() < wanted && std::chrono::steady_clock::now() < end) {
        const Frame f = frameMessage(buffer);
        if (f.status == FrameStatus::Complete) {
            out.messages.push_back(buffer.substr(f.skipped, f.size));
            buffer.erase(0, f.skipped + f.size);
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            out.closed = true;
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

struct Parsed {
    std::optional<std::uint32_t> status;
    std::optional<std::uint32_t> cseq;
    std::string headers;
    std::string body;
};

Parsed parse(const std::string& message)
{
    const Frame f = frameMessage(message);
    return {replyStatus(f.firstLine), messageCSeq(f.headers), std::string(f.headers), std::string(f.body)};
}

class EngineRealServerTest : public EngineTest {
protected:
    void SetUp() override
    {
        if (const auto missing = kdtest::RealRtspServer::missingPackages(KD_ENGINE_REAL_SERVER_SCRIPT))
            KD_MISSING_TOOL() << "gst-rtsp-server is not usable here (" << *missing << ")";
        EngineTest::SetUp();
    }
};

TEST_F(EngineRealServerTest, TheDialectsRequestLineDrawsA400AndTheConnectEndsOnItsDeadline)
{
    RealServer real;
    ASSERT_NE(real.port(), 0);
    auto result = std::async(std::launch::async,
                             [&] { return engine->Connect("127.0.0.1", real.port(), 0, 0, nullptr, 0); });
    EXPECT_TRUE(waitUntil([&] { return !notices.empty(); }, 15s)) << "the server closes the connection";
    EXPECT_EQ(notices, std::vector<int>{CRtspComm::kNoticeConnectionClosed});
    EXPECT_EQ(engine->GetSessionState(), CRtspComm::kInit);
    clock.advance(21s);
    EXPECT_TRUE(waitUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_FALSE(result.get());
    EXPECT_EQ(engine->GetResultCode(), CRtspComm::kChainTimedOut);
    EXPECT_EQ(engine->RtspSocket(), -1);
    EXPECT_EQ(socketSlots[0].load(), -1);
}

TEST_F(EngineRealServerTest, ItsRepliesFeedTheEnginesReaders)
{
    RealServer real;
    ASSERT_NE(real.port(), 0);
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(real.port()) + "/rtsp.asf";
    const std::string agent = "User-Agent: RTSP-Client program/0.1 (Windows)\r\n";

    struct Case {
        const char* name;
        std::string request;
        std::vector<std::optional<std::uint32_t>> statuses;  // of the messages read
        std::vector<std::optional<std::uint32_t>> cseqs;
    };
    const Case cases[] = {
        {"dialectOptions", "OPTIONS 127.0.0.1 RTSP/1.0 \r\nCSeq: 1\r\n" + agent + "\r\n", {400u}, {std::nullopt}},
        {"plainOptionsWithAnAddress", "OPTIONS 127.0.0.1 RTSP/1.0\r\nCSeq: 1\r\n" + agent + "\r\n", {400u}, {1u}},
        {"plainOptionsWithTheUrl", "OPTIONS " + url + " RTSP/1.0\r\nCSeq: 1\r\n" + agent + "\r\n", {200u}, {1u}},
        {"dialectSetupTransport", "SETUP " + url + "/stream=0 RTSP/1.0\r\nCSeq: 3\r\nTransport: rtp/avp;port=40000\r\n\r\n",
         {461u}, {3u}},
        {"dialectPlayWithAnUnknownSessionAndAStrayCrLf",
         "PLAY " + url + " RTSP/1.0\r\nCSeq: 5\r\nSession:12345\r\nRange: smpte=00:00:00-\n\r\n\r\n"
         "OPTIONS " + url + " RTSP/1.0\r\nCSeq: 6\r\n\r\n", {454u, 400u},
         {5u, std::nullopt}},
        {"dialectGetParameter",
         "GET_PARAMETER " + url + " RTSP/1.0\r\nCSeq: 6\r\nContent-Length: 21\r\nContent-type:text/parameters\r\n\r\n"
         "RecTrigger\nHostName\r\n",
         {451u}, {6u}},
        {"dialectSetParameter",
         "SET_PARAMETER " + url + " RTSP/1.0\r\nCSeq: 7\r\nContent-Length: 15\r\nContent-type:text/parameters\r\n\r\n"
         "RespStatus: 0\r\n",
         {451u}, {7u}},
    };
    for (const Case& c : cases) {
        const Exchange e = exchange(real.port(), c.request, c.statuses.size());
        ASSERT_EQ(e.messages.size(), c.statuses.size()) << c.name;
        for (std::size_t i = 0; i < e.messages.size(); ++i) {
            const Parsed p = parse(e.messages[i]);
            EXPECT_EQ(p.status, c.statuses[i]) << c.name << " " << i;
            EXPECT_EQ(p.cseq, c.cseqs[i]) << c.name << " " << i;
            // A reply without CSeq never matches the engine's last request.
            if (!c.cseqs[i])
                EXPECT_FALSE(p.cseq.has_value()) << e.messages[i];
        }
    }

    // DESCRIBE (the dialect's text with a plain request line): a standard
    // description the engine accepts, payload type 96, no rates needed.
    const Exchange describe =
        exchange(real.port(), "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 2\r\nAccept: application/sdp;\n\r\n\r\n", 1);
    ASSERT_EQ(describe.messages.size(), 1u);
    const Parsed d = parse(describe.messages[0]);
    EXPECT_EQ(d.status, 200u);
    EXPECT_EQ(d.cseq, 2u);
    EXPECT_TRUE(isSdpContentType(d.headers)) << d.headers;
    EXPECT_NE(d.body.find("m=video 0 RTP/AVP 96"), std::string::npos) << d.body;
    const SdpResult sdp = parseSdp(d.body);
    EXPECT_TRUE(sdp.accepted) << sdp.alert;
    EXPECT_EQ(sdp.description.payloadType, 96);

    // A standard SETUP: 200 with a Session id that is not a decimal number.
    const Exchange setup = exchange(
        real.port(), "SETUP " + url + "/stream=0 RTSP/1.0\r\nCSeq: 4\r\nTransport: RTP/AVP;unicast;client_port=40000-40001\r\n\r\n", 1);
    ASSERT_EQ(setup.messages.size(), 1u);
    const Parsed s = parse(setup.messages[0]);
    EXPECT_EQ(s.status, 200u);
    const auto session = headerValue(s.headers, "Session", true);
    ASSERT_TRUE(session.has_value()) << s.headers;
    EXPECT_FALSE(std::all_of(session->begin(), session->end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        << *session;
    const auto number = leadingNumber(*session);
    if (number)  // only a leading run of digits is ever read
        EXPECT_EQ(std::to_string(*number), std::string(*session).substr(0, std::to_string(*number).size()));
}

}  // namespace
}  // namespace enginetest
