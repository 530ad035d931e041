// The MPEG-4 camera window against a simulated type-11 camera and its RTSP
// server: the stream retry's ticks for each end code (stepped by hand), the
// reopen after a changed picture, the give-up, and closing, which takes the
// JPEG window with it.

#include "app/core/hosted_control.h"
#include "app/core/session_close.h"
#include "session_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frmCamW_Mpeg4;
using platform::automation::Variant;

// Runs the window against a simulated camera and stream server, with the control's end event fired
// by hand and the retry timer's tick called directly, so that tick counts don't depend on the
// clock. Each test starts with connectMpegCamera, which goes through the main window's camera
// choice as a user would. The window is held in a QPointer because a tick or a close can lead to
// its deletion while the test still refers to it.
class MpegWindow : public SessionTest {
public:
    using SessionTest::main;

protected:
    QPointer<frmCamW_Mpeg4> window;

    // The camera, the stream server and the camera file are set up before the main window is shown
    // and its first entry chosen. The ASSERT macros return from this helper alone, so a failure
    // here does not end the test that called it.
    void connectMpegCamera()
    {
        startCamera(11, [](camsim::CameraState& st) { st.imageMode = 1; });
        startRtsp();
        writeCameraFile(1, "Yard");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "the camera connects";
        ASSERT_EQ(session().MpegMode, 1);
        window = app::core::forms::loaded<frmCamW_Mpeg4>("frmCamW_Mpeg4");
        ASSERT_NE(window, nullptr);
        // The stream has to be running before a test ends it; otherwise the wait for its teardown
        // could succeed on a stream that never started.
        ASSERT_TRUE(kdtest::waitFor([&] { return rtsp->streaming(); }, 10s));
        prompts.clear();
    }

    // The streaming control's event, as the control fires it.
    void endStreaming(int code)
    {
        emit window->Quimbrel1->control()->eventFired(0, QStringLiteral("EndStreaming"),
                                                      {Variant(std::int16_t(code))});
    }

    // Steps the retry timer while it runs (at most 25 ticks); the ticks.
    int tickWhileRunning()
    {
        int ticks = 0;
        // The window is checked before each tick, since a tick may delete it. The limit of 25 lies
        // above the 20 ticks of the longest case, so a timer that never stops gives a wrong count
        // instead of a hang.
        while (window && window->tmrCheck.enabled() && ticks < 25) {
            window->tmrCheck.tick();
            ++ticks;
        }
        return ticks;
    }

