// The viewer panel's state machine over a recording fake road and a fake
// host with a fake clock: the buttons and methods from every state, the
// server's notices, the panel tick (automatic start, display, reconnects,
// watchdog) and the reconnects.

#include "stream/control/viewer_messages.h"
#include "stream/control/viewer_state_machine.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace stream::control;
using Machine = ViewerStateMachine;

// ---- fakes --------------------------------------------------------------

// The graph: every command is recorded as one text; results are scripted.
// A capture creates its file, as the real writer does, so that names clash.
class FakeRoad : public ViewerRoad {
public:
    // Keeps a reference to the host's clock, not a copy, so the stream time moves as soon as a
    // test or pause() moves the clock. The host must outlive the road, and a test that copies the
    // host has to build its road from the copy's clock, as the row loops below do.
    explicit FakeRoad(const ViewerClock::time_point& clock) : clock_(clock) {}

    std::vector<std::string> calls;
    // Scripted results follow one convention: 0 is success, and another value is the error code
    // handed back to the machine. They stay as set until a test changes them, and forget() does
    // not reset them.
    int openResult = 0;
    int startResult = 0;
    int endResult = 0;
    int captureResult = 0;
    int captureStopResult = 0;
    int castResult = 0;
    int castStopResult = 0;
    int usedCastPort = 0;  // 0: the requested one
    bool muteWorks = true;
    bool noAudio = false;
    bool replyDelivered = true;
    // Without a value there is no loss rate to show, which differs from a measured rate of 0: the
    // lamp test expects a cleared lamp for the first and row 2 for the second.
    std::optional<int> loss;
    // Stays set after the machine has read it, because nothing in the fake clears it. A test that
    // ticks more than once with a reason here presents the same request on each tick.
    int request = 0;
    VideoFillTimes fill;
    std::uint32_t errorCode = 0;
    std::string errorText;
    std::vector<std::string> captureFiles;

    // Follows openSession() and destroySession() alone. endSession() leaves it true, so a stopped
    // view still has an open session that a later start can use without a second "open" call.
    bool sessionOpen() const override { return open_; }
    int openSession(const ViewerEndpoints& e) override
    {
        // The call is recorded before its result counts, so a scripted failure still shows up in
        // the expected calls. The other recording fakes keep to the same order.
        calls.push_back("open " + e.serverAddress + ":" + std::to_string(e.serverPort) + " rtsp " +
                        std::to_string(e.clientRtspPort) + " rtp " + std::to_string(e.clientRtpPort));
        open_ = openResult == 0;
        return openResult;
    }
    void addPauseClips(std::uint32_t bits) override { calls.push_back("pauseClips " + std::to_string(bits)); }
    void applyZoom() override { calls.push_back("zoom"); }
    int startSession() override
    {
        calls.push_back("start");
        // A failed start neither runs the stream nor moves its start time. A successful one sets
        // the start to the present clock, which is why the stream time begins again at 0 after a
        // reconnect.
        if (startResult == 0) {
            running_ = true;
            startedAt_ = clock_;
        }
        return startResult;
    }
    int endSession() override
    {
        calls.push_back("end");
        // The stream stops even when a failing end result is scripted, so the stream time reads 0
        // afterwards in both cases.
        running_ = false;
        return endResult;
    }
    void destroySession() override
    {
        calls.push_back("destroy");
        open_ = false;
    }
    // An empty optional asks for the running capture to stop, and a path starts one. The recorded
    // text leaves the path out so that the tables can compare calls without knowing the temporary
    // folder; captureFiles keeps the path.
    int capture(const std::optional<std::string>& path) override
    {
        if (!path) {
            calls.push_back("capture stop");
            return captureStopResult;
        }
        calls.push_back("capture start");
        captureFiles.push_back(*path);
        // Only a successful start leaves a file behind. The machine then finds the name taken when
        // it captures again in the same second and has to choose another, such as the "-1" name
        // the capture test expects.
        if (captureResult == 0)
            std::ofstream(*path) << "asf";
        return captureResult;
    }
    int cast(int maxClients, int httpPort) override
    {
        // A client count of 0 means stop. A stop that fails keeps the port, since the cast is
        // still up; the test with result 234 relies on castPortInUse() still giving 8080.
        if (maxClients == 0) {
            calls.push_back("cast stop");
            if (castStopResult == 0)
                castPort_ = 0;
            return castStopResult;
        }
        calls.push_back("cast " + std::to_string(maxClients) + " " + std::to_string(httpPort));
        // Only a successful set-up changes the port. With 8080 requested and usedCastPort 8081 the
        // road reports 8081, and the machine has to notice the difference; with usedCastPort 0 it
        // reports 8080.
        if (castResult == 0)
            castPort_ = usedCastPort != 0 ? usedCastPort : httpPort;
        return castResult;
    }
    int castPort() const override { return castPort_; }
    int pauseCast(bool on) override
    {
        calls.push_back(on ? "pause on" : "pause off");
        return 0;
    }
    bool mute(bool on) override
    {
        calls.push_back(on ? "mute on" : "mute off");
        // The attempt is recorded even when it fails, so a test has to look at the machine's own
        // state to see whether the mute took hold.
        return muteWorks;
    }
    bool audioMissing() const override { return noAudio; }
    bool sendTriggerReply(int code) override
    {
        // Recorded as sent even when replyDelivered is false, so the calls show what was tried and
        // the host's log shows that it did not arrive.
        calls.push_back("reply " + std::to_string(code));
        return replyDelivered;
    }
    std::optional<int> lossRate() override { return loss; }
    int reconnectRequest() const override { return request; }
    // The stream time runs with the fake clock from the session's start.
    std::int64_t streamTimeMs() const override
    {
        // Counts from the last successful start and is 0 while nothing runs. The cast cuts off
        // fractions of a millisecond, which the whole-millisecond steps of the tests never
        // produce.
        return running_ ? std::chrono::duration_cast<std::chrono::milliseconds>(clock_ - startedAt_).count() : 0;
    }
    VideoFillTimes videoFillTimes() const override { return fill; }
    std::uint32_t lastErrorCode() const override { return errorCode; }
    std::string lastErrorText() const override { return errorText; }

private:
    // A read-only view of the host's clock: the road can tell the time but cannot move it.
    const ViewerClock::time_point& clock_;
    bool open_ = false;
    bool running_ = false;
    int castPort_ = 0;
    ViewerClock::time_point startedAt_;
};

// The control: settings as they stand, a fake clock that only pause() and
// the test move, the question's scripted answer and what was shown.
class FakeHost : public ViewerHost {
public:
    ViewerSettings config;
    std::vector<ViewerMessage> shown;
    std::vector<std::string> logLines;
    bool answerOk = true;
    int questions = 0;
    int waitDepth = 0;
    // Keeps the greatest depth seen. waitDepth is back at 0 once a balanced operation is over, so
    // this is what still proves that a wait was shown in between.
    int deepestWait = 0;
    std::vector<std::chrono::milliseconds> pauses;
    int posts = 0;
    int settingsOpened = 0;
    SettingsOutcome outcome;
    // Starts an hour after the epoch, so times measured backwards from it, such as a buffer fill
    // 10 seconds ago, stay positive and differ from a default time point.
    ViewerClock::time_point clock{std::chrono::hours(1)};
    // The wall clock is separate from the fake clock, and pause() does not move it. Capture names
    // are built from it, so two captures in one test fall into the same second unless the test
    // changes it.
    std::tm local{};

    ViewerSettings settings() const override { return config; }
    void show(const ViewerMessage& message) override { shown.push_back(message); }
    bool confirmStopTrigger() override
    {
        ++questions;
        return answerOk;
    }
    // Raises the depth and compares it in one step. beginWait() and endWait() must come in pairs,
    // and tests check for a depth of 0 afterwards to catch a path that returns without ending its
    // wait.
    void beginWait() override { deepestWait = std::max(deepestWait, ++waitDepth); }
    void endWait() override { --waitDepth; }
    void log(const std::string& line) override { logLines.push_back(line); }
    ViewerClock::time_point now() const override { return clock; }
    std::tm localTime() const override { return local; }
    // Nothing really sleeps. The duration is noted and added to the clock, so the machine sees the
    // time pass and the tests stay fast.
    void pause(std::chrono::milliseconds duration) override
    {
        pauses.push_back(duration);
        clock += duration;
    }
    // Only counts the posts; nothing is delivered. A test that wants the posted command to arrive
    // presses the view button itself.
    void postViewCommand() override { ++posts; }
    SettingsOutcome openSettings() override
    {
        ++settingsOpened;
        return outcome;
    }

    bool logged(const std::string& line) const
    {
        // Compares whole lines, not parts of them, so a trailing space or an empty text after a
        // code is part of what a test claims.
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    int loggedCount(const std::string& line) const
    {
        return static_cast<int>(std::count(logLines.begin(), logLines.end(), line));
    }
};

// The six stream buttons 0x65..0x6A as letters: O off, N on, D disabled,
// F fired (anything else: ?).
std::string streamButtonsOf(const Machine& m)
{
    std::string letters;
    // Walks the ids from the view button to the cast trigger, so those six must stay consecutive
    // and in this order: the letters stand for view, capture, capture trigger, cast, pause cast
    // and cast trigger.
    for (int id = kButtonView; id <= kButtonTriggerCast; ++id) {
        // The whole state has to match one of the four values. A state with some further bit set
        // comes out as '?' and makes the comparison fail instead of passing as its nearest letter.
        switch (m.buttonState(id)) {
        case button_state::kOff: letters += 'O'; break;
        case button_state::kOn: letters += 'N'; break;
        case button_state::kDisabled: letters += 'D'; break;
        case button_state::kFired: letters += 'F'; break;
        default: letters += '?'; break;
        }
    }
    return letters;
}

// ---- fixture ------------------------------------------------------------

class ViewerStateMachineTest : public ::testing::Test {
protected:
    // Runs after all members exist, so the machine was already constructed when these settings are
    // filled in. Tests may therefore still change host.config before they call create() or
    // reach().
    ViewerStateMachineTest()
    {
        host.config.endpoints.serverAddress = "127.0.0.1";
        host.config.endpoints.serverPort = 8554;
        host.config.endpoints.castHttpPort = 8080;
        host.config.endpoints.maxCastClients = 3;
        // Only named here, not created. The first capture of a test has to make the folder itself.
        host.config.endpoints.captureFolder = (folder / "captures").string();
        // Keeps the automatic start out of tests about something else; those about it set their
        // own value.
        host.config.autoPlay = 0;
        host.local.tm_year = 2026 - 1900;
        // tm_mon counts from 0, so 11 is December. The single-digit hour, minute and second show
        // whether the file name pads with zeros: 9:08:07 has to become 090807.
        host.local.tm_mon = 11;
        host.local.tm_mday = 17;
        host.local.tm_hour = 9;
        host.local.tm_min = 8;
        host.local.tm_sec = 7;
    }

