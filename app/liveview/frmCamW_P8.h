#pragma once
// The JPEG camera window: hosts the camera control instance Lumo1, which
// every camera command of the program goes through, and shows its live
// picture. Loading it (hidden) also loads the mailbox window. Its event
// procedures follow the control: the first picture (the connect waits for
// it), pan/tilt and zoom reports into the mailbox, the mounting, the
// picture size, a lost connection and the end of the stream. Unloading it
// stops the picture, withdraws the alarm registration and ends the
// session's connection state.
//
// Besides, the picture's popup menu (frame sizes, properties, motion grid),
// steering by double-click, placing the time stamp by Shift-click, the
// stream retry that acts on the end code of an ended picture stream, and
// the timer that stops an alarm recording after its minutes. The alarm
// reactions come with their own part of the live view.
//
// The window is never destroyed inside its own handlers: unloading hides it
// and deletes it once control is back in the event loop, and the handlers
// that unload it touch nothing of it afterwards. Its timers stop before any
// modal prompt, so a prompt never waits behind another one of the same
// timer.
//
// Files: frmCamW_P8.cpp (load and layout), frmCamW_P8_events.cpp (the
// control's events and the closing steps), frmCamW_P8_mouse.cpp (mouse,
// popup menu, double-click), frmCamW_P8_retry.cpp (stream retry and the
// alarm-recording stop timer), frmCamW_P8_alarm.cpp (the alarm handler).

#include "app/core/forms.h"
#include "app/core/window_calls.h"
#include "app/core/form_timer.h"
#include "platform/automation/variant.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <vector>

class QAction;
class QMenu;

namespace app::core {
class HostedControl;
}

namespace app::liveview {

class frmCamW_P8 : public QWidget, public core::JpegCameraWindowCalls, public core::UnloadedByCode {
    Q_OBJECT

public:
    frmCamW_P8();

    core::HostedControl* Lumo1;
    core::FormTimer tmrCheck;  // design: disabled, 500 ms (stream retry)
    core::FormTimer Timer1;    // design: disabled, 0 (alarm-recording stop)
    QMenu* rightclick;         // the picture's popup menu
    QAction* menu_640x480 = nullptr;
    QAction* menu_320x240 = nullptr;
    QAction* menu_160x120 = nullptr;
    QAction* menu_prop = nullptr;
    QAction* Mn_MotionDetect = nullptr;

    // Public procedures: the connect calls the first with the position it
    // read, so that the mailbox shows it.
    void Lumo1_ChangePanTilt(int Pan, int Tilt) override;
    void Lumo1_EndDownloading(int ErrorCode);
    void Lumo1_MpegMode();

    // Sizes the picture and the window around a picture of `width` x
    // `height` pixels (the connect, and the control's size reports); a size
    // no camera has changes nothing. False when nothing changed.
    bool sizeToPicture(int width, int height) override;
    // The control's container size in twips.
    QSize controlTwips() const { return m_ControlTwips; }

    // The end code the stream retry acts on.
    int lastEndCode() const { return m_LastEndCode; }
    // How many stream ends the control reported, those the retry ignores
    // (the session was not connected) included.
    int endsReported() const { return endsReported_; }
    // The pointer's last press on the picture, twips relative to it.
    QPoint pressTwips() const { return {m_PressX, m_PressY}; }

    // The timers' handlers (their ticks; tests step them by hand).
    void tmrCheck_Timer();
    void Timer1_Timer();

    // The control's mouse events as it fires them: buttons and shift state
    // as stock bits, the position in pixels from the picture's corner.
    void Lumo1_MouseDown(int Button, int Shift, int x, int y);
    void Lumo1_MouseUp(int Button, int Shift, int x, int y);
    void Lumo1_DblClick();
    void Lumo1_StopRec(int ErrorCode, int MoreInfo);
    void Lumo1_ChangeFrameSize(int Width, int Height);
    // The camera raised an alarm (frmCamW_P8_alarm.cpp).
    void Lumo1_Alarm(const QString& IPAddress, int AlarmType);

    // The popup menu's items.
    void menu_160x120_Click();
    void menu_320x240_Click();
    void menu_640x480_Click();
    void menu_prop_Click();
    void Mn_MotionDetect_Click();

    // Unloading by code (forms::unload): the closing steps.
    void unloadByCode() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPopupMenu();
    void Form_Load();
    // `userClose`: the user closed the window.
    void Form_QueryUnload(bool userClose);
    void Form_Unload();

    void onControlEvent(const QString& name, const std::vector<platform::automation::Variant>& args);
    void Lumo1_NewImage();
    void Lumo1_ChangeUpsideDown(int UpsideDown);
    void Lumo1_ChangeZoomPosition(int ZoomPosition);
    void Lumo1_ChangeMotionDetection(int Enabled);
    void Lumo1_ConnectionLost();

    void connectMenu();
    void setFrameSize(int width, int height, std::int16_t index);
    void displayMotionGrid(bool on);
    // The retry's steps.
    void restartStream();
    void passwordSteps();
    void giveUp();
    // Arms Timer1 for the alarm recording's stop (or disarms it) and starts
    // the recording when none runs.
    void startAlarmRecording(bool stopAfterMinutes);
    // The record buttons back to idle after a recording ended.
    void recordingStoppedSteps();

    int m_LastEndCode = 0;
    int endsReported_ = 0;
    std::int32_t m_PressX = 0;
    std::int32_t m_PressY = 0;
    std::int16_t m_ModeSwitchBusy = 0;
    QSize m_ControlTwips{4800, 3600};
    bool unloaded_ = false;
};

}  // namespace app::liveview
