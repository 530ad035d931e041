// StartStreaming, the stream and its ends against a simulated type-11
// camera: its command port (camsim) and its RTSP responder with RTP sender.

#include "quimbrel_fixture.h"
#include "stream/control/owner_windows.h"

#include <QImage>
#include <QRegularExpression>
#include <QWidget>

#include <functional>

namespace streamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case makes one start from a given camera state and then calls StopStreaming, which must
// answer 0 and leave receiver and channel closed whether the start worked or not. After a good
// start that is the second stop in a row, so a stop with nothing running counts as success too.
TEST_F(QuimbrelTest, StartStreamingFollowsTheCameraAndTheRtspServer)
{
    // The defaults describe a start that works: type 11, 320x240, rate mode 0, server up, result
    // 0. A row names just what differs, and its designated initializers must keep the order of the
    // members here.
    struct Case {
        const char* what;
        int cameraType = 11;
        int width = 320, height = 240, rateMode = 0;
        bool serverRuns = true;
        // Runs after startCamera() and before StartStreaming, so it changes this case's camera and
        // server. A script that calls refuse() needs the responder and can't be joined with
        // serverRuns = false, which resets it.
        std::function<void(QuimbrelTest&)> script;
        int expected = 0;
        int graphMode = 0;   // checked on success
        int windowSize = 0;  // checked on success
    };
    // The returned function runs after this lambda has returned, so method and status are captured
    // by value. The method is copied as a pointer, which is enough for the string literals used in
    // the table.
    auto refuseRtsp = [](const char* method, int status) {
        return [=](QuimbrelTest& t) { t.responder->refuse(method, status); };
    };
    // Replaces the camera's answer to command 124. The fields at 8 and 10 are the same for both
    // rows that use it, so the word at offset 4 alone makes the difference: 1 makes the start
    // return 2, and 2 makes it return 6.
    auto mpeg4Word = [](std::int16_t word) {
        return [=](QuimbrelTest& t) {
            t.sim->addCommand(camsim::headerCommand(
                124, "get_mpeg4_param", 16, [=](const camsim::Request&, camsim::CameraState&, camsim::Response& r) {
                    camsim::WireWriter w = r.writer();
                    w.i16(4, word);
                    w.u16(8, 0);
                    w.u16(10, 512);
                }));
        };
    };
    // Most refusals in this table come back as the negated status, such as 404 as -404 and 202 as
    // -202. Three are translated: 500 gives -503, 406 gives -401 and 401 gives -500, so a result
    // of -503 can come from a 503 or a 500. The graph mode follows from size and rate together:
    // 320x240 with rate modes 0, 1 and 2 gives 1, 2 and 3, while 160x120 with rate mode 1 gives 5.
    const Case cases[] = {
        {.what = "QVGA at 30", .graphMode = 1, .windowSize = 2},
        {.what = "QVGA at 15", .rateMode = 1, .graphMode = 2, .windowSize = 2},
        {.what = "QVGA at 7.5", .rateMode = 2, .graphMode = 3, .windowSize = 2},
        {.what = "QQVGA at 15", .width = 160, .height = 120, .rateMode = 1, .graphMode = 5, .windowSize = 3},
        {.what = "another camera type", .cameraType = 3, .expected = 8},
        {.what = "capture size refused",
         .script =
             [](QuimbrelTest& t) {
                 // A 1 at offset 4 of the answer counts as a refusal, as it does for the MPEG-4
                 // settings below, and gives the same result 2.
                 t.sim->addCommand(camsim::headerCommand(
                     camsim::code::kGetCaptSize, "get_capt_size", 12,
                     [](const camsim::Request&, camsim::CameraState&, camsim::Response& r) { r.writer().i16(4, 1); }));
             },
         .expected = 2},
        {.what = "MPEG-4 settings refused with 1", .script = mpeg4Word(1), .expected = 2},
        {.what = "MPEG-4 settings refused with 2", .script = mpeg4Word(2), .expected = 6},
        {.what = "no RTSP server", .serverRuns = false, .expected = -43},
        {.what = "DESCRIBE refused", .script = refuseRtsp("DESCRIBE", 404), .expected = -404},
        {.what = "SETUP refused", .script = refuseRtsp("SETUP", 503), .expected = -503},
        // The streaming control's reading of the server's statuses.
        {.what = "PLAY refused", .script = refuseRtsp("PLAY", 500), .expected = -503},
        {.what = "not acceptable", .script = refuseRtsp("DESCRIBE", 406), .expected = -401},
        {.what = "another status", .script = refuseRtsp("DESCRIBE", 401), .expected = -500},
        {.what = "accepted, not done", .script = refuseRtsp("SETUP", 202), .expected = -202},
        {.what = "bad request", .script = refuseRtsp("PLAY", 400), .expected = -400},
        {.what = "method not allowed", .script = refuseRtsp("SETUP", 405), .expected = -405},
        {.what = "version refused", .script = refuseRtsp("SETUP", 505), .expected = -505},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera(c.cameraType, c.width, c.height, c.rateMode);
        // Takes away the RTSP side alone. The simulated command port stays up, so the case tests a
        // missing RTSP server and not a missing camera.
        if (!c.serverRuns)
            responder.reset();
        // Rows without a script hold an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.script)
            c.script(*this);
        CQuimbrelCtrl& control = cameraControl();
        EXPECT_EQ(call(control, "StartStreaming"), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(control.graphModeIndex(), c.graphMode);
            EXPECT_EQ(control.GetWindowSize(), c.windowSize);
            EXPECT_EQ(control.sessionText(), "A1b2-C3d4.session");
            EXPECT_TRUE(control.dataReceiver()->isRunning());
            // The port the responder sends to must be the one the receiver has bound, or the RTP
            // datagrams would never arrive.
            EXPECT_EQ(responder->streamDestination().port, control.dataReceiver()->localPort());
            EXPECT_EQ(call(control, "StopStreaming"), 0);
            EXPECT_TRUE(kdtest::waitFor([&] { return !responder->streaming(); }, 5s)) << "TEARDOWN ends the stream";
        } else {
            EXPECT_FALSE(control.streaming());
            EXPECT_FALSE(control.dataReceiver()->isRunning());
        }
        // Result 8 belongs to the row with camera type 3. The channel is checked before the
        // StopStreaming below, which has to close it anyway and would hide a start that left it
        // open.
        if (c.expected == 8)
            EXPECT_FALSE(control.channel()->isConnected()) << "a channel opened for the check is closed again";
        EXPECT_EQ(call(control, "StopStreaming"), 0);
        EXPECT_FALSE(control.dataReceiver()->isOpen());
        EXPECT_FALSE(control.channel()->isConnected());
    }
}

