#pragma once
// The main control window: the large control panel with the camera list,
// the pan/tilt pad, the angle step, ten position buttons with their lamps,
// the zoom bar, the record, snapshot and playback buttons and the menu bar.
// Its controls and their twips rectangles are the table in
// frm_Main_ControlBig_layout.cpp. This file set covers the load (captions,
// switches, pictures, placement, camera list), the camera list, the panel
// pictures, the close question with the shutdown that follows it, the
// panel's mouse and key input (_input), the pan/tilt pad and angle step
// (_pad), the position buttons (_positions), the zoom buttons, bar and
// slider (_zoom), the record, snapshot, browser and panel-switch buttons
// (_buttons) and the camera menus and service buttons (_menus); the dialogs
// the menus open come with their own windows.

#include "app/core/window_calls.h"
#include "app/core/form_timer.h"

#include <QWidget>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;

namespace app::liveview {

class frm_Main_ControlBig : public QWidget, public core::MainControlWindowCalls {
    Q_OBJECT

public:
    frm_Main_ControlBig();
    ~frm_Main_ControlBig() override;

    // ---- Controls (built from the layout table) ----
    QMenuBar* menuBar = nullptr;
    QComboBox* cmbCam = nullptr;
    QLabel* lblCamStatus = nullptr;
    QLabel* lblCurrentPictMode = nullptr;
    QLabel* lblCamCurrentPos = nullptr;
    QLabel* lblAngle = nullptr;
    std::array<QLabel*, 9> lblLabel_Caption{};  // 6 unused, as in the form
    QLabel* imgButton_RecStart = nullptr;
    QLabel* imgButton_RecStop = nullptr;
    QLabel* imgRecLmp = nullptr;
    QLabel* imgButton_Snap = nullptr;
    QLabel* imgButton_PlayBack = nullptr;
    QLabel* imgButton_ShowCtrlS = nullptr;
    QLabel* imgButton_Resize = nullptr;
    QLabel* imgButton_AnglePre = nullptr;
    QLabel* imgButton_AngleNext = nullptr;
    QLabel* imgMotorBase = nullptr;
    QLabel* imgCurCenter = nullptr;
    QLineEdit* txtAngle = nullptr;
    std::array<QLabel*, 8> imgButton_Cur{};
    std::array<QLabel*, 10> imgButton_Pos{};
    std::array<QLabel*, 10> led{};
    QLabel* imgZoomIn = nullptr;
    QLabel* imgZoomOut = nullptr;
    QLabel* imgZoomBack = nullptr;
    QLabel* pictZoomBack = nullptr;
    QLabel* pictZoomPos = nullptr;
    QSlider* VScrollZoom = nullptr;
    QPushButton* cmdAlarmOut = nullptr;
    QPushButton* cmdGetMac = nullptr;
    QPushButton* cmdIni = nullptr;
    core::FormTimer tmrRecLamp;
    core::FormTimer tmrMovChk;  // movement check: the connect enables it
    core::FormTimer tmrLamp;    // design: enabled, 3000 ms (lit position button)
    core::FormTimer tmrZoom;    // design: disabled, 500 ms (ramp of a held zoom button)
    core::FormTimer Timer1;     // design: disabled, 1000 ms (the operator zoomed)

    // ---- Menus ----
    QMenu* Mn_Main_File = nullptr;
    QAction* Mn_New = nullptr;
    QAction* mn_Delete = nullptr;
    QAction* Mn_Standby = nullptr;
    QAction* Mn_End = nullptr;
    QAction* Mn_Main_Display = nullptr;
    QMenu* Mn_Main_Set = nullptr;
    QAction* Mn_Quality = nullptr;
    QAction* Mn_CaptSpeed = nullptr;
    QAction* Mn_Pos = nullptr;
    QAction* Mn_AlarmReg = nullptr;
    QAction* Mn_Alarm = nullptr;
    QAction* Mn_TimeStamp = nullptr;
    QAction* Mn_FileInfo = nullptr;
    QAction* Mn_ExternalControl = nullptr;
    QMenu* Mn_Main_Help = nullptr;
    QAction* Mn_Version = nullptr;

    // Sets the picture of the control that `code` names (see the panel
    // picture table); codes this window does not have are ignored. The
    // control's "pictureNumber" property tells which picture it shows.
    void LoadImage_ControlB(int code, int index) override;

    // Rebuilds the camera index file from the program folder and lists its
    // cameras in cmbCam.
    void AddCameraFile() override;

    // The File menu's End item: closes the window, which asks first.
    void Mn_End_Click();
    // The Help menu's version item: the About box, modeless.
    void Mn_Version_Click();

    // ---- Camera menus and service buttons (frm_Main_ControlBig_menus.cpp) ----
    // Each item opens its dialog by name (nothing while that dialog has no
    // loader); the items that need a camera act only while one is connected.
    // The new-file wizard (message 305 instead once the list is full) and
    // the delete dialog, both modal; afterwards the camera list shows the
    // connected camera again without connecting it.
    void Mn_New_Click();
    void mn_Delete_Click();
    // Motion standby off (the deregistration, the status label and the
    // camera file emptied) or on (the standby list, modal). Other windows
    // call it to end standby.
    Q_INVOKABLE void Mn_Standby_Click();
    // The picture-quality dialog of the connected camera's type and
    // firmware; none for the types above 13 that have none of their own.
    void Mn_Quality_Click();
    void Mn_CaptSpeed_Click();
    // Takes a step still being typed, then opens the position-table editor
    // with this window's angle step.
    void Mn_Pos_Click();
    void Mn_Alarm_Click();
    void Mn_TimeStamp_Click();
    void Mn_FileInfo_Click();
    void Mn_ExternalControl_Click();
    // Registers the program for the connected camera's alarms (types 3 and
    // above) or withdraws the registration; the camera file remembers it.
    void Mn_AlarmReg_Click();
    // Switches the camera's alarm output on (never off).
    void cmdAlarmOut_Click();
    // The manufacture-mode boxes: the MAC address and the factory default,
    // both modal.
    void cmdGetMac_Click();
    void cmdIni_Click();
    // The top-level menus as they open (_menu_open.cpp): File sets whether
    // standby can be switched; File, Setting and Display check the stored
    // password of a connected camera, and a refusal of an MPEG-4 camera
    // shows 207 and connects it afresh once the menu has closed. Display
    // then opens the frame-size dialog.
    void Mn_Main_File_Click();
    void Mn_Main_Set_Click();
    void Mn_Main_Display_Click();