    // Both calls are needed before ticks do anything: the automatic start test shows that a tick
    // between created() and painted() opens nothing.
    void create()
    {
        machine.created();
        machine.painted();
    }
    // Runs `steps` ticks, the clock 100 ms on before each.
    void ticks(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            // The clock moves first, so the machine sees n * 100 ms of stream time on the nth tick
            // after a start.
            host.clock += 100ms;
            machine.tick();
        }
    }
    // Drops what the way to a starting state left behind, so that a test compares only its own
    // step. Log lines, pauses, the post count and scripted results stay, so counts of those cover
    // the whole test.
    void forget()
    {
        road.calls.clear();
        host.shown.clear();
        host.questions = 0;
    }
    std::string streamButtons() const { return streamButtonsOf(machine); }
    std::vector<int> shownCodes() const
    {
        std::vector<int> codes;
        // Leaves out notices of other kinds, such as a changed cast port or a folder that could
        // not be made, because their code member is not what they report.
        for (const ViewerMessage& m : host.shown)
            if (m.kind == ViewerNotice::Code)
                codes.push_back(m.code);
        return codes;
    }

    // The order of these four members matters. The road binds to the host's clock and the machine
    // to both, so each is constructed after what it uses. Destruction runs the other way, so the
    // machine goes first and the temporary folder last.
    kdtest::TempDir folder;
    FakeHost host;
    FakeRoad road{host.clock};
    Machine machine{road, host};
};

// The states the tables start from, each reached through the buttons and
// the server's notices as a user and a server would.
enum class Start {
    Off,
    Viewing,
    Capturing,
    CaptureArmed,
    // The trigger was armed and the server's notice 1 then started its capture. Compare Capturing,
    // which the capture button starts without a trigger and which the server cannot stop.
    CaptureFired,
    CastArmed,
    CastFired,
    CastRunning,
    CastPaused,
    // Reached from a running cast: arming the cast trigger pauses it, so that it waits for the
    // server instead of staying on the air.
    CastArmedPaused,
    CaptureArmedCastPaused,
    CaptureArmedCastRunning,
    BothArmed,
};

// These names also become parts of parameterized test names, where gtest accepts only letters,
// digits and underscores. A new state needs its own distinct name here and its steps in reach().
const char* startName(Start s)
{
    switch (s) {
    case Start::Off: return "Off";
    case Start::Viewing: return "Viewing";
    case Start::Capturing: return "Capturing";
    case Start::CaptureArmed: return "CaptureArmed";
    case Start::CaptureFired: return "CaptureFired";
    case Start::CastArmed: return "CastArmed";
    case Start::CastFired: return "CastFired";
    case Start::CastRunning: return "CastRunning";
    case Start::CastPaused: return "CastPaused";
    case Start::CastArmedPaused: return "CastArmedPaused";
    case Start::CaptureArmedCastPaused: return "CaptureArmedCastPaused";
    case Start::CaptureArmedCastRunning: return "CaptureArmedCastRunning";
    case Start::BothArmed: return "BothArmed";
    }
    return "?";
}

// Drives the machine only through its public entry points, so a starting state is one that can
// really occur. The results of road and host must be scripted beforehand, since a scripted failure
// here leads to a different state without any message from this function.
void reach(Machine& m, Start s)
{
    m.created();
    m.painted();
    // Everything below needs a running view, so Off has to leave before the view button is
    // pressed.
    if (s == Start::Off)
        return;
    m.press(kButtonView);
    switch (s) {
    case Start::Capturing: m.press(kButtonCapture); break;
    case Start::CaptureArmed: m.press(kButtonTriggerCapture); break;
    case Start::CaptureFired:
        m.press(kButtonTriggerCapture);
        // Notice 1 is the server's start. It fires the armed trigger, which starts the capture.
        m.onSessionNotice(1);
        break;
    case Start::CastArmed: m.press(kButtonTriggerCast); break;
    case Start::CastFired:
        m.press(kButtonTriggerCast);
        m.onSessionNotice(1);
        break;
    case Start::CastRunning: m.press(kButtonCast); break;
    case Start::CastPaused: m.press(kButtonPauseCast); break;
    case Start::CastArmedPaused:
        m.press(kButtonCast);
        m.press(kButtonTriggerCast);
        break;
    // The pause button has to come first. With the capture trigger armed and the cast off it does
    // nothing, as the button table shows, so the opposite order would end without a cast.
    case Start::CaptureArmedCastPaused:
        m.press(kButtonPauseCast);
        m.press(kButtonTriggerCapture);
        break;
    case Start::CaptureArmedCastRunning:
        m.press(kButtonCast);
        m.press(kButtonTriggerCapture);
        break;
    case Start::BothArmed:
        m.press(kButtonTriggerCapture);
        m.press(kButtonTriggerCast);
        break;
    // Viewing needs nothing beyond the view button, and Off has already returned.
    default: break;
    }
}

struct State {
    // 0 is off, 1 viewing, 2 capturing and 3 waiting for a trigger. Waiting takes precedence when
    // the cast trigger is armed during a capture, so 3 does not mean that no capture runs.
    int view;
    // Both triggers use 0 for off, 1 for armed and 2 for fired.
    int captureTrigger;
    int castTrigger;
    // 0 is off, 1 paused and 2 running. A paused cast is still set up on its port, so resuming it
    // takes only "pause off".
    int cast;
    // Kept apart from view because neither follows from the other. Arming the cast trigger during
    // a capture gives {3, 0, 1, 0, true}, and stopping a fired trigger's capture gives {1, 2, 0,
    // 0, false}.
    bool capturing;
};

bool operator==(const State& a, const State& b)
{
    // A field added to State has to be compared here too, or the tables pass without checking it.
    return a.view == b.view && a.captureTrigger == b.captureTrigger && a.castTrigger == b.castTrigger &&
           a.cast == b.cast && a.capturing == b.capturing;
}

// gtest uses this to print both states when a comparison fails; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const State& s)
{
    return out << "{view " << s.view << ", capture trigger " << s.captureTrigger << ", cast trigger " << s.castTrigger
               << ", cast " << s.cast << ", capturing " << s.capturing << "}";
}

State stateOf(const Machine& m)
{
    // The order must match the members of State. The first four are all integers, so a mix-up
    // would compile without complaint.
    return {m.viewState(), m.captureTrigger(), m.castTrigger(), m.castState(), m.capturing()};
}

using Calls = std::vector<std::string>;
const Calls kNone{};
// The full start of a view without an open session. The client ports are the settings' defaults,
// and the pause clips and zoom have to reach the graph before it starts.
const Calls kOpenAndStart{"open 127.0.0.1:8554 rtsp 0 rtp 0", "pauseClips 3", "zoom", "start"};
// Setting up a cast is followed by an explicit pause state, off here and on in the next constant,
// so both ways of starting share their first call.
const Calls kCastUp{"cast 3 8080", "pause off"};
const Calls kCastUpPaused{"cast 3 8080", "pause on"};

// ---- the starting states themselves -------------------------------------

struct StartRow {
    Start start;
    State state;
    const char* buttons;
    // A button adds its bit when its letter is N or F, and O or D adds nothing: view 0x1, capture
    // 0x100, capture trigger 0x200, cast 0x10000, pause cast 0x20000, cast trigger 0x40000. So
    // "NOODFN" gives 0x1 + 0x20000 + 0x40000 = 0x60001.
    std::int32_t buttonBits;
};

// Checks reach() itself, because the tables further down build on it. If this test fails together
// with many others, look here first.
TEST_F(ViewerStateMachineTest, StartingStatesShowTheirButtons)
{
    const StartRow rows[] = {
        {Start::Off, {0, 0, 0, 0, false}, "ODDDDD", 0},
        {Start::Viewing, {1, 0, 0, 0, false}, "NOOOOO", 0x1},
        {Start::Capturing, {2, 0, 0, 0, true}, "NNOOOO", 0x101},
        {Start::CaptureArmed, {3, 1, 0, 0, false}, "NDNOOO", 0x201},
        {Start::CaptureFired, {2, 2, 0, 0, true}, "NFFOOO", 0x301},
        {Start::CastArmed, {3, 0, 1, 0, false}, "NOODON", 0x40001},
        {Start::CastFired, {1, 0, 2, 2, false}, "NOOFDF", 0x50001},
        {Start::CastRunning, {1, 0, 0, 2, false}, "NOONOO", 0x10001},
        {Start::CastPaused, {1, 0, 0, 1, false}, "NOOONO", 0x20001},
        {Start::CastArmedPaused, {3, 0, 1, 1, false}, "NOODFN", 0x60001},
        {Start::CaptureArmedCastPaused, {3, 1, 0, 1, false}, "NDNONO", 0x20201},
        {Start::CaptureArmedCastRunning, {3, 1, 0, 2, false}, "NDNNOO", 0x10201},
        {Start::BothArmed, {3, 1, 1, 0, false}, "NDNDON", 0x40201},
    };
    for (const StartRow& row : rows) {
        // Each row gets its own copy of the configured host, and a road and machine of its own, so
        // no row inherits state from the one before.
        FakeHost h = host;
        FakeRoad r{h.clock};
        Machine m{r, h};
        reach(m, row.start);
        SCOPED_TRACE(startName(row.start));
        EXPECT_EQ(stateOf(m), row.state);
        EXPECT_EQ(streamButtonsOf(m), row.buttons);
        EXPECT_EQ(m.GetButtonState(), row.buttonBits);
        // Getting to a starting state must neither show a message nor ask anything, or the tables
        // would count it against the step they test.
        EXPECT_TRUE(h.shown.empty());
        EXPECT_EQ(h.questions, 0);
    }
}

