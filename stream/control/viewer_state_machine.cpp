/*
 * Runs the view, capture, cast and trigger states between the road that carries the stream and the
 * host that talks to the user. Button presses, the Set methods, session notices and tick change
 * the shared state fields; settleViewState then works out the view state and updateButtons the
 * button states. created() comes before the automatic start in tick, and capture, cast and
 * triggers respond only while a view runs. Failure codes go through report, which logs each one
 * and shows those that have a text.
 */
#include "stream/control/viewer_state_machine.h"

#include "stream/control/viewer_endpoints.h"
#include "stream/control/viewer_messages.h"

#include <chrono>
#include <cstddef>

namespace stream::control {

namespace {

using namespace std::chrono_literals;

// The buttons that need a running view; created() and updateButtons() disable them as a group.
// View, mute and settings are left out because they can be pressed without a stream.
constexpr std::array<int, 5> kStreamButtons{kButtonCapture, kButtonTriggerCapture, kButtonCast, kButtonPauseCast,
                                            kButtonTriggerCast};

// Session notices and their replies to the server's capture trigger.
constexpr int kNoticeCaptureStart = 1;
constexpr int kNoticeCaptureStop = 2;
constexpr int kReplyStartOk = 501;
constexpr int kReplyStartIgnored = 504;
constexpr int kReplyStopOk = 601;
constexpr int kReplyStopIgnored = 603;

constexpr int kReportCaptureFile = 201;
constexpr int kReportConnectFailed = 210;
constexpr int kReportReceiveStopFailed = 232;
constexpr int kReportGraphError = 300;

constexpr int kReconnectForced = 6;
constexpr std::chrono::milliseconds kEndSessionPause = 500ms;
// The video output's fill is reported while it lies this long ago.
constexpr std::int64_t kFillLateFromMs = 5001;
// Both ends are inclusive. Ticks that check the fill log it from 5.001 seconds on and stop at 10
// seconds, so a long standstill does not go on adding lines.
constexpr std::int64_t kFillLateToMs = 9999;

// There is no range check: an id outside the panel's range would index past buttons_. buttonState
// tests isPanelButton first, and setButton is called with the button constants only.
constexpr std::size_t indexOf(int buttonId) { return static_cast<std::size_t>(buttonId - kFirstPanelButton); }

bool isPanelButton(int buttonId)
{
    return buttonId >= kFirstPanelButton && buttonId < kFirstPanelButton + kPanelButtonCount;
}

// Reasons 1 to 3 come from the road and 6 from the forced reconnect time in tick. For an unknown
// reason the result is nullptr and reconnect leaves the line out.
const char* reconnectReasonText(int reason)
{
    switch (reason) {
    case 1: return "Reconnect request. Audio sample timeout ----->";
    case 2: return "Reconnect request. Video sample timeout ----->";
    case 3: return "Reconnect request. Audio Sync error ----->";
    case 4: return "Reconnect request. Video Sync error ----->";
    case 5: return "Reconnect request. Video/Audio Sync error ----->";
    case 6: return "Reconnect request. Force Reconnect Time ----->";
    default: return nullptr;
    }
}

}  // namespace

// Picks a row of the lamp bitmap from the loss in percent: up to 1 gives row 2, 2 to 5 give row 1,
// and 6 or more gives row 0. Without a rate there is no row and the panel draws no lamp.
std::optional<int> receptionLampRow(std::optional<int> lossRate)
{
    if (!lossRate)
        return std::nullopt;
    if (*lossRate <= 1)
        return 2;
    if (*lossRate <= 5)
        return 1;
    return 0;
}

// Keeps references to both, so road and host must outlive the machine. Neither is called yet; the
// settings are first read in created().
ViewerStateMachine::ViewerStateMachine(ViewerRoad& road, ViewerHost& host) : road_(road), host_(host) {}

void ViewerStateMachine::created()
{
    const ViewerSettings settings = host_.settings();
    created_ = true;
    if (settings.endpoints.serverAddress.empty())
        buttons_.fill(button_state::kDisabled);
    // updateButtons never touches the mute button, so this state lasts and SetMute leaves the
    // button alone.
    if (road_.audioMissing())
        setButton(kButtonMute, button_state::kDisabled);
    // With the flag set, tick neither opens a session by itself nor posts the view command.
    if (settings.designMode || settings.autoPlay == 0)
        autoStartDone_ = true;
    if (!settings.designMode) {
        for (int id : kStreamButtons)
            setButton(id, button_state::kDisabled);
    }
}

// ---- buttons ------------------------------------------------------------

void ViewerStateMachine::press(int buttonId)
{
    switch (buttonId) {
    case kButtonView: pressView(); break;
    case kButtonCapture: pressCapture(); break;
    // False marks the press as the user's, so stopping a fired trigger asks first.
    case kButtonTriggerCapture: pressTriggerCapture(false); break;
    case kButtonCast: pressCast(); break;
    case kButtonPauseCast: pressPauseCast(); break;
    case kButtonTriggerCast: pressTriggerCast(); break;
    case kButtonMute: pressMute(); break;
    case kButtonSettings: pressSettings(); break;
    default: break;
    }
}

bool ViewerStateMachine::serverAndUserMode() const
{
    const ViewerSettings settings = host_.settings();
    return !settings.endpoints.serverAddress.empty() && !settings.designMode;
}

void ViewerStateMachine::pressView()
{
    if (!serverAndUserMode())
        return;
    if (viewRunning())
        stopView(true);
    else
        startView();
}

// Opens the road's session and remembers a failure in openFailed_, which keeps tick from trying
// again each time. Pause clips go only to a session that did open. Destroying a failed session and
// reporting the code are left to the caller, as startView and tick do.
int ViewerStateMachine::openSession(const ViewerSettings& settings)
{
    const ViewerEndpoints& endpoints = settings.endpoints;
    host_.log("### OPEN START " + endpoints.serverAddress + " " + std::to_string(endpoints.serverPort) + " ###");
    const int result = road_.openSession(endpoints);
    openFailed_ = result != 0;
    reconnectCount_ = 0;
    if (result == 0)
        road_.addPauseClips(settings.loadPauseData);
    host_.log("### OPEN END ###");
    return result;
}

// State, time and button change before the road is called; if the road fails, endViewState takes
// them back.
void ViewerStateMachine::startView()
{
    const ViewerSettings settings = host_.settings();
    viewState_ = kViewing;
    resetElapsed();
    setButton(kButtonView, button_state::kOn);

    host_.beginWait();
    // A session that is already open, for instance by the automatic start in tick, is used as it
    // is, and the start goes straight on to the zoom.
    int result = road_.sessionOpen() ? 0 : openSession(settings);
    if (result == 0) {
        road_.applyZoom();
        result = road_.startSession();
    }
    host_.endWait();

    if (result != 0) {
        road_.endSession();
        road_.destroySession();
        // Without this, a failed start would be repeated by the next automatic view command.
        autoStartDone_ = true;
        endViewState();
        report(result);
        return;
    }
    updateButtons();
    // The first start also carries out autoPlay 2 or 3. Later starts find the flag set and only
    // view.
    if (!autoStartDone_) {
        if (settings.autoPlay == 2)
            pressCapture();
        else if (settings.autoPlay == 3)
            pressCast();
        autoStartDone_ = true;
    }
}

// Capture and cast end, the session ends (EndRTP) and the graph gets half a
// second to settle. `askFirst`: a fired trigger asks the user first (not
// while closing); the server's notices stop without asking, since the
// stream they report has ended or cannot be written any more.
void ViewerStateMachine::stopView(bool askFirst)
{
    if (!viewRunning())
        return;
    const bool triggerFired = captureTrigger_ == kTriggerFired || castTrigger_ == kTriggerFired;
    // Cancel leaves the view, the capture and the cast running.
    if (askFirst && triggerFired && !confirmTriggerStop())
        return;

    host_.beginWait();
    // Capture and cast are finished while the session still runs; endSession comes after both.
    if (capturing_)
        road_.capture(std::nullopt);
    if (cast_ != kCastOff)
        road_.cast(0, 0);
    const int result = road_.endSession();
    host_.pause(kEndSessionPause);
    host_.endWait();
    if (result != 0)
        report(result);
    // The view goes off even if ending the session failed. Code 232, which has no text, is then
    // only logged.
    endViewState();
}

// Puts back everything that belongs to a running view, so a failed start, a stop and a failed
// reconnect leave the same state. It changes fields only: the caller must already have ended the
// capture, the cast and the session on the road.
void ViewerStateMachine::endViewState()
{
    viewState_ = kViewOff;
    capturing_ = false;
    cast_ = kCastOff;
    captureTrigger_ = kTriggerOff;
    castTrigger_ = kTriggerOff;
    triggerStart_.reset();
    display_.elapsedSeconds.reset();
    display_.blinkOn = true;
    updateButtons();
}

void ViewerStateMachine::close()
{
    // Set first and not cleared again, so confirmTriggerStop agrees from here on without asking
    // the user.
    closing_ = true;
    stopView(false);
}

void ViewerStateMachine::pressCapture()
{
    // The button is disabled while the view is off.
    if (!serverAndUserMode() || !viewRunning())
        return;
    if (capturing_) {
        stopCapture();
        // stopCapture leaves the view state alone. Beside an armed trigger this goes back to
        // waiting, otherwise to viewing.
        settleViewState();
        updateButtons();
        return;
    }
    startCapture();
}

// A folder that cannot be made returns before anything has changed. After that the capture counts
// as running before the road is asked, and a failure undoes this. Callers that need to know the
// outcome look at capturing_.
void ViewerStateMachine::startCapture()
{
    const std::string folder = host_.settings().endpoints.captureFolder;
    if (!makeCaptureFolder(folder)) {
        host_.show({.kind = ViewerNotice::FolderNotCreated, .path = folder});
        return;
    }
    captureFile_ = captureFileName(folder, host_.localTime());
    viewState_ = kCapturing;
    resetElapsed();
    capturing_ = true;
    updateButtons();

    host_.beginWait();
    const int result = road_.capture(captureFile_);
    host_.endWait();
    if (result != 0) {
        capturing_ = false;
        settleViewState();
        updateButtons();
        // Whatever code the road gave, the user sees 201 with the name of the file.
        report(kReportCaptureFile, captureFile_);
    }
}

// The capture counts as ended even if the road could not finish it cleanly. View state and buttons
// are the caller's task, because a stop by the server and one by the user lead to different
// states.
void ViewerStateMachine::stopCapture()
{
    const int result = road_.capture(std::nullopt);
    capturing_ = false;
    if (result != 0) {
        host_.show({.kind = ViewerNotice::CaptureStopFailed});
    }
}

// Moves the trigger from off to armed, from armed to off, and from fired back to armed or off.
// `fromServer` matters only in the fired state: the server's stop arms the trigger again without a
// question, while the user's press asks and turns it off.
void ViewerStateMachine::pressTriggerCapture(bool fromServer)
{
    switch (captureTrigger_) {
    case kTriggerOff:
        if (!viewRunning())
            return;
        viewState_ = kTriggerWaiting;
        captureTrigger_ = kTriggerArmed;
        display_.blinkOn = true;
        if (capturing_) {
            // A capture that already runs is taken over as the trigger's own, without a new file.
            viewState_ = kCapturing;
            captureTrigger_ = kTriggerFired;
        } else if (castTrigger_ == kTriggerFired) {
            // The cast trigger has already fired, so this one fires at once instead of waiting for
            // the next start notice.
            fireCaptureTrigger();
        } else if (castTrigger_ != kTriggerArmed) {
            // Both triggers share one waiting time. If the cast trigger is already armed, its
            // count runs on.
            resetElapsed();
            noteTriggerStart();
        }
        break;
    case kTriggerArmed:
        captureTrigger_ = kTriggerOff;
        settleViewState();
        break;
    case kTriggerFired:
        if (fromServer) {
            // The server ended its capture: the trigger waits for the next.
            if (capturing_)
                stopCapture();
            // A cast started by hand, with the cast trigger off, continues after the server's
            // stop.
            if (castTrigger_ != kTriggerOff)
                pauseRunningCast();
            viewState_ = kTriggerWaiting;
            captureTrigger_ = kTriggerArmed;
            resetElapsed();
            noteTriggerStart();
            display_.blinkOn = true;
        } else {
            if (!confirmTriggerStop())
                return;
            if (capturing_)
                stopCapture();
            // Unlike the server's stop, the user's stop pauses a running cast even when the cast
            // trigger is off.
            pauseRunningCast();
            captureTrigger_ = kTriggerOff;
            settleViewState();
        }
        break;
    default:
        break;
    }
    updateButtons();
}

// The trigger stays fired even if the capture could not start, so a stop notice can still arm it
// again. That is why capturing_ is tested before each stopCapture.
void ViewerStateMachine::fireCaptureTrigger()
{
    captureTrigger_ = kTriggerFired;
    if (!capturing_)
        startCapture();
    settleViewState();
}

void ViewerStateMachine::pressTriggerCast()
{
    switch (castTrigger_) {
    case kTriggerOff:
        if (!viewRunning())
            return;
        viewState_ = kTriggerWaiting;
        castTrigger_ = kTriggerArmed;
        display_.blinkOn = true;
        // An armed trigger holds the cast back until it fires, so a cast that is running pauses
        // now.
        pauseRunningCast();
        if (captureTrigger_ == kTriggerFired) {
            fireCastTrigger();
        } else if (captureTrigger_ != kTriggerArmed) {
            // As with the capture trigger, only the first one armed starts the waiting time.
            resetElapsed();
            noteTriggerStart();
        }
        break;
    case kTriggerArmed:
        pauseRunningCast();
        castTrigger_ = kTriggerOff;
        settleViewState();
        break;
    case kTriggerFired:
        // A paused or missing cast has nothing to interrupt, so the trigger goes off without a
        // question.
        if (cast_ == kCastRunning) {
            if (!confirmTriggerStop())
                return;
            pauseRunningCast();
        }
        castTrigger_ = kTriggerOff;
        settleViewState();
        break;
    default:
        break;
    }
    updateButtons();
}

void ViewerStateMachine::fireCastTrigger()
{
    castTrigger_ = kTriggerFired;
    // A failed start leaves cast_ as it was and the trigger fired; updateButtons then shows the
    // cast button disabled instead of blinking.
    if (cast_ != kCastRunning)
        startCast();
    settleViewState();
}

void ViewerStateMachine::pressCast()
{
    if (!viewRunning() || castTrigger_ == kTriggerArmed)
        return;
    if (cast_ == kCastRunning)
        stopCast();
    else
        startCast();
    updateButtons();
}

void ViewerStateMachine::startCast()
{
    // A paused cast skips the set-up and is only resumed, on the port it already has. When the
    // set-up fails, setUpCast has told the user and cast_ stays off.
    if (cast_ == kCastOff && !setUpCast())
        return;
    road_.pauseCast(false);
    cast_ = kCastRunning;
}

// Sets the cast up on the road but leaves cast_ to the caller: startCast goes on to running,
// pressPauseCast to paused.
bool ViewerStateMachine::setUpCast()
{
    const ViewerEndpoints endpoints = host_.settings().endpoints;
    const int result = road_.cast(endpoints.maxCastClients, endpoints.castHttpPort);
    if (result != 0) {
        report(result);
        return false;
    }
    // Another port is no failure. If 8080 was asked for and the road listens on 8081, the user is
    // told both numbers and the cast goes on.
    if (const int used = road_.castPort(); used != endpoints.castHttpPort) {
        host_.show({.kind = ViewerNotice::CastPortChanged, .requestedPort = endpoints.castHttpPort, .usedPort = used});
    }
    return true;
}

// A cast that will not finish stays set up, paused, so that the panel shows
// what the road does and the user can try again.
void ViewerStateMachine::stopCast()
{
    const int result = road_.cast(0, 0);
    if (result != 0) {
        report(result);
        road_.pauseCast(true);
        cast_ = kCastPaused;
        return;
    }
    cast_ = kCastOff;
}

// Does nothing unless a cast is running, so callers can use it in any state without turning a
// missing cast into a paused one.
void ViewerStateMachine::pauseRunningCast()
{
    if (cast_ != kCastRunning)
        return;
    road_.pauseCast(true);
    cast_ = kCastPaused;
}

void ViewerStateMachine::pressPauseCast()
{
    if (!viewRunning() || captureTrigger_ == kTriggerFired)
        return;
    // Beside an armed capture trigger the button can only end a paused cast; it neither pauses a
    // running one nor sets up a new one.
    if (captureTrigger_ == kTriggerArmed && cast_ != kCastPaused)
        return;
    switch (cast_) {
    case kCastRunning:
        pauseRunningCast();
        break;
    case kCastPaused:
        // Pressing again ends the paused cast. Resuming it is the cast button's work, through
        // startCast.
        stopCast();
        break;
    default:
        if (setUpCast()) {
            // The cast is made ready but held, so a later press of the cast button only has to
            // resume it.
            road_.pauseCast(true);
            cast_ = kCastPaused;
        }
        break;
    }
    updateButtons();
}

void ViewerStateMachine::pressMute()
{
    if (host_.settings().designMode)
        return;
    // If the volume could not be set, muted_ and the button keep showing the old state.
    if (!road_.mute(!muted_))
        return;
    muted_ = !muted_;
    std::int32_t& state = buttons_[indexOf(kButtonMute)];
    // Only the on bit changes; the other bits of the state stay.
    state = muted_ ? (state | button_state::kOn) : (state & ~button_state::kOn);
}

void ViewerStateMachine::pressSettings()
{
    if (host_.settings().designMode)
        return;
    const SettingsOutcome outcome = host_.openSettings();
    // A changed port or flag takes effect with a new session; it also lets
    // the automatic start try again after a failed open.
    if (outcome.accepted && outcome.endpointsChanged && !viewRunning()) {
        road_.destroySession();
        openFailed_ = false;
    }
    if (outcome.saveFailed) {
        host_.show({.kind = ViewerNotice::RegistryWriteFailed});
    }
}

// ---- methods ------------------------------------------------------------

bool ViewerStateMachine::SetMute(bool mute)
{
    // A press toggles, so the wish is compared with the present state first; otherwise a second
    // SetMute(true) would unmute. The result is the state reached, which differs from the wish if
    // the road refused. The other Set methods follow the same pattern.
    if (!button_state::isDisabled(buttonState(kButtonMute)) && mute != muted_)
        press(kButtonMute);
    return muted_;
}

bool ViewerStateMachine::SetTriggerCapture(bool on)
{
    // Turning off a fired trigger asks the user as a press does, so after Cancel the result is
    // still true.
    if (viewRunning() && ((on && captureTrigger_ == kTriggerOff) || (!on && captureTrigger_ != kTriggerOff)))
        press(kButtonTriggerCapture);
    return captureTrigger_ != kTriggerOff;
}

bool ViewerStateMachine::SetTriggerCast(bool on)
{
    if (viewRunning() && ((on && castTrigger_ == kTriggerOff) || (!on && castTrigger_ != kTriggerOff)))
        press(kButtonTriggerCast);
    return castTrigger_ != kTriggerOff;
}

bool ViewerStateMachine::SetCast(bool on)
{
    // Turning on is left to the trigger while it is armed or fired. Turning off also ends a cast
    // that a fired trigger started.
    if (viewRunning() &&
        ((on && cast_ != kCastRunning && castTrigger_ == kTriggerOff) || (!on && cast_ == kCastRunning)))
        press(kButtonCast);
    return cast_ == kCastRunning;
}

bool ViewerStateMachine::SetPauseCast(bool on)
{
    // False ends a paused cast instead of resuming it, because that is what the press does.
    if (viewRunning() &&
        ((on && cast_ != kCastPaused && castTrigger_ != kTriggerFired) || (!on && cast_ == kCastPaused)))
        press(kButtonPauseCast);
    return cast_ == kCastPaused;
}

bool ViewerStateMachine::SetView(bool on)
{
    if (on != viewRunning())
        press(kButtonView);
    // pressView refuses without a server address or in design mode, so the result is read from the
    // button and not from the wish.
    return button_state::isOn(buttonState(kButtonView));
}

// The method presses the capture button whenever its on-bit differs from
// the wish, also while the button is disabled for a trigger: a host can
// start a capture beside an armed trigger and end one the trigger fired.
bool ViewerStateMachine::SetCapture(bool on)
{
    if (viewRunning() && button_state::isOn(buttonState(kButtonCapture)) != on)
        press(kButtonCapture);
    return button_state::isOn(buttonState(kButtonCapture));
}

// Packs the on bits into one number, a byte per group: view in bit 0, capture and its trigger in 8
// and 9, the cast buttons in 16 to 18, mute in 24. View, capture and mute on together give
// 0x01000101. The settings button has no bit.
std::int32_t ViewerStateMachine::GetButtonState() const
{
    const auto bit = [this](int buttonId, int position) {
        return button_state::isOn(buttonState(buttonId)) ? std::int32_t{1} << position : 0;
    };
    return bit(kButtonView, 0) | bit(kButtonCapture, 8) | bit(kButtonTriggerCapture, 9) | bit(kButtonCast, 16) |
           bit(kButtonPauseCast, 17) | bit(kButtonTriggerCast, 18) | bit(kButtonMute, 24);
}

std::int32_t ViewerStateMachine::GetPacketLossRate() { return road_.lossRate().value_or(0); }

// A paused cast is still set up on the road, so its port counts as in use.
int ViewerStateMachine::castPortInUse() const { return cast_ != kCastOff ? road_.castPort() : 0; }

std::int32_t ViewerStateMachine::buttonState(int buttonId) const
{
    return isPanelButton(buttonId) ? buttons_[indexOf(buttonId)] : button_state::kDisabled;
}

// ---- session notices ----------------------------------------------------

void ViewerStateMachine::onSessionNotice(int notice)
{
    switch (notice) {
    case kNoticeCaptureStart:
        answerCaptureStart();
        break;
    case kNoticeCaptureStop:
        answerCaptureStop();
        break;
    case 3:
    case 5:
    case 6:
    case 7:
    case 8: {
        // The view ends before the message appears, so the panel is already off while the user
        // reads it. Without a running view only the log line and the message remain.
        stopView(false);
        const ViewerMessage message{.kind = ViewerNotice::SessionNotice, .code = notice};
        host_.log("OnRTPNotify:" + std::to_string(notice) + " " + viewerMessageText(message).value_or(""));
        host_.show(message);
        break;
    }
    default:
        break;
    }
}

void ViewerStateMachine::answerCaptureStart()
{
    // A start is also accepted when the trigger's own capture is already running, so a repeated
    // notice gets 501 and changes nothing.
    const bool accepted = captureTrigger_ == kTriggerArmed || castTrigger_ == kTriggerArmed ||
                          (captureTrigger_ == kTriggerFired && capturing_);
    // The reply goes out before the capture starts: 501 tells the server that a trigger took the
    // notice up, not that a file was created.
    if (!road_.sendTriggerReply(accepted ? kReplyStartOk : kReplyStartIgnored))
        host_.log("### FAILED CRtspComm::SendCaptureTriggerReturnCode()");
    if (captureTrigger_ == kTriggerArmed)
        fireCaptureTrigger();
    if (castTrigger_ == kTriggerArmed)
        fireCastTrigger();
    updateButtons();
}

void ViewerStateMachine::answerCaptureStop()
{
    // Worked out before the triggers change, because the steps below arm them again.
    const bool accepted = captureTrigger_ == kTriggerFired || castTrigger_ == kTriggerFired;
    if (!road_.sendTriggerReply(accepted ? kReplyStopOk : kReplyStopIgnored))
        host_.log("### FAILED CRtspComm::SendCaptureTriggerReturnCode()");
    if (captureTrigger_ == kTriggerFired)
        pressTriggerCapture(true);
    if (castTrigger_ == kTriggerFired) {
        castTrigger_ = kTriggerArmed;
        pauseRunningCast();
        // If the capture trigger was armed again just above, it has already restarted the shared
        // waiting time.
        if (captureTrigger_ != kTriggerArmed) {
            resetElapsed();
            noteTriggerStart();
        }
        display_.blinkOn = true;
        settleViewState();
    }
    updateButtons();
}

// ---- timer and reconnects -----------------------------------------------

void ViewerStateMachine::tick()
{
    const ViewerSettings settings = host_.settings();
    if (viewState_ == kViewOff) {
        // 1. The automatic start opens the session first; a failed open
        // waits until the settings change a port.
        if (!road_.sessionOpen() && !autoStartDone_ && created_ && painted_ && !openFailed_ &&
            !settings.endpoints.serverAddress.empty() && !settings.designMode) {
            host_.beginWait();
            const int result = openSession(settings);
            host_.endWait();
            if (result != 0) {
                viewState_ = kViewOff;
                road_.destroySession();
                updateButtons();
                report(result);
            }
        }
        display_.elapsedSeconds.reset();
    } else if (viewState_ == kViewing || viewState_ == kCapturing) {
        // 2. The stream's time, the blink phase, reconnects, the watchdog.
        const std::int64_t streamMs = road_.streamTimeMs();
        // Whole seconds only: 61,999 ms shows as 61.
        display_.elapsedSeconds = static_cast<int>(streamMs / 1000);
        // Fired buttons are lit in the first half of each second of stream: at 12,300 ms they are
        // on, at 12,700 ms off. The phase follows the stream's time, so it stands still when the
        // stream does.
        if (captureTrigger_ == kTriggerFired || castTrigger_ == kTriggerFired)
            display_.blinkOn = streamMs % 1000 < 500;
        else
            display_.blinkOn = true;
        const std::int64_t forceMs = settings.forceReconnectTimeMs;
        // The forced reconnect is tested first and the road's request only otherwise, so one tick
        // reconnects at most once. With a limit of 60,000 ms it happens from 60,001 ms on.
        if (forceMs != 0 && forceMs < streamMs) {
            host_.log("!!! nReconnectRequest=" + std::to_string(kReconnectForced));
            reconnect(kReconnectForced);
        } else if (const int request = road_.reconnectRequest(); request != 0) {
            host_.log("!!! nReconnectRequest=" + std::to_string(request));
            reconnect(request);
        }
        watchVideoFill();
    }
    // 3. Seconds the armed trigger has waited.
    if (viewState_ == kTriggerWaiting && road_.sessionOpen()) {
        // This wait is measured with the host's clock, not with stream time. Step 2 does not run
        // in this state, so the reconnect and fill checks rest while a trigger waits.
        const auto waited = triggerStart_ ? host_.now() - *triggerStart_ : ViewerClock::duration::zero();
        display_.elapsedSeconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
    }
    // 4. The automatic start: the view command, once the session is open.
    if (!autoStartDone_ && road_.sessionOpen() && created_ && painted_) {
        // A session opened in step 1 gets here in the same tick. For autoPlay 2 and 3 the flag
        // stays false, because startView still needs it to begin the capture or the cast.
        host_.postViewCommand();
        if (settings.autoPlay == 1)
            autoStartDone_ = true;
    }
    // 5. What the panel draws.
    display_.viewStateRow = viewState_;
    display_.lampRow = receptionLampRow(road_.lossRate());
}

void ViewerStateMachine::watchVideoFill()
{
    const VideoFillTimes fill = road_.videoFillTimes();
    const ViewerClock::time_point now = host_.now();
    const auto check = [&](const std::optional<ViewerClock::time_point>& at, const char* what) {
        // The output has not filled anything yet, so there is no age to report.
        if (!at)
            return;
        const std::int64_t ago = std::chrono::duration_cast<std::chrono::milliseconds>(now - *at).count();
        if (ago >= kFillLateFromMs && ago <= kFillLateToMs)
            host_.log(std::string("!!! video FillBuffer ") + what + " " + std::to_string(ago));
    };
    check(fill.lastStart, "Strat");
    check(fill.lastEnd, "End");
}

// Restarts the session without leaving the view: triggers keep their state, and capture and cast
// are restored from the values saved below. If the restart fails, the view ends as it does after a
// failed start, except that the session is not destroyed.
void ViewerStateMachine::reconnect(int reason)
{
    host_.log("-------------------Reconnect ------------------");
    if (const char* text = reconnectReasonText(reason))
        host_.log(text);
    if (viewRunning()) {
        // The capture restarts into a new file; the cast stays set up on
        // the road across the restart and keeps its state.
        const bool wasCapturing = capturing_;
        const int castBefore = cast_;
        // startCapture has a wait pair of its own, so the host's beginWait and endWait nest here.
        host_.beginWait();
        if (capturing_)
            road_.capture(std::nullopt);
        capturing_ = false;
        cast_ = kCastOff;
        road_.endSession();
        const int result = road_.startSession();
        if (result == 0) {
            cast_ = castBefore;
            if (wasCapturing)
                startCapture();
            updateButtons();
            ++reconnectCount_;
            host_.endWait();
        } else {
            // cast_ already reads off, so the saved value tells whether the road still has a cast
            // to finish.
            if (castBefore != kCastOff)
                road_.cast(0, 0);
            road_.endSession();
            host_.endWait();
            endViewState();
            // 232 has no text and would pass unseen; as 210 the user learns that the connection
            // failed.
            report(result == kReportReceiveStopFailed ? kReportConnectFailed : result);
        }
    }
    host_.log(" Reconnect request. end ------------<");
}

// ---- helpers ------------------------------------------------------------

void ViewerStateMachine::updateButtons()
{
    using namespace button_state;
    // tick sets this row too; setting it here keeps the display in step with the buttons between
    // ticks.
    display_.viewStateRow = viewState_;
    if (viewState_ == kViewOff) {
        setButton(kButtonView, kOff);
        for (int id : kStreamButtons)
            setButton(id, kDisabled);
        return;
    }
    setButton(kButtonView, kOn);

    const auto triggerButton = [](int trigger) {
        return trigger == kTriggerArmed ? kOn : trigger == kTriggerFired ? kFired : kOff;
    };
    if (captureTrigger_ == kTriggerArmed)
        setButton(kButtonCapture, kDisabled);
    else if (captureTrigger_ == kTriggerFired)
        setButton(kButtonCapture, kFired);
    else
        setButton(kButtonCapture, capturing_ ? kOn : kOff);
    setButton(kButtonTriggerCapture, triggerButton(captureTrigger_));

    const bool castExists = cast_ != kCastOff;
    switch (castTrigger_) {
    case kTriggerArmed:
        setButton(kButtonCast, kDisabled);
        // While the trigger is armed, an existing cast is held back, and the pause button blinks
        // to show it.
        setButton(kButtonPauseCast, castExists ? kFired : kOff);
        break;
    case kTriggerFired:
        setButton(kButtonCast, castExists ? kFired : kDisabled);
        setButton(kButtonPauseCast, kDisabled);
        break;
    default:
        setButton(kButtonCast, cast_ == kCastRunning ? kOn : kOff);
        setButton(kButtonPauseCast, cast_ == kCastPaused ? kOn : kOff);
        break;
    }
    setButton(kButtonTriggerCast, triggerButton(castTrigger_));
}

void ViewerStateMachine::setButton(int buttonId, std::int32_t state) { buttons_[indexOf(buttonId)] = state; }

void ViewerStateMachine::resetElapsed() { display_.elapsedSeconds = 0; }

void ViewerStateMachine::noteTriggerStart() { triggerStart_ = host_.now(); }

// A running capture comes before an armed trigger: capturing by hand beside an armed cast trigger
// shows as capturing. The result is never kViewOff, so this may be called only while a view runs;
// endViewState clears the triggers, which keeps later notices from getting here.
void ViewerStateMachine::settleViewState()
{
    if (capturing_)
        viewState_ = kCapturing;
    else if (captureTrigger_ == kTriggerArmed || castTrigger_ == kTriggerArmed)
        viewState_ = kTriggerWaiting;
    else
        viewState_ = kViewing;
}

bool ViewerStateMachine::confirmTriggerStop() { return closing_ || host_.confirmStopTrigger(); }

void ViewerStateMachine::report(int code, const std::string& path)
{
    ViewerMessage message;
    message.code = code;
    message.path = path;
    // Only 300 carries the graph's own code and text, so the road is asked for them only here.
    if (code == kReportGraphError) {
        message.errorCode = road_.lastErrorCode();
        message.errorText = road_.lastErrorText();
    }
    const std::optional<std::string> text = viewerMessageText(message);
    // A code without a text still leaves its number in the log: 232 writes the line but shows no
    // message.
    host_.log("AsfBaseErrorHandler:" + std::to_string(code) + " " + text.value_or(""));
    if (text)
        host_.show(message);
}

}  // namespace stream::control
