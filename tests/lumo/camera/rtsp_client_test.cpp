// The camera RTSP client against a scripted RTSP server on loopback: the
// request texts of both dialects, the CSeq and session handling, the replies
// it takes and the ones it refuses (refusals, broken, oversize, endless and
// missing replies), and the connect.

#include "lumo/camera/camera_rtsp_client.h"
#include "platform/net/tcp_listener.h"
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumo {
// Test names show the dialect's name.
void PrintTo(RtspDialect dialect, std::ostream* os)
{
    *os << (dialect == RtspDialect::CameraControl ? "CameraControl" : "StreamingControl");
}
}  // namespace lumo

namespace {

using namespace std::chrono_literals;
using lumo::CameraRtspClient;
using lumo::RtspDialect;
using platform::net::Endpoint;
using Clock = std::chrono::steady_clock;

// The default for a client and for a reply case. A case whose reply never comes makes the client
// wait this long, so the endless cases pass 250 instead.
constexpr int kReplyTimeoutMs = 1000;

// What the server does after it has read one request: wait, send `reply`
// ("{cseq}" stands for the request's CSeq), then carry on as `then` says.
struct Step {
    // Acted on once the reply, and `later` if there is any, has been sent.
    enum Then {
        Stay,         // read the next request
        Close,        // close the connection in order
        Reset,        // abort the connection (the client sees a reset)
        EndlessLines, // send header lines until the client goes away
        EndlessLine,  // send one line that never ends
    };
    // Not explicit, and with defaults for all but the text, so that a script can write a step as a
    // braced string.
    Step(std::string replyText, Then thenWhat = Stay, std::chrono::milliseconds wait = {})
        : reply(std::move(replyText)), then(thenWhat), delay(wait)
    {
    }
    // More bytes, sent `after` the reply.
    Step& followedBy(std::string text, std::chrono::milliseconds after)
    {
        // The wait counts from the end of sending the reply. An empty text switches the second
        // part off, as run() tests `later` for being empty. Returning the step lets it be built
        // inside an initializer list.
        later = std::move(text);
        laterDelay = after;
        return *this;
    }

