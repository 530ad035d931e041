// The live picture through the camera control: StartDownloading against the
// simulated camera, frames drawn and announced, the stream's notices turned
// into events, and StopDownloading.

#include "camera_method_fixture.h"
#include "lumo/control/control_message.h"
#include "test_support.h"

#include <QSignalSpy>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace lumotest {
namespace {

using namespace std::chrono_literals;

// Each test starts with an empty `messages`, because the presenter set here collects the control's
// message texts in the fixture instead of showing them. Streams run against `sim`, and tests learn
// of frames and stream ends by pumping events until a signal spy has counted enough.
class StreamTest : public CameraMethodTest {
protected:
    void SetUp() override
    {
        CameraMethodTest::SetUp();
        lumo::setControlMessagePresenter([this](const QString& text) { messages.push_back(text.toStdString()); });
    }
    void TearDown() override
    {
        // The base goes down while the presenter is still in place, so a message raised on the way
        // lands in a live vector. Clearing the presenter afterwards matters because its lambda
        // holds `this`, which is gone once the test ends.
        CameraMethodTest::TearDown();
        lumo::setControlMessagePresenter({});
    }

    // True when the canvas holds something other than the blank grey.
    static bool pictureShown(lumo::CLumoCtrl& control)
    {
        // One pixel near the corner stands for the whole canvas, so a picture that happens to be
        // exactly the blank grey there counts as not shown.
        const QImage canvas = control.camera()->canvas();
        const QColor corner = canvas.pixelColor(2, 2);
        const QColor blank(lumo::CLumoCamera::kBlankGrey, lumo::CLumoCamera::kBlankGrey, lumo::CLumoCamera::kBlankGrey);
        return corner != blank;
    }

