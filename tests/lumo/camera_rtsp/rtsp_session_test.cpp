// Whole streams against the simulated camera: the RTSP session of both
// dialects with the receive socket's port in SETUP, the GOVs of the
// camera's MPEG-4 stream arriving in order in the dump (and decoding as the
// pictures the camera sends), another sender's datagrams dropped, and the
// camera's refusals at each step.

#include "camera_rtsp_fixture.h"

#include "platform/net/udp_socket.h"
#include "tools/camsim/rtsp/rtsp_responder.h"
#include "tools/camsim/simulator.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace rtsptest {
namespace {

using lumo::RtspDialect;

// RTSP method and CSeq of each request the responder received.
std::vector<std::string> methodsAndCSeqs(const std::vector<std::string>& requests)
{
    std::vector<std::string> out;
    for (const std::string& r : requests) {
        // "CSeq: " is six characters long, so the number starts at `at + 6` and ends before the
        // line's '\r'. A SETUP request with "CSeq: 2\r\n" becomes "SETUP 2", and a request without
        // the header shows as "SETUP -".
        const std::size_t at = r.find("CSeq: ");
        out.push_back(r.substr(0, r.find(' ')) + " " + (at == std::string::npos ? "-" : r.substr(at + 6, r.find('\r', at) - at - 6)));
    }
    return out;
}

// Puts a simulated RTSP camera behind the stream fixture. startCamera() must run before start(),
// which takes the address and port from the responder.
class SessionTest : public StreamTest {
protected:
    camsim::RtspResponder& startCamera(camsim::RtspResponderOptions options = {})
    {
        responder = std::make_unique<camsim::RtspResponder>(std::move(options));
        // The failure is recorded without ending the test: GoogleTest's fatal assertions need a
        // void function, and this one returns a reference.
        if (!responder->start())
            ADD_FAILURE() << "responder did not start: " << responder->lastError();
        return *responder;
    }
    int start() { return startStream(responder->address(), responder->port()); }

    void TearDown() override
    {
        // The client and the receiver go first, while the responder they talk to still exists.
        StreamTest::TearDown();
        responder.reset();
    }