    // An empty text puts no bytes on the wire; the Silent case keeps the client waiting that way.
    std::string reply;
    Then then = Stay;
    std::chrono::milliseconds delay{0};
    std::string later;
    std::chrono::milliseconds laterDelay{0};
};

// A view, not a copy: the string must outlive its use. A temporary passed within the same sendAll
// call lives long enough.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string withCSeq(std::string text, const std::string& cseq)
{
    // The 6 is the length of "{cseq}". The search goes on from the start of the inserted text,
    // which must therefore not hold the placeholder itself, or the loop would not end. "CSeq:
    // {cseq}" with "3" becomes "CSeq: 3".
    for (std::size_t at = text.find("{cseq}"); at != std::string::npos; at = text.find("{cseq}", at))
        text.replace(at, 6, cseq);
    return text;
}

// A one-connection RTSP server that answers by script and records the
// requests. Its thread ends when the script is done and the client has gone,
// or at destruction.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<Step> steps) : steps_(std::move(steps))
    {
        // Port 0 lets the system choose a free port. Listening starts before the thread does, so a
        // client may connect as soon as the constructor returns; the connection waits in the queue
        // until run() accepts it.
        if (!listener_.listen(Endpoint{platform::net::kLoopback, 0}))
            ADD_FAILURE() << "cannot listen";
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ~ScriptedServer()
    {
        // The accept and receive loops notice the stop within about 50 ms. A step's waits and
        // sends do not look at it, so the join can take as long as they do.
        thread_.request_stop();
        thread_.join();
    }

    // Needs a listen that succeeded, since the endpoint is dereferenced unchecked.
    std::uint16_t port() const { return listener_.localEndpoint()->port; }
    std::vector<std::string> requests() const
    {
        // Returns a copy, because the server thread may add a request while the test looks at the
        // list.
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // One request up to its empty line; nothing when the client went away.
    std::optional<std::string> readRequest(platform::net::TcpSocket& socket, std::stop_token stop)
    {
        // Bytes left over from the last call are looked at before the socket is read. Requests are
        // taken to have no body: whatever follows the empty line counts as the start of the next
        // request.
        while (!stop.stop_requested()) {
            // Searched from the start each time, because the four bytes of the empty line may be
            // split over two receives.
            const std::size_t end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::string request = pending_.substr(0, end + 4);
                pending_.erase(0, end + 4);
                return request;
            }
            std::uint8_t chunk[1024];
            // A short wait, so that a stop is noticed while the client is quiet. A time-out just
            // goes round again; any other failure means that the connection has ended.
            const auto got = socket.receive(chunk, 50ms);
            if (got.ok())
                pending_.append(reinterpret_cast<const char*>(chunk), got.size);
            else if (got.status != platform::net::IoStatus::Timeout)
                return std::nullopt;
        }
        return std::nullopt;
    }

    void run(std::stop_token stop)
    {
        std::optional<platform::net::TcpSocket> socket;
        // Ends the thread by itself when no client ever connects.
        const auto acceptBy = Clock::now() + 10s;
        while (!socket && !stop.stop_requested() && Clock::now() < acceptBy)
            socket = listener_.accept(50ms);
        if (!socket)
            return;
        // `i` numbers the requests, and steps are matched to them by position, whatever the method
        // of the request.
        for (std::size_t i = 0;; ++i) {
            const std::optional<std::string> request = readRequest(*socket, stop);
            if (!request)
                return;
            {
                // Recorded before the reply goes out, so a test that has received the reply to a
                // request finds that request in requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(*request);
            }
            // Requests beyond the script are recorded but get no answer, and reading goes on until
            // the client leaves.
            if (i >= steps_.size())
                continue;
            const Step& step = steps_[i];
            std::string cseq;
            // Takes the text between "CSeq: ", 6 characters long, and the end of the line: "CSeq:
            // 12\r\n" gives "12". A request without the header leaves it empty.
            if (const std::size_t at = request->find("CSeq: "); at != std::string::npos)
                cseq = request->substr(at + 6, request->find("\r\n", at) - at - 6);
            // The client's reply time-out is already running during this wait, which is how a
            // script makes a reply late.
            std::this_thread::sleep_for(step.delay);
            // The result is not looked at: if the client has gone, the next read ends the loop.
            socket->sendAll(bytesOf(withCSeq(step.reply, cseq)), 2s);
            if (!step.later.empty()) {
                std::this_thread::sleep_for(step.laterDelay);
                socket->sendAll(bytesOf(withCSeq(step.later, cseq)), 2s);
            }
            switch (step.then) {
            case Step::Stay:
                break;
            case Step::Close:
                // Ends the sending side alone, so the client reads whatever was sent and then the
                // end of the stream. The socket stays open for reading meanwhile, because closing
                // it with unread bytes could reset the connection and turn the expected -54 into
                // -55.
                socket->shutdownWrite();
                readRequest(*socket, stop);  // until the client goes away
                return;
            case Step::Reset: {
                // Lingering switched on with a time of zero makes close() send a reset instead of
                // an orderly end.
                const linger abort{1, 0};
                ::setsockopt(socket->fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                socket->close();
                return;
            }
            case Step::EndlessLines:
            case Step::EndlessLine: {
                // Whole filler lines without an empty line keep the head open; the other text has
                // no line end at all, so that one line keeps growing.
                const std::string more = step.then == Step::EndlessLines ? "X-Filler: 0123456789\r\n" : "abcdefghij";
                // Also ends when the client stops reading and a send cannot finish within its
                // second.
                while (!stop.stop_requested() && socket->sendAll(bytesOf(more), 1s).ok()) {
                }
                return;
            }
            }
        }
    }

    // Not changed after construction, so the server thread reads it without the lock.
    std::vector<Step> steps_;
    platform::net::TcpListener listener_;
    // Bytes received but not yet returned as a request. Used by the server thread alone, so it
    // needs no lock.
    std::string pending_;
    // Guards `requests_`; mutable because requests() is const.
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    // Declared last, so that everything the thread uses is built before it and destroyed after it.
    std::jthread thread_;
};

// A failed connect is reported with EXPECT, since ASSERT cannot return from a function with a
// result; the caller gets the client even then.
std::unique_ptr<CameraRtspClient> connectedClient(const ScriptedServer& server,
                                                  RtspDialect dialect = RtspDialect::CameraControl,
                                                  int replyTimeoutMs = kReplyTimeoutMs)
{
    auto client = std::make_unique<CameraRtspClient>(dialect, "rtsptest");
    client->setCloseWaits(0ms, 0ms);
    client->SetReplyTimeout(replyTimeoutMs);
    EXPECT_EQ(client->RtspConnect("127.0.0.1", server.port()), 0);
    return client;
}

// Uses the client's own address and port texts, so it needs a connected client. Returns the
// client's result: 0, or a negative code.
int describe(CameraRtspClient& client, std::string* sdp = nullptr)
{
    return client.RtspDescribe(client.addressText(), client.portText(), "rtsp.mpg", sdp);
}

int setup(CameraRtspClient& client, lumo::RtspSetupResult& result, std::string_view session = "")
{
    return client.RtspSetup(client.addressText(), client.portText(), "rtsp.mpg", "0", session, 6970, result);
}

// ---------------------------------------------------------------------------
// Replies to a DESCRIBE and what the client makes of them.

struct ReplyCase {
    // The defaults let a table row leave out the body and the time-out.
    ReplyCase(std::string caseName, Step replyStep, int camera, int streaming, std::string body = {},
              int timeoutMs = kReplyTimeoutMs)
        : name(std::move(caseName)), step(std::move(replyStep)), cameraResult(camera), streamingResult(streaming),
          sdp(std::move(body)), replyTimeoutMs(timeoutMs)
    {
    }
    // Becomes part of a test name, so it has to be unique in the table and made of letters, digits
    // and underscores.
    std::string name;
    Step step;
    // The expected results for the two dialects: 0 for success, otherwise the client's negative
    // code.
    int cameraResult;
    int streamingResult;
    std::string sdp;  // the body handed out on success
    int replyTimeoutMs;
};

// Test names show the case's name, not its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// 17 bytes, 5 for the first line and 12 for the second; the "Content-length: 17" in the table
// depends on it.
const std::string kSdp = "v=0\r\ns=rtsp.mpg\r\n";

std::vector<ReplyCase> replyCases()
{
    const std::string ok = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n";
    std::string longBody;
    // The numbered lines differ from one another, so a body with a piece missing or moved would
    // not compare equal.
    for (int i = 0; longBody.size() < 100000; ++i)
        longBody += "a=x-line:" + std::to_string(i) + "\r\n";
    // The loop overshoots a little; the cut makes the length match the announced 100000 exactly.
    longBody.resize(100000);
    std::string manyLines;
    for (int i = 0; i < 200; ++i)
        manyLines += "X-Extra-" + std::to_string(i) + ": " + std::to_string(i * 7) + "\r\n";
    // A row holds the name, the step, the camera and streaming results, the body and the time-out.
    // -54 stands for a reply that ends or runs out of time before its head is complete, -55 for a
    // reset and -56 for a head that cannot be accepted. The request has CSeq 1: a reply numbered 0
    // is passed over, so the 404 behind it gives -404, while one numbered 99 gives -56.
    std::vector<ReplyCase> cases{
        {"Good", {ok + "Content-Type: application/sdp\r\nContent-length: 17\r\n\r\n" + kSdp}, 0, 0, "v=0\r\ns=rtsp.mpg\r\n"},
        {"HeaderNamesInAnyCase", {ok + "content-LENGTH: 17\r\n\r\n" + kSdp}, 0, 0, "v=0\r\ns=rtsp.mpg\r\n"},
        {"NoContent", {"RTSP/1.0 204 No Content\r\nCSeq: {cseq}\r\n\r\n"}, 0, 0},
        {"BareLineFeeds", {"RTSP/1.0 200 OK\nCSeq: {cseq}\nContent-length: 4\n\nv=0\n"}, 0, 0, "v=0\n"},
        {"LinesBeforeTheStatusLineAreSkipped", {"hello\r\n\r\n" + ok + "\r\n"}, 0, 0},
        {"MissingCSeqIsTakenAsTheAnswer", {"RTSP/1.0 200 OK\r\n\r\n"}, 0, 0},
        {"StaleCSeqIsSkipped", {"RTSP/1.0 200 OK\r\nCSeq: 0\r\n\r\nRTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\n\r\n"}, -404, -404},
        {"WrongCSeq", {"RTSP/1.0 200 OK\r\nCSeq: 99\r\n\r\n"}, -56, -56},
        {"CSeqNotANumber", {"RTSP/1.0 200 OK\r\nCSeq: one\r\n\r\n"}, -56, -56},
        {"StatusNotANumber", {"RTSP/1.0 2x0 OK\r\nCSeq: {cseq}\r\n\r\n"}, -56, -56},
        {"StatusLineCut", {"RTSP/1.0 20\r\n\r\n"}, -56, -56},
        {"TruncatedHead", {"RTSP/1.0 200 OK\r\nCSe", Step::Close}, -54, -54},
        // Long replies are read to their end: the body is cut at what the
        // client keeps, a long line keeps its beginning, extra header lines
        // are read past. Only a reply that never ends fails, as one that
        // never comes.
        {"LongBodyIsCut", {ok + "Content-length: 100000\r\n\r\n" + longBody}, 0, 0,
         longBody.substr(0, lumo::RtspReplyLimits::kMaxBody)},
        {"ManyHeaderLines", {ok + manyLines + "Content-length: 17\r\n\r\n" + kSdp}, 0, 0, kSdp},
        {"LongHeaderLine", {ok + "X-Long: " + std::string(5000, 'L') + "\r\nContent-length: 17\r\n\r\n" + kSdp}, 0,
         0, kSdp},
        {"LongLinesBeforeTheStatusLine",
         {std::string(5000, 'J') + "\r\n" + std::string(20000, 'K') + "\r\n" + ok + "Content-length: 17\r\n\r\n" + kSdp},
         0, 0, kSdp},
        {"BodyThatNeverComes", {ok + "Content-length: 1000000\r\n\r\n"}, 0, 0},
        {"EndlessHeaderLines", {ok, Step::EndlessLines}, -54, -54, {}, 250},
        {"EndlessLine", {"RTSP/1.0 200 OK\r\nX-Long: ", Step::EndlessLine}, -54, -54, {}, 250},
        {"EndlessLinesWithoutStatus", {"", Step::EndlessLines}, -54, -54, {}, 250},
        {"Silent", {""}, -54, -54},
        {"Closed", {"", Step::Close}, -54, -54},
        {"Reset", {"", Step::Reset}, -55, -55},
    };
    // Refusals: the camera control keeps 202, 400, 401, 404, 405, 414 and
    // 505; the streaming control keeps 202, 400, 404, 405, 505, reads 406 as
    // -401 and 500 and 503 as -503; any other status is -500.
    const struct {
        // The order of the columns below. For 401 the camera control gives -401 and the streaming
        // control -500.
        int status, camera, streaming;
    } refusals[] = {
        {202, -202, -202}, {400, -400, -400}, {401, -401, -500}, {404, -404, -404}, {405, -405, -405},
        {406, -500, -401}, {414, -414, -500}, {454, -500, -500}, {500, -500, -503}, {503, -500, -503},
        {505, -505, -505}, {302, -500, -500},
    };
    // Each row becomes a case such as "Status404", so a status may appear once. The two-byte body
    // goes with an empty expected body: a refusal must not hand its text out.
    for (const auto& r : refusals) {
        cases.push_back({"Status" + std::to_string(r.status),
                         {"RTSP/1.0 " + std::to_string(r.status) + " Refused\r\nCSeq: {cseq}\r\nContent-length: 2\r\n\r\nno"},
                         r.camera, r.streaming});
    }
    return cases;
}

// Each reply case is run against both dialects.
class RtspReplyTable : public ::testing::TestWithParam<std::tuple<ReplyCase, RtspDialect>> {};

TEST_P(RtspReplyTable, DescribeResult)
{
    const auto& [c, dialect] = GetParam();
    // Declared before the client, so the client is destroyed first and has closed its end when the
    // server stops.
    ScriptedServer server({c.step});
    auto client = connectedClient(server, dialect, c.replyTimeoutMs);
    std::string sdp;
    const int expected = dialect == RtspDialect::CameraControl ? c.cameraResult : c.streamingResult;
    EXPECT_EQ(describe(*client, &sdp), expected);
    EXPECT_EQ(sdp, c.sdp);
    // This holds for the Closed and Reset cases too: the client does not drop its connection by
    // itself when the server has ended it.
    EXPECT_TRUE(client->isConnected()) << "a failed request leaves the connection open";
    // Numbers start at 1 and one request has been sent.
    EXPECT_EQ(client->nextCSeq(), 2u) << "the CSeq goes up after a failed request too";
}

INSTANTIATE_TEST_SUITE_P(Replies, RtspReplyTable,
                         ::testing::Combine(::testing::ValuesIn(replyCases()),
                                            ::testing::Values(RtspDialect::CameraControl, RtspDialect::StreamingControl)),
                         [](const auto& info) {
                             // Gives names such as "Good_Camera" and "Good_Streaming". The suffix
                             // keeps the two runs of a case apart, as test names must be unique.
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == RtspDialect::CameraControl ? "_Camera" : "_Streaming");
                         });

// ---------------------------------------------------------------------------
// Whole sessions: the request texts, CSeq and session.

const std::string kSession = "K7f0X2pQz91LmNa4Rt8.+-_$";

// Answers to DESCRIBE, SETUP, PLAY and TEARDOWN. The server goes by position, so a test must send
// them in this order. The SETUP reply puts a parameter behind the session id, which the client has
// to cut off.
std::vector<Step> sessionReplies()
{
    return {
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-length: 0\r\n\r\n"},
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: " + kSession +
         ";timeout=60\r\nTransport: RTP/AVP;unicast;client_port=40000-40001;server_port=6972-6973;ssrc=1234\r\n\r\n"},
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: " + kSession + "\r\n\r\n"},
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n"},
    };
}