    std::vector<std::string> messages;
};

TEST_F(StreamTest, FramesOfEveryKindOfCameraAreDrawnAndAnnounced)
{
    for (int type : {0, 13, 20}) {
        SCOPED_TRACE(type);
        // Type 20 asks for the multicast mode before it streams; word 0 with mode 0 is the answer
        // that lets the start go on.
        if (type == 20)
            addMulticastModeQuery(0, 0);
        lumo::CLumoCtrl& control = controlForType(type);
        QSignalSpy frames(&control, &lumo::CLumoCtrl::NewImage);
        ASSERT_EQ(control.StartDownloading(), 0);
        EXPECT_TRUE(control.camera()->isConnected());
        ASSERT_TRUE(kdtest::waitFor([&] { return frames.count() >= 3; }, 15s)) << frames.count();
        EXPECT_TRUE(pictureShown(control));
        EXPECT_EQ(control.camera()->frameWidth(), 320);

        EXPECT_EQ(control.StopDownloading(), 0);
        EXPECT_FALSE(control.camera()->isConnected());
        EXPECT_FALSE(control.camera()->streamActive());
        // Frames posted before the stop may still be waiting in the event queue. They are
        // delivered first, and only then is the count taken that the next 300 ms must not raise.
        kdtest::pumpEvents(100ms);
        const int afterStop = frames.count();
        kdtest::pumpEvents(300ms);
        EXPECT_EQ(frames.count(), afterStop);
    }
}

TEST_F(StreamTest, SecondStartKeepsTheOneStream)
{
    lumo::CLumoCtrl& control = controlForType(0);
    ASSERT_EQ(control.StartDownloading(), 0);
    // Emptied after the first start, so that its own opening exchange is not found by the loop
    // below.
    sim->clearLog();
    EXPECT_EQ(control.StartDownloading(), 0);
    // No second opening exchange: the second call sent nothing of its own.
    for (int code : commandsSent())
        EXPECT_NE(code, 1);
    control.StopDownloading();
}

TEST_F(StreamTest, StartFailuresGiveTheirStatus)
{
    {
        lumo::CLumoCtrl& control = makeControl();
        EXPECT_EQ(control.StartDownloading(), 7);
    }
    {
        // Type 20 from version 1.1 asks the multicast mode first.
        struct Case {
            // A word other than 0 settles the status even with mode 0: word 1 gives 2 and word 2
            // gives 6. With word 0 the mode decides, and mode 1 gives 5.
            std::int16_t word;
            std::uint16_t mode;
            std::int16_t status;
        };
        for (const Case c : {Case{1, 0, 2}, Case{2, 0, 6}, Case{0, 1, 5}}) {
            SCOPED_TRACE(c.word);
            addMulticastModeQuery(c.word, c.mode);
            lumo::CLumoCtrl& control = controlForType(20);
            EXPECT_EQ(control.StartDownloading(), c.status);
            EXPECT_FALSE(control.camera()->streamActive());
            control.StopDownloading();
        }
    }
    {
        lumo::CLumoCtrl& control = controlForType(0);
        // Set after the control is made and never cleared here, so a block added below this one
        // would meet a silent camera too.
        sim->dropReplies(camsim::kAlways);
        EXPECT_EQ(control.StartDownloading(), 1);
        EXPECT_FALSE(control.camera()->streamActive());
    }
}

// StartDownloading against a camera that fails one of its preparing
// exchanges. "Held" rows first let a stream end by itself (the camera
// answers frame status 4), so the channel stays open for the next start.
TEST_F(StreamTest, StartDownloadingErrorPathsGiveTheirStatus)
{
    struct Case {
        const char* name;
        bool held;
        // Applied just before the start under test, after any held stream has ended.
        std::function<void(camsim::Simulator&, lumo::CLumoCtrl&)> fault;
        std::int16_t status;
        // Whether the channel is still open after the failed start. Only the port 0 row, where
        // nothing can be sent, leaves it closed.
        bool connectedAfter;
    };
    using camsim::kAlways;
    // The status depends on how an exchange fails as well as on which one: command 118 gives 1
    // when unanswered or answered short but 6 when refused, while a refused 112 gives 1.
    const Case cases[] = {
        {"held channel, camera silent", true,
         [](camsim::Simulator& s, lumo::CLumoCtrl&) { s.dropReplies(kAlways); }, 1, true},
        {"held channel, version unanswered", true,
         [](camsim::Simulator& s, lumo::CLumoCtrl&) { s.dropReplies(kAlways, 1); }, 1, true},
        {"capture speed unanswered", false,
         [](camsim::Simulator& s, lumo::CLumoCtrl&) { s.dropReplies(kAlways, 118); }, 1, true},
        {"capture speed refused", false,
         [](camsim::Simulator& s, lumo::CLumoCtrl&) { s.refuseCommand(118); }, 6, true},
        {"capture speed answered short", false,
         [](camsim::Simulator& s, lumo::CLumoCtrl&) { s.truncateReplies(6, kAlways, 118); }, 1, true},
        {"frame rate refused", false,
         [](camsim::Simulator& s, lumo::CLumoCtrl&) { s.refuseCommand(112); }, 1, true},
        {"every send fails (port 0)", false,
         [](camsim::Simulator&, lumo::CLumoCtrl& control) { control.SetCameraPort(0); }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults set with kAlways outlast their row and would otherwise disturb the next one.
        sim->clearFaults();
        lumo::CLumoCtrl& control = controlForType(0);
        if (c.held) {
            // The spy must exist before the start, since the stream ends by itself soon after. The
            // asserts then confirm the held state: channel open, no stream.
            QSignalSpy ended(&control, &lumo::CLumoCtrl::EndDownloading);
            sim->answerFrameStatus(4, 1);
            ASSERT_EQ(control.StartDownloading(), 0);
            ASSERT_TRUE(kdtest::waitFor([&] { return ended.count() == 1; }, 10s));
            ASSERT_TRUE(control.camera()->isConnected());
            ASSERT_FALSE(control.camera()->streamActive());
        }
        c.fault(*sim, control);
        EXPECT_EQ(control.StartDownloading(), c.status);
        EXPECT_FALSE(control.camera()->streamActive());
        EXPECT_EQ(control.camera()->isConnected(), c.connectedAfter);
        EXPECT_FALSE(control.camera()->downloader().running());
        // Stopping gives 0 although no stream runs, and it closes the channel that a failed start
        // left open.
        EXPECT_EQ(control.StopDownloading(), 0);
        EXPECT_FALSE(control.camera()->isConnected());
    }
}

TEST_F(StreamTest, CaptureSpeedOutOfRangeFallsBackToThirtyFramesWithAMessage)
{
    sim->updateState([](camsim::CameraState& s) { s.frameRateCode = 40; });
    lumo::CLumoCtrl& control = controlForType(0);
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("FrameRate will be 30fps automatically."), std::string::npos);
    EXPECT_EQ(control.camera()->downloader().frameRateCode(), 0);
    control.StopDownloading();

    // With a local frame rate set, the camera's speed is neither asked nor set.
    messages.clear();
    // The camera still holds code 40, so reading its speed again would bring the message back; an
    // empty list shows that it was not asked.
    control.SetLocalFrameRate(5);
    sim->clearLog();
    ASSERT_EQ(control.StartDownloading(), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(received(118));
    control.StopDownloading();
}

TEST_F(StreamTest, FrameRateMethodSendsTheCodeOfTheRate)
{
    struct Case {
        int type;
        std::int16_t rate;
        std::int16_t status;
        int code;  // sent to the camera, or -1 for nothing
    };
    // Rate 4 is refused for type 0 but goes out as code 8 for type 11. Rate 9 is refused for type
    // 0, and a refused rate must send nothing.
    const Case cases[] = {{0, 4, 101, -1}, {11, 4, 0, 8}, {0, 15, 0, 1}, {0, 9, 101, -1}, {11, 1, 0, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        lumo::CLumoCtrl& control = controlForType(c.type);
        // 99 is none of the codes in the table, and it is set again for each row. Without it, the
        // code 1 left by rate 15 could pass for something sent by the refused rate 9.
        sim->updateState([](camsim::CameraState& s) { s.frameRateCode = 99; });
        EXPECT_EQ(control.SetCameraFrameRate(c.rate), c.status);
        EXPECT_EQ(sim->state().frameRateCode, c.code == -1 ? 99 : c.code);
    }
}

TEST_F(StreamTest, MpegModeCameraEndsTheStreamWithItsEvents)
{
    addMulticastModeQuery(0, 0);
    lumo::CLumoCtrl& control = controlForType(20);
    QSignalSpy mpeg(&control, &lumo::CLumoCtrl::MpegMode);
    QSignalSpy ended(&control, &lumo::CLumoCtrl::EndDownloading);
    // The status reaches the host twice: as one MpegMode event and as the argument of
    // EndDownloading.
    sim->answerFrameStatus(6, camsim::kAlways);
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return ended.count() == 1; }, 10s));
    EXPECT_EQ(mpeg.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<std::int16_t>(), 6);
    EXPECT_FALSE(control.camera()->streamActive());
    control.StopDownloading();
}