// makeControl() stands in place of cameraControl() here, so the control has no camera address.
// Start and stop both answer 7, and the empty logs show that neither the command port nor the RTSP
// server was asked, although both were there.
TEST_F(QuimbrelTest, WithoutAnAddressNothingIsOpened)
{
    startCamera();
    CQuimbrelCtrl& control = makeControl();
    EXPECT_EQ(call(control, "StartStreaming"), 7);
    EXPECT_EQ(call(control, "StopStreaming"), 7);
    EXPECT_TRUE(sim->log().empty());
    EXPECT_TRUE(responder->requests().empty());
}

// GOVs are compared index by index, so one that is lost, doubled or swapped on the way shows up as
// a mismatch from that index on.
TEST_F(QuimbrelTest, GovsReachTheGraphInTheOrderSent)
{
    startCamera();
    CQuimbrelCtrl& control = cameraControl();
    std::vector<Bytes> seen;
    control.setGovObserver([&](std::span<const std::uint8_t> gov) { seen.emplace_back(gov.begin(), gov.end()); });
    ASSERT_EQ(call(control, "StartStreaming"), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return seen.size() >= 6; }, 20s)) << seen.size();
    // The sender notes a GOV after its datagram left, so the control can see
    // a GOV before the sender's list has it: wait for the list to catch up.
    const std::vector<Bytes> seenSoFar = seen;
    std::vector<Bytes> sent;
    // Each poll takes a fresh copy of the sender's list. It may end up longer than seenSoFar
    // because the camera goes on sending, so the loop below compares just the first
    // seenSoFar.size() entries.
    ASSERT_TRUE(kdtest::waitFor([&] {
        sent = responder->sentGovs();
        return sent.size() >= seenSoFar.size();
    }, 5s)) << sent.size() << " sent, " << seenSoFar.size() << " seen";
    for (std::size_t i = 0; i < seenSoFar.size(); ++i)
        EXPECT_EQ(seenSoFar[i], sent[i]) << "GOV " << i;
    // Uses seen and not seenSoFar: more GOVs may have come in during the wait for the sender's
    // list, and latestGov() follows the newest.
    EXPECT_EQ(control.govCopy(control.latestGov()), seen.back());
    stream::graph::GraphStatistics stats;
    ASSERT_TRUE(control.decodingGraph().statistics(stats));
    EXPECT_EQ(call(control, "StopStreaming"), 0);
}

