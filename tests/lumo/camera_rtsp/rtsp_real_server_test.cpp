// The camera RTSP client against a real RTSP server: gst-rtsp-server on
// loopback serving an MPEG-4 stream (rtsp_real_server.py). The tests skip,
// saying which Debian packages are missing, when it is not installed.
//
// Where that server differs from the camera:
//  - its stream's control path is "stream=0"; the camera control's SETUP
//    always asks for "<stream>/streamid=1", which that server refuses (404)
//    unless the stream is named so: the session test names it so, another
//    test shows the refusal;
//  - its session ids are 16 characters of letters, digits, '.' and '+';
//  - it writes "Content-Length" (the camera "Content-length");
//  - its RTP packets carry one slice of a picture each, the marker bit only
//    on a picture's last: the camera sends one whole GOV per datagram.

#include "camera_rtsp_fixture.h"

#include "real_rtsp_server.h"

#include <QString>

namespace rtsptest {
namespace {

using lumo::RtspDialect;

// The client tests' server script on loopback, its stream's control path
// as given.
class RealServer : public kdtest::RealRtspServer {
public:
    explicit RealServer(const QString& control)
        : RealRtspServer(KD_RTSP_SERVER_SCRIPT, {"--control", control, "--lifetime", "100"})
    {
    }
};

class RealServerTest : public StreamTest {
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        if (const auto missing = kdtest::RealRtspServer::missingPackages(KD_RTSP_SERVER_SCRIPT))
            KD_MISSING_TOOL() << "gst-rtsp-server is not usable here (" << *missing
                         << "); scripts/install-deps.sh test installs it";
    }
};

TEST_F(RealServerTest, TheCameraControlsSessionRunsAgainstIt)
{
    RealServer server("streamid=1");
    ASSERT_NE(server.port(), 0);
    // The server builds its pipeline at the first DESCRIBE; give it time.
    makeClient(RtspDialect::CameraControl, 10000);
    ASSERT_EQ(startStream("127.0.0.1", server.port()), 0);
    EXPECT_NE(sdp.find("m=video"), std::string::npos) << "the SDP body is read: " << sdp;
    EXPECT_GT(session.size(), 8u) << session;
    EXPECT_FALSE(serverPort.empty());
    EXPECT_TRUE(waitForDatagrams(3, 20s)) << "the server streams to the port SETUP asked for";
    EXPECT_EQ(stopStream(), 0);
    EXPECT_FALSE(dump().empty());
}

TEST_F(RealServerTest, TheStreamingControlsSessionRunsAgainstIt)
{
    // The streaming control's SETUP names the stream itself, which that
    // server takes for its one stream.
    RealServer server("default");
    ASSERT_NE(server.port(), 0);
    makeClient(RtspDialect::StreamingControl, 10000);
    ASSERT_EQ(startStream("127.0.0.1", server.port()), 0);
    EXPECT_TRUE(waitForDatagrams(3, 20s));
    EXPECT_EQ(stopStream(), 0);
}

TEST_F(RealServerTest, ItRefusesTheCameraControlsStreamPathUnderItsOwnNames)
{
    RealServer server("default");
    ASSERT_NE(server.port(), 0);
    makeClient(RtspDialect::CameraControl, 10000);
    EXPECT_EQ(startStream("127.0.0.1", server.port()), -404) << "SETUP of <stream>/streamid=1 against stream=0";
    EXPECT_FALSE(receiver->isOpen()) << "a failed SETUP closes the receive socket again";
}

}  // namespace
}  // namespace rtsptest
