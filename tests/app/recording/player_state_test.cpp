// The JPEG player's playback states: Play, Pause, Stop (left button only),
// the slider's press, release and click, the clock stepped by hand, the end
// of a recording and of the list; what each leaves of the clock, the
// buttons' enabled states and pictures, the slider and m_Playing. Then the
// pictures that follow the pointer, and the pictures that are no player's.

#include "app/core/bitmaps.h"
#include "player_fixture.h"

#include <QListWidget>
#include <QMenu>
#include <QTest>

namespace {

using namespace apptest;

// Turns a string of words into steps on the open player, so that a test case can be one table row:
// files, events, expected result. A player must have been opened with openPlayer before run is
// called, because run uses the player pointer unchecked. MouseEventsReachTheRules does without
// these words and sends mouse events through QTest.
class PlayerStates : public PlayerTest {
protected:
    // Runs events given as words: play, pause, stop (left clicks), rplay (a
    // right click on Play), tick, end (ticks while the clock runs), slider=N
    // (press on the slider, move to N, release, click), drag=N (the slider
    // moved to N), select=N (list line N), over=play|pause|stop|base.
    void run(const QString& events)
    {
        // Empty parts are skipped, so an empty event string runs nothing and the case checks the
        // state right after the opening. A failed ASSERT or FAIL in here returns from run only;
        // the calling test still goes on to its checks.
        for (const QString& word : events.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Takes what follows the first equals sign: "slider=3" gives "3", a plain "play" gives
            // an empty string.
            const QString arg = word.section(QLatin1Char('='), 1);
            if (word == "play")
                click(player->imgPlay);
            else if (word == "pause")
                click(player->imgPause);
            else if (word == "stop")
                click(player->imgStop);
            else if (word == "rplay") {
                // The button number is passed with the press and the click carries none, so the
                // press has to come first for the click to be judged as a right click.
                player->button_MouseDown(player->imgPlay, 2);
                player->button_Click(player->imgPlay);
            } else if (word == "tick")
                player->tmrSlideShow.tick();
            else if (word == "end")
                ASSERT_LT(playOut(), 1000) << "the clock never stopped";
            else if (word.startsWith("slider=")) {
                // Keeps the order of a real click: the value changes between press and release, so
                // the click handler at the end already finds the new position. The word drag sets
                // the value alone and calls none of these three handlers.
                player->sldPictBar_MouseDown();
                player->sldPictBar->setValue(arg.toInt());
                player->sldPictBar_MouseUp();
                player->sldPictBar_Click();
            } else if (word.startsWith("drag="))
                player->sldPictBar->setValue(arg.toInt());
            else if (word.startsWith("select="))
                player->lstFileList->setCurrentRow(arg.toInt());
            else if (word == "over=play")
                player->button_MouseMove(player->imgPlay);
            else if (word == "over=pause")
                player->button_MouseMove(player->imgPause);
            else if (word == "over=stop")
                player->button_MouseMove(player->imgStop);
            else if (word == "over=base")
                player->SetBaseImage();
            else
                FAIL() << "unknown event " << word.toStdString();
        }
    }
};

// Opens a new player for each table row, runs the row's events and compares the state they leave.
TEST_F(PlayerStates, ButtonsSliderAndClock)
{
    // The last argument is the number of frames, which sets the slider's last position: "drag=4"
    // puts four.rec at its end. The files are recorded once and only opened by the cases.
    recordPictures(dir / "four.rec", 10, 4);
    recordPictures(dir / "one.rec", 11, 1);
    recordPictures(dir / "two.rec", 12, 2);
    // The rows fill this by position. For example {true, false, true, true, 1113, 1109, 1104, 2,
    // 1} means: clock running, Play disabled, Pause and Stop enabled, then the three pictures,
    // slider at 2, m_Playing 1.
    struct Expect {
        bool clock;
        // Kept apart from the pictures because the two can disagree: after "play tick slider=3
        // slider=2" Play is enabled but still shows 1113, the picture it also has while disabled
        // during playback.
        bool play, pause, stop;          // enabled
        int playPicture, pausePicture, stopPicture;
        int slider;
        // Does not follow the clock: "play end" leaves the clock off with 1, "play tick slider=2
        // tick" leaves it running with 0.
        int playing;                      // m_Playing
    };
    struct Case {
        const char* what;
        // The order is the order of the list lines; with two names the end of the first file leads
        // on to the second.
        std::vector<const char*> files;
        const char* events;
        Expect expect;
    };
    // In the slider rows m_Playing decides what a click does. With 1 the clock goes on and
    // m_Playing becomes 0; with 0 the clock ends up off. So in "play tick slider=3 slider=2" the
    // first click plays on from 3 and the second stops at 2. Ticks count from frame 1: the first
    // shows it again, the second moves to 2. In two.rec the second tick already reaches the end,
    // so the serial row is back at slider 1 on the next line.
    const std::vector<Case> cases = {
        {"ready after the opening", {"four.rec"}, "", {false, true, true, false, 1110, 1109, 1104, 1, 0}},
        {"playing: each tick disables Play; the first shows frame 1 again", {"four.rec"}, "play tick",
         {true, false, true, true, 1113, 1109, 1104, 1, 1}},
        {"playing on", {"four.rec"}, "play tick tick", {true, false, true, true, 1113, 1109, 1104, 2, 1}},
        {"the end of the only line rests at frame 1, still m_Playing", {"four.rec"}, "play end",
         {false, true, false, false, 1110, 1109, 1104, 1, 1}},
        {"Pause", {"four.rec"}, "play tick tick pause", {false, true, false, true, 1113, 1107, 1104, 2, 0}},
        {"Pause, Play, then the end: the paused pictures, Stop left on", {"four.rec"}, "play tick pause play end",
         {false, true, false, true, 1110, 1108, 1101, 1, 1}},
        {"Stop at frame 1", {"four.rec"}, "stop", {false, true, false, false, 1110, 1109, 1104, 1, 0}},
        {"Stop while playing goes back to frame 1", {"four.rec"}, "play tick tick stop",
         {false, true, false, false, 1113, 1109, 1104, 1, 0}},
        {"Play at the last position restarts at frame 1", {"four.rec"}, "drag=4 play tick",
         {true, false, true, true, 1113, 1109, 1104, 1, 1}},
        {"a slider click while playing goes on from there, m_Playing 0", {"four.rec"}, "play tick slider=2 tick",
         {true, false, true, true, 1113, 1109, 1104, 3, 0}},
        {"a second slider click leaves playback stopped, Play usable", {"four.rec"}, "play tick slider=3 slider=2",
         {false, true, true, true, 1113, 1109, 1104, 2, 0}},
        {"after the end, a slider click plays on; a second one stops with Play usable", {"four.rec"},
         "play end slider=2 tick slider=1", {false, true, true, true, 1113, 1109, 1104, 1, 0}},
        {"a slider click after the end plays on (m_Playing still 1)", {"four.rec"}, "play end slider=3",
         {true, true, true, true, 1110, 1109, 1104, 3, 0}},
        {"a slider click while stopped stays stopped", {"four.rec"}, "slider=3",
         {false, true, true, false, 1110, 1109, 1104, 3, 0}},
        {"one frame: the slider runs to 2 and back", {"one.rec"}, "play end",
         {false, true, false, false, 1110, 1109, 1104, 1, 1}},
        {"a right click on Play does nothing", {"four.rec"}, "rplay", {false, true, true, false, 1110, 1109, 1104, 1, 0}},
        {"serial: the next line plays on", {"two.rec", "four.rec"}, "play tick tick",
         {true, true, true, true, 1110, 1105, 1101, 1, 1}},
        {"serial: two lines to the end; Stop keeps the picture of the last PLAY", {"two.rec", "four.rec"}, "play end",
         {false, true, false, false, 1110, 1109, 1101, 1, 1}},
    };
    for (const Case& c : cases) {
        // Adds the row's description to a failure message; the same checks serve all rows, so a
        // line number alone would not tell which one failed.
        SCOPED_TRACE(c.what);
        std::vector<fs::path> files;
        for (const char* f : c.files)
            files.push_back(dir / f);
        // Has to stop the test on failure, since the lines below use the player. The rows after it
        // are then not run.
        ASSERT_NE(openPlayer(files), nullptr);
        run(QString::fromLatin1(c.events));
        const Expect& e = c.expect;
        // EXPECT rather than ASSERT from here on, so that a wrong row reports each value that
        // differs and still reaches the unload below.
        EXPECT_EQ(player->tmrSlideShow.enabled(), e.clock);
        EXPECT_EQ(player->imgPlay->isEnabled(), e.play);
        EXPECT_EQ(player->imgPause->isEnabled(), e.pause);
        EXPECT_EQ(player->imgStop->isEnabled(), e.stop);
        EXPECT_EQ(picture(player->imgPlay), e.playPicture);
        // The number has to be compared, not the look: 1109 and 1105 have equal images, yet the
        // rows expect one or the other.
        EXPECT_EQ(picture(player->imgPause), e.pausePicture);
        EXPECT_EQ(picture(player->imgStop), e.stopPicture);
        EXPECT_EQ(player->sldPictBar->value(), e.slider);
        EXPECT_EQ(player->m_Playing, e.playing);
        EXPECT_TRUE(messages().empty());
        // Without the unload the next row would start with this row's buttons, slider and
        // m_Playing. Events still queued are then handled before the next player opens.
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }
}

// Checks pictures only, for pointer moves mixed with playback; the enabled states and the clock
// belong to the test above.
TEST_F(PlayerStates, PicturesFollowThePointer)
{
    recordPictures(dir / "two.rec", 12, 2);
    recordPictures(dir / "four.rec", 10, 4);
    struct Case {
        const char* what;
        const char* events;
        int play, pause, stop;
    };
    // A move onto a disabled button does not reset the one left behind: in the second row Play is
    // disabled during playback, so Stop keeps its 1102 although the pointer has gone on to Play.
    const Case cases[] = {
        {"from Play onto Pause while playing", "play tick over=play over=pause", 1113, 1106, 1101},
        {"over a disabled button nothing changes", "play tick over=stop over=play", 1113, 1105, 1102},
        {"after STOP while paused, over Play", "select=1 play tick pause play end over=play", 1111, 1108, 1101},
        {"Pause during a PLAY status: the reset shows 1109", "play tick tick pause over=base", 1110, 1109, 1101},
        {"Stop's press and release", "play tick stop", 1113, 1109, 1104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openPlayer({dir / "two.rec", dir / "four.rec"}), nullptr);
        run(QString::fromLatin1(c.events));
        EXPECT_EQ(picture(player->imgPlay), c.play);
        EXPECT_EQ(picture(player->imgPause), c.pause);
        EXPECT_EQ(picture(player->imgStop), c.stop);
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }
}

TEST_F(PlayerStates, OnlyThePlayersPicturesAreShown)
{
    recordPictures(dir / "two.rec", 12, 2);
    ASSERT_NE(openPlayer({dir / "two.rec"}), nullptr);
    // At load: no-sound speaker, no knob, the strip takes no input.
    EXPECT_EQ(picture(player->imgSpeaker), 1135);
    EXPECT_EQ(picture(player->picVolBase), 1136);
    EXPECT_EQ(picture(player->imgVolKnob), 1137);
    // isVisibleTo asks whether the knob would show along with the player, so the answer does not
    // depend on the window being on the screen.
    EXPECT_FALSE(player->imgVolKnob->isVisibleTo(player));
    EXPECT_FALSE(player->fraMixer->isEnabled());
    // Numbers the player must ignore: 1100 lies before its first picture, 1114 and 1130 are the
    // ends of the gap checked below, and 1138, given to the speaker in the first two rounds, lies
    // just after the last.
    for (const int number : {1100, 1114, 1130}) {
        player->LoadImage_Playback(number);
        player->LoadImage_Speaker(number == 1130 ? 1130 : 1138);
    }
    // These are the pictures of a freshly opened player, so none of the calls above changed
    // anything.
    EXPECT_EQ(picture(player->imgPlay), 1110);
    EXPECT_EQ(picture(player->imgPause), 1109);
    EXPECT_EQ(picture(player->imgStop), 1104);
    EXPECT_EQ(picture(player->imgSpeaker), 1135);
    // 1131 is a speaker number that is accepted, and it turns round what the load left: the knob
    // appears and the strip takes input.
    player->LoadImage_Speaker(1131);
    EXPECT_TRUE(player->imgVolKnob->isVisibleTo(player));
    EXPECT_TRUE(player->fraMixer->isEnabled());
    // Every number of the players has a picture of its own size; 1109 looks
    // like 1105.
    for (int n = 1101; n <= 1137; ++n) {
        const QImage image = app::core::bitmapResource(n);
        // The numbers 1114 to 1130 must have no image; they leave the loop here, before the checks
        // for an existing one.
        if (n >= 1114 && n <= 1130) {
            EXPECT_TRUE(image.isNull()) << n;
            continue;
        }
        ASSERT_FALSE(image.isNull()) << n;
        // Three pictures differ from the usual 21 by 21: 1101 is one pixel lower, 1136 is wide and
        // 1137 narrow.
        const QSize size = n == 1101 ? QSize(21, 20) : n == 1136 ? QSize(49, 21) : n == 1137 ? QSize(10, 21)
                                                                                                 : QSize(21, 21);
        EXPECT_EQ(image.size(), size) << n;
    }
    EXPECT_EQ(app::core::bitmapResource(1109), app::core::bitmapResource(1105));
    // The counterpart to the line above: it shows that the comparison can tell two pictures of the
    // same size apart.
    EXPECT_NE(app::core::bitmapResource(1108), app::core::bitmapResource(1105));
}

}  // namespace