    std::unique_ptr<camsim::RtspResponder> responder;
};

TEST_F(SessionTest, AWholeSessionAsksForTheReceiveSocketsPortAndStreamsToIt)
{
    camsim::RtspResponderOptions options;
    options.sessionId = "4711471147114711";
    // The parameters are not part of the session id: the client has to return the bare digits,
    // which PLAY and TEARDOWN then send.
    options.sessionParameters = ";timeout=60";
    options.format.govFrames = 3;
    startCamera(options);

    ASSERT_EQ(start(), 0);
    EXPECT_NE(sdp.find("m=video 0 RTP/AVP 98"), std::string::npos) << sdp;
    EXPECT_EQ(session, "4711471147114711");
    // The client keeps the server's ports as the text of a pair, the second port one above the
    // first, such as "5000-5001".
    EXPECT_EQ(serverPort, std::to_string(responder->serverRtpPort()) + "-" + std::to_string(responder->serverRtpPort() + 1));
    EXPECT_TRUE(responder->streaming());
    // startStream() passes "0" as the receive port, so the system picks one. Only a SETUP that
    // carried localPort() can make the two ports agree.
    EXPECT_EQ(responder->streamDestination().port, receiver->localPort());
    ASSERT_TRUE(waitForDatagrams(2));

    EXPECT_EQ(stopStream(), 0);
    EXPECT_FALSE(responder->streaming()) << "TEARDOWN ends the stream";
    EXPECT_EQ(methodsAndCSeqs(responder->requests()),
              (std::vector<std::string>{"DESCRIBE 1", "SETUP 2", "PLAY 3", "TEARDOWN 4"}));

    // A second start on a new connection: the numbers go on, the session
    // text of the first start goes into SETUP, and the stream flows again.
    responder->clearLog();
    // The client object is still there after stopStream() disconnected it, so startStream()
    // connects the same one again. That is why CSeq goes on at 5 and `session` still holds the
    // first id.
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(waitForDatagrams(1));
    EXPECT_EQ(stopStream(), 0);
    const auto requests = responder->requests();
    EXPECT_EQ(methodsAndCSeqs(requests), (std::vector<std::string>{"DESCRIBE 5", "SETUP 6", "PLAY 7", "TEARDOWN 8"}));
    // Guards the index below. clearLog() emptied the list, so entry 1 is the second start's SETUP.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_NE(requests[1].find("\r\nSession: 4711471147114711\r\n"), std::string::npos) << requests[1];
}

TEST_F(SessionTest, TheStreamingControlsDialectRunsTheSameSession)
{
    camsim::RtspResponderOptions options;
    options.format.govFrames = 2;
    startCamera(options);
    // The client has to be made before start(), because startStream() makes one of the camera
    // control's dialect when there is none. In this dialect SETUP is also called without a session
    // text.
    makeClient(RtspDialect::StreamingControl);
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(waitForDatagrams(2));
    EXPECT_EQ(stopStream(), 0);
}

// Replies longer than the client keeps (a description of 100,000 bytes,
// 200 extra header lines before the CSeq and the Session, a header line of
// 5000 characters) still start and stop the stream in both dialects.
TEST_F(SessionTest, LongRepliesStillStartTheStream)
{
    camsim::RtspResponderOptions options;
    options.longReplies = true;
    options.sessionId = "90817263";
    options.format.govFrames = 2;
    for (const RtspDialect dialect : {RtspDialect::CameraControl, RtspDialect::StreamingControl}) {
        SCOPED_TRACE(dialect == RtspDialect::CameraControl ? "camera control" : "streaming control");
        startCamera(options);
        // Needed in each round: startStream() keeps an existing client, so the second round would
        // otherwise run in the first one's dialect.
        makeClient(dialect);
        ASSERT_EQ(start(), 0);
        // The description is cut at the limit, not refused, and the next check shows that its
        // beginning is the part kept.
        EXPECT_EQ(sdp.size(), lumo::RtspReplyLimits::kMaxBody);
        EXPECT_EQ(sdp.rfind("v=0\r\n", 0), 0u);
        EXPECT_EQ(session, "90817263");
        EXPECT_TRUE(responder->streaming());
        ASSERT_TRUE(waitForDatagrams(2));
        EXPECT_EQ(stopStream(), 0);
        EXPECT_FALSE(responder->streaming());
        EXPECT_EQ(client->staleReplies(), 0u);
        // In the camera control's dialect startStream() hands a left-over session to SETUP, so no
        // round may leave one behind.
        session.clear();
    }
}

TEST_F(SessionTest, EveryGovArrivesWholeAndInOrder)
{
    camsim::RtspResponderOptions options;
    options.format.govFrames = 2;
    startCamera(options);
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(waitForDatagrams(8));
    // Stopping the worker before reading the counter fixes the count that the dump is compared
    // with. stopStream() stops it again, which has to be harmless.
    receiver->StopReceiveThread();
    const std::uint64_t received = receiver->datagramsReceived();
    EXPECT_EQ(stopStream(), 0);

    const std::vector<Bytes> sent = responder->sentGovs();
    // The camera goes on sending until TEARDOWN, so it may have sent more than was received. With
    // 8 received and 10 sent, the dump must equal the first 8 joined together; a lost or swapped
    // GOV shifts the bytes and fails the comparison.
    ASSERT_GE(sent.size(), received);
    EXPECT_EQ(dump(), concatenated(sent, received)) << "one GOV per datagram, each whole, none lost or out of order";
}

TEST_F(SessionTest, AnotherSendersDatagramsAreDropped)
{
    camsim::RtspResponderOptions options;
    options.format.govFrames = 2;
    startCamera(options);
    ASSERT_EQ(start(), 0);

    // Someone else streams to the same port from another loopback address.
    camsim::RtpSenderOptions strangerOptions;
    // The stranger differs from the camera in its source address; it sends to the same receive
    // port.
    strangerOptions.bindAddress = "127.0.0.2";
    // One picture per GOV against the camera's two, so a stranger's GOV that got into the dump
    // would spoil the comparison at the end.
    strangerOptions.format.govFrames = 1;
    strangerOptions.format.width = 160;
    camsim::RtpSender stranger(strangerOptions);
    ASSERT_TRUE(stranger.bind()) << stranger.lastError();
    ASSERT_TRUE(stranger.start(camsim::Endpoint{0x7F000001, receiver->localPort()})) << stranger.lastError();
    ASSERT_TRUE(stranger.waitForDatagrams(4, 10s));
    ASSERT_TRUE(waitForDatagrams(4));
    stranger.stop();
    receiver->StopReceiveThread();
    // This count has to leave the stranger's datagrams out: it says how many of the camera's GOVs
    // the dump must hold.
    const std::uint64_t received = receiver->datagramsReceived();
    EXPECT_EQ(stopStream(), 0);

    EXPECT_GE(receiver->foreignDatagrams(), 4u);
    EXPECT_EQ(dump(), concatenated(responder->sentGovs(), received)) << "only the camera's GOVs are in the dump";
}

// The camera's GOVs as the streaming control reads them: the 26-byte
// configuration header with its rate, width and height bytes, then the VOPs;
// and the dump decodes (ffprobe) as pictures of that size.
struct FormatCase {
    // rateMode is the camera's setting, and the three bytes are what must then stand in the GOV
    // header. In the cases below the width byte is the width / 32 (320 gives 10, 160 gives 5) and
    // the height byte the height / 8 (240 gives 30, 120 gives 15).
    const char* name;
    int width, height, rateMode;
    std::uint8_t rateByte, widthByte, heightByte;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class GovFormat : public SessionTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GovFormat, TheGovHeaderAndPicturesMatchTheCamerasFormat)
{
    const FormatCase& c = GetParam();
    // The format comes from the simulated camera's state, as the camera's
    // own settings decide it.
    camsim::Simulator camera;
    camera.updateState([&](camsim::CameraState& s) {
        s.frameSize = camsim::FrameSize{static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height)};
        s.mpeg4FramerateMode = static_cast<std::uint16_t>(c.rateMode);
    });
    camsim::RtspResponderOptions options;
    options.formatSource = [&camera] {
        camsim::StreamFormat format = camsim::streamFormatOf(camera.state());
        // Two pictures per GOV, whatever the camera's state says: the frame count expected from
        // ffprobe below relies on it.
        format.govFrames = 2;
        return format;
    };
    startCamera(options);
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(waitForDatagrams(3, 20s));
    receiver->StopReceiveThread();
    const std::uint64_t received = receiver->datagramsReceived();
    EXPECT_EQ(stopStream(), 0);