// The host never calls StopStreaming in this test. The closed receiver, channel and RTSP client at
// the end of each case are therefore the control's own work after the fault.
TEST_F(QuimbrelTest, EachEndOfTheStreamIsReported)
{
    struct Case {
        const char* what;
        std::function<void(QuimbrelTest&, CQuimbrelCtrl&)> fault;
        int endCode;
        std::vector<std::int16_t> frameSize;  // ChangeFrameSize, when expected
    };
    // A failing ASSERT_TRUE in the returned lambda leaves that lambda alone, not the test. The
    // test body would then go on and give up at its wait for an end.
    auto switchTo = [](int width, int height, int rateMode) {
        return [=](QuimbrelTest& t, CQuimbrelCtrl&) {
            camsim::StreamFormat format;
            format.width = width;
            format.height = height;
            format.rateMode = rateMode;
            format.govFrames = 2;
            ASSERT_TRUE(t.responder->switchStreamFormat(format));
        };
    };
    // Silence ends the stream with code 3, a new rate with 2 and a new size with 1. An empty last
    // member means that ChangeFrameSize must not fire.
    const Case cases[] = {
        {"the camera falls silent",
         [](QuimbrelTest& t, CQuimbrelCtrl&) { ASSERT_TRUE(t.responder->setStreamSilent(true)); }, 3, {}},
        {"the frame rate changes", switchTo(320, 240, 1), 2, {}},
        {"the frame size changes", switchTo(160, 120, 0), 1, {160, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera();
        CQuimbrelCtrl& control = cameraControl();
        // sizes is a flat run of width and height in order of arrival. One report of 160x120 gives
        // {160, 120}; a second would give four entries and fail the comparison.
        std::vector<std::int16_t> ends, sizes;
        QObject::connect(&control, &CQuimbrelCtrl::EndStreaming, [&](std::int16_t code) { ends.push_back(code); });
        QObject::connect(&control, &CQuimbrelCtrl::ChangeFrameSize, [&](std::int16_t w, std::int16_t h) {
            sizes.insert(sizes.end(), {w, h});
        });
        // Collects the dispids of different events in one list, which allows a check of the order
        // between them: EndStreaming has to come last, after ChangeFrameSize where that fires.
        std::vector<int> fired;
        QObject::connect(&control, &platform::automation::AutomationObject::eventFired,
                         [&](std::int32_t dispid, const QString&, const auto&) { fired.push_back(dispid); });
        int govs = 0;
        control.setGovObserver([&](std::span<const std::uint8_t>) { ++govs; });
        ASSERT_EQ(call(control, "StartStreaming"), 0);
        ASSERT_TRUE(kdtest::waitFor([&] { return govs >= 1; }, 10s)) << "the stream runs before the fault";
        // Silence now ends the stream after 300 ms. Set once the stream runs:
        // a busy machine may take longer than that to bring the first GOV.
        control.SetTimeout(30);

        c.fault(*this, control);
        ASSERT_TRUE(kdtest::waitFor([&] { return !ends.empty(); }, 10s));
        // Compares the whole list, so an end reported twice by now fails just as a wrong code
        // does.
        EXPECT_EQ(ends, std::vector<std::int16_t>{static_cast<std::int16_t>(c.endCode)});
        EXPECT_EQ(sizes, c.frameSize);
        EXPECT_EQ(fired.back(), stream::control::kEventEndStreaming);
        EXPECT_FALSE(control.streaming());
        EXPECT_FALSE(control.dataReceiver()->isOpen()) << "the stream is stopped in full";
        EXPECT_FALSE(control.channel()->isConnected());
        EXPECT_FALSE(control.rtspClient()->isConnected());
    }
}

// Datagrams that are too short and datagrams from another sender have a counter each. Neither kind
// may end the stream or put a GOV of its own into the graph.
TEST_F(QuimbrelTest, ShortAndForeignDatagramsDoNotDisturbTheStream)
{
    startCamera();
    CQuimbrelCtrl& control = cameraControl();
    std::vector<Bytes> seen;
    control.setGovObserver([&](std::span<const std::uint8_t> gov) { seen.emplace_back(gov.begin(), gov.end()); });
    std::vector<std::int16_t> ends;
    QObject::connect(&control, &CQuimbrelCtrl::EndStreaming, [&](std::int16_t code) { ends.push_back(code); });
    ASSERT_EQ(call(control, "StartStreaming"), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return !seen.empty(); }, 10s));
    ASSERT_TRUE(responder->sendShortDatagrams(2));
    ASSERT_TRUE(kdtest::waitFor([&] { return control.dataReceiver()->droppedDatagrams() == 2; }, 10s));
    ASSERT_TRUE(responder->sendFromForeignAddress(2));
    ASSERT_TRUE(kdtest::waitFor([&] { return control.dataReceiver()->foreignDatagrams() == 2; }, 10s));
    // Taken after both counters have reached 2, so the two further GOVs awaited next arrived after
    // the bad datagrams were dealt with.
    const std::size_t before = seen.size();
    ASSERT_TRUE(kdtest::waitFor([&] { return seen.size() >= before + 2; }, 10s)) << "the stream goes on";
    EXPECT_TRUE(ends.empty());
    const std::vector<Bytes> sent = responder->sentGovs();
    // Keeps the loop below from reading past the end of sent.
    ASSERT_GE(sent.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], sent[i]) << "GOV " << i << ": only the camera's whole GOVs reach the graph";
    EXPECT_EQ(call(control, "StopStreaming"), 0);
}