// The whole texts are compared, so header order, letter case and blanks count, down to the two
// blanks after "fr-FR" in SETUP.
TEST(RtspSession, CameraControlRequestsAreSentByteForByte)
{
    ScriptedServer server(sessionReplies());
    auto client = connectedClient(server);
    const auto a = client->addressText();
    const auto p = client->portText();
    lumo::RtspSetupResult setupResult;
    ASSERT_EQ(client->RtspDescribe(a, p, "rtsp.mpg"), 0);
    // The camera control asks for a pair of ports, the given one and the next: 40000 becomes
    // "40000-40001".
    ASSERT_EQ(client->RtspSetup(a, p, "rtsp.mpg", "0", "", 40000, setupResult), 0);
    EXPECT_EQ(setupResult.session, kSession) << "the whole id, without its parameters";
    EXPECT_EQ(setupResult.serverPort, "6972-6973");
    ASSERT_EQ(client->RtspPlay(a, p, "rtsp.mpg", setupResult.session), 0);
    ASSERT_EQ(client->RtspTeardown(a, p, "rtsp.mpg", setupResult.session), 0);

    // The port differs from run to run, so the expected URL is built from the client's own text.
    const std::string url = "RTSP://127.0.0.1:" + p + "/rtsp.mpg";
    const std::string agent = "User-Agent: QTS (qtver=5.0.2;05=windows NT 5.0)\r\n";
    const std::vector<std::string> expected{
        "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\nBandwidth: 2147483647\r\n"
            "Accept-Language: fr-FR\r\n" + agent + "\r\n",
        "SETUP " + url + "/streamid=1 RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP;unicast;client_port=40000-40001\r\n"
            "x-retransmit: our-retransmit\r\nx-transport-options: late-tolerance=2.484000\r\nSession: \r\n" + agent +
            "Accept-Language: fr-FR  \r\n\r\n",
        "PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nRange: npt=0.000000-51.051667\r\nx-prebuffer: maxtime=2.000000\r\n"
            "Session: " + kSession + "\r\n" + agent + "\r\n",
        "TEARDOWN " + url + "/ RTSP/1.0\r\nCSeq: 4\r\nSession: " + kSession + "\r\n\r\n",
    };
    EXPECT_EQ(server.requests(), expected);

    // The numbers go on across connections.
    ASSERT_EQ(client->RtspDisconnect(), 0);
    // A scripted server takes one connection, so the second connection needs a server of its own.
    ScriptedServer second({{"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n"}});
    ASSERT_EQ(client->RtspConnect("127.0.0.1", second.port()), 0);
    ASSERT_EQ(describe(*client), 0);
    ASSERT_EQ(second.requests().size(), 1u);
    // Four requests went out before, so this is number 5. The line ends on both sides keep a
    // number such as 50 from matching.
    EXPECT_NE(second.requests()[0].find("\r\nCSeq: 5\r\n"), std::string::npos) << second.requests()[0];
}