    const std::vector<Bytes> govs = responder->sentGovs();
    ASSERT_GE(govs.size(), received);
    for (std::uint64_t i = 0; i < received; ++i) {
        const Bytes& gov = govs[i];
        // The last check reads bytes 26 to 29, so a shorter GOV has to stop the test here.
        ASSERT_GT(gov.size(), 30u);
        EXPECT_EQ(Bytes(gov.begin(), gov.begin() + 3), (Bytes{0, 0, 1}));
        EXPECT_EQ(Bytes(gov.begin() + 4, gov.begin() + 7), (Bytes{0, 0, 1}));
        EXPECT_EQ(gov[13], c.rateByte);
        EXPECT_EQ(gov[14], c.widthByte);
        EXPECT_EQ(gov[16], c.heightByte);
        // 00 00 01 B6 is the MPEG-4 start code of a VOP. Finding it at offset 26 shows that the
        // configuration header is exactly 26 bytes long.
        EXPECT_EQ(Bytes(gov.begin() + 26, gov.begin() + 30), (Bytes{0, 0, 1, 0xB6}));
    }

    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffprobe.isEmpty())
        KD_MISSING_TOOL() << "ffprobe (Debian package ffmpeg) is not installed: the pictures are not decoded";
    QProcess probe;
    // The dump is a bare elementary stream whose file name tells nothing of its format, so "-f
    // m4v" names it. "-count_frames" makes ffprobe decode the stream to count its pictures, and
    // "nw=1" leaves out the section lines, so the output is plain key=value lines.
    probe.start(ffprobe, {"-v", "error", "-f", "m4v", "-count_frames", "-show_entries",
                          "stream=codec_name,width,height,nb_read_frames", "-of", "default=nw=1",
                          QString::fromStdString(dumpFile().string())});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const std::string out = probe.readAllStandardOutput().toStdString();
    // Each received GOV adds two pictures: 3 datagrams must give nb_read_frames=6.
    EXPECT_EQ(out, "codec_name=mpeg4\nwidth=" + std::to_string(c.width) + "\nheight=" + std::to_string(c.height) +
                       "\nnb_read_frames=" + std::to_string(2 * received) + "\n")
        << probe.readAllStandardError().toStdString();
}