// ---- each button from each state ----------------------------------------

struct ButtonRow {
    Start start;
    int button;
    bool answer;  // the OK/Cancel question's answer
    // 1 where the press stops something a fired trigger started, otherwise 0. Where it is 0, the
    // scripted answer has no effect.
    int questions;
    State state;
    // This and the bits describe what the buttons show, which can lag behind the state: a capture
    // started beside an armed trigger leaves "NDNOOO" unchanged although a capture runs.
    const char* buttons;
    std::int32_t buttonBits;
    Calls calls;
};

// Adds a table row to the fixture. Each row runs as its own test with a fresh host, road, machine
// and folder, and can be run alone by its name.
class ButtonTable : public ViewerStateMachineTest, public ::testing::WithParamInterface<ButtonRow> {};

TEST_P(ButtonTable, PressGivesStatesButtonsAndCalls)
{
    const ButtonRow& row = GetParam();
    reach(machine, row.start);
    // Everything reach() recorded must go before the press, so that row.calls holds only what this
    // one press causes.
    forget();
    host.answerOk = row.answer;

    machine.press(row.button);

    EXPECT_EQ(stateOf(machine), row.state);
    EXPECT_EQ(streamButtons(), row.buttons);
    EXPECT_EQ(machine.GetButtonState(), row.buttonBits);
    EXPECT_EQ(road.calls, row.calls);
    EXPECT_EQ(host.questions, row.questions);
    EXPECT_TRUE(host.shown.empty());
    // Checked after each press, including cancelled ones, so a wait that some path leaves open is
    // caught.
    EXPECT_EQ(host.waitDepth, 0);
}

// Short names keep a row on one line. K stands for the cast button and TK for its trigger, since C
// and TC belong to capture.
constexpr int V = kButtonView, C = kButtonCapture, TC = kButtonTriggerCapture, K = kButtonCast, P = kButtonPauseCast,
              TK = kButtonTriggerCast;

// Stopping the view ends the session without destroying it, so it stays open for the next start.
const Calls kEnd{"end"};

// Arming a trigger while the other side already runs can fire it at once. During a manual capture
// the capture trigger goes straight to 2 without a new capture, and beside a fired trigger the
// second one fires and starts its own work. Arming the cast trigger during a manual capture only
// waits. Stopping the view, or switching off a fired trigger, asks first, and Cancel leaves states
// and calls untouched. The capture button ends a fired trigger's capture without asking and leaves
// the trigger fired.
INSTANTIATE_TEST_SUITE_P(
    FromEveryState, ButtonTable,
    ::testing::Values(
        // View off: only the view button does something.
        ButtonRow{Start::Off, V, true, 0, {1, 0, 0, 0, false}, "NOOOOO", 0x1, kOpenAndStart},
        ButtonRow{Start::Off, C, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kNone},
        ButtonRow{Start::Off, TC, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kNone},
        ButtonRow{Start::Off, K, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kNone},
        ButtonRow{Start::Off, P, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kNone},
        ButtonRow{Start::Off, TK, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kNone},
        // Viewing.
        ButtonRow{Start::Viewing, V, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kEnd},
        ButtonRow{Start::Viewing, C, true, 0, {2, 0, 0, 0, true}, "NNOOOO", 0x101, {"capture start"}},
        ButtonRow{Start::Viewing, TC, true, 0, {3, 1, 0, 0, false}, "NDNOOO", 0x201, kNone},
        ButtonRow{Start::Viewing, K, true, 0, {1, 0, 0, 2, false}, "NOONOO", 0x10001, kCastUp},
        ButtonRow{Start::Viewing, P, true, 0, {1, 0, 0, 1, false}, "NOOONO", 0x20001, kCastUpPaused},
        ButtonRow{Start::Viewing, TK, true, 0, {3, 0, 1, 0, false}, "NOODON", 0x40001, kNone},
        // Capturing.
        ButtonRow{Start::Capturing, V, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, {"capture stop", "end"}},
        ButtonRow{Start::Capturing, C, true, 0, {1, 0, 0, 0, false}, "NOOOOO", 0x1, {"capture stop"}},
        ButtonRow{Start::Capturing, TC, true, 0, {2, 2, 0, 0, true}, "NFFOOO", 0x301, kNone},
        ButtonRow{Start::Capturing, K, true, 0, {2, 0, 0, 2, true}, "NNONOO", 0x10101, kCastUp},
        ButtonRow{Start::Capturing, P, true, 0, {2, 0, 0, 1, true}, "NNOONO", 0x20101, kCastUpPaused},
        ButtonRow{Start::Capturing, TK, true, 0, {3, 0, 1, 0, true}, "NNODON", 0x40101, kNone},
        // Capture trigger armed.
        ButtonRow{Start::CaptureArmed, V, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kEnd},
        ButtonRow{Start::CaptureArmed, C, true, 0, {2, 1, 0, 0, true}, "NDNOOO", 0x201, {"capture start"}},
        ButtonRow{Start::CaptureArmed, TC, true, 0, {1, 0, 0, 0, false}, "NOOOOO", 0x1, kNone},
        ButtonRow{Start::CaptureArmed, K, true, 0, {3, 1, 0, 2, false}, "NDNNOO", 0x10201, kCastUp},
        ButtonRow{Start::CaptureArmed, P, true, 0, {3, 1, 0, 0, false}, "NDNOOO", 0x201, kNone},
        ButtonRow{Start::CaptureArmed, TK, true, 0, {3, 1, 1, 0, false}, "NDNDON", 0x40201, kNone},
        // Capture trigger fired: stopping asks first; Cancel keeps the capture.
        ButtonRow{Start::CaptureFired, V, true, 1, {0, 0, 0, 0, false}, "ODDDDD", 0, {"capture stop", "end"}},
        ButtonRow{Start::CaptureFired, V, false, 1, {2, 2, 0, 0, true}, "NFFOOO", 0x301, kNone},
        ButtonRow{Start::CaptureFired, C, true, 0, {1, 2, 0, 0, false}, "NFFOOO", 0x301, {"capture stop"}},
        ButtonRow{Start::CaptureFired, TC, true, 1, {1, 0, 0, 0, false}, "NOOOOO", 0x1, {"capture stop"}},
        ButtonRow{Start::CaptureFired, TC, false, 1, {2, 2, 0, 0, true}, "NFFOOO", 0x301, kNone},
        ButtonRow{Start::CaptureFired, K, true, 0, {2, 2, 0, 2, true}, "NFFNOO", 0x10301, kCastUp},
        ButtonRow{Start::CaptureFired, P, true, 0, {2, 2, 0, 0, true}, "NFFOOO", 0x301, kNone},
        ButtonRow{Start::CaptureFired, TK, true, 0, {2, 2, 2, 2, true}, "NFFFDF", 0x50301, kCastUp},
        // Cast trigger armed.
        ButtonRow{Start::CastArmed, V, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, kEnd},
        ButtonRow{Start::CastArmed, C, true, 0, {2, 0, 1, 0, true}, "NNODON", 0x40101, {"capture start"}},
        ButtonRow{Start::CastArmed, TC, true, 0, {3, 1, 1, 0, false}, "NDNDON", 0x40201, kNone},
        ButtonRow{Start::CastArmed, K, true, 0, {3, 0, 1, 0, false}, "NOODON", 0x40001, kNone},
        ButtonRow{Start::CastArmed, P, true, 0, {3, 0, 1, 1, false}, "NOODFN", 0x60001, kCastUpPaused},
        ButtonRow{Start::CastArmed, TK, true, 0, {1, 0, 0, 0, false}, "NOOOOO", 0x1, kNone},
        // Cast trigger fired (the cast runs).
        ButtonRow{Start::CastFired, V, true, 1, {0, 0, 0, 0, false}, "ODDDDD", 0, {"cast stop", "end"}},
        ButtonRow{Start::CastFired, V, false, 1, {1, 0, 2, 2, false}, "NOOFDF", 0x50001, kNone},
        ButtonRow{Start::CastFired, C, true, 0, {2, 0, 2, 2, true}, "NNOFDF", 0x50101, {"capture start"}},
        ButtonRow{Start::CastFired, TC, true, 0, {2, 2, 2, 2, true}, "NFFFDF", 0x50301, {"capture start"}},
        ButtonRow{Start::CastFired, K, true, 0, {1, 0, 2, 0, false}, "NOODDF", 0x40001, {"cast stop"}},
        ButtonRow{Start::CastFired, P, true, 0, {1, 0, 2, 1, false}, "NOOFDF", 0x50001, {"pause on"}},
        ButtonRow{Start::CastFired, TK, true, 1, {1, 0, 0, 1, false}, "NOOONO", 0x20001, {"pause on"}},
        ButtonRow{Start::CastFired, TK, false, 1, {1, 0, 2, 2, false}, "NOOFDF", 0x50001, kNone},
        // Cast running.
        ButtonRow{Start::CastRunning, V, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, {"cast stop", "end"}},
        ButtonRow{Start::CastRunning, C, true, 0, {2, 0, 0, 2, true}, "NNONOO", 0x10101, {"capture start"}},
        ButtonRow{Start::CastRunning, TC, true, 0, {3, 1, 0, 2, false}, "NDNNOO", 0x10201, kNone},
        ButtonRow{Start::CastRunning, K, true, 0, {1, 0, 0, 0, false}, "NOOOOO", 0x1, {"cast stop"}},
        ButtonRow{Start::CastRunning, P, true, 0, {1, 0, 0, 1, false}, "NOOONO", 0x20001, {"pause on"}},
        ButtonRow{Start::CastRunning, TK, true, 0, {3, 0, 1, 1, false}, "NOODFN", 0x60001, {"pause on"}},
        // Cast paused.
        ButtonRow{Start::CastPaused, V, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, {"cast stop", "end"}},
        ButtonRow{Start::CastPaused, C, true, 0, {2, 0, 0, 1, true}, "NNOONO", 0x20101, {"capture start"}},
        ButtonRow{Start::CastPaused, TC, true, 0, {3, 1, 0, 1, false}, "NDNONO", 0x20201, kNone},
        ButtonRow{Start::CastPaused, K, true, 0, {1, 0, 0, 2, false}, "NOONOO", 0x10001, {"pause off"}},
        ButtonRow{Start::CastPaused, P, true, 0, {1, 0, 0, 0, false}, "NOOOOO", 0x1, {"cast stop"}},
        ButtonRow{Start::CastPaused, TK, true, 0, {3, 0, 1, 1, false}, "NOODFN", 0x60001, kNone},
        // Cast trigger armed over a paused cast.
        ButtonRow{Start::CastArmedPaused, V, true, 0, {0, 0, 0, 0, false}, "ODDDDD", 0, {"cast stop", "end"}},
        ButtonRow{Start::CastArmedPaused, C, true, 0, {2, 0, 1, 1, true}, "NNODFN", 0x60101, {"capture start"}},
        ButtonRow{Start::CastArmedPaused, TC, true, 0, {3, 1, 1, 1, false}, "NDNDFN", 0x60201, kNone},
        ButtonRow{Start::CastArmedPaused, K, true, 0, {3, 0, 1, 1, false}, "NOODFN", 0x60001, kNone},
        ButtonRow{Start::CastArmedPaused, P, true, 0, {3, 0, 1, 0, false}, "NOODON", 0x40001, {"cast stop"}},
        ButtonRow{Start::CastArmedPaused, TK, true, 0, {1, 0, 0, 1, false}, "NOOONO", 0x20001, kNone},
        // The capture trigger armed lets the pause button only end a paused cast.
        ButtonRow{Start::CaptureArmedCastPaused, P, true, 0, {3, 1, 0, 0, false}, "NDNOOO", 0x201, {"cast stop"}},
        ButtonRow{Start::CaptureArmedCastRunning, P, true, 0, {3, 1, 0, 2, false}, "NDNNOO", 0x10201, kNone},
        // Both triggers armed: disarming one leaves the other waiting.
        ButtonRow{Start::BothArmed, TC, true, 0, {3, 0, 1, 0, false}, "NOODON", 0x40001, kNone},
        ButtonRow{Start::BothArmed, TK, true, 0, {3, 1, 0, 0, false}, "NDNOOO", 0x201, kNone}),
    [](const ::testing::TestParamInfo<ButtonRow>& info) {
        // Start and button alone would give the same name twice for rows that differ only in the
        // answer, such as the view button on a fired capture. gtest refuses duplicate names, so
        // the Cancel rows get a suffix.
        return std::string(startName(info.param.start)) + "_" + std::to_string(info.param.button) +
               (info.param.answer ? "" : "_Cancel");
    });