TEST(RtspSession, StreamingControlRequestsAreSentByteForByte)
{
    ScriptedServer server(sessionReplies());
    auto client = connectedClient(server, RtspDialect::StreamingControl);
    const auto a = client->addressText();
    const auto p = client->portText();
    lumo::RtspSetupResult setupResult;
    ASSERT_EQ(client->RtspDescribe(a, p, "rtsp.mpg"), 0);
    // 65535 is the highest port. This dialect names a single port, so no second one beyond the
    // range is written.
    ASSERT_EQ(client->RtspSetup(a, p, "rtsp.mpg", "0", std::nullopt, 65535, setupResult), 0);
    ASSERT_EQ(client->RtspPlay(a, p, "rtsp.mpg", setupResult.session), 0);
    ASSERT_EQ(client->RtspTeardown(a, p, "rtsp.mpg", setupResult.session), 0);

    const std::string url = "RTSP://127.0.0.1:" + p + "/rtsp.mpg";
    // Unlike the camera control, this dialect uses the same URL for all four requests, without a
    // stream id or a closing slash.
    const std::vector<std::string> expected{
        "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n",
        "SETUP " + url + " RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP;unicast;client_port=65535\r\n\r\n",
        "PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nSession: " + kSession + "\r\n\r\n",
        "TEARDOWN " + url + " RTSP/1.0\r\nCSeq: 4\r\nSession: " + kSession + "\r\n\r\n",
    };
    EXPECT_EQ(server.requests(), expected);
}

