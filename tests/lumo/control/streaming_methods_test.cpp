// StartStreaming and StopStreaming of the camera control against a simulated
// type-11 camera: its command channel (camsim) for the type, its RTSP
// responder and RTP sender for the stream.

#include "camera_method_fixture.h"
#include "tools/camsim/rtsp/rtsp_responder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace lumotest {
namespace {

using namespace std::chrono_literals;

// Calls StartStreaming and StopStreaming by name through the fixture's call() and compares the
// returned status with the state of the control's receiver and of the simulated camera. A test
// that wants a stream starts the responder first and builds the control second, because
// streamingControl reads the responder's port at that moment. The failure table repeats this
// sequence with one thing wrong per row and expects the receiver and the command channel to be
// closed afterwards.
class StreamingMethodsTest : public CameraMethodTest {
protected:
    void TearDown() override
    {
        // The base teardown runs while the responder still exists, so anything it does to the
        // control still finds its RTSP peer there.
        CameraMethodTest::TearDown();
        responder.reset();
    }

    camsim::RtspResponder& startResponder()
    {
        camsim::RtspResponderOptions options;
        options.sessionId = "0123456789abcdef0123";  // longer than the 8 characters once kept
        options.format.govFrames = 2;
        responder = std::make_unique<camsim::RtspResponder>(options);
        EXPECT_TRUE(responder->start()) << responder->lastError();
        return *responder;
    }

    // A type-11 control aimed at the responder, its receive socket on a port
    // the system chooses.
    lumo::CLumoCtrl& streamingControl(int cameraType = 11)
    {
        lumo::CLumoCtrl& control = controlForType(cameraType);
        // With no responder the control is aimed at port 1, where no RTSP server is expected,
        // which is how the "no RTSP server" row gets its status 6.
        control.SetRtspPort(responder ? responder->port() : 1);
        control.SetRtpRecvPort(0);
        control.rtspClient()->setCloseWaits(0ms, 0ms);
        return control;
    }

    std::unique_ptr<camsim::RtspResponder> responder;
};

TEST_F(StreamingMethodsTest, AStreamStartsReceivesAndStopsThroughTheDispatchTable)
{
    startResponder();
    lumo::CLumoCtrl& control = streamingControl();
    std::vector<Variant> none;

    ASSERT_EQ(call(control, "StartStreaming", none), 0);
    EXPECT_EQ(control.rtspSessionText(), "0123456789abcdef0123");
    EXPECT_TRUE(responder->streaming());
    // The receive port was given as 0, so the number is known only once the socket is bound.
    // Equality shows that the bound port was announced, not the 0.
    EXPECT_EQ(responder->streamDestination().port, control.rtpReceiver()->localPort());
    EXPECT_TRUE(kdtest::waitFor([&] { return control.rtpReceiver()->datagramsReceived() >= 2; }, 10s));
    EXPECT_FALSE(control.camera()->isConnected()) << "the channel opened for the type check is closed again";

    ASSERT_EQ(call(control, "StopStreaming", none), 0);
    EXPECT_FALSE(control.rtpReceiver()->isRunning());
    EXPECT_FALSE(control.rtpReceiver()->isOpen());
    EXPECT_TRUE(kdtest::waitFor([&] { return !responder->streaming(); }, 5s)) << "TEARDOWN ends the stream";

    // A second start reuses the session text of the first SETUP.
    ASSERT_EQ(call(control, "StartStreaming", none), 0);
    ASSERT_EQ(call(control, "StopStreaming", none), 0);
}

TEST_F(StreamingMethodsTest, FailuresGiveTheirStatusAndLeaveNoReceiverRunning)
{
    struct Case {
        const char* what;
        int cameraType;
        bool serverRuns;
        const char* refusedMethod;  // nullptr: nothing refused
        int expected;
    };
    const Case cases[] = {
        {"not a type-11 camera", 3, true, nullptr, 8},
        {"no RTSP server", 11, false, nullptr, 6},
        {"DESCRIBE refused", 11, true, "DESCRIBE", 6},
        {"SETUP refused", 11, true, "SETUP", 6},
        {"PLAY refused", 11, true, "PLAY", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old responder goes first, so in the row without a server the pointer is null when
        // streamingControl looks at it.
        responder.reset();
        if (c.serverRuns) {
            startResponder();
            if (c.refusedMethod)
                responder->refuse(c.refusedMethod, 503);
        }
        lumo::CLumoCtrl& control = streamingControl(c.cameraType);
        std::vector<Variant> none;
        EXPECT_EQ(call(control, "StartStreaming", none), c.expected);
        EXPECT_FALSE(control.rtpReceiver()->isRunning());
        EXPECT_FALSE(control.rtpReceiver()->isOpen());
        EXPECT_FALSE(control.camera()->isConnected());
    }
}

TEST_F(StreamingMethodsTest, WithoutAnAddressNothingIsSent)
{
    lumo::CLumoCtrl& control = makeControl();
    std::vector<Variant> none;
    EXPECT_EQ(call(control, "StartStreaming", none), 7);
    EXPECT_EQ(call(control, "StopStreaming", none), 7);
    EXPECT_TRUE(sim->log().empty());
}

}  // namespace
}  // namespace lumotest