TEST_F(StreamTest, NoticesBecomeEvents)
{
    lumo::CLumoCtrl& control = makeControl();
    QSignalSpy size(&control, &lumo::CLumoCtrl::ChangeFrameSize);
    QSignalSpy quality(&control, &lumo::CLumoCtrl::ChangeQuality);
    QSignalSpy panTilt(&control, &lumo::CLumoCtrl::ChangePanTilt);
    // Counts events of every kind, so one that none of the three named spies watches would still
    // show in the total.
    QSignalSpy any(&control, &platform::automation::AutomationObject::eventFired);
    const platform::TargetId target = control.messageTarget().id();
    // The assert inside the lambda leaves only the lambda; a failed post marks the test failed,
    // but the posts after it still run.
    auto post = [&](int code, std::intptr_t value) {
        ASSERT_TRUE(platform::MessageTarget::post(target, lumo::kMsgCameraNotice, code, value));
    };

    post(1, 0);
    post(1, 2);
    post(1, 7);
    post(2, 4);
    // Two signed 16-bit values share one number, the first in the high half: -10 becomes 0xFFF6
    // and 20 is 0x0014, giving 0xFFF60014. Without the cast to 16 bits and then to unsigned, the
    // sign would not stay within its half.
    post(5, static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(-10)) << 16) | 20));
    post(12, 1);
    ASSERT_TRUE(kdtest::waitFor([&] { return panTilt.count() == 1; }));
    // Notice 12 was posted after the pan/tilt one, so it needs this extra time to be handled
    // before the total means anything.
    kdtest::pumpEvents(50ms);

    ASSERT_EQ(size.count(), 3);
    EXPECT_EQ(size.at(0).at(0).value<std::int16_t>(), 640);
    EXPECT_EQ(size.at(0).at(1).value<std::int16_t>(), 480);
    EXPECT_EQ(size.at(1).at(0).value<std::int16_t>(), 160);
    EXPECT_EQ(size.at(2).at(0).value<std::int16_t>(), 320);
    EXPECT_EQ(control.camera()->frameWidth(), 320);  // the display follows the last one
    ASSERT_EQ(quality.count(), 1);
    // The event carries the posted value plus one: 4 arrives as 5.
    EXPECT_EQ(quality.at(0).at(0).value<std::int16_t>(), 5);
    EXPECT_EQ(panTilt.at(0).at(0).value<std::int16_t>(), -10);
    EXPECT_EQ(panTilt.at(0).at(1).value<std::int16_t>(), 20);
    // Three sizes, one quality and one pan/tilt make the five.
    EXPECT_EQ(any.count(), 5);  // notice 12 fires nothing
}

TEST_F(StreamTest, DestroyingAStreamingControlEndsPromptly)
{
    lumo::CLumoCtrl& control = controlForType(0);
    QSignalSpy frames(&control, &lumo::CLumoCtrl::NewImage);
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return frames.count() >= 1; }, 10s));
    // Let frames pile up undelivered: the download now waits for the
    // picture lock that nobody releases.
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    // No StopDownloading comes first, so destroying the control has to end the waiting download by
    // itself; the limit of 5 s tells a prompt end from a hang.
    destroy(control);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace lumotest