    int describes() const
    {
        // rfind with start position 0 can match at the start of the request only, so the word
        // further inside a request is not counted.
        int n = 0;
        for (const std::string& request : rtsp->requests())
            n += request.rfind("DESCRIBE", 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(MpegWindow, RetryTicksActOnEachEndCode)
{
    struct Case {
        const char* what;
        int code;
        int ticks;
        std::vector<int> messages;
        bool reopened;
    } const cases[] = {
        {"0: taken as silence, given up at the second tick", 0, 2, {326}, false},
        {"3: no data, given up at the first tick", 3, 1, {326}, false},
        {"7: nothing until the twentieth tick", 7, 20, {326}, false},
        {"-2: nothing until the twentieth tick", -2, 20, {326}, false},
        {"1: the picture size changed, the camera is opened again", 1, 1, {}, true},
        {"2: the compression changed, the camera is opened again", 2, 1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectMpegCamera();
        // Taken while the window is still loaded, because looking it up by name later could not
        // tell whether this very object was deleted.
        const QPointer<QWidget> jpegWindow = app::core::forms::loaded("frmCamW_P8");
        const int describesBefore = describes();
        endStreaming(c.code);
        ASSERT_TRUE(window->tmrCheck.enabled());
        EXPECT_EQ(window->lastEndCode(), c.code);
        // The reopen doesn't assign the fixture's pointer again, so this stays with the old
        // window, while the fresh one is looked up by its form name.
        const QPointer<frmCamW_Mpeg4> ticking = window;
        EXPECT_EQ(tickWhileRunning(), c.ticks);
        EXPECT_EQ(messages(), c.messages);
        // The window whose timer ticked is hidden with its timer stopped,
        // and deleted only once control is back in the event loop (the
        // reopen's own waits may have let that happen already).
        if (!c.reopened) {
            ASSERT_NE(ticking, nullptr);
        }
        if (ticking) {
            EXPECT_FALSE(ticking->tmrCheck.enabled());
            EXPECT_TRUE(ticking->isHidden());
        }
        // Holds for both outcomes: after a give-up the lookup is null while the old window still
        // exists, and after a reopen it is the new window, even if the old pointer is null by
        // then.
        EXPECT_NE(app::core::forms::loaded("frmCamW_Mpeg4"), ticking.data()) << "it is unloaded";
        // Delivers the pending deleteLater deletions now, without running the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ticking, nullptr);
        EXPECT_EQ(jpegWindow, nullptr) << "the JPEG window went with it";
        EXPECT_EQ(session().Connected, c.reopened);
        if (c.reopened) {
            ASSERT_NE(app::core::forms::loaded("frmCamW_Mpeg4"), nullptr) << "a fresh window shows the stream";
            EXPECT_NE(app::core::forms::loaded("frmCamW_P8"), nullptr);
            EXPECT_GT(describes(), describesBefore) << "the stream is described again";
            EXPECT_TRUE(kdtest::waitFor([&] { return rtsp->streaming(); }, 10s));
            EXPECT_EQ(main->cmbCam->currentIndex(), 0);
        } else {
            EXPECT_EQ(app::core::forms::loaded("frmCamW_Mpeg4"), nullptr);
            EXPECT_EQ(app::core::forms::loaded("frmCamW_P8"), nullptr);
            EXPECT_TRUE(kdtest::waitFor([&] { return !rtsp->streaming(); }, 10s)) << "the stream is torn down";
        }
        // Gives the next row a fresh camera and session. The body ends in the set-up state, as the
        // framework calls TearDown once more after it.
        TearDown();
        SetUp();
    }
}

// The two rounds of 19 ticks show that the count restarts: had it run on, the first tick after the
// second end event would already be the twentieth and show 326.
TEST_F(MpegWindow, NothingShowsBeforeTheTwentiethTickOfAnUnknownCode)
{
    connectMpegCamera();
    endStreaming(9);
    for (int i = 0; i < 19; ++i)
        window->tmrCheck.tick();
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(session().Connected);
    // A new end starts the count again.
    endStreaming(9);
    EXPECT_EQ(session().RetryCount, 0);
    for (int i = 0; i < 19; ++i)
        window->tmrCheck.tick();
    EXPECT_TRUE(messages().empty());
    window->tmrCheck.tick();
    EXPECT_EQ(messages(), std::vector<int>{326});
}

TEST_F(MpegWindow, TheEndOfAStreamTheProgramStoppedIsNotRetried)
{
    connectMpegCamera();
    app::core::CloseCameraSession(app::core::kCloseOrdinary);
    ASSERT_FALSE(session().Connected);
    // Code 3 is the most telling one here, since in a connected session it gives up at the very
    // first tick.
    endStreaming(3);
    EXPECT_FALSE(window->tmrCheck.enabled());
    EXPECT_TRUE(messages().empty());
}

TEST_F(MpegWindow, ClosingTheWindowClosesBothCameraWindows)
{
    connectMpegCamera();
    const QPointer<QWidget> jpegWindow = app::core::forms::loaded("frmCamW_P8");
    window->show();
    window->close();
    EXPECT_FALSE(session().Connected);
    EXPECT_EQ(app::core::forms::loaded("frmCamW_Mpeg4"), nullptr);
    EXPECT_EQ(app::core::forms::loaded("frmCamW_P8"), nullptr);
    // A reopen, by contrast, leaves the chosen entry at 0.
    EXPECT_EQ(main->cmbCam->currentIndex(), -1) << "the user's close clears the camera choice";
    EXPECT_TRUE(main->imgButton_PlayBack->isEnabled());
    EXPECT_TRUE(kdtest::waitFor([&] { return !rtsp->streaming(); }, 10s)) << "the stream is torn down";
    // The forms are gone from the lookup as soon as close returns, but the objects live until
    // their deferred deletion is delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(jpegWindow, nullptr);
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace apptest
