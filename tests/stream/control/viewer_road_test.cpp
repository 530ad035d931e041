// The control's viewer panel over the real stream-server road: the ASF
// stream loader, the RTSP link and the simulated stream server on loopback.
// The control is shown (offscreen) as a host shows it; its timer, the
// session's notices and the buttons run as they do for a user.

#include "dialog_script.h"
#include "quimbrel_fixture.h"
#include "stream/control/ditails_dialog.h"
#include "stream/control/property_dialog.h"
#include "stream/control/ditails_dialog.h"
#include "stream/control/property_dialog.h"
#include "stream/control/viewer_panel_widget.h"
#include "tools/camsim/streamserver/rtsp_server.h"
#include "tools/camsim/streamserver/stream_server_asf_media.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace streamtest {
namespace {

using stream::control::ViewerStateMachine;
namespace fs = std::filesystem;

// Runs the control end to end against a simulated RTSP server on 127.0.0.1. The fixture starts the
// server, a control is aimed at its port and shown, and the tests then act through buttons,
// control properties, server triggers or posted messages. What happened is read from the control's
// state and button bits, the messages a DialogScript gathers, the .asf files in a temporary
// folder, and what ffprobe finds in those files or on the cast port. Much of it happens while the
// event loop runs, so such results are awaited with a time limit before they are checked.
std::vector<fs::path> captures(const fs::path& folder)
{
    std::vector<fs::path> files;
    // With an error code a folder that cannot be opened gives an empty list here, where the plain
    // constructor would throw.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".asf")
            files.push_back(entry.path());
    // The order of a directory listing is unspecified; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// ffprobe's stream list of a file or URL ("codec_type=video" ...), empty
// when it cannot read it.
std::string probeStreams(const QString& input)
{
    QProcess probe;
    // The flat format prints lines of the form key="value", which is why callers search for
    // codec_type="video" with the quotes. ffprobe has to be on the search path.
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "flat", input});
    // Also false when the program could not be started, so a missing ffprobe ends in the same
    // empty result as a hung one. The wait blocks this thread without running its event loop.
    if (!probe.waitForFinished(20000)) {
        probe.kill();
        // Gives the killed process time to end, since a QProcess should not be destroyed while its
        // program runs.
        probe.waitForFinished(2000);
        return {};
    }
    return probe.exitCode() == 0 ? probe.readAllStandardOutput().toStdString() : std::string();
}

// Holds the capture folder, the media and the server of one test. The server works with a bare
// pointer to the media, so the media has to outlive it.
class ViewerRoadTest : public QuimbrelTest {
protected:
    // The stream lasts two minutes, so it does not end by itself during an ordinary test. If the
    // server does not start, the fatal failure makes gtest skip the test body.
    void SetUp() override
    {
        QuimbrelTest::SetUp();
        startServer(120000);
    }

    // Can be called again within a test for another stream length. The control has to be made
    // afterwards, because panelControl reads the port of the server that exists at that moment.
    void startServer(int durationMs)
    {
        // The old server goes before `media_` is assigned below, as it was given a pointer to the
        // media which that assignment destroys.
        server_.reset();
        camsim::streamserver::AsfMediaOptions options;
        options.stream.durationMs = durationMs;
        media_ = std::make_unique<camsim::streamserver::StreamServerAsfMedia>(options);
        server_ = std::make_unique<camsim::streamserver::RtspServer>(camsim::streamserver::RtspServerOptions{},
                                                                     media_.get());
        ASSERT_TRUE(server_->start()) << server_->lastError();
    }

    // Goes against the order of creation: controls first, while their server still exists, then
    // the server, then the media it points to, and the base class last.
    void TearDown() override
    {
        destroyControls();
        server_.reset();
        media_.reset();
        QuimbrelTest::TearDown();
    }

    // A control in panel mode aimed at the simulated server, shown.
    CQuimbrelCtrl& panelControl(int autoPlay)
    {
        // The fixture keeps the control and destroys it in TearDown; the caller gets only a
        // reference.
        CQuimbrelCtrl& control = makeControl();
        // Address, port and folder are set before show(), because with AutoPlay the shown control
        // starts by itself and needs them then.
        control.SetServerIpAddress("127.0.0.1");
        control.SetServerRtspPort(std::to_string(server_->port()));
        control.SetFolderPath(folder_.path().string());
        control.SetAutoPlay(autoPlay);
        control.widget()->show();
        return control;
    }