    // Saves the position and, after a confirmed close, ends the program.
    void Form_Unload();

    // ---- Pan/tilt pad and angle step (frm_Main_ControlBig_pad.cpp) ----
    // Buttons as the stock bits: 1 left, 2 right, 4 middle.
    void imgButton_Cur_MouseDown(int Index, int Button);
    void imgButton_Cur_MouseUp(int Index, int Button);
    void imgButton_Cur_Click(int Index);
    void imgButton_AngleNext_MouseDown(int Button);
    void imgButton_AngleNext_MouseUp(int Button);
    void imgButton_AngleNext_Click();
    void imgButton_AnglePre_MouseDown(int Button);
    void imgButton_AnglePre_MouseUp(int Button);
    void imgButton_AnglePre_Click();
    void lblAngle_Click();
    // The key typed into the entry box; 0 when it is discarded.
    int txtAngle_KeyPress(int KeyAscii);
    void txtAngle_Change();
    Q_INVOKABLE void EnterAngle();

    // ---- Position buttons (frm_Main_ControlBig_positions.cpp) ----
    void imgButton_Pos_MouseDown(int Index, int Button);
    void imgButton_Pos_MouseUp(int Index, int Button);
    Q_INVOKABLE void imgButton_Pos_Click(int Index);
    void tmrLamp_Timer();

    // ---- Record, snapshot, browser, panel switch, resize (_buttons.cpp) ----
    // The record pair's clicks are also called by code (the connect, the
    // camera windows, the alarm handling); like a click they act only after
    // a left-button press (MouseButton 1), which those callers set first.
    void imgButton_RecStart_MouseDown(int Button);
    void imgButton_RecStart_MouseUp(int Button);
    void imgButton_RecStart_Click() override;
    void imgButton_RecStop_MouseDown(int Button);
    void imgButton_RecStop_MouseUp(int Button);
    void imgButton_RecStop_Click() override;
    // Blinks the record lamp every half second while recording; stops
    // itself (lamp off) when not.
    void tmrRecLamp_Timer();
    void imgButton_Snap_MouseDown(int Button);
    void imgButton_Snap_MouseUp(int Button);
    void imgButton_Snap_Click();
    void imgButton_PlayBack_MouseDown(int Button);
    void imgButton_PlayBack_MouseUp(int Button);
    void imgButton_PlayBack_Click();
    void imgButton_ShowCtrlS_MouseDown(int Button);
    void imgButton_ShowCtrlS_MouseUp(int Button);
    // Hands over to the compact window and hides this one; stays here when
    // the compact window cannot be loaded.
    void imgButton_ShowCtrlS_Click();
    void imgButton_Resize_MouseDown(int Button);
    void imgButton_Resize_MouseUp(int Button);
    void imgButton_Resize_Click();

    // ---- Zoom (frm_Main_ControlBig_zoom.cpp) ----
    void imgZoomIn_MouseDown(int Button);
    void imgZoomIn_MouseUp(int Button);
    void imgZoomIn_Click();
    void imgZoomOut_MouseDown(int Button);
    void imgZoomOut_MouseUp(int Button);
    void imgZoomOut_Click();
    void tmrZoom_Timer();
    void Timer1_Timer();
    void VScrollZoom_Change();
    // Y in twips inside the bar's drag area.
    void imgZoomBack_MouseDown();
    void imgZoomBack_MouseMove(bool buttonHeld, int Y);
    void imgZoomBack_MouseUp();
    void pictZoomBack_MouseUp();
    // Puts the knob at the place of the zoom position.
    void placeZoomKnob();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void Form_Load();
    void setCaptions();
    void applySettingsSwitches();
    void setInitialPictures();
    void placeFromSettings();
    void placeAtTwips(int left, int top);
    void setUpPanelForType(int cameraType);
    // True when the close is to go ahead.
    bool Form_QueryUnload();
    void cmbCam_Click();
    void cmbCam_KeyDown();
    void setPicture(QLabel* control, int number);
    // The panel's image controls take mouse input here.
    void watchPanelInput();
    bool panelInput(QObject* watched, QEvent* event);
    void wireZoom();
    void wireButtons();
    void wireMenus();
    // Chooses the connected camera in the list again, quietly.
    void restoreCameraChoice();
    // The level-1 check of the stored password: true when an MPEG-4 camera
    // refused it.
    bool menuPasswordRefused();
    void reconnectAfterRefusedPassword();
    void checkPasswordAsMenuOpens(QMenu* menu);
    int m_PressedButton = 0;  // the button held over an image control
    bool m_LampLitNext = false;  // the record lamp's next blink lights it
};

}  // namespace app::liveview
