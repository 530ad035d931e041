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

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace rtsptest {
namespace {

using lumo::RtspDialect;

// The server script, run by Debian's python3; stopped (and waited for) when
// the object goes.
class RealServer {
public:
    // Nothing and the reason when the server is not installed.
    static std::optional<std::string> missingPackages()
    {
        QProcess check;
        check.start(QString::fromUtf8(KD_PYTHON3), {QString::fromUtf8(KD_RTSP_SERVER_SCRIPT), "--check"});
        if (!check.waitForFinished(30000)) {
            check.kill();
            check.waitForFinished(5000);
            return "the server's check did not finish";
        }
        if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
            return std::nullopt;
        const std::string why = check.readAllStandardError().trimmed().toStdString();
        return why.empty() ? std::string("python3 cannot run the server script") : why;
    }

    explicit RealServer(const QString& control)
    {
        process_.start(QString::fromUtf8(KD_PYTHON3),
                       {QString::fromUtf8(KD_RTSP_SERVER_SCRIPT), "--control", control, "--lifetime", "100"});
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::string out;
        while (std::chrono::steady_clock::now() < deadline && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(200);
            out += process_.readAllStandardOutput().toStdString();
            if (const std::size_t at = out.find("ready "); at != std::string::npos && out.find('\n', at) != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::stoi(out.substr(at + 6)));
                return;
            }
        }
        ADD_FAILURE() << "the RTSP server did not start: " << out << process_.readAllStandardError().toStdString();
    }

    ~RealServer()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    std::uint16_t port() const { return port_; }

private:
    QProcess process_;
    std::uint16_t port_ = 0;
};

class RealServerTest : public StreamTest {
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        if (const auto missing = missingPackages())
            GTEST_SKIP() << "gst-rtsp-server is not usable here (" << *missing
                         << "); scripts/install-deps.sh test installs it";
    }

    static std::optional<std::string> missingPackages()
    {
        static const std::optional<std::string> missing = RealServer::missingPackages();
        return missing;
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