// GoogleTest allows only letters, digits and underscores in these names, hence "Qvga7_5".
INSTANTIATE_TEST_SUITE_P(Formats, GovFormat,
                         ::testing::Values(FormatCase{"Qvga30", 320, 240, 0, 0xF5, 10, 30},
                                           FormatCase{"Qqvga15", 160, 120, 1, 0x7D, 5, 15},
                                           FormatCase{"Qvga7_5", 320, 240, 2, 0x3D, 10, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// The camera's refusals at each step of the start and the code each gives.
struct RefusalCase {
    const char* name;
    const char* method;
    int status;  // 0: the camera does not answer
    RtspDialect dialect;
    // What startStream() returns, the negative code of the first step that failed.
    int result;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public SessionTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, StopsTheStartWithItsCode)
{
    const RefusalCase& c = GetParam();
    startCamera();
    if (c.status == 0)
        responder->stayMute(c.method);
    else
        responder->refuse(c.method, c.status);
    // The short reply timeout keeps the case with the unanswered PLAY from waiting the default 2
    // seconds.
    makeClient(c.dialect, 300);
    EXPECT_EQ(start(), c.result);
    EXPECT_FALSE(responder->streaming());
    // startStream() closes the receive socket when SETUP fails but never disconnects; that is left
    // to stopStream().
    EXPECT_TRUE(client->isConnected()) << "a refusal leaves the connection open";
}

// The codes are not simply the negated status. The camera control's dialect turns 503 into -500
// but keeps 505, while the streaming control's keeps 503 and turns 401 into -500. An unanswered
// request gives -54.
INSTANTIATE_TEST_SUITE_P(
    Steps, Refusal,
    ::testing::Values(RefusalCase{"Describe401", "DESCRIBE", 401, RtspDialect::CameraControl, -401},
                      RefusalCase{"Describe401Streaming", "DESCRIBE", 401, RtspDialect::StreamingControl, -500},
                      RefusalCase{"Describe404", "DESCRIBE", 404, RtspDialect::CameraControl, -404},
                      RefusalCase{"Setup400", "SETUP", 400, RtspDialect::CameraControl, -400},
                      RefusalCase{"Setup503", "SETUP", 503, RtspDialect::CameraControl, -500},
                      RefusalCase{"Setup503Streaming", "SETUP", 503, RtspDialect::StreamingControl, -503},
                      RefusalCase{"Play405", "PLAY", 405, RtspDialect::CameraControl, -405},
                      RefusalCase{"Play500", "PLAY", 500, RtspDialect::CameraControl, -500},
                      RefusalCase{"Play505", "PLAY", 505, RtspDialect::CameraControl, -505},
                      RefusalCase{"PlayUnanswered", "PLAY", 0, RtspDialect::CameraControl, -54}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, PlayWithAnotherSessionIdIsRefused)
{
    startCamera();
    makeClient();
    ASSERT_EQ(client->RtspConnect(responder->address(), responder->port()), 0);
    const std::string a = client->addressText();
    const std::string p = client->portText();
    // A socket of the test's own takes the stream.
    platform::net::UdpSocket sink;
    ASSERT_TRUE(sink.open());
    ASSERT_TRUE(sink.bind(platform::net::Endpoint{platform::net::kLoopback, 0}));
    // Port 0 let the system choose, so the real port is known only after the bind.
    const std::uint16_t sinkPort = sink.localEndpoint()->port;
    lumo::RtspSetupResult setup;
    ASSERT_EQ(client->RtspSetup(a, p, kStream, "0", "", sinkPort, setup), 0);
    // The first four characters of the right id must not pass for it. Status 454 has no code of
    // its own and comes back as -500.
    EXPECT_EQ(client->RtspPlay(a, p, kStream, setup.session.substr(0, 4)), -500) << "454 Session Not Found";
    // The refused PLAY must leave the session usable: the full id still starts the stream on the
    // same connection.
    EXPECT_EQ(client->RtspPlay(a, p, kStream, setup.session), 0);
    EXPECT_EQ(responder->streamDestination().port, sinkPort);
    EXPECT_EQ(client->RtspTeardown(a, p, kStream, setup.session), 0);
}

}  // namespace
}  // namespace rtsptest