TEST(RtspSession, SetupWithoutSessionNamesTheStreamIdAndSendsNoSessionLine)
{
    ScriptedServer server({{"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 12345678\r\n\r\n"}});
    auto client = connectedClient(server);
    lumo::RtspSetupResult result;
    // With nullopt the URL ends in the id that was passed, here "streamid=0". The reply carries no
    // Transport line and SETUP still succeeds.
    ASSERT_EQ(client->RtspSetup(client->addressText(), client->portText(), "rtsp.mpg", "0", std::nullopt, 6970, result), 0);
    EXPECT_EQ(result.session, "12345678");
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests()[0];
    // Searching backwards from position 0 can match at the very start alone, so this tests how the
    // request begins.
    EXPECT_EQ(request.rfind("SETUP RTSP://127.0.0.1:" + client->portText() + "/rtsp.mpg/streamid=0 RTSP/1.0\r\n", 0), 0u) << request;
    EXPECT_EQ(request.find("Session:"), std::string::npos) << request;
}

TEST(RtspSession, ARefusalLeavesTheConnectionUsable)
{
    // The 9 bytes of the refusal's body have no line end. Left unread, they would run into the
    // next reply as "not foundRTSP/1.0 200 OK", and its status line would not stand at the start
    // of a line.
    ScriptedServer server({
        {"RTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\nContent-length: 9\r\n\r\nnot found"},
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 87654321\r\n\r\n"},
    });
    auto client = connectedClient(server);
    EXPECT_EQ(describe(*client), -404);
    lumo::RtspSetupResult result;
    EXPECT_EQ(setup(*client, result), 0);
    EXPECT_EQ(result.session, "87654321");
}

