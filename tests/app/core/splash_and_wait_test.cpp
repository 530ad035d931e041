// The opening splash (its logo frames, its hand-over to the main control
// window by timer, key or click), the wait notice (its texts and its icon
// turned by the timer or by hand) and the form timer both rely on.

#include "app/workforms/workforms.h"
#include "app/core/bitmaps.h"
#include "app/workforms/frmWait.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app_core_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace apptest {
namespace {

using app::core::FormTimer;
using app::workforms::frmWait;
using app::workforms::frmWork_OpeningSplash;
namespace forms = app::core::forms;

class Splash : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        // The tests step the animation and the hand-over by hand: the form's
        // 50 ms movie timer must not add a frame of its own whenever the
        // event loop runs (show() runs it), however late that is.
        FormTimer::holdAll(true);
        app::workforms::registerWorkForms();
        // A plain widget takes the place of the main control window, because the tests only ask
        // whether it is loaded and visible.
        forms::setLoader("frm_Main_ControlBig", [] {
            auto* window = new QWidget;
            window->setObjectName("frm_Main_ControlBig");
            return window;
        });
    }

    void TearDown() override
    {
        // The hold applies to all form timers in the process. Left on, it would keep the timers of
        // later tests from running.
        FormTimer::holdAll(false);
        AppCoreTest::TearDown();
    }

    frmWork_OpeningSplash* showSplash()
    {
        auto* splash = forms::get<frmWork_OpeningSplash>("frmWork_OpeningSplash");
        splash->show();
        return splash;
    }

    static bool mainShown()
    {
        // Looks the form up without loading it, so asking can't itself bring up the window.
        QWidget* main = forms::loaded("frm_Main_ControlBig");
        return main && main->isVisible();
    }
};

TEST_F(Splash, PlaysItsSeventeenFramesThenHandsOverAtTheNextCheck)
{
    frmWork_OpeningSplash* splash = showSplash();
    EXPECT_EQ(splash->shownFrame(), app::core::kLogoFirstFrame);

    std::vector<int> frames;
    // Each movie tick shows one picture, 1321 to 1337. The hand-over check runs after every tick
    // and must do nothing as long as the movie timer is enabled.
    for (int tick = 1; tick <= 17; ++tick) {
        splash->tmrMovie.tick();
        frames.push_back(splash->shownFrame());
        splash->tmrOpeningSplash.tick();  // the animation still runs: nothing happens
        ASSERT_FALSE(mainShown()) << "tick " << tick;
    }
    std::vector<int> expected;
    for (int n = 1321; n <= 1337; ++n)
        expected.push_back(n);
    EXPECT_EQ(frames, expected);
    // The last picture is up but the animation has not ended, which takes one more tick.
    EXPECT_TRUE(splash->tmrMovie.enabled());

    splash->tmrMovie.tick();  // the eighteenth tick ends the animation
    EXPECT_FALSE(splash->tmrMovie.enabled());
    EXPECT_EQ(splash->tmrMovie.interval(), 0);
    EXPECT_EQ(splash->shownFrame(), 1337);

    // With the movie timer off, the same check now shows the main window and unloads the splash.
    splash->tmrOpeningSplash.tick();
    EXPECT_TRUE(mainShown());
    EXPECT_EQ(forms::loaded("frmWork_OpeningSplash"), nullptr);
}

TEST_F(Splash, AKeyOrAClickOnTheLogoHandsOverAtOnce)
{
    for (const char* how : {"key", "click"}) {
        SCOPED_TRACE(how);
        // The first pass leaves the main window open; without this, the second would find it
        // visible before anything was handed over.
        forms::unload("frm_Main_ControlBig");
        // Turns null by itself when the splash is deleted, so the test can tell unloading from
        // deletion.
        QPointer<frmWork_OpeningSplash> splash = showSplash();
        splash->tmrMovie.tick();
        splash->tmrMovie.tick();
        if (std::string(how) == "key") {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            // Delivered before the call returns, so the result can be checked without running the
            // event loop.
            QCoreApplication::sendEvent(splash, &press);
        } else {
            const QPointF at(10, 10);
            // A click needs both press and release, and after the release no button is held any
            // more.
            QMouseEvent down(QEvent::MouseButtonPress, at, splash->imgTalmyre->mapToGlobal(at), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            QMouseEvent up(QEvent::MouseButtonRelease, at, splash->imgTalmyre->mapToGlobal(at), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(splash->imgTalmyre, &down);
            QCoreApplication::sendEvent(splash->imgTalmyre, &up);
        }
        EXPECT_TRUE(mainShown());
        EXPECT_EQ(forms::loaded("frmWork_OpeningSplash"), nullptr);
        // The form is already off the list of loaded forms, but the object must live on until the
        // event loop runs, since it was unloaded while handling its own event.
        ASSERT_FALSE(splash.isNull());
        // The remaining frames are not shown.
        EXPECT_FALSE(splash->tmrMovie.enabled());
        EXPECT_FALSE(splash->tmrOpeningSplash.enabled());
        // Two ticks were made by hand, so the second picture, 1322, is the last one shown.
        EXPECT_EQ(splash->shownFrame(), 1322);
        kdtest::pumpEvents(std::chrono::milliseconds(100));
        EXPECT_TRUE(splash.isNull());
    }
}

TEST_F(Splash, WithAFreeEventLoopTheMainWindowFollowsAfterAboutASecond)
{
    // The animation runs on its own timer here, not stepped by hand.
    FormTimer::holdAll(false);
    forms::get("frmWork_OpeningSplash")->show();
    // Eighteen movie ticks of 50 ms take about 0.9 s; the limit of ten seconds only leaves room
    // for a slow machine.
    EXPECT_TRUE(kdtest::waitFor(mainShown, std::chrono::milliseconds(10000)));
    EXPECT_EQ(forms::loaded("frmWork_OpeningSplash"), nullptr);
}

class WaitNotice : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        app::workforms::registerWorkForms();
        // Entry 0 is the fixed line in Label2, the other numbers are the texts of the operations
        // in Label1.
        useUiText("[WAIT_A]\n0=Please wait.\n1=Reading the camera.\n2=Listing.\n");
    }

    static int visibleFrames(const frmWait& wait)
    {
        int visible = 0;
        // The notice itself is never shown here, so isVisible would be false for each image.
        // isVisibleTo tells whether the image would appear if the notice did; it wants a non-const
        // parent, hence the cast.
        for (QLabel* image : wait.Image1)
            visible += image->isVisibleTo(const_cast<frmWait*>(&wait)) ? 1 : 0;
        return visible;
    }
};

