// The main control window's lower buttons pressed with the mouse, against
// the camera simulator on loopback: recording started and stopped with the
// record lamp blinking in between (the recording read back frame by frame),
// a refused start, a recording asked for by the camera file, snapshots up to
// the sixteenth window and the refused seventeenth, the recorded-file
// browser and the switch to the compact window (stand-in windows).

#include "app/core/bitmaps.h"
#include "app/core/main_status.h"
#include "app/core/twips.h"
#include "app/liveview/frm_snapshot.h"
#include "app/liveview/snapshot_files.h"
#include "app/liveview/snapshot_taking.h"
#include "app/liveview/steering.h"
#include "lumo/recordplay/frame_walker.h"
#include "recording_readback.h"
#include "session_fixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>

#include <functional>
#include <set>

namespace apptest {
namespace {

using app::core::session;

// Fixture for the tests below. They press the real widgets with synthetic mouse events and then
// read the result from three places: the session state, the picture number a control carries, and
// the files on disk. Handlers run inside the event delivery, so most results can be checked on the
// next line, and only timers, camera pictures and deferred deletion need the event loop pumped.
class ControlButtons : public SessionTest {
protected:
    void TearDown() override
    {
        // Snapshots leave temp files outside the widgets that show them, so they are deleted here,
        // ahead of the base fixture's own teardown.
        app::liveview::deleteSnapshotTempFiles();
        SessionTest::TearDown();
    }

    // The simulator and the camera file have to exist before the window is shown and the first
    // list entry is chosen. The ASSERT returns from this helper only: a failed connect is
    // recorded, but the calling test carries on.
    void connectCamera(int type = 3)
    {
        startCamera(type);
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected);
    }

    // The picture is read from a dynamic property. A control that never had one set reads as 0,
    // not as an error.
    static int picture(QWidget* control) { return control->property("pictureNumber").toInt(); }

    // Sends one mouse event to the middle of the control. sendEvent delivers it synchronously, so
    // the handler has finished when this returns.
    static void mouse(QWidget* control, QEvent::Type type, Qt::MouseButton button)
    {
        const QPointF at(control->width() / 2.0, control->height() / 2.0);
        // Qt's convention is that the held buttons include the button on a press and no longer
        // include it on a release.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, at, control->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &event);
    }
    static void press(QWidget* control, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(control, QEvent::MouseButtonPress, button);
    }
    static void release(QWidget* control, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(control, QEvent::MouseButtonRelease, button);
    }
    // The click handlers under test run on the release, so a click is both halves in this order.
    // Tests that check the pressed picture call the halves separately.
    static void click(QWidget* control, Qt::MouseButton button = Qt::LeftButton)
    {
        press(control, button);
        release(control, button);
    }

    static std::vector<fs::path> recordings(const fs::path& folder) { return recordingsIn(folder); }

