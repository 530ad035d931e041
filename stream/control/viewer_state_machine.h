#pragma once
// The viewer panel's state machine: the eight buttons, the stream-server
// methods of the control, the session's notices, the 100 ms panel tick and
// the reconnects, over a ViewerRoad (the decoding graph) and a ViewerHost
// (the control). It holds the road's state (view, triggers, cast, capture,
// mute), the button states and what the panel shows; it draws nothing.
//
// View states: 0 off, 1 viewing, 2 viewing and capturing, 3 a trigger is
// armed and waits for the server. Triggers: 0 off, 1 armed, 2 fired. Cast:
// 0 off, 1 paused, 2 casting.
//
// Buttons: a fired trigger button (kFired) stays pressable, since the user
// stops a fired trigger with it (after the OK/Cancel question); a fired
// capture or cast button is not, since the server's trigger owns that
// capture or cast until it ends it. The widget enables a button when its
// state is >= 0, or when it is kFired and one of the two trigger buttons.
//
// Thread use: GUI thread only.

#include "stream/control/panel_layout.h"
#include "stream/control/viewer_road.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace stream::control {

// What the panel draws.
struct PanelDisplay {
    int viewStateRow = 0;                 // row of the view-state strip
    std::optional<int> elapsedSeconds;    // nullopt: the time cells are cleared
    std::optional<int> lampRow;           // 0 bad, 1 fair, 2 good; nullopt: cleared
    bool blinkOn = true;                  // the phase fired buttons show
};
// elapsedSeconds holds the whole elapsed time; the widget shows its hours
// modulo 24 in the two hour cells.

// The reception lamp's row for a packet-loss rate: 2 for 1 % or less, 1 for
// 2 to 5 %, 0 for 6 % or more; none (cleared) when there is no rate.
std::optional<int> receptionLampRow(std::optional<int> lossRate);

class ViewerStateMachine {
public:
    enum ViewState { kViewOff = 0, kViewing = 1, kCapturing = 2, kTriggerWaiting = 3 };
    enum TriggerState { kTriggerOff = 0, kTriggerArmed = 1, kTriggerFired = 2 };
    enum CastState { kCastOff = 0, kCastPaused = 1, kCastRunning = 2 };

    ViewerStateMachine(ViewerRoad& road, ViewerHost& host);

    // The control's creation (OnCreate): disables all eight buttons without
    // a server address, the mute button without audio, and outside design
    // mode the five stream buttons; the automatic start counts as done in
    // design mode or with AutoPlay 0.
    void created();
    // The first paint after creation (a condition of the automatic start).
    void painted() { painted_ = true; }

    // A button's command (0x65 to 0x6C), from the user or posted.
    void press(int buttonId);

    // The control's methods (DISPIDs 19 to 27). Each presses its button
    // under the conditions the control documents; SetCapture presses only
    // an enabled capture button (not while a capture trigger is armed or
    // has fired).
    bool SetMute(bool mute);
    bool SetTriggerCapture(bool on);
    bool SetTriggerCast(bool on);
    bool SetCast(bool on);
    bool SetPauseCast(bool on);
    bool SetView(bool on);
    bool SetCapture(bool on);
    std::int32_t GetButtonState() const;
    std::int32_t GetPacketLossRate();

    // A notice of the session (the control's WM_APP+1).
    void onSessionNotice(int notice);
    // A reconnect request (1 to 6) posted to the control (WM_APP+10).
    void reconnect(int reason);
    // The 100 ms panel tick (timer 101).
    void tick();
    // OnClose and OnDestroy: no more questions, the view stops.
    void close();
    // Sets the seven stream buttons from the road's state (also after the
    // container switches back to user mode).
    void updateButtons();

    // State, for the control, the dialogs and tests.
    int viewState() const { return viewState_; }
    int captureTrigger() const { return captureTrigger_; }
    int castTrigger() const { return castTrigger_; }
    int castState() const { return cast_; }
    bool capturing() const { return capturing_; }
    bool muted() const { return muted_; }
    bool viewRunning() const { return viewState_ != kViewOff; }
    bool automaticStartDone() const { return autoStartDone_; }
    bool openFailed() const { return openFailed_; }
    int reconnectCount() const { return reconnectCount_; }
    // The cast's port while a cast exists (paused or running), else 0.
    int castPortInUse() const;
    // The file of the running (or last) capture.
    const std::string& captureFile() const { return captureFile_; }

    // A button's state value (panel_layout.h), 0x65 to 0x6C.
    std::int32_t buttonState(int buttonId) const;
    const PanelDisplay& display() const { return display_; }

private:
    bool serverAndUserMode() const;
    void report(int code, const std::string& path = {});
    void setButton(int buttonId, std::int32_t state);
    void resetElapsed();
    void noteTriggerStart();
    // The view state that matches what still runs after a trigger changed:
    // 2 while capturing, else 3 while a trigger is armed, else 1.
    void settleViewState();
    bool confirmTriggerStop();

    int openSession(const ViewerSettings& settings);
    void pressView();
    void startView();
    void stopView(bool askFirst);
    void endViewState();
    void pressCapture();
    void startCapture();
    void stopCapture();
    void pressTriggerCapture(bool fromServer);
    void fireCaptureTrigger();
    void pressTriggerCast();
    void fireCastTrigger();
    void pressCast();
    void startCast();
    bool setUpCast();
    void stopCast();
    void pauseRunningCast();
    void pressPauseCast();
    void pressMute();
    void pressSettings();
    void answerCaptureStart();
    void answerCaptureStop();
    void watchVideoFill();

    ViewerRoad& road_;
    ViewerHost& host_;

    int viewState_ = kViewOff;
    int captureTrigger_ = kTriggerOff;
    int castTrigger_ = kTriggerOff;
    int cast_ = kCastOff;
    bool capturing_ = false;
    bool muted_ = false;
    bool autoStartDone_ = false;
    bool openFailed_ = false;
    bool closing_ = false;
    bool created_ = false;
    bool painted_ = false;
    int reconnectCount_ = 0;
    std::string captureFile_;
    std::optional<ViewerClock::time_point> triggerStart_;
    std::array<std::int32_t, kPanelButtonCount> buttons_{};
    PanelDisplay display_;
};

}  // namespace stream::control