// ---- the methods --------------------------------------------------------

struct MethodRow {
    const char* name;
    Start start;
    // The setters share one signature, so a member pointer lets one loop run them all.
    bool (Machine::*method)(bool);
    bool argument;
    // The value returned matches what the method's own button shows, not whether the operation
    // runs. SetCapture(true) beside an armed trigger starts the capture yet returns false, because
    // that button still shows disabled; SetCapture(false) on a fired one stops it and returns
    // true.
    bool result;
    State state;
    Calls calls;
};

// A setter presses its button only when that moves towards the requested state, so repeating a
// request makes no call. Paused and running count as different things: SetCast(false) leaves a
// paused cast alone, and SetPauseCast(false) leaves a running one alone.
TEST_F(ViewerStateMachineTest, MethodsPressOnlyUnderTheirConditions)
{
    const MethodRow rows[] = {
        {"SetView on from off", Start::Off, &Machine::SetView, true, true, {1, 0, 0, 0, false}, kOpenAndStart},
        {"SetView on while on", Start::Viewing, &Machine::SetView, true, true, {1, 0, 0, 0, false}, kNone},
        {"SetView off while on", Start::Viewing, &Machine::SetView, false, false, {0, 0, 0, 0, false}, kEnd},
        {"SetView off while off", Start::Off, &Machine::SetView, false, false, {0, 0, 0, 0, false}, kNone},
        {"SetCapture on, view off", Start::Off, &Machine::SetCapture, true, false, {0, 0, 0, 0, false}, kNone},
        {"SetCapture on", Start::Viewing, &Machine::SetCapture, true, true, {2, 0, 0, 0, true}, {"capture start"}},
        {"SetCapture on while capturing", Start::Capturing, &Machine::SetCapture, true, true, {2, 0, 0, 0, true}, kNone},
        {"SetCapture off", Start::Capturing, &Machine::SetCapture, false, false, {1, 0, 0, 0, false}, {"capture stop"}},
        // The method presses the capture button also while it is disabled
        // for its trigger: the capture starts beside an armed trigger (the
        // button keeps showing the trigger), and a fired one's capture ends.
        {"SetCapture on, trigger armed", Start::CaptureArmed, &Machine::SetCapture, true, false, {2, 1, 0, 0, true}, {"capture start"}},
        {"SetCapture off, trigger fired", Start::CaptureFired, &Machine::SetCapture, false, true, {1, 2, 0, 0, false}, {"capture stop"}},
        {"SetTriggerCapture on", Start::Viewing, &Machine::SetTriggerCapture, true, true, {3, 1, 0, 0, false}, kNone},
        {"SetTriggerCapture on, view off", Start::Off, &Machine::SetTriggerCapture, true, false, {0, 0, 0, 0, false}, kNone},
        {"SetTriggerCapture on while armed", Start::CaptureArmed, &Machine::SetTriggerCapture, true, true, {3, 1, 0, 0, false}, kNone},
        {"SetTriggerCapture off while armed", Start::CaptureArmed, &Machine::SetTriggerCapture, false, false, {1, 0, 0, 0, false}, kNone},
        {"SetTriggerCapture off while fired", Start::CaptureFired, &Machine::SetTriggerCapture, false, false, {1, 0, 0, 0, false}, {"capture stop"}},
        {"SetTriggerCast on", Start::Viewing, &Machine::SetTriggerCast, true, true, {3, 0, 1, 0, false}, kNone},
        {"SetTriggerCast off while armed", Start::CastArmed, &Machine::SetTriggerCast, false, false, {1, 0, 0, 0, false}, kNone},
        {"SetTriggerCast off while fired", Start::CastFired, &Machine::SetTriggerCast, false, false, {1, 0, 0, 1, false}, {"pause on"}},
        {"SetCast on", Start::Viewing, &Machine::SetCast, true, true, {1, 0, 0, 2, false}, kCastUp},
        {"SetCast on while paused", Start::CastPaused, &Machine::SetCast, true, true, {1, 0, 0, 2, false}, {"pause off"}},
        {"SetCast on, cast trigger armed", Start::CastArmed, &Machine::SetCast, true, false, {3, 0, 1, 0, false}, kNone},
        {"SetCast on, view off", Start::Off, &Machine::SetCast, true, false, {0, 0, 0, 0, false}, kNone},
        {"SetCast off", Start::CastRunning, &Machine::SetCast, false, false, {1, 0, 0, 0, false}, {"cast stop"}},
        {"SetCast off while paused", Start::CastPaused, &Machine::SetCast, false, false, {1, 0, 0, 1, false}, kNone},
        {"SetPauseCast on from off", Start::Viewing, &Machine::SetPauseCast, true, true, {1, 0, 0, 1, false}, kCastUpPaused},
        {"SetPauseCast on while casting", Start::CastRunning, &Machine::SetPauseCast, true, true, {1, 0, 0, 1, false}, {"pause on"}},
        {"SetPauseCast on, cast trigger fired", Start::CastFired, &Machine::SetPauseCast, true, false, {1, 0, 2, 2, false}, kNone},
        {"SetPauseCast off while paused", Start::CastPaused, &Machine::SetPauseCast, false, false, {1, 0, 0, 0, false}, {"cast stop"}},
        {"SetPauseCast off while casting", Start::CastRunning, &Machine::SetPauseCast, false, false, {1, 0, 0, 2, false}, kNone},
    };
    for (const MethodRow& row : rows) {
        FakeHost h = host;
        FakeRoad r{h.clock};
        Machine m{r, h};
        reach(m, row.start);
        r.calls.clear();
        SCOPED_TRACE(row.name);
        EXPECT_EQ((m.*row.method)(row.argument), row.result);
        EXPECT_EQ(stateOf(m), row.state);
        EXPECT_EQ(r.calls, row.calls);
    }
}