    // Snapshot windows are found by name, with slots counted from 1: slot 3 is "frmSnap3". The
    // result is null when no such window is loaded.
    static app::liveview::frmSnap* snapWindow(int slot)
    {
        return app::core::forms::loaded<app::liveview::frmSnap>(QStringLiteral("frmSnap%1").arg(slot));
    }
};

// Follows one recording from the press to the finished file. The handlers are checked first
// through the buttons, lamp and timer, and then the file is read back independently of the
// program's own state.
TEST_F(ControlButtons, RecordStartsBlinksStopsAndTheRecordingWalksBackToItsFrames)
{
    connectCamera();
    const fs::path folder = home / "rec";
    fs::create_directories(folder);
    session().RecFolder = QString::fromStdString(folder.string());
    ASSERT_FALSE(session().Recording);

    // The press shows the pressed picture; the click that follows the
    // release starts the recording.
    press(main->imgButton_RecStart);
    EXPECT_EQ(picture(main->imgButton_RecStart), 1032);
    release(main->imgButton_RecStart);
    ASSERT_TRUE(session().Recording);
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(main->imgButton_RecStart->isEnabled());
    EXPECT_TRUE(main->imgButton_RecStop->isEnabled());
    EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "2"));
    EXPECT_EQ(picture(main->imgButton_RecStop), app::core::kStopButtonUsable);
    EXPECT_EQ(picture(main->imgRecLmp), app::core::kRecordLampOn);
    EXPECT_TRUE(main->tmrRecLamp.running());
    EXPECT_EQ(main->tmrRecLamp.interval(), 500);

    // The lamp alternates off and on, tick by tick, at a half-second beat;
    // while the compact window is the active one it is left alone.
    struct Tick {
        bool smallPanel;
        int lamp;
    };
    // The start leaves the lamp on, so the first tick turns it off, the second on and the third
    // off. The fourth, with the compact window active, must leave it off; the fifth then turns it
    // on, which shows that the skipped tick did not count as a change.
    const Tick ticks[] = {
        {false, app::core::kRecordLampOff}, {false, app::core::kRecordLampOn}, {false, app::core::kRecordLampOff},
        {true, app::core::kRecordLampOff},  {false, app::core::kRecordLampOn},  {false, app::core::kRecordLampOff},
    };
    for (std::size_t i = 0; i < std::size(ticks); ++i) {
        SCOPED_TRACE(i);
        session().SmallPanel = ticks[i].smallPanel;
        // Calls the timer's handler directly, so the sequence does not depend on how fast the test
        // runs.
        main->tmrRecLamp.tick();
        EXPECT_EQ(picture(main->imgRecLmp), ticks[i].lamp);
        EXPECT_EQ(main->tmrRecLamp.interval(), 500);
    }
    session().SmallPanel = false;
    // The real timer blinks too: within two seconds the lamp shows both
    // pictures.
    std::set<int> seen;
    // Twenty pumps of 100 ms make two seconds, about four beats of 500 ms. The set keeps distinct
    // pictures only, and comparing it for equality also rules out any third picture.
    for (int i = 0; i < 20; ++i) {
        kdtest::pumpEvents(100ms);
        seen.insert(picture(main->imgRecLmp));
    }
    EXPECT_EQ(seen, (std::set<int>{app::core::kRecordLampOff, app::core::kRecordLampOn}));
    // A disabled button takes no mouse input: a press on the start button
    // starts nothing more.
    prompts.clear();
    // Still one file afterwards: a second start would show up as a second recording in the folder.
    click(main->imgButton_RecStart);
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(session().Recording);
    EXPECT_EQ(picture(main->imgButton_RecStart), app::core::kRecordButtonDimmed);
    EXPECT_EQ(recordings(folder).size(), 1u);

    press(main->imgButton_RecStop);
    EXPECT_EQ(picture(main->imgButton_RecStop), 1033);
    release(main->imgButton_RecStop);
    EXPECT_FALSE(session().Recording);
    EXPECT_EQ(session().LocalRecState, 0);
    EXPECT_TRUE(main->imgButton_RecStart->isEnabled());
    EXPECT_TRUE(main->imgButton_RecStop->isEnabled());
    EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "1"));
    EXPECT_EQ(picture(main->imgButton_RecStart), app::core::kRecordButtonUsable);
    EXPECT_EQ(picture(main->imgButton_RecStop), app::core::kStopButtonDimmed);
    EXPECT_EQ(picture(main->imgRecLmp), app::core::kRecordLampOff);
    EXPECT_FALSE(main->tmrRecLamp.running());
    // A tick left over after the stop keeps the lamp off and the timer still.
    main->tmrRecLamp.setInterval(500);
    // The interval was just put back to 500, so the 0 expected below can only come from this tick.
    // The handler sees that nothing is being recorded and stops its own timer.
    main->tmrRecLamp.tick();
    EXPECT_EQ(picture(main->imgRecLmp), app::core::kRecordLampOff);
    EXPECT_EQ(main->tmrRecLamp.interval(), 0);

    // The recording is in the camera's folder, finished, and its frames are
    // the camera's pictures, one after the other.
    const std::vector<fs::path> files = recordings(folder);
    ASSERT_EQ(files.size(), 1u);
    lumo::recordplay::RecordedFile file;
    ASSERT_TRUE(file.open(files[0]));
    // readExact fills the whole buffer it is given, so the size of the vector decides how much is
    // read.
    std::vector<std::uint8_t> headerBytes(lumo::recfile::kHeaderSize);
    ASSERT_TRUE(file.readExact(0, headerBytes));
    const auto header = lumo::recfile::parseHeader(headerBytes);
    ASSERT_TRUE(header);
    EXPECT_TRUE(lumo::recfile::isFinished(*header));
    lumo::recordplay::FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
    // The walker finds the frames from the file's contents, so comparing its count with the
    // header's checks two separate sources against each other.
    const std::size_t frames = walker.walkAll();
    EXPECT_GT(frames, 1u);
    EXPECT_EQ(frames, header->frameCount);
    // Running end of the data read so far. The first frame must start right after the header, and
    // each later one where its predecessor ended: a 5000-byte first frame puts the second at the
    // header size plus 5000.
    std::uint64_t end = lumo::recfile::kHeaderSize;
    QSize cameraPicture;
    for (std::size_t i = 0; i < frames; ++i) {
        SCOPED_TRACE(i);
        const auto frame = walker.frame(i);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->offset, end) << "frames lie back to back";
        std::vector<std::uint8_t> bytes(frame->size);
        ASSERT_TRUE(file.readExact(frame->offset, bytes));
        const QImage picture = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
        ASSERT_FALSE(picture.isNull()) << "each frame is a whole picture";
        // The first picture sets the size that the others must match.
        if (i == 0)
            cameraPicture = picture.size();
        EXPECT_EQ(picture.size(), cameraPicture);
        end = frame->offset + frame->size;
    }
    // Equality here means that no stray bytes follow the last frame.
    EXPECT_EQ(end, file.length()) << "the walk reaches the end of the file";
}