TEST_F(WaitNotice, ShowsTheOperationsTextAndTurnsItsIconRoundWithTheTimer)
{
    // Set before the form is loaded, because that is when the notice picks its text.
    app::core::session().WaitMessageNo = 1;
    auto* wait = forms::get<frmWait>("frmWait");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->Label1->text(), QStringLiteral("Reading the camera."));
    EXPECT_EQ(wait->Label2->text(), QStringLiteral("Please wait."));
    EXPECT_TRUE(wait->Timer1.running());
    EXPECT_EQ(wait->Timer1.interval(), 100);
    EXPECT_EQ(wait->shownFrame(), 0);
    EXPECT_EQ(visibleFrames(*wait), 1);

    // Eight ticks make a full turn: frames 1 to 7, then 0 again. Exactly one image may be visible
    // at each step, so the previous one has to be hidden.
    for (int tick = 1; tick <= 8; ++tick) {
        wait->Timer1.tick();
        EXPECT_EQ(wait->shownFrame(), tick % 8);
        EXPECT_EQ(visibleFrames(*wait), 1);
        EXPECT_TRUE(wait->Image1[static_cast<std::size_t>(tick % 8)]->isVisibleTo(wait));
    }

    // A notice loaded again reads the number anew and starts at frame 0.
    forms::unload("frmWait");
    app::core::session().WaitMessageNo = 2;
    wait = forms::get<frmWait>("frmWait");
    EXPECT_EQ(wait->Label1->text(), QStringLiteral("Listing."));
    EXPECT_EQ(wait->shownFrame(), 0);

    // A missing text leaves the label empty.
    forms::unload("frmWait");
    app::core::session().WaitMessageNo = 99;
    EXPECT_EQ(forms::get<frmWait>("frmWait")->Label1->text(), QString());
}

TEST_F(WaitNotice, CallersTurnTheIconByHandWhileTheTimerCannotRun)
{
    auto* wait = forms::get<frmWait>("frmWait");
    // Turned off so that the two steps below can only come from the calls.
    wait->Timer1.setEnabled(false);
    wait->WaitIconKurukuru();
    wait->WaitIconKurukuru();
    EXPECT_EQ(wait->shownFrame(), 2);
    EXPECT_EQ(visibleFrames(*wait), 1);
}

TEST(FormTimerHabits, AnIntervalOfZeroStopsAnEnabledTimer)
{
    QObject form;
    int ticks = 0;
    // enabled() reports the setting, running() whether the timer really ticks; with an interval of
    // 0 the two differ.
    FormTimer timer(&form, "tmr", true, 0);
    timer.setHandler([&] { ++ticks; });
    EXPECT_TRUE(timer.enabled());
    EXPECT_FALSE(timer.running());

    timer.setInterval(5);
    EXPECT_TRUE(timer.running());
    // Waiting for a second tick shows that the timer repeats.
    EXPECT_TRUE(kdtest::waitFor([&] { return ticks >= 2; }));

    timer.setInterval(0);
    EXPECT_TRUE(timer.enabled());
    EXPECT_FALSE(timer.running());

    // The timer is still enabled, so a new interval would start it again; it is the next line that
    // stops it.
    timer.setInterval(5);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.running());
    const int stoppedAt = ticks;
    // Long enough for about six ticks of 5 ms, had the timer kept running.
    kdtest::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks, stoppedAt);
    EXPECT_EQ(timer.objectName(), QStringLiteral("tmr"));
}

TEST(FormTimerHabits, AHeldTimerKeepsItsSettingsAndTicksOnlyByHand)
{
    QObject form;
    int ticks = 0;
    FormTimer::holdAll(true);
    FormTimer timer(&form, "tmr", true, 1);
    timer.setHandler([&] { ++ticks; });
    // Neither a new interval nor switching off and on may start a held timer, though both settings
    // are remembered.
    timer.setInterval(1);
    timer.setEnabled(false);
    timer.setEnabled(true);
    EXPECT_FALSE(timer.running());
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 1);
    timer.tick();
    EXPECT_EQ(ticks, 1);
    FormTimer::holdAll(false);
    // The interval is set again after the release, and only then is the timer expected to run.
    timer.setInterval(1);
    EXPECT_TRUE(timer.running());
    // One tick was made by hand, so the second must come from the timer itself.
    EXPECT_TRUE(kdtest::waitFor([&] { return ticks >= 2; }));
}

}  // namespace
}  // namespace apptest