// The mute state changes only when the road reports success. A failed attempt leaves the machine
// and its button as they were, and SetMute() returns the state that still holds rather than the
// requested one.
TEST_F(ViewerStateMachineTest, MuteFollowsTheRoadAndKeepsTheButtonsOtherBits)
{
    create();
    EXPECT_EQ(machine.buttonState(kButtonMute), button_state::kOff);
    EXPECT_TRUE(machine.SetMute(true));
    EXPECT_EQ(road.calls, (Calls{"mute on"}));
    EXPECT_EQ(machine.buttonState(kButtonMute), button_state::kOn);
    EXPECT_EQ(machine.GetButtonState() & 0x1000000, 0x1000000);
    EXPECT_TRUE(machine.SetMute(true));  // already muted: nothing
    EXPECT_EQ(road.calls.size(), 1u);

    road.muteWorks = false;  // the volume cannot be set: nothing changes
    // Returns true because the sound is still muted: the road refused the change.
    EXPECT_TRUE(machine.SetMute(false));
    EXPECT_EQ(machine.buttonState(kButtonMute), button_state::kOn);
    road.muteWorks = true;
    // The button toggles, while SetMute() goes to a given state. From muted, one press switches
    // the sound on again.
    machine.press(kButtonMute);
    EXPECT_FALSE(machine.muted());
    EXPECT_EQ(machine.buttonState(kButtonMute), button_state::kOff);
}

TEST_F(ViewerStateMachineTest, WithoutAudioTheMuteButtonIsDisabledAndSetMuteDoesNothing)
{
    road.noAudio = true;
    create();
    EXPECT_TRUE(button_state::isDisabled(machine.buttonState(kButtonMute)));
    // False is the unchanged mute state. The road is not even asked, as the empty call list shows.
    EXPECT_FALSE(machine.SetMute(true));
    EXPECT_TRUE(road.calls.empty());
}

TEST_F(ViewerStateMachineTest, DesignModeRunsNothing)
{
    host.config.designMode = true;
    // An automatic start is configured on purpose, so that the empty calls and posts prove design
    // mode holds it back.
    host.config.autoPlay = 1;
    create();
    // The automatic start counts as done from the beginning, so ticks find nothing left to do.
    EXPECT_TRUE(machine.automaticStartDone());
    // Outside design mode the five stream buttons start disabled; here not.
    EXPECT_EQ(streamButtons(), "OOOOOO");
    // Covers all the buttons, mute and settings included; the settings dialog must not open
    // either.
    for (int id = kButtonView; id <= kButtonSettings; ++id)
        machine.press(id);
    ticks(20);
    EXPECT_TRUE(road.calls.empty());
    EXPECT_EQ(host.settingsOpened, 0);
    EXPECT_EQ(host.posts, 0);
}

// Unlike design mode, a missing server address shows on the panel: every button is disabled, the
// settings button too, and the automatic start does not even open a session.
TEST_F(ViewerStateMachineTest, WithoutAnyServerAddressAllButtonsAreDisabledAndNothingStarts)
{
    host.config.endpoints.serverAddress.clear();
    host.config.autoPlay = 1;
    create();
    for (int id = kButtonView; id <= kButtonSettings; ++id)
        EXPECT_TRUE(button_state::isDisabled(machine.buttonState(id))) << id;
    EXPECT_EQ(machine.GetButtonState(), 0);
    ticks(30);
    machine.press(kButtonView);
    machine.press(kButtonCapture);
    EXPECT_TRUE(road.calls.empty());
    EXPECT_EQ(host.posts, 0);
    EXPECT_FALSE(machine.viewRunning());
}

// ---- view start and stop ------------------------------------------------

TEST_F(ViewerStateMachineTest, OpeningLogsAndHandsThePauseClipsOfTheSetting)
{
    // The setting's 1 arrives as pauseClips 1. Tests that leave it at its default get pauseClips
    // 3.
    host.config.loadPauseData = 1;
    host.config.endpoints.clientRtspPort = 554;
    host.config.endpoints.clientRtpPort = 5004;
    create();
    machine.press(kButtonView);
    EXPECT_EQ(road.calls, (Calls{"open 127.0.0.1:8554 rtsp 554 rtp 5004", "pauseClips 1", "zoom", "start"}));
    EXPECT_EQ(host.logLines, (std::vector<std::string>{"### OPEN START 127.0.0.1 8554 ###", "### OPEN END ###"}));
    EXPECT_GE(host.deepestWait, 1);
    EXPECT_EQ(host.waitDepth, 0);
    // A view that has just started shows 0 seconds, which is not the same as the empty value of a
    // stopped view.
    EXPECT_EQ(machine.display().elapsedSeconds, 0);
}

struct StartFailureRow {
    const char* name;
    int openResult;
    int startResult;
    Calls calls;
    int shownCode;
};

// Both failures clean up with "end" and then "destroy", even when the open itself failed. The
// session is then closed, so the next press of the view button opens a new one.
TEST_F(ViewerStateMachineTest, AFailedStartEndsAndDestroysTheSessionAndReports)
{
    const StartFailureRow rows[] = {
        {"open fails", 210, 0, {"open 127.0.0.1:8554 rtsp 0 rtp 0", "end", "destroy"}, 210},
        {"start fails", 0, 211, {"open 127.0.0.1:8554 rtsp 0 rtp 0", "pauseClips 3", "zoom", "start", "end", "destroy"}, 211},
    };
    for (const StartFailureRow& row : rows) {
        FakeHost h = host;
        // With an automatic start still pending, the failed press has to settle it. Otherwise
        // later ticks would go on posting view commands that fail again.
        h.config.autoPlay = 2;
        FakeRoad r{h.clock};
        r.openResult = row.openResult;
        r.startResult = row.startResult;
        Machine m{r, h};
        // No painted() here: the view button works before the first paint, and only the ticks wait
        // for it.
        m.created();
        SCOPED_TRACE(row.name);
        m.press(kButtonView);
        EXPECT_EQ(r.calls, row.calls);
        EXPECT_FALSE(m.viewRunning());
        EXPECT_TRUE(m.automaticStartDone());
        EXPECT_EQ(m.buttonState(kButtonView), button_state::kOff);
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].code, row.shownCode);
        EXPECT_TRUE(h.logged("AsfBaseErrorHandler:" + std::to_string(row.shownCode) + " " +
                             viewerCodeText(row.shownCode)));
        EXPECT_EQ(h.waitDepth, 0);
    }
}

// Code 300 takes its details from the road's last error. Code and text travel in the message, and
// the log line contains both, with the code in hexadecimal.
TEST_F(ViewerStateMachineTest, AGraphErrorCarriesTheGraphsCodeAndText)
{
    road.startResult = 300;
    road.errorCode = 0x80004005u;
    road.errorText = "Unspecified error";
    create();
    machine.press(kButtonView);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].code, 300);
    EXPECT_EQ(host.shown[0].errorCode, 0x80004005u);
    EXPECT_EQ(host.shown[0].errorText, "Unspecified error");
    EXPECT_TRUE(host.logged(
        "AsfBaseErrorHandler:300 Error in DirectShow.(DirectShow code:0x80004005)\n\nUnspecified error\n\nError code: 6"));
}

TEST_F(ViewerStateMachineTest, CodesWithoutATextAreLoggedButNotShown)
{
    road.startResult = 299;
    create();
    machine.press(kButtonView);
    EXPECT_TRUE(host.shown.empty());
    // The text after the code is empty, so the line ends in a space. The space belongs to the
    // expected line because logged() compares whole lines.
    EXPECT_TRUE(host.logged("AsfBaseErrorHandler:299 "));
}

// A failing end does not keep the view alive: the machine reports the error and is off all the
// same.
TEST_F(ViewerStateMachineTest, StoppingWaitsHalfASecondAndReportsAFailedEnd)
{
    reach(machine, Start::Viewing);
    road.endResult = 300;
    machine.press(kButtonView);
    // One pause of 500 ms for the stop and no other. It passes only on the fake clock.
    EXPECT_EQ(host.pauses, (std::vector<std::chrono::milliseconds>{500ms}));
    EXPECT_EQ(shownCodes(), (std::vector<int>{300}));
    EXPECT_FALSE(machine.viewRunning());
    EXPECT_FALSE(machine.display().elapsedSeconds.has_value());

    // A reception that had already ended (the stream's end) cannot stop:
    // logged, no box.
    host.shown.clear();
    // Runs the opening steps again on the same machine. The view is off at this point, so the
    // press inside reach() starts it rather than stopping it.
    reach(machine, Start::Viewing);
    road.endResult = 232;
    machine.press(kButtonView);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(host.logged("AsfBaseErrorHandler:232 "));
    EXPECT_FALSE(machine.viewRunning());
}

TEST_F(ViewerStateMachineTest, ClosingStopsAFiredTriggerWithoutAsking)
{
    reach(machine, Start::CaptureFired);
    // Adds a cast beside the fired capture, so that closing has something to stop on both sides.
    machine.press(kButtonCast);
    forget();
    machine.close();
    EXPECT_EQ(host.questions, 0);
    // The order is fixed: capture and cast stop before the session that feeds them ends. The view
    // button on a fired trigger asks first; closing does not.
    EXPECT_EQ(road.calls, (Calls{"capture stop", "cast stop", "end"}));
    EXPECT_EQ(stateOf(machine), (State{0, 0, 0, 0, false}));
    machine.close();  // a second close (OnClose, then OnDestroy) does nothing
    EXPECT_EQ(road.calls.size(), 3u);
}

// ---- capture ------------------------------------------------------------