// Each case removes the camera window in a different way, then connects and records again in the
// same main window. State left behind by the lost window would show as a refused or missing second
// recording.
TEST_F(ControlButtons, AfterTheCameraWindowHasGoneTheNextConnectRecordsAgain)
{
    struct Case {
        const char* what;
        bool recording;  // a recording runs when the window goes
        // Makes the window go away; it is handed the live window and must not be called twice on
        // it.
        std::function<void(app::liveview::frmCamW_P8&)> end;
        std::vector<int> messages;
    } const cases[] = {
        {"closed with its close box", false, [](app::liveview::frmCamW_P8& w) { w.close(); }, {}},
        {"closed with its close box while recording", true, [](app::liveview::frmCamW_P8& w) { w.close(); }, {}},
        {"given up by the picture retry", false,
         [](app::liveview::frmCamW_P8& w) {
             // One below the limit, so the single tick that follows reaches it without waiting
             // through the earlier retries. Giving up reports message 301.
             session().RetryCount = app::liveview::kRetryGiveUpTick - 1;
             w.tmrCheck.tick();
         },
         {301}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera();
        const fs::path folder = home / "rec";
        fs::create_directories(folder);
        session().RecFolder = QString::fromStdString(folder.string());
        if (c.recording) {
            click(main->imgButton_RecStart);
            ASSERT_TRUE(session().Recording);
            ASSERT_EQ(recordings(folder).size(), 1u);
            const fs::path recording = recordings(folder)[0];
            // Waits until the file is larger than its bare header. Without this the window could
            // close before any picture arrived, and the check for at least one frame below would
            // fail.
            EXPECT_TRUE(kdtest::waitFor(
                [&] { return fs::file_size(recording) > lumo::recfile::kHeaderSize; }, 20s)) << "a first picture";
        }
        // QPointer turns null when the object is destroyed, so the wait below can watch for the
        // deletion without touching a dangling pointer.
        QPointer<app::liveview::frmCamW_P8> window = app::core::forms::loaded<app::liveview::frmCamW_P8>();
        ASSERT_NE(window, nullptr);
        c.end(*window);
        // The window leaves the list of loaded forms at once, while the object itself may live on
        // until its deferred deletion.
        EXPECT_EQ(app::core::forms::loaded("frmCamW_P8"), nullptr);
        EXPECT_TRUE(kdtest::waitFor(
            [&] {
                // Qt holds deferred deletions back until control returns to a suitable event loop,
                // and plain event processing inside a test may not run them. They are therefore
                // sent explicitly on each poll.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return window.isNull();
            },
            10s))
            << "the window is gone";
        EXPECT_EQ(messages(), c.messages);
        EXPECT_FALSE(session().Connected);
        EXPECT_FALSE(session().Recording);
        EXPECT_TRUE(main->imgButton_RecStart->isEnabled()) << "the stop gives the record buttons back";
        EXPECT_TRUE(main->imgButton_RecStop->isEnabled());
        if (c.recording) {
            ASSERT_EQ(recordings(folder).size(), 1u);
            // Nobody pressed stop here, so a finished header proves that closing the window ended
            // the recording properly.
            const RecordingWalk stopped = walkRecording(recordings(folder)[0]);
            EXPECT_TRUE(stopped.finished) << "the recording was ended when the window closed";
            EXPECT_GT(stopped.frames, 0u);
            // Removed so that the next recording is the only file in the folder and the count of
            // one below holds.
            fs::remove(recordings(folder)[0]);
        }

        // Connect again and record: a recording is written.
        prompts.clear();
        choose(0);
        ASSERT_TRUE(session().Connected);
        // Set again after the new connect, so that the recording goes to this test's folder.
        session().RecFolder = QString::fromStdString(folder.string());
        click(main->imgButton_RecStart);
        ASSERT_TRUE(session().Recording) << "the record button starts a recording";
        ASSERT_EQ(recordings(folder).size(), 1u);
        const fs::path recording = recordings(folder)[0];
        // Two pictures written one after the other.
        std::uintmax_t firstSize = 0;
        // The condition also stores the size it saw in firstSize. The second wait needs that
        // value: growth beyond it means that writing went on after the first picture.
        EXPECT_TRUE(kdtest::waitFor(
            [&] { return (firstSize = fs::file_size(recording)) > lumo::recfile::kHeaderSize; }, 20s));
        EXPECT_TRUE(kdtest::waitFor([&] { return fs::file_size(recording) > firstSize; }, 20s));
        click(main->imgButton_RecStop);
        EXPECT_FALSE(session().Recording);
        const RecordingWalk walk = walkRecording(recording);
        EXPECT_TRUE(walk.finished);
        EXPECT_GE(walk.frames, 2u);
        EXPECT_TRUE(walk.countMatches);
        EXPECT_TRUE(walk.reachesEnd);
        EXPECT_TRUE(prompts.empty());
        fs::remove_all(folder);
        // Tears the session down and builds a new one by hand, so each case starts clean. The
        // framework's own TearDown then pairs with the last SetUp made here.
        TearDown();
        SetUp();
    }
}

// Goes through the conditions a start depends on: the mouse button, a current camera and a usable
// folder. The case that succeeds must stay last, because its recording is still running when the
// loop ends and the stop below relies on it.
TEST_F(ControlButtons, RecordButtonsActOnlyWhenTheyShould)
{
    connectCamera();
    fs::create_directories(home / "rec");
    struct Case {
        const char* what;
        QString folder;
        Qt::MouseButton button;
        std::int16_t currentCamera;  // -1: as connected
        bool started;
        std::vector<int> messages;
    };
    const QString usable = QString::fromStdString((home / "rec").string());
    const Case cases[] = {
        {"a right-button click", usable, Qt::RightButton, -1, false, {}},
        {"no current camera", usable, Qt::LeftButton, 0, false, {}},
        {"a folder that cannot be used", "/proc/no-such-folder", Qt::LeftButton, -1, false, {307}},
        {"a left click into the camera's folder", usable, Qt::LeftButton, -1, true, {}},
    };
    const std::int16_t connectedCamera = session().CurrentCamera;
    ASSERT_NE(connectedCamera, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        session().RecFolder = c.folder;
        session().CurrentCamera = c.currentCamera < 0 ? connectedCamera : c.currentCamera;
        // Cleared so that a button remembered from the previous case cannot decide this one.
        session().MouseButton = 0;
        // The refused folder case leaves the stop button disabled, so both are enabled again to
        // give each case the same start.
        main->imgButton_RecStart->setEnabled(true);
        main->imgButton_RecStop->setEnabled(true);
        click(main->imgButton_RecStart, c.button);
        EXPECT_EQ(session().Recording, c.started);
        EXPECT_EQ(messages(), c.messages);
        // Three outcomes are told apart. An ignored click leaves both buttons enabled; a refusal
        // with a message leaves start enabled and stop disabled; a successful start does the
        // reverse.
        if (c.messages.empty() && !c.started) {
            EXPECT_TRUE(main->imgButton_RecStart->isEnabled()) << "an ignored click changes nothing";
            EXPECT_TRUE(main->imgButton_RecStop->isEnabled());
        } else {
            EXPECT_EQ(main->imgButton_RecStart->isEnabled(), !c.started);
            EXPECT_EQ(main->imgButton_RecStop->isEnabled(), c.started);
        }
    }
    session().CurrentCamera = connectedCamera;

    // The stop, called by code without a connection, still ends the
    // recording state and enables both buttons, but leaves the status text.
    main->lblCamStatus->setText(QStringLiteral("unchanged"));
    // Only the flag is changed and the simulator keeps running, which separates the handler's
    // check of the flag from a real loss of connection.
    session().Connected = false;
    // The handler is called directly with no press before it, so the remembered button is filled
    // in by hand.
    session().MouseButton = 1;
    main->imgButton_RecStop_Click();
    EXPECT_FALSE(session().Recording);
    EXPECT_TRUE(main->imgButton_RecStart->isEnabled());
    EXPECT_TRUE(main->imgButton_RecStop->isEnabled());
    EXPECT_EQ(main->lblCamStatus->text(), QStringLiteral("unchanged"));
    session().Connected = true;
}

// No record button is pressed here: choosing the camera both connects and starts the recording,
// because its file carries REC=1 and a folder.
TEST_F(ControlButtons, TheCameraFileCanAskForRecordingAtConnect)
{
    startCamera(3);
    const fs::path folder = home / "rec";
    fs::create_directories(folder);
    // Written out by hand because this test needs its own REC and FOLDER entries. The folder must
    // already exist when the camera is chosen.
    kdtest::writeFile(home / "lumo1.dat", uiText("comment", "1").toStdString()
                                              + "\r\n[CAMERA]\r\nNAME=Gate\r\nIPAD=127.0.0.1\r\nFOLDER="
                                              + folder.string() + "\r\nREC=1\r\n[step]\r\npantil=15\r\n");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    EXPECT_TRUE(session().Recording);
    EXPECT_FALSE(main->imgButton_RecStart->isEnabled());
    EXPECT_EQ(main->lblCamStatus->text(), uiText("PLAYSTATUS_A", "2"));
    kdtest::pumpEvents(500ms);
    session().MouseButton = 1;
    main->imgButton_RecStop_Click();
    EXPECT_EQ(recordings(folder).size(), 1u);
}

// Slots fill from 1 to 16 in order, one per click, each with its own window and temp file.
TEST_F(ControlButtons, SnapshotButtonOpensSixteenWindowsThenRefuses)
{
    // Not connected: the button takes no picture.
    startCamera(3);
    writeCameraFile(1, "Gate");
    showMainWindow();
    click(main->imgButton_Snap);
    EXPECT_EQ(snapWindow(1), nullptr);
    choose(0);
    ASSERT_TRUE(session().Connected);

    for (int slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE(slot);
        prompts.clear();
        press(main->imgButton_Snap);
        EXPECT_EQ(picture(main->imgButton_Snap), 1031);
        release(main->imgButton_Snap);
        ASSERT_NE(snapWindow(slot), nullptr);
        EXPECT_TRUE(snapWindow(slot)->isVisible());
        EXPECT_TRUE(fs::exists(app::liveview::snapshotTempFile(slot)));
        // Message 205 comes as soon as the last slot is taken, so the sixteenth click both opens
        // its window and reports. The fifteen before it stay silent.
        EXPECT_EQ(messages(), slot == 16 ? std::vector<int>{205} : std::vector<int>{});
        EXPECT_EQ(picture(main->imgButton_Snap), 1021);
    }
    // The seventeenth press says so and the click takes nothing.
    prompts.clear();
    click(main->imgButton_Snap);
    EXPECT_EQ(messages(), std::vector<int>{205});
    int open = 0;
    for (int slot = 1; slot <= 16; ++slot)
        open += snapWindow(slot) ? 1 : 0;
    EXPECT_EQ(open, 16);

    // Closing window 3 frees its slot for the next press.
    const fs::path third = app::liveview::snapshotTempFile(3);
    snapWindow(3)->close();
    kdtest::pumpEvents(0ms);
    EXPECT_FALSE(fs::exists(third));
    prompts.clear();
    // The lowest free slot is 3, the only one. Filling it brings the count back to sixteen, so
    // message 205 appears again.
    click(main->imgButton_Snap);
    ASSERT_NE(snapWindow(3), nullptr);
    EXPECT_TRUE(session().SnapFileNames[3].endsWith(QLatin1Char('3')));
    EXPECT_EQ(messages(), std::vector<int>{205});
}

TEST_F(ControlButtons, PlaybackButtonOpensTheBrowserFreshUnlessStandbyIsChosen)
{
    startCamera(3);
    writeCameraFile(1, "Gate");
    showMainWindow();
    const QString browserName = QStringLiteral("frmVideo_Playback");

    // No browser window in the program: the click ends without effect.
    session().StandbyIndex = -1;
    prompts.clear();
    click(main->imgButton_PlayBack);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(app::core::forms::loaded(browserName), nullptr);

    int loads = 0;
    // The loader counts through a reference to a local variable, so it may only run while this
    // test body is active.
    app::core::forms::setLoader(browserName, [&] {
        ++loads;
        auto* browser = new QWidget();
        browser->setObjectName(browserName);
        return browser;
    });
    struct Case {
        const char* what;
        std::int16_t standby;
        Qt::MouseButton button;
        // Total since the start of the test, not per case: two left clicks give 1 and then 2, and
        // the two refused clicks leave it at 2.
        int loadsAfter;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"a left click opens it", -1, Qt::LeftButton, 1, {}},
        {"a second click opens it afresh", -1, Qt::LeftButton, 2, {}},
        {"a right click does nothing", -1, Qt::RightButton, 2, {}},
        {"a motion-standby camera is chosen", 0, Qt::LeftButton, 2, {235}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        session().StandbyIndex = c.standby;
        click(main->imgButton_PlayBack, c.button);
        kdtest::pumpEvents(0ms);
        EXPECT_EQ(loads, c.loadsAfter);
        EXPECT_EQ(messages(), c.messages);
        // The last two cases open nothing and still expect a visible browser: it is the one left
        // by the second case, so the order of the table matters.
        QWidget* browser = app::core::forms::loaded(browserName);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->isVisible());
    }
    session().StandbyIndex = -1;
}