TEST(RtspSession, ALateReplyIsNotTakenForTheNextRequestsAnswer)
{
    // DESCRIBE is answered half a time-out after its time-out has run out,
    // while SETUP waits for its own reply; SETUP must get its own reply, not
    // DESCRIBE's.
    constexpr int kTimeout = 1000;
    // DESCRIBE gives up at 1000 ms and SETUP goes out. At 1500 ms the reply with CSeq 1 arrives,
    // is passed over because SETUP has CSeq 2, and the server then reads SETUP and answers it,
    // well before SETUP's own limit at about 2000 ms.
    ScriptedServer server({
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: describe\r\n\r\n", Step::Stay, std::chrono::milliseconds(kTimeout * 3 / 2)},
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: setup\r\n\r\n"},
    });
    auto client = connectedClient(server, RtspDialect::CameraControl, kTimeout);
    EXPECT_EQ(describe(*client), -54);
    lumo::RtspSetupResult result;
    EXPECT_EQ(setup(*client, result), 0);
    EXPECT_EQ(result.session, "setup");
    // The late DESCRIBE reply is the one counted.
    EXPECT_EQ(client->staleReplies(), 1u);
}

TEST(RtspSession, ABodyThatComesLateIsDroppedAndTheNextReplyStillRead)
{
    // The reply's head and the start of its body come at once, the rest of
    // the body half a time-out after the client has given up on it, before
    // the next request's reply.
    constexpr int kTimeout = 1000;
    // The 64 announced bytes are 10 at once, then 19 for the status line with its two line ends,
    // then 35 more. The client must still drop the last 54 when they arrive during SETUP.
    // Otherwise the status line among them, which has no CSeq, could be taken for SETUP's answer,
    // and the session would not be "after".
    const std::string body(64, 'x');
    ScriptedServer server({
        // The rest of the body holds a line that looks like a status line.
        Step("RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-length: 64\r\n\r\n" + body.substr(0, 10))
            .followedBy("\r\nRTSP/1.0 200 OK\r\n" + body.substr(0, 64 - 10 - 19), std::chrono::milliseconds(kTimeout * 3 / 2)),
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: after\r\n\r\n"},
    });
    auto client = connectedClient(server, RtspDialect::CameraControl, kTimeout);
    // A starting text, so that the test can tell a string left alone from one that was emptied.
    std::string sdp = "unchanged";
    EXPECT_EQ(describe(*client, &sdp), 0) << "the status stands without its body";
    EXPECT_EQ(sdp, "unchanged");
    lumo::RtspSetupResult result;
    EXPECT_EQ(setup(*client, result), 0);
    EXPECT_EQ(result.session, "after");
}