TEST_F(ViewerStateMachineTest, CaptureMakesMissingFoldersPrivateAndNamesTheFileByTheLocalTime)
{
    // Two levels are missing, so the test also covers the folder in between, not just the last
    // one.
    const std::filesystem::path captures = folder / "deep" / "captures";
    host.config.endpoints.captureFolder = captures.string();
    // Only the last two digits of the year go into the name: 17 December 2013 at 9:08:07 gives
    // 131217-090807.asf.
    host.local.tm_year = 2013 - 1900;
    reach(machine, Start::Capturing);
    EXPECT_EQ(machine.captureFile(), (captures / "131217-090807.asf").string());
    for (const auto& made : {folder / "deep", captures}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        // The mask leaves the permission bits alone. They have to be exactly 0700 on each level
        // the machine made, so that nobody but the owner can read the captures.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    // Stopped and started again within the same second: a new file.
    machine.press(kButtonCapture);
    // The first press stopped the capture and this one starts the next. The wall clock has not
    // moved and the fake road left the first file in place, so the plain name is taken.
    machine.press(kButtonCapture);
    EXPECT_EQ(machine.captureFile(), (captures / "131217-090807-1.asf").string());
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(ViewerStateMachineTest, AFolderThatCannotBeMadeIsNamedAndNoCaptureStarts)
{
    // A plain file stands where a parent folder is needed. That fails for every user, while a
    // folder without write permission would still let root through.
    kdtest::writeFile(folder / "plain", "not a folder");
    host.config.endpoints.captureFolder = (folder / "plain" / "sub").string();
    reach(machine, Start::Viewing);
    forget();
    machine.press(kButtonCapture);
    // The folder is tried before the graph is asked, so the failure reaches the road with no call
    // at all.
    EXPECT_TRUE(road.calls.empty());
    EXPECT_EQ(stateOf(machine), (State{1, 0, 0, 0, false}));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].kind, ViewerNotice::FolderNotCreated);
    EXPECT_EQ(host.shown[0].path, host.config.endpoints.captureFolder);
}

TEST_F(ViewerStateMachineTest, AFailedCaptureStartReports201WithTheFile)
{
    reach(machine, Start::Viewing);
    road.captureResult = 299;
    machine.press(kButtonCapture);
    EXPECT_EQ(stateOf(machine), (State{1, 0, 0, 0, false}));
    EXPECT_EQ(streamButtons(), "NOOOOO");
    ASSERT_EQ(host.shown.size(), 1u);
    // The graph's own result, 299 here, is replaced by 201, and the message names the file.
    // captureFile() keeps the name of the failed attempt.
    EXPECT_EQ(host.shown[0].code, 201);
    EXPECT_EQ(host.shown[0].path, machine.captureFile());
    EXPECT_EQ(host.waitDepth, 0);
}

// The capture counts as over even when stopping it fails, so the button goes back to off and the
// user can start another. The message has a kind of its own and is not a plain code.
TEST_F(ViewerStateMachineTest, AFailedCaptureStopShowsTheCaptureError)
{
    reach(machine, Start::Capturing);
    road.captureStopResult = 299;
    machine.press(kButtonCapture);
    EXPECT_EQ(stateOf(machine), (State{1, 0, 0, 0, false}));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].kind, ViewerNotice::CaptureStopFailed);
}

// ---- cast ---------------------------------------------------------------

TEST_F(ViewerStateMachineTest, ACastOnAnotherPortTellsBothPorts)
{
    // Has to be set before reach(), which already sets up the cast. The changed port is only
    // reported; the cast runs on.
    road.usedCastPort = 8081;
    reach(machine, Start::CastRunning);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].kind, ViewerNotice::CastPortChanged);
    EXPECT_EQ(host.shown[0].requestedPort, 8080);
    EXPECT_EQ(host.shown[0].usedPort, 8081);
    EXPECT_EQ(machine.castPortInUse(), 8081);
}

// When the set-up fails, neither "pause off" nor "pause on" may follow, because there is no cast
// to apply it to. Both buttons that can start a cast end up the same way.
TEST_F(ViewerStateMachineTest, AFailedCastSetUpLeavesTheCastOffAndReports)
{
    reach(machine, Start::Viewing);
    road.castResult = 233;
    for (int button : {kButtonCast, kButtonPauseCast}) {
        forget();
        machine.press(button);
        EXPECT_EQ(road.calls, (Calls{"cast 3 8080"})) << button;
        EXPECT_EQ(machine.castState(), Machine::kCastOff);
        EXPECT_EQ(streamButtons(), "NOOOOO");
        EXPECT_EQ(shownCodes(), (std::vector<int>{233}));
        EXPECT_EQ(machine.castPortInUse(), 0);
    }
}

// A cast that cannot be taken down is at least paused. The machine then shows it as paused and
// keeps its port, so it does not claim the cast is off while clients are still connected.
TEST_F(ViewerStateMachineTest, ACastThatWillNotStopStaysPausedAndReports)
{
    reach(machine, Start::CastRunning);
    road.castStopResult = 234;
    forget();
    machine.press(kButtonCast);
    EXPECT_EQ(road.calls, (Calls{"cast stop", "pause on"}));
    EXPECT_EQ(machine.castState(), Machine::kCastPaused);
    EXPECT_EQ(streamButtons(), "NOOONO");
    EXPECT_EQ(shownCodes(), (std::vector<int>{234}));
    EXPECT_EQ(machine.castPortInUse(), 8080);
}

// ---- settings -----------------------------------------------------------

struct SettingsRow {
    const char* name;
    bool viewOn;
    // The three flags are, in order, dialog accepted, endpoints changed and registry write failed,
    // as the row names show.
    SettingsOutcome outcome;
    bool destroyed;
    bool registryMessage;
};

// An open session still holds the old endpoints, so it is destroyed and a later start opens a new
// one. While the view runs it is left alone, and the change does not interrupt the picture.
TEST_F(ViewerStateMachineTest, TheSettingsDialogRenewsTheSessionOnlyForChangedEndpointsWithTheViewOff)
{
    const SettingsRow rows[] = {
        {"cancelled", false, {false, false, false}, false, false},
        {"accepted, same endpoints", false, {true, false, false}, false, false},
        {"accepted, a port changed", false, {true, true, false}, true, false},
        {"a port changed while viewing", true, {true, true, false}, false, false},
        {"registry write failed", false, {true, false, true}, false, true},
    };
    for (const SettingsRow& row : rows) {
        FakeHost h = host;
        h.outcome = row.outcome;
        FakeRoad r{h.clock};
        Machine m{r, h};
        reach(m, row.viewOn ? Start::Viewing : Start::Off);
        // The start of the viewing row made calls of its own; without this they would count
        // against the dialog.
        r.calls.clear();
        SCOPED_TRACE(row.name);
        m.press(kButtonSettings);
        EXPECT_EQ(h.settingsOpened, 1);
        EXPECT_EQ(r.calls, row.destroyed ? Calls{"destroy"} : kNone);
        EXPECT_EQ(h.shown.size(), row.registryMessage ? 1u : 0u);
        if (row.registryMessage)
            EXPECT_EQ(h.shown[0].kind, ViewerNotice::RegistryWriteFailed);
        EXPECT_EQ(m.viewRunning(), row.viewOn);
    }
}

// ---- session notices ----------------------------------------------------

struct NoticeRow {
    Start start;
    int notice;
    // The reply comes first: the server gets its answer before the capture or cast is started or
    // stopped.
    Calls calls;
    State state;
    const char* buttons;
};

class NoticeTable : public ViewerStateMachineTest, public ::testing::WithParamInterface<NoticeRow> {};

TEST_P(NoticeTable, AnswersTheServerAndMovesTheTriggers)
{
    const NoticeRow& row = GetParam();
    reach(machine, row.start);
    forget();
    // A notice goes in directly, as the session would deliver it. It must neither ask the user nor
    // show a box, unlike the buttons that stop a fired trigger.
    machine.onSessionNotice(row.notice);
    EXPECT_EQ(road.calls, row.calls);
    EXPECT_EQ(stateOf(machine), row.state);
    EXPECT_EQ(streamButtons(), row.buttons);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(host.questions, 0);
}

// A start is answered 501 when a trigger is armed or its capture already runs, and 504 when none
// waits. A stop is answered 601 when a trigger had fired and 603 otherwise. A repeated start does
// not begin a second capture, and a capture started by hand is left alone by both notices. A stop
// only pauses the cast and arms its trigger again.
INSTANTIATE_TEST_SUITE_P(
    CaptureStartAndStop, NoticeTable,
    ::testing::Values(
        // 1: start a capture.
        NoticeRow{Start::Off, 1, {"reply 504"}, {0, 0, 0, 0, false}, "ODDDDD"},
        NoticeRow{Start::Viewing, 1, {"reply 504"}, {1, 0, 0, 0, false}, "NOOOOO"},
        NoticeRow{Start::Capturing, 1, {"reply 504"}, {2, 0, 0, 0, true}, "NNOOOO"},
        NoticeRow{Start::CaptureArmed, 1, {"reply 501", "capture start"}, {2, 2, 0, 0, true}, "NFFOOO"},
        NoticeRow{Start::CaptureFired, 1, {"reply 501"}, {2, 2, 0, 0, true}, "NFFOOO"},
        NoticeRow{Start::CastArmed, 1, {"reply 501", "cast 3 8080", "pause off"}, {1, 0, 2, 2, false}, "NOOFDF"},
        NoticeRow{Start::CastArmedPaused, 1, {"reply 501", "pause off"}, {1, 0, 2, 2, false}, "NOOFDF"},
        NoticeRow{Start::BothArmed, 1, {"reply 501", "capture start", "cast 3 8080", "pause off"}, {2, 2, 2, 2, true}, "NFFFDF"},
        // 2: stop it; a fired trigger waits for the next start.
        NoticeRow{Start::Viewing, 2, {"reply 603"}, {1, 0, 0, 0, false}, "NOOOOO"},
        NoticeRow{Start::CaptureArmed, 2, {"reply 603"}, {3, 1, 0, 0, false}, "NDNOOO"},
        NoticeRow{Start::CaptureFired, 2, {"reply 601", "capture stop"}, {3, 1, 0, 0, false}, "NDNOOO"},
        NoticeRow{Start::CastFired, 2, {"reply 601", "pause on"}, {3, 0, 1, 1, false}, "NOODFN"},
        NoticeRow{Start::Capturing, 2, {"reply 603"}, {2, 0, 0, 0, true}, "NNOOOO"}),
    [](const ::testing::TestParamInfo<NoticeRow>& info) {
        return std::string(startName(info.param.start)) + "_" + std::to_string(info.param.notice);
    });