TEST_F(ControlButtons, PanelSwitchHandsOverToTheCompactWindow)
{
    connectCamera(13);
    const QString smallName = QStringLiteral("frm_Main_ControlSmall");

    // Without a compact window the large one stays in charge.
    app::core::forms::setLoader(smallName, {});
    click(main->imgButton_ShowCtrlS);
    EXPECT_FALSE(session().SmallPanel);
    EXPECT_TRUE(main->isVisible());

    app::core::forms::setLoader(smallName, [smallName] {
        auto* small = new QWidget();
        small->setObjectName(smallName);
        for (const char* name : {"lblAngle", "lblCurrentPictMode"})
            (new QLabel(small))->setObjectName(QLatin1String(name));
        (new QComboBox(small))->setObjectName(QStringLiteral("cmbCam"));
        (new QLineEdit(small))->setObjectName(QStringLiteral("txtZoom"));
        auto* list = small->findChild<QComboBox*>(QStringLiteral("cmbCam"));
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        // Adding items to an empty combo box selects row 0 by itself. Resetting to -1 makes sure
        // that the matching index checked below was really carried over.
        list->setCurrentIndex(-1);
        return small;
    });
    // Values unlike the defaults are set before the switch, so that an equal value in the compact
    // window shows a copy and not a coincidence.
    main->move(120, 90);
    main->lblAngle->setText(QStringLiteral("15"));
    main->lblCurrentPictMode->setText(QStringLiteral("mode text"));
    main->VScrollZoom->setValue(42);
    const QString status = main->lblCamStatus->text();
    click(main->imgButton_ShowCtrlS, Qt::RightButton);  // acts on every click
    QWidget* small = app::core::forms::loaded(smallName);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(session().SmallPanel);
    EXPECT_TRUE(small->isVisible());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(small->windowTitle(), main->windowTitle());
    EXPECT_EQ(small->findChild<QLabel*>("lblAngle")->text(), QStringLiteral("15"));
    // The connection status is passed as a dynamic property of the window, not through a label as
    // the angle and the picture mode are.
    EXPECT_EQ(small->property("ConnectStatus").toString(), status);
    EXPECT_EQ(small->findChild<QLabel*>("lblCurrentPictMode")->text(), QStringLiteral("mode text"));
    EXPECT_EQ(small->findChild<QComboBox*>("cmbCam")->currentIndex(), main->cmbCam->currentIndex());
    // Compared with the slider's current value and not with 42, since a slider limits what it is
    // given to its range.
    EXPECT_EQ(small->findChild<QLineEdit*>("txtZoom")->text(), QString::number(main->VScrollZoom->value()));
    // The large window's position is remembered in twips, so the pixel position is converted
    // before comparing.
    EXPECT_EQ(session().BigPanelLeft, app::core::pixelsToTwipsX(main->x()));
    EXPECT_EQ(session().BigPanelTop, app::core::pixelsToTwipsY(main->y()));
    session().SmallPanel = false;
}

TEST_F(ControlButtons, ClosingTheProgramRemovesTheSnapshotFilesOfThisRun)
{
    connectCamera();
    click(main->imgButton_Snap);
    const fs::path shown = app::liveview::snapshotTempFile(1);
    ASSERT_TRUE(fs::exists(shown));
    // A file this run made whose slot no longer names it, and one it did
    // not make.
    const fs::path unnamed = home / "KD777716.$$$";
    ASSERT_TRUE(app::liveview::createPrivateSnapshotFile(unnamed));
    const fs::path foreign = home / "KD777715.$$$";
    kdtest::writeFile(foreign, "x");

    // Queued before the close, because the prompt is answered while close() is still running.
    answers = {Answer{Button::Ok, {}}};
    EXPECT_TRUE(main->close());
    ASSERT_TRUE(session().MainClosing);
    EXPECT_FALSE(fs::exists(shown));
    EXPECT_FALSE(fs::exists(unnamed));
    EXPECT_TRUE(fs::exists(foreign));
}

}  // namespace
}  // namespace apptest