    // Needs both: the viewer has left kViewOff and the graph reports server state 3. Waiting for a
    // trigger also counts as viewing here. Returns false after 20 seconds.
    bool waitViewing(CQuimbrelCtrl& control)
    {
        return kdtest::waitFor([&] { return control.viewer().viewState() != ViewerStateMachine::kViewOff &&
                                            control.decodingGraph().serverState() == 3; },
                               20s);
    }

    kdtest::TempDir folder_;
    std::unique_ptr<camsim::streamserver::StreamServerAsfMedia> media_;
    std::unique_ptr<camsim::streamserver::RtspServer> server_;
};

// AutoPlay 1: the panel opens the session and views by itself; the
// capture button writes an ASF file that ffprobe reads.
TEST_F(ViewerRoadTest, ViewsByItselfAndCapturesWithTheButton)
{
    DialogScript script;
    CQuimbrelCtrl& control = panelControl(1);
    ASSERT_TRUE(waitViewing(control)) << "the view did not start by itself";
    EXPECT_TRUE(control.viewer().automaticStartDone());
    EXPECT_EQ(control.GetButtonState() & 1, 1) << "bit 0: the view runs";
    // The first picture can come later than the change of state, so it has a wait of its own.
    ASSERT_TRUE(kdtest::waitFor([&] { return !control.decodingGraph().lastPicture().isNull(); }, 10s))
        << "no picture came through the graph";

    QWidget* capture = control.widget()->findChild<QWidget*>("button_0x66");
    ASSERT_NE(capture, nullptr);
    // The click is handled before mouseClick returns, so capture state and file can be checked at
    // once, without a wait.
    QTest::mouseClick(capture, Qt::LeftButton);
    ASSERT_TRUE(control.viewer().capturing());
    EXPECT_EQ(control.GetButtonState() & 0x100, 0x100) << "bit 8: capturing";
    ASSERT_EQ(captures(folder_.path()).size(), 1u);
    // Lets the stream run into the file, so that ffprobe finds something to read.
    kdtest::pumpEvents(2500ms);
    QTest::mouseClick(capture, Qt::LeftButton);
    EXPECT_FALSE(control.viewer().capturing());
    // The second click ends the capture only; the view goes on.
    EXPECT_EQ(control.viewer().viewState(), ViewerStateMachine::kViewing);

    // Read after the capture has stopped, when the file has been finished.
    const std::string streams = probeStreams(QString::fromStdString(captures(folder_.path()).front().string()));
    EXPECT_NE(streams.find("codec_type=\"video\""), std::string::npos) << streams;
    // gtest evaluates the streamed text only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(script.messages().empty()) << script.messages().front().toStdString();

    EXPECT_TRUE(control.SetView(false) == false);
    EXPECT_EQ(control.GetButtonState(), 0);
    // The session may stay open after the view is off, as long as the server state is no longer 3.
    EXPECT_FALSE(control.decodingGraph().sessionOpen() && control.decodingGraph().serverState() == 3);
}

