#pragma once
// The main control window: the large control panel with the camera list,
// the pan/tilt pad, the angle step, ten position buttons with their lamps,
// the zoom bar, the record, snapshot and playback buttons and the menu bar.
// Its controls and their twips rectangles are the table in
// frm_Main_ControlBig_layout.cpp. This file set covers the load (captions,
// switches, pictures, placement, camera list), the camera list, the panel
// pictures, and the close question with the shutdown that follows it; the
// dialogs the menus open come with their own windows.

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

class frm_Main_ControlBig : public QWidget {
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
    Q_INVOKABLE void LoadImage_ControlB(int code, int index);

    // Rebuilds the camera index file from the program folder and lists its
    // cameras in cmbCam.
    Q_INVOKABLE void AddCameraFile();

    // The File menu's End item: closes the window, which asks first.
    void Mn_End_Click();
    // The Help menu's version item: the About box, modeless.
    void Mn_Version_Click();

    // Saves the position and, after a confirmed close, ends the program.
    void Form_Unload();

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
};

}  // namespace app::liveview