TEST_F(QuimbrelTest, ARestartFollowsTheCamerasNewSize)
{
    startCamera();
    CQuimbrelCtrl& control = cameraControl();
    std::vector<std::int16_t> ends;
    QObject::connect(&control, &CQuimbrelCtrl::EndStreaming, [&](std::int16_t code) { ends.push_back(code); });
    int govs = 0;
    control.setGovObserver([&](std::span<const std::uint8_t>) { ++govs; });
    ASSERT_EQ(call(control, "StartStreaming"), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return govs >= 1; }, 10s));
    ASSERT_EQ(call(control, "StopStreaming"), 0);

    // Changed between stop and start, so no stream is running that could notice it. The next start
    // has to ask the camera again, and ends must stay empty.
    sim->updateState([](camsim::CameraState& s) {
        s.frameSize = {160, 120};
        s.mpeg4FramerateMode = 1;
    });
    ASSERT_EQ(call(control, "StartStreaming"), 0);
    EXPECT_EQ(control.graphModeIndex(), 5);
    // The restart does not reset govs, so the new stream's GOVs are counted from this value.
    const int before = govs;
    ASSERT_TRUE(kdtest::waitFor([&] { return govs >= before + 2; }, 10s)) << "the new stream runs";
    EXPECT_TRUE(ends.empty());
    // 0x7D and 5 are the bytes that the format change test expects in a GOV for rate mode 1 and
    // for width 160.
    EXPECT_EQ(control.streamConfiguration(), (std::array<std::uint8_t, 3>{0x7D, 5, 15}));
    EXPECT_EQ(call(control, "StopStreaming"), 0);
}

TEST_F(QuimbrelTest, KeepAliveRunsWhileTheStreamRuns)
{
    startCamera();
    CQuimbrelCtrl& control = cameraControl();
    EXPECT_EQ(CQuimbrelCtrl::kKeepAliveInterval, std::chrono::seconds(20));
    // Must be set before the start. At the default of 20 s, three keep-alives could not arrive
    // within the 10 s allowed below.
    control.setKeepAliveInterval(50ms);
    ASSERT_EQ(call(control, "StartStreaming"), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return commandsReceived(125) >= 3; }, 10s));
    EXPECT_TRUE(control.messageTarget().timerRunning(stream::control::kKeepAliveTimerId));
    EXPECT_EQ(call(control, "StopStreaming"), 0);
    EXPECT_FALSE(control.messageTarget().timerRunning(stream::control::kKeepAliveTimerId))
        << "no keep-alive after the stop";
}