// The server's capture trigger: answered 501/601 while armed, 504/603
// when not; an armed trigger fires into a capture and re-arms when the
// server stops it.
TEST_F(ViewerRoadTest, ServerTriggersStartAndStopACapture)
{
    DialogScript script;
    CQuimbrelCtrl& control = panelControl(1);
    ASSERT_TRUE(waitViewing(control));

    // The argument 1 asks for a start and 0 for a stop. The server keeps the last status the
    // control answered with, and the tests read it from there.
    ASSERT_TRUE(server_->sendRecTrigger(1));
    ASSERT_TRUE(kdtest::waitFor([&] { return server_->lastRespStatus() == 504; }, 5s))
        << "no trigger armed: the start is ignored";
    EXPECT_FALSE(control.viewer().capturing());

    // Arming moves the view state from viewing to waiting for the trigger; the same request that
    // was refused above is accepted now.
    EXPECT_TRUE(control.SetTriggerCapture(true));
    EXPECT_EQ(control.viewer().viewState(), ViewerStateMachine::kTriggerWaiting);
    ASSERT_TRUE(server_->sendRecTrigger(1));
    ASSERT_TRUE(kdtest::waitFor([&] { return control.viewer().capturing(); }, 5s));
    EXPECT_EQ(server_->lastRespStatus(), 501);
    EXPECT_EQ(control.viewer().captureTrigger(), ViewerStateMachine::kTriggerFired);
    kdtest::pumpEvents(2000ms);

    ASSERT_TRUE(server_->sendRecTrigger(0));
    ASSERT_TRUE(kdtest::waitFor([&] { return !control.viewer().capturing(); }, 5s));
    EXPECT_TRUE(kdtest::waitFor([&] { return server_->lastRespStatus() == 601; }, 5s));
    EXPECT_EQ(control.viewer().captureTrigger(), ViewerStateMachine::kTriggerArmed) << "re-armed";
    // The mask keeps bit 0x100 for the capture and 0x200 for the trigger, so 0x200 alone means
    // armed but not recording.
    EXPECT_EQ(control.GetButtonState() & 0x300, 0x200) << "trigger on, capture off";
    const auto files = captures(folder_.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(probeStreams(QString::fromStdString(files.front().string())).find("video"), std::string::npos);

    // The last status is still 601 from the stop before, so waiting for 603 proves that this
    // second stop got an answer of its own.
    ASSERT_TRUE(server_->sendRecTrigger(0));
    EXPECT_TRUE(kdtest::waitFor([&] { return server_->lastRespStatus() == 603; }, 5s)) << "nothing fired: ignored";
    EXPECT_TRUE(script.messages().empty());
}

// The server closes the connection: the view stops with notice 3's message.
TEST_F(ViewerRoadTest, AClosedConnectionStopsTheViewWithItsMessage)
{
    DialogScript script;
    CQuimbrelCtrl& control = panelControl(1);
    ASSERT_TRUE(waitViewing(control));
    server_->closeConnection();
    // The loss is noticed while the event loop runs, hence the wait for the view state before the
    // message is read.
    ASSERT_TRUE(kdtest::waitFor([&] { return control.viewer().viewState() == ViewerStateMachine::kViewOff; }, 10s));
    // Fatal, because back() below needs at least one message.
    ASSERT_FALSE(script.messages().empty());
    EXPECT_EQ(script.messages().back().toStdString(),
              "Connection between camera and PC is cut off. Confirm network connection.\n\nError code: 10");
    EXPECT_EQ(control.GetButtonState(), 0);
}

// The server's stream ends with its end mark: the view stops with notice
// 7's message, and a capture running then is finished and readable.
TEST_F(ViewerRoadTest, TheEndOfTheStreamStopsTheView)
{
    // Replaces the server from SetUp by one with a stream of four seconds, before the control is
    // made and reads the port.
    startServer(4000);
    DialogScript script;
    CQuimbrelCtrl& control = panelControl(2);
    ASSERT_TRUE(waitViewing(control));
    EXPECT_TRUE(control.viewer().capturing()) << "AutoPlay 2 captures once the view runs";
    // The limit of 20 seconds is well above the stream's four, to leave time for delivery and
    // shutdown.
    ASSERT_TRUE(kdtest::waitFor([&] { return control.viewer().viewState() == ViewerStateMachine::kViewOff; }, 20s));
    ASSERT_EQ(script.messages().size(), 1u) << "one message: " << script.messages().back().toStdString();
    EXPECT_EQ(script.messages().back().toStdString(), "End of stream is received.");
    const auto files = captures(folder_.path());
    // No button was pressed: the end of the stream alone has to close the file so that ffprobe can
    // read it.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(probeStreams(QString::fromStdString(files.front().string())).find("video"), std::string::npos);
}

// A reconnect request while capturing and casting: the session opens anew
// and the capture (a new file) and the cast (same port) go on.
TEST_F(ViewerRoadTest, AReconnectRestoresCaptureAndCast)
{
    DialogScript script;
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The number is noted and the socket closed, so the
    // cast can listen there.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 castPort = probe.serverPort();
    probe.close();

    CQuimbrelCtrl& control = panelControl(1);
    control.SetClientHttpPort(std::to_string(castPort));
    ASSERT_TRUE(waitViewing(control));
    ASSERT_TRUE(control.SetCapture(true));
    ASSERT_TRUE(control.SetCast(true));
    // 0x10100 is 0x10000 for the cast plus 0x100 for the capture; both bits must be set, other
    // bits are ignored.
    EXPECT_EQ(control.GetButtonState() & 0x10100, 0x10100);
    EXPECT_EQ(control.runningCastPort(), castPort);
    kdtest::pumpEvents(1500ms);

    // The request is posted, not carried out in place, so the test waits for the reconnect counter
    // to reach 1 before it looks at the result.
    control.messageTarget().post(stream::control::kMsgReconnectRequest, 2);
    ASSERT_TRUE(kdtest::waitFor([&] { return control.viewer().reconnectCount() == 1; }, 20s))
        << "the reconnect did not end";
    EXPECT_TRUE(control.viewer().capturing());
    EXPECT_EQ(control.viewer().castState(), ViewerStateMachine::kCastRunning);
    EXPECT_EQ(control.runningCastPort(), castPort);
    // One file from before the reconnect and one from after it.
    EXPECT_EQ(captures(folder_.path()).size(), 2u) << "the capture went on in a new file";
    // The view has to run again before the cast is probed, otherwise there may be no stream to
    // read.
    ASSERT_TRUE(waitViewing(control));
    const std::string cast = probeStreams(QString("http://127.0.0.1:%1/").arg(castPort));
    EXPECT_NE(cast.find("codec_type=\"video\""), std::string::npos) << cast;
    EXPECT_TRUE(script.messages().empty());
}

// AutoPlay 3: the view runs and casts by itself; a viewer gets the stream.
TEST_F(ViewerRoadTest, AutoPlayThreeCastsByItself)
{
    DialogScript script;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 castPort = probe.serverPort();
    probe.close();
    // Set up by hand because panelControl shows the control before it returns, and with AutoPlay 3
    // the cast port must be known before that.
    CQuimbrelCtrl& control = makeControl();
    control.SetClientHttpPort(std::to_string(castPort));
    control.SetServerIpAddress("127.0.0.1");
    control.SetServerRtspPort(std::to_string(server_->port()));
    control.SetFolderPath(folder_.path().string());
    control.SetAutoPlay(3);
    control.widget()->show();
    ASSERT_TRUE(waitViewing(control));
    // The cast starts after the view, so it is awaited separately.
    ASSERT_TRUE(kdtest::waitFor([&] { return control.viewer().castState() == ViewerStateMachine::kCastRunning; }, 5s));
    EXPECT_TRUE(control.viewer().automaticStartDone());
    EXPECT_FALSE(control.viewer().capturing());
    // The mask 0x30000 covers the cast bit 0x10000 and the pause bit 0x20000; only the first may
    // be set.
    EXPECT_EQ(control.GetButtonState() & 0x30000, 0x10000) << "cast on, pause off";
    const std::string cast = probeStreams(QString("http://127.0.0.1:%1/").arg(castPort));
    EXPECT_NE(cast.find("codec_type=\"video\""), std::string::npos) << cast;
    EXPECT_TRUE(script.messages().empty());
}

// A cast port that is taken: the cast runs on a free one and the user is
// told both.
TEST_F(ViewerRoadTest, ATakenCastPortIsReplacedAndReported)
{
    DialogScript script;
    QTcpServer holder;
    // This socket stays open to the end of the test, unlike the probing sockets above, so the port
    // is really taken when the cast starts.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    CQuimbrelCtrl& control = panelControl(1);
    control.SetClientHttpPort(std::to_string(holder.serverPort()));
    ASSERT_TRUE(waitViewing(control));
    // True although the wanted port was refused: moving to another port counts as success, and the
    // message is the only sign of it.
    ASSERT_TRUE(control.SetCast(true));
    const std::uint32_t used = control.runningCastPort();
    EXPECT_NE(used, 0u);
    EXPECT_NE(used, holder.serverPort());
    ASSERT_EQ(script.messages().size(), 1u);
    // The chained arg() calls fill %1 with the wanted port and %2 with the one in use, so the text
    // must name both in this order.
    EXPECT_EQ(script.messages().front(), QString("HTTP port:\nThe specified port %1 is in use. It will be changed to "
                                                 "%2.\n\nError code: 5")
                                             .arg(holder.serverPort())
                                             .arg(used));
}

// The settings button opens the settings dialog: read-only while the view
// runs (its OK changes nothing), taken over once the view is off, where a
// changed port makes the session open anew.
TEST_F(ViewerRoadTest, TheSettingsButtonOpensTheSettingsDialog)
{
    DialogScript script;
    // The answer is registered before the click, because the dialog opens and closes inside it.
    // The cast to a reference throws if a dialog of another class appears under this name.
    script.onDialog("Property", [](QDialog& d) {
        dynamic_cast<stream::control::PropertyDialog&>(d).txtFolder->setText("/srv/elsewhere");
        return Button::Ok;
    });
    CQuimbrelCtrl& control = panelControl(1);
    ASSERT_TRUE(waitViewing(control));
    QWidget* settings = control.widget()->findChild<QWidget*>("button_0x6c");
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings, Qt::LeftButton);
    ASSERT_EQ(script.prompts.size(), 1u);
    EXPECT_EQ(script.prompts.front().text, "Property");
    // setText works on a read-only field too, so the text was changed in the dialog; the check is
    // that OK did not carry it into the settings.
    EXPECT_NE(control.settings().captureFolder, "/srv/elsewhere") << "read-only while the view runs";

    ASSERT_FALSE(control.SetView(false));
    script.onDialog("Property", [](QDialog& d) {
        auto& property = dynamic_cast<stream::control::PropertyDialog&>(d);
        property.txtFolder->setText("/srv/elsewhere");
        // Opens the second dialog from inside the first one's answer, so the answer for "Ditails"
        // is registered below, before the settings button is clicked.
        property.cmdDetails->click();
        return Button::Ok;
    });
    script.onDialog("Ditails", [](QDialog& d) {
        auto& ditails = dynamic_cast<stream::control::DitailsDialog&>(d);
        ditails.chkUseRtpPort->setChecked(true);
        ditails.txtRtpPort->setText("0");
        return Button::Ok;
    });
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(control.settings().captureFolder, "/srv/elsewhere");
    EXPECT_EQ(control.settings().useSpecificRtpPort, 1u);
    // OK with the new port setting has closed the session; it stays closed until SetView(true)
    // opens it again with the new values.
    EXPECT_FALSE(control.decodingGraph().sessionOpen()) << "a changed port: the session opens anew";
    EXPECT_TRUE(control.SetView(true));
    EXPECT_TRUE(control.decodingGraph().sessionOpen());
}

// A Shift-double-click on the view-state strip opens the sample-state
// window once.
TEST_F(ViewerRoadTest, AShiftDoubleClickOnTheStripOpensTheSampleState)
{
    // AutoPlay 0, since the double click needs only a created control and no running view.
    CQuimbrelCtrl& control = panelControl(0);
    ASSERT_TRUE(kdtest::waitFor([&] { return control.created(); }, 5s));
    // (40, 330) lies on the strip, which covers x 27 to 92 and y 328 to 336.
    QTest::mouseDClick(control.widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 330));
    ASSERT_NE(control.sampleStateDialog(), nullptr);
    QTest::mouseDClick(control.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 330));
    EXPECT_NE(control.sampleStateDialog(), nullptr);
    // The test deletes the window itself and relies on the control then returning null, so the
    // last check can tell whether a new one was opened.
    delete control.sampleStateDialog();
    // Shift is held, but the point lies in the video area, so only the position can be the reason
    // that nothing opens.
    QTest::mouseDClick(control.widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 200));
    EXPECT_EQ(control.sampleStateDialog(), nullptr) << "outside the strip";
}

}  // namespace
}  // namespace streamtest