TEST(RtspSession, ASessionIdLongerThanEightCharactersIsKeptWhole)
{
    // The reply surrounds the id with blanks and adds a parameter; neither may end up in the
    // session, and PLAY must send back all 200 characters.
    const std::string longId(200, 's');
    ScriptedServer server({
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession:   " + longId + "  ;timeout=30\r\n\r\n"},
        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n"},
    });
    auto client = connectedClient(server);
    lumo::RtspSetupResult result;
    ASSERT_EQ(setup(*client, result), 0);
    EXPECT_EQ(result.session, longId);
    ASSERT_EQ(client->RtspPlay(client->addressText(), client->portText(), "rtsp.mpg", result.session), 0);
    // at() throws when PLAY was not recorded, which fails the test instead of reading past the
    // end.
    EXPECT_NE(server.requests().at(1).find("\r\nSession: " + longId + "\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Arguments and the connection.

TEST(RtspConnection, RequestsCheckTheirArgumentsFirst)
{
    CameraRtspClient idle(RtspDialect::CameraControl, "rtsptest");
    idle.setCloseWaits(0ms, 0ms);
    EXPECT_EQ(idle.RtspDescribe("127.0.0.1", "554", "rtsp.mpg"), -1) << "not connected";
    EXPECT_EQ(idle.RtspDisconnect(), -51);

    // With no steps the server never answers, so a request that did go out would wait for its
    // time-out and not give -1.
    ScriptedServer server({});
    auto client = connectedClient(server);
    const auto a = client->addressText();
    const auto p = client->portText();
    lumo::RtspSetupResult result;
    // The calls run while this table is being built; the loop below just compares their results. A
    // blank or line end let through would split the request line or add a header line to the
    // request.
    const struct {
        const char* name;
        int result;
    } cases[] = {
        {"empty address", client->RtspDescribe("", p, "rtsp.mpg")},
        {"empty port", client->RtspDescribe(a, "", "rtsp.mpg")},
        {"stream with a blank", client->RtspDescribe(a, p, "rtsp.mpg RTSP/1.0\r\nX-Injected: 1")},
        {"session with a line end", client->RtspPlay(a, p, "rtsp.mpg", "1234\r\nX-Injected: 1")},
        {"stream id with a blank", client->RtspSetup(a, p, "rtsp.mpg", "0 1", std::nullopt, 6970, result)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, -1) << c.name;
    EXPECT_EQ(client->nextCSeq(), 1u) << "nothing was sent";
    EXPECT_TRUE(server.requests().empty());
    // A client that is already connected refuses a second connect with a code of its own.
    EXPECT_EQ(client->RtspConnect("127.0.0.1", server.port()), -50);
}

TEST(RtspConnection, TheAddressIsReadAsTheChannelOpeningReadsIt)
{
    ScriptedServer server({{"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n"}});
    CameraRtspClient client(RtspDialect::CameraControl, "rtsptest");
    client.setCloseWaits(0ms, 0ms);
    // The zeros in front are dropped and the parts read as decimal numbers; the URL then carries
    // the short form.
    ASSERT_EQ(client.RtspConnect("127.000.000.001", server.port()), 0);
    EXPECT_EQ(client.addressText(), "127.0.0.1");
    ASSERT_EQ(describe(client), 0);
    EXPECT_EQ(server.requests().at(0).rfind("DESCRIBE RTSP://127.0.0.1:" + client.portText() + "/rtsp.mpg ", 0), 0u);

    CameraRtspClient other(RtspDialect::CameraControl, "rtsptest");
    // Ports 0 and 65536 lie just outside the valid range, and 300 is above the 255 a part may
    // have. All are refused with -41, unlike the -43 of a connect that was tried and failed.
    for (const auto& [address, port] : std::vector<std::pair<std::string, int>>{
             {"", 554}, {"0.0.0.0", 554}, {"127.0.0.300", 554}, {"127.0.0.1", 0}, {"127.0.0.1", 65536}})
        EXPECT_EQ(other.RtspConnect(address, port), -41) << address << ":" << port;
}

TEST(RtspConnection, ARefusedConnectFails)
{
    // The probe is given a free port by the system and stops listening at the end of the block, so
    // the connect meets a port where nobody listens.
    std::uint16_t freePort = 0;
    {
        platform::net::TcpListener probe;
        ASSERT_TRUE(probe.listen(Endpoint{platform::net::kLoopback, 0}));
        freePort = probe.localEndpoint()->port;
    }
    CameraRtspClient client(RtspDialect::CameraControl, "rtsptest");
    EXPECT_EQ(client.RtspConnect("127.0.0.1", freePort), -43);
    EXPECT_FALSE(client.isConnected());
}

TEST(RtspConnection, AConnectThatIsNeverAnsweredEndsAtItsTimeOut)
{
    // A listener whose queue is full drops further connection attempts
    // without an answer, as an unreachable camera does.
    platform::net::TcpListener listener;
    // A queue length of 0 asks for the smallest queue, so that few connections fill it. Nothing
    // here accepts them.
    ASSERT_TRUE(listener.listen(Endpoint{platform::net::kLoopback, 0}, 0));
    const Endpoint at = *listener.localEndpoint();
    // Keeps the connections open; closing them could make room in the queue.
    std::vector<platform::net::TcpSocket> fillers;
    for (int i = 0; i < 8; ++i) {
        platform::net::TcpSocket filler;
        // The first attempt that goes unanswered shows that the queue is full.
        if (filler.connect(at, 200ms).status != platform::net::IoStatus::Ok)
            break;
        fillers.push_back(std::move(filler));
    }
    ASSERT_FALSE(fillers.empty());
    platform::net::TcpSocket probe;
    // Checks the precondition once more: where a further connection is still answered, the
    // time-out cannot be brought about.
    if (probe.connect(at, 200ms).ok())
        GTEST_SKIP() << "this system answers connections to a full listener queue";

    CameraRtspClient client(RtspDialect::CameraControl, "rtsptest");
    client.SetReplyTimeout(100);
    // The same code as for a refused connect, so callers cannot tell the two apart by it.
    EXPECT_EQ(client.RtspConnect("127.0.0.1", at.port), -43);
    EXPECT_FALSE(client.isConnected());
}

}  // namespace