TEST_F(QuimbrelTest, TheTimeStampGoesIntoTheOwnerWindowsCaption)
{
    startCamera();
    QWidget owner;
    owner.setWindowTitle("untouched");
    // The control knows its owner window by a number, and this registry maps that number to the
    // widget. 0 means no owner, so a registered window must never get it.
    const std::int32_t handle = stream::control::registerOwnerWindow(&owner);
    ASSERT_NE(handle, 0);
    CQuimbrelCtrl& control = cameraControl();
    int govs = 0;
    control.setGovObserver([&](std::span<const std::uint8_t>) { ++govs; });
    ASSERT_EQ(call(control, "StartStreaming"), 0);

    ASSERT_TRUE(kdtest::waitFor([&] { return govs >= 1; }, 10s));
    EXPECT_EQ(owner.windowTitle(), "untouched") << "OwnerHandle 0 writes no caption";

    struct Case {
        int style;
        const char* pattern;
    };
    // The anchors make each pattern cover the whole caption. Style 0 shows the name alone, 7 adds
    // hours and minutes, 1 adds date and time with two decimals of a second, and 42 gives the same
    // without the decimals.
    const Case cases[] = {
        {0, "^TALMYRE$"},
        {7, "^TALMYRE \\d\\d:\\d\\d$"},
        {1, "^TALMYRE \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d$"},
        {42, "^TALMYRE \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"},
    };
    control.SetOwnerHandle(handle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        control.SetTimeStampStyle(c.style);
        // Reset once the new style is set, so the caption awaited next was written under this
        // style and is not left over from the previous one.
        owner.setWindowTitle("untouched");
        ASSERT_TRUE(kdtest::waitFor([&] { return owner.windowTitle() != "untouched"; }, 10s));
        EXPECT_TRUE(QRegularExpression(c.pattern).match(owner.windowTitle()).hasMatch())
            << owner.windowTitle().toStdString();
    }
    // Done while the stream still runs and the control still holds the handle. From here on the
    // lookup gives nullptr, and the widget can go away at the end of the test without a stale
    // entry.
    stream::control::unregisterOwnerWindow(handle);
    EXPECT_EQ(stream::control::ownerWindow(handle), nullptr);
    EXPECT_EQ(call(control, "StopStreaming"), 0);
}

// The whole road, as a host sees it: the control's window shows the
// camera's moving test pattern.
TEST_F(QuimbrelTest, TheControlsWindowShowsAMovingPicture)
{
    startCamera();
    CQuimbrelCtrl& control = cameraControl();
    // As the program's camera window places it: QVGA, nothing started by
    // the control itself.
    control.SetAutoPlay(0);
    control.SetWindowSize(2);
    QWidget* window = control.widget();
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_EQ(call(control, "StartStreaming"), 0);

    // A picture that is not one flat colour.
    auto showsPicture = [](const QImage& image) {
        // A null image has no pixels, so it must be turned away before pixel() is called.
        if (image.isNull())
            return false;
        // Compares a grid of every seventh pixel with one reference pixel. For 320x240 the
        // reference is (80, 60) and the grid has 46 x 35 = 1610 points; the first that differs
        // settles it.
        const QRgb first = image.pixel(image.width() / 4, image.height() / 4);
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    };
    // The predicate assigns each grab to this variable, so after the wait it holds the first
    // picture that was not flat.
    QImage before;
    ASSERT_TRUE(kdtest::waitFor([&] { return showsPicture(before = window->grab().toImage()); }, 20s))
        << "no picture in the control's window";
    QImage after;
    // Asks for a picture as well as a difference, because a window gone blank would also differ
    // from the first grab.
    EXPECT_TRUE(kdtest::waitFor([&] { return showsPicture(after = window->grab().toImage()) && after != before; },
                                10s))
        << "the picture does not move";
    EXPECT_FALSE(control.decodingGraph().lastPicture().isNull()) << "the picture came through the graph";
    EXPECT_EQ(call(control, "StopStreaming"), 0);
    window->hide();
}

}  // namespace
}  // namespace streamtest