namespace {

// The same rules reached through real mouse events on the shown window.
TEST_F(PlayerStates, MouseEventsReachTheRules)
{
    recordPictures(dir / "four.rec", 10, 4);
    ASSERT_NE(openPlayer({dir / "four.rec"}), nullptr);
    ASSERT_TRUE(player->isVisible());
    const QPoint middle(5, 5);

    QTest::mouseMove(player->imgPause, middle);
    EXPECT_EQ(picture(player->imgPause), 1106);
    QTest::mouseMove(player->fraCtrlButton, QPoint(1, 1));
    EXPECT_EQ(picture(player->imgPause), 1105) << "the button strip resets the pictures";

    // The right click comes before any left click, so a running clock could only be its doing.
    QTest::mouseClick(player->imgPlay, Qt::RightButton, {}, middle);
    EXPECT_EQ(player->m_MouseButton, 2);
    EXPECT_FALSE(player->tmrSlideShow.enabled()) << "a right click plays nothing";
    QTest::mouseClick(player->imgPlay, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(player->tmrSlideShow.enabled());
    // Two ticks are needed: the first disables Play for the pointer check below, the second moves
    // the slider to 2, so that the return to 1 after Stop can be seen.
    player->tmrSlideShow.tick();
    player->tmrSlideShow.tick();
    QTest::mouseMove(player->imgPlay, middle);
    EXPECT_EQ(picture(player->imgPlay), 1113) << "over the disabled Play nothing changes";

    // Stop: the release disables Pause and Stop, then the click stops.
    QTest::mouseClick(player->imgStop, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(player->tmrSlideShow.enabled());
    EXPECT_FALSE(player->imgStop->isEnabled());
    EXPECT_FALSE(player->imgPause->isEnabled());
    EXPECT_EQ(picture(player->imgStop), 1104);
    EXPECT_EQ(player->sldPictBar->value(), 1);

    // The slider after playback ran to the end (m_Playing still 1): its
    // press stops the clock, its release starts it, its click goes on from
    // the clicked frame with m_Playing 0.
    QTest::mouseClick(player->imgPlay, Qt::LeftButton, {}, middle);
    ASSERT_LT(playOut(), 1000);
    ASSERT_EQ(player->m_Playing, 1);
    QWidget* slider = player->sldPictBar;
    // Two pixels from the right edge, so well past frame 1. The exact frame depends on the
    // slider's width, which is why only a value above 1 is asked for.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
    // m_Playing was 1 before the click, so its change to 0 shows that the click has been dealt
    // with.
    ASSERT_TRUE(kdtest::waitFor([&] { return player->m_Playing == 0; }, std::chrono::seconds(10)));
    EXPECT_TRUE(player->tmrSlideShow.enabled());
    EXPECT_GT(player->sldPictBar->value(), 1);
    EXPECT_EQ(player->m_PlayPos, player->sldPictBar->value());
    // Ends the playback that the slider click resumed, before the menu is tried.
    click(player->imgPause);

    // A right press on the picture opens the Save As menu with the
    // opener's frame when the player has none of its own; a left press does not.
    player->m_FrameTmpFile.clear();
    // From here on this local hides the picture() helper, so checks of picture numbers have to
    // stay above it.
    QWidget* picture = player->picJpeg->widget();
    QTest::mouseClick(picture, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(player->Mn_File->isVisible());
    QTest::mouseClick(picture, Qt::RightButton, {}, middle);
    EXPECT_TRUE(player->Mn_File->isVisible());
    EXPECT_EQ(player->m_FrameTmpFile, app::recording::playback().PlayTempFile);
    // The menu is still open after the click returns, so it is closed here before the test ends.
    player->Mn_File->hide();
}

}  // namespace