TEST_F(ViewerStateMachineTest, BothFiredTriggersRearmOnTheStopNotice)
{
    // Starts with both triggers armed, so one notice has to move both: notice 1 fires them, and
    // notice 2 arms them again with the cast left paused.
    reach(machine, Start::BothArmed);
    machine.onSessionNotice(1);
    forget();
    machine.onSessionNotice(2);
    EXPECT_EQ(road.calls, (Calls{"reply 601", "capture stop", "pause on"}));
    EXPECT_EQ(stateOf(machine), (State{3, 1, 1, 1, false}));
    // And the next start fires both again.
    forget();
    machine.onSessionNotice(1);
    // The cast was only paused, so this start needs no second "cast 3 8080".
    EXPECT_EQ(road.calls, (Calls{"reply 501", "capture start", "pause off"}));
    EXPECT_EQ(stateOf(machine), (State{2, 2, 2, 2, true}));
}

// A lost reply has no influence on the trigger. Both notices send one, so two lines are expected
// by the end, and the log is not cleared in between.
TEST_F(ViewerStateMachineTest, AReplyThatDoesNotReachTheServerIsLoggedAndTheTriggerStillFires)
{
    reach(machine, Start::CaptureArmed);
    road.replyDelivered = false;
    machine.onSessionNotice(1);
    EXPECT_TRUE(host.logged("### FAILED CRtspComm::SendCaptureTriggerReturnCode()"));
    EXPECT_EQ(machine.captureTrigger(), Machine::kTriggerFired);
    machine.onSessionNotice(2);
    EXPECT_EQ(host.loggedCount("### FAILED CRtspComm::SendCaptureTriggerReturnCode()"), 2);
}

// The trigger stays fired although its capture did not start, which gives view 1 with trigger 2.
// Only the server's stop notice arms it again; a second start is refused.
TEST_F(ViewerStateMachineTest, AFiredCaptureTriggerWhoseCaptureFailedIgnoresTheNextStart)
{
    reach(machine, Start::CaptureArmed);
    road.captureResult = 299;
    machine.onSessionNotice(1);
    EXPECT_EQ(road.calls.back(), "capture start");
    EXPECT_EQ(shownCodes(), (std::vector<int>{201}));
    EXPECT_EQ(stateOf(machine), (State{1, 2, 0, 0, false}));
    forget();
    machine.onSessionNotice(1);  // nothing runs that the server could have started
    EXPECT_EQ(road.calls, (Calls{"reply 504"}));
    forget();
    machine.onSessionNotice(2);  // the trigger waits again; there is no capture to stop
    EXPECT_EQ(road.calls, (Calls{"reply 601"}));
    EXPECT_EQ(stateOf(machine), (State{3, 1, 0, 0, false}));
}

TEST_F(ViewerStateMachineTest, TheArmedTriggerShowsTheSecondsItWaited)
{
    reach(machine, Start::Viewing);
    machine.press(kButtonTriggerCapture);
    // The trigger was armed at the present clock, so the tick sees 3500 ms of waiting, cut down to
    // 3 whole seconds.
    host.clock += 3500ms;
    machine.tick();
    EXPECT_EQ(machine.display().elapsedSeconds, 3);
    EXPECT_EQ(machine.display().viewStateRow, 3);
    // Fired and stopped by the server: the wait counts from the stop.
    machine.onSessionNotice(1);
    // These 10 seconds pass while the trigger is fired and must not show up in the next wait. Only
    // the 2 seconds after the stop count.
    host.clock += 10s;
    machine.onSessionNotice(2);
    host.clock += 2s;
    machine.tick();
    EXPECT_EQ(machine.display().elapsedSeconds, 2);
}

struct EndingNoticeRow {
    int notice;
    const char* text;
};

// These notices end everything at once, as closing does, even with a fired trigger and a cast
// running. The same text goes to the log and into the box.
TEST_F(ViewerStateMachineTest, EndingNoticesStopTheViewWithoutAskingAndShowTheirText)
{
    const EndingNoticeRow rows[] = {
        {3, "Connection between camera and PC is cut off. Confirm network connection.\n\nError code: 10"},
        {5, "HDD free space is low.\nStop operation."},
        {6, "Error occured while writing to file."},
        {7, "End of stream is received."},
        {8, "Data stream ended unexpectedly.Confirm state and connection of your system.\n\nError code: 9"},
    };
    for (const EndingNoticeRow& row : rows) {
        FakeHost h = host;
        FakeRoad r{h.clock};
        Machine m{r, h};
        reach(m, Start::CaptureFired);
        m.press(kButtonCast);
        r.calls.clear();
        SCOPED_TRACE(row.notice);
        m.onSessionNotice(row.notice);
        EXPECT_EQ(r.calls, (Calls{"capture stop", "cast stop", "end"}));
        EXPECT_EQ(stateOf(m), (State{0, 0, 0, 0, false}));
        EXPECT_EQ(h.questions, 0);
        EXPECT_TRUE(h.logged("OnRTPNotify:" + std::to_string(row.notice) + " " + row.text));
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].kind, ViewerNotice::SessionNotice);
        EXPECT_EQ(h.shown[0].code, row.notice);
        EXPECT_EQ(viewerMessageText(h.shown[0]), row.text);
    }
}

TEST_F(ViewerStateMachineTest, OtherNoticesAreIgnored)
{
    reach(machine, Start::Capturing);
    forget();
    // Takes the two numbers without a meaning next to the known ones, 4 and 9, and some far
    // outside. None of them gets a reply, and the running capture goes on.
    for (int notice : {0, 4, 9, -1, 1000})
        machine.onSessionNotice(notice);
    EXPECT_TRUE(road.calls.empty());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(stateOf(machine), (State{2, 0, 0, 0, true}));
}

// ---- reconnects ---------------------------------------------------------

struct ReasonRow {
    int reason;
    const char* text;
};

// A reconnect ends and starts the session again but does not open it anew. A capture has to be
// stopped and started around that, while a cast stays up without a single call and keeps its
// paused or running state.
TEST_F(ViewerStateMachineTest, AReconnectRestoresCaptureAndCastForEveryReason)
{
    const ReasonRow rows[] = {
        {1, "Reconnect request. Audio sample timeout ----->"},
        {2, "Reconnect request. Video sample timeout ----->"},
        {3, "Reconnect request. Audio Sync error ----->"},
        {4, "Reconnect request. Video Sync error ----->"},
        {5, "Reconnect request. Video/Audio Sync error ----->"},
        {6, "Reconnect request. Force Reconnect Time ----->"},
    };
    for (const Start start : {Start::Capturing, Start::CastPaused, Start::CastRunning}) {
        for (const ReasonRow& row : rows) {
            // A new folder for each round. In a shared one the files of earlier rounds would take
            // the "-1" name, and the expected name would no longer hold.
            kdtest::TempDir captures;
            FakeHost h = host;
            h.config.endpoints.captureFolder = captures.path().string();
            FakeRoad r{h.clock};
            Machine m{r, h};
            reach(m, start);
            const State before = stateOf(m);
            const std::string firstFile = m.captureFile();
            r.calls.clear();
            h.logLines.clear();
            SCOPED_TRACE(std::string(startName(start)) + " reason " + std::to_string(row.reason));

            m.reconnect(row.reason);

            const Calls expected = before.capturing ? Calls{"capture stop", "end", "start", "capture start"}
                                                    : Calls{"end", "start"};
            EXPECT_EQ(r.calls, expected);
            EXPECT_EQ(stateOf(m), before);
            EXPECT_EQ(m.reconnectCount(), 1);
            if (before.capturing)  // within the same second: a new file
                EXPECT_EQ(m.captureFile(), firstFile.substr(0, firstFile.size() - 4) + "-1.asf");
            EXPECT_EQ(h.logLines, (std::vector<std::string>{"-------------------Reconnect ------------------",
                                                             row.text, " Reconnect request. end ------------<"}));
            EXPECT_TRUE(h.shown.empty());
            EXPECT_EQ(h.waitDepth, 0);
        }
    }
}

// no
struct FailedReconnectRow {
    int startResult;
    int shownCode;
};

TEST_F(ViewerStateMachineTest, AFailedReconnectStopsTheViewAndShows232As210)
{
    const FailedReconnectRow rows[] = {{232, 210}, {211, 211}, {210, 210}};
    for (const FailedReconnectRow& row : rows) {
        FakeHost h = host;
        FakeRoad r{h.clock};
        Machine m{r, h};
        reach(m, Start::Capturing);
        m.press(kButtonCast);
        r.calls.clear();
        r.startResult = row.startResult;
        SCOPED_TRACE(row.startResult);
        m.reconnect(2);
        EXPECT_EQ(r.calls, (Calls{"capture stop", "end", "start", "cast stop", "end"}));
        EXPECT_EQ(stateOf(m), (State{0, 0, 0, 0, false}));
        EXPECT_EQ(m.reconnectCount(), 0);
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].code, row.shownCode);
        EXPECT_TRUE(h.logged("AsfBaseErrorHandler:" + std::to_string(row.shownCode) + " " +
                             viewerCodeText(row.shownCode)));
        EXPECT_EQ(h.questions, 0);
        EXPECT_EQ(h.waitDepth, 0);
    }
}

TEST_F(ViewerStateMachineTest, AReconnectWithTheViewOffOnlyLogs)
{
    create();
    machine.reconnect(1);
    EXPECT_TRUE(road.calls.empty());
    EXPECT_EQ(host.logLines.size(), 3u);
}

// ---- the tick -----------------------------------------------------------

struct ForceRow {
    std::uint32_t forceMs;
    int ticksRun;
    int reconnects;
};

TEST_F(ViewerStateMachineTest, ForceReconnectTimeReconnectsOnceTheStreamRanLongerAndZeroNever)
{
    const ForceRow rows[] = {
        {0, 3000, 0},     // five minutes of stream: never
        {1000, 10, 0},    // the stream time reaches 1000 ms, not more
        {1000, 11, 1},    // 1100 ms
        {1000, 22, 2},    // the stream time starts again after each reconnect
    };
    for (const ForceRow& row : rows) {
        FakeHost h = host;
        h.config.forceReconnectTimeMs = row.forceMs;
        FakeRoad r{h.clock};
        Machine m{r, h};
        reach(m, Start::Viewing);
        SCOPED_TRACE(std::to_string(row.forceMs) + " ms, " + std::to_string(row.ticksRun) + " ticks");
        for (int i = 0; i < row.ticksRun; ++i) {
            h.clock += 100ms;
            m.tick();
        }
        EXPECT_EQ(m.reconnectCount(), row.reconnects);
        EXPECT_EQ(h.loggedCount("!!! nReconnectRequest=6"), row.reconnects);
        EXPECT_EQ(h.loggedCount("Reconnect request. Force Reconnect Time ----->"), row.reconnects);
        EXPECT_TRUE(m.viewRunning());
    }
}

TEST_F(ViewerStateMachineTest, TheGraphsReconnectRequestIsLoggedAndServed)
{
    reach(machine, Start::Viewing);
    road.request = 3;
    machine.tick();
    EXPECT_TRUE(host.logged("!!! nReconnectRequest=3"));
    EXPECT_TRUE(host.logged("Reconnect request. Audio Sync error ----->"));
    EXPECT_EQ(machine.reconnectCount(), 1);
}

struct FillRow {
    std::optional<std::int64_t> startedAgoMs;
    std::optional<std::int64_t> endedAgoMs;
    std::vector<std::string> lines;
};

TEST_F(ViewerStateMachineTest, TheFillWatchdogLogsFillsBetween5001And9999MsAgo)
{
    const FillRow rows[] = {
        {std::nullopt, std::nullopt, {}},
        {5000, 5000, {}},
        {5001, 100, {"!!! video FillBuffer Strat 5001"}},
        {100, 5001, {"!!! video FillBuffer End 5001"}},
        {9999, 9999, {"!!! video FillBuffer Strat 9999", "!!! video FillBuffer End 9999"}},
        {10000, 7000, {"!!! video FillBuffer End 7000"}},
    };
    for (const FillRow& row : rows) {
        FakeHost h = host;
        FakeRoad r{h.clock};
        Machine m{r, h};
        reach(m, Start::Viewing);
        h.clock += 20s;
        if (row.startedAgoMs)
            r.fill.lastStart = h.clock - std::chrono::milliseconds(*row.startedAgoMs);
        if (row.endedAgoMs)
            r.fill.lastEnd = h.clock - std::chrono::milliseconds(*row.endedAgoMs);
        h.logLines.clear();
        m.tick();
        EXPECT_EQ(h.logLines, row.lines);
    }
}

TEST_F(ViewerStateMachineTest, TheTimeCellsHoldTheWholeStreamTimeInSeconds)
{
    reach(machine, Start::Viewing);
    EXPECT_EQ(machine.display().elapsedSeconds, 0);
    // 25 h 1 min 1.9 s: the widget shows 01:01:01 (hours modulo 24).
    host.clock += std::chrono::milliseconds(((25 * 60 + 1) * 60 + 1) * 1000 + 900);
    machine.tick();
    EXPECT_EQ(machine.display().elapsedSeconds, 90061);
    machine.press(kButtonView);
    machine.tick();
    EXPECT_FALSE(machine.display().elapsedSeconds.has_value());
}

TEST_F(ViewerStateMachineTest, FiredTriggersBlinkWithTheHalfSecondOfTheStreamTime)
{
    reach(machine, Start::Viewing);
    host.clock += 1200ms;
    machine.tick();
    EXPECT_TRUE(machine.display().blinkOn);  // nothing fired: steady
    machine.press(kButtonTriggerCapture);
    machine.onSessionNotice(1);
    // The stream time goes 1200, 1499, 1500, 1999, 2000 ms.
    const std::pair<std::chrono::milliseconds, bool> steps[] = {{0ms, true}, {299ms, true}, {1ms, false},
                                                                {499ms, false}, {1ms, true}};
    for (const auto& [advance, on] : steps) {
        host.clock += advance;
        machine.tick();
        EXPECT_EQ(machine.display().blinkOn, on) << road.streamTimeMs();
    }
}

struct LampRow {
    std::optional<int> loss;
    std::optional<int> row;
};

TEST_F(ViewerStateMachineTest, TheLampShowsTheLossRatesRowOrIsCleared)
{
    const LampRow rows[] = {{std::nullopt, std::nullopt}, {0, 2}, {1, 2}, {2, 1}, {5, 1}, {6, 0}, {100, 0}};
    reach(machine, Start::Viewing);
    for (const LampRow& row : rows) {
        road.loss = row.loss;
        machine.tick();
        EXPECT_EQ(machine.display().lampRow, row.row) << row.loss.value_or(-1);
        EXPECT_EQ(receptionLampRow(row.loss), row.row);
        EXPECT_EQ(machine.GetPacketLossRate(), row.loss.value_or(0));
    }
}

// ---- automatic start ----------------------------------------------------

struct AutoPlayRow {
    int autoPlay;
    bool opens;
    int postsBeforeView;  // view commands posted before the first arrives
    State afterView;
    Calls callsOfView;
};

TEST_F(ViewerStateMachineTest, AutoPlayOpensPostsTheViewCommandAndStartsWhatItNames)
{
    const AutoPlayRow rows[] = {
        {0, false, 0, {0, 0, 0, 0, false}, {}},
        {1, true, 1, {1, 0, 0, 0, false}, {"zoom", "start"}},
        {2, true, 3, {2, 0, 0, 0, true}, {"zoom", "start", "capture start"}},
        {3, true, 3, {1, 0, 0, 2, false}, {"zoom", "start", "cast 3 8080", "pause off"}},
    };
    for (const AutoPlayRow& row : rows) {
        FakeHost h = host;
        h.config.autoPlay = row.autoPlay;
        FakeRoad r{h.clock};
        Machine m{r, h};
        SCOPED_TRACE(row.autoPlay);
        m.created();
        m.tick();  // not painted yet: nothing
        EXPECT_TRUE(r.calls.empty());
        m.painted();
        for (int i = 0; i < 3; ++i)
            m.tick();
        EXPECT_EQ(r.calls, (row.opens ? Calls{"open 127.0.0.1:8554 rtsp 0 rtp 0", "pauseClips 3"} : kNone));
        EXPECT_EQ(h.posts, row.postsBeforeView);
        EXPECT_EQ(m.automaticStartDone(), row.autoPlay <= 1);
        if (h.posts == 0)
            continue;
        r.calls.clear();
        m.press(kButtonView);  // the posted command arrives
        EXPECT_EQ(r.calls, row.callsOfView);
        EXPECT_EQ(stateOf(m), row.afterView);
        EXPECT_TRUE(m.automaticStartDone());
        const int posts = h.posts;
        for (int i = 0; i < 10; ++i)
            m.tick();
        EXPECT_EQ(h.posts, posts);
        EXPECT_TRUE(m.viewRunning());
    }
}

TEST_F(ViewerStateMachineTest, AFailedOpenIsNotRetriedUntilTheSettingsChangeAPort)
{
    host.config.autoPlay = 1;
    road.openResult = 210;
    create();
    ticks(1);
    EXPECT_EQ(road.calls, (Calls{"open 127.0.0.1:8554 rtsp 0 rtp 0", "destroy"}));
    EXPECT_EQ(shownCodes(), (std::vector<int>{210}));
    EXPECT_TRUE(machine.openFailed());
    EXPECT_FALSE(machine.automaticStartDone());
    EXPECT_EQ(host.waitDepth, 0);
    ticks(50);
    EXPECT_EQ(road.calls.size(), 2u);

    // The dialog closes without a changed port: still no retry.
    host.outcome = {true, false, false};
    machine.press(kButtonSettings);
    ticks(5);
    EXPECT_EQ(road.calls.size(), 2u);

    // A changed port renews the session and the timer tries again.
    road.openResult = 0;
    host.outcome = {true, true, false};
    machine.press(kButtonSettings);
    EXPECT_FALSE(machine.openFailed());
    forget();
    ticks(1);
    EXPECT_EQ(road.calls, (Calls{"open 127.0.0.1:8554 rtsp 0 rtp 0", "pauseClips 3"}));
    EXPECT_EQ(host.posts, 1);
}

TEST_F(ViewerStateMachineTest, TheUserCanRetryAFailedOpenWithTheViewButton)
{
    host.config.autoPlay = 1;
    road.openResult = 210;
    create();
    ticks(1);
    road.openResult = 0;
    forget();
    machine.press(kButtonView);
    EXPECT_EQ(road.calls, kOpenAndStart);
    EXPECT_TRUE(machine.viewRunning());
    EXPECT_FALSE(machine.openFailed());
}

}  // namespace
