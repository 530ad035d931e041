#pragma once
// The position-table editor: a modeless window in which the operator looks
// after the camera's table of stored positions (six for camera types 0 and
// 2, ten with zoom and lens settings for types 3 and 13). It reads the
// table when it opens and keeps a copy; a memorise button asks the camera
// to store its current position as that entry, a position button sends the
// camera there and shows the entry's lens settings; Cancel writes the copy
// back when something was memorised, OK and the close box keep the
// memorised entries. It carries its own pan/tilt pad with the angle step,
// zoom buttons, bar and slider (shared with the main control window, with
// the editor's differences) and a lens frame with focus, iris and zoom.
//
// Files: load, display and closing (frmSet_PosTbl.cpp), the controls
// (_layout), memorise and position buttons (_positions), pad, angle step,
// zoom and mouse input (_steering), the lens frame (_lens), the table
// records and row texts (_table).

#include "app/core/camera_bound_forms.h"
#include "app/core/forms.h"
#include "app/core/window_calls.h"
#include "app/core/form_timer.h"
#include "app/liveview/frmSet_PosTbl_table.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace app::liveview {

class frmSet_PosTbl : public QWidget,
                      public core::PositionEditorCalls,
                      public core::UnloadedByCode,
                      public core::CameraBoundForm {
    Q_OBJECT

public:
    frmSet_PosTbl();
    ~frmSet_PosTbl() override;

    // ---- Table and window ----
    std::array<QLabel*, 10> lblNum{};
    std::array<QLabel*, 10> lblPan{};
    std::array<QLabel*, 10> lblTilt{};
    std::array<QLabel*, 10> lblZoom{};
    std::array<QPushButton*, 10> cmdMem{};
    std::array<QLabel*, 20> lblSeparater{};
    std::array<QFrame*, 10> linSeparater{};
    std::array<QFrame*, 10> fraPosMem{};
    std::array<QLabel*, 10> imgButton_Pos{};
    std::array<QLabel*, 10> led{};
    QLabel* lblCamCurrentPos = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* LabelPosMem = nullptr;
    QLabel* LabelAngleStep = nullptr;
    QGroupBox* FramePanTilt = nullptr;
    QGroupBox* fraMemory = nullptr;
    QGroupBox* fraLensInfo = nullptr;
    QGroupBox* fraCamInfo = nullptr;

    // ---- Pad and angle step ----
    std::array<QLabel*, 8> imgButton_Cur{};
    QLabel* imgCurCenter = nullptr;
    QLabel* imgButton_AnglePre = nullptr;
    QLabel* imgButton_AngleNext = nullptr;
    QLabel* lblAngle = nullptr;
    QLineEdit* txtAngle = nullptr;

    // ---- Zoom bar ----
    QLabel* imgZoomIn = nullptr;
    QLabel* imgZoomOut = nullptr;
    QLabel* imgZoomBack = nullptr;
    QLabel* pictZoomBack = nullptr;
    QLabel* pictZoomPos = nullptr;
    QSlider* VScrollZoom = nullptr;
    core::FormTimer tmrZoom;  // design: disabled, 500 ms
    core::FormTimer Timer1;   // design: disabled, 1000 ms

    // ---- Lens frame ----
    QGroupBox* fraFocus = nullptr;
    QGroupBox* fraIris = nullptr;
    QGroupBox* fraZoom = nullptr;
    QCheckBox* chk_AutoFocus = nullptr;
    QRadioButton* optAutoFocus = nullptr;
    QRadioButton* optManualFocus = nullptr;
    QSlider* sldFocus = nullptr;
    QLabel* lblFocus_Near = nullptr;
    QLabel* lblFocus_Far = nullptr;
    QCheckBox* chk_AutoIris = nullptr;
    QRadioButton* optAutoIris = nullptr;
    QRadioButton* optManualIris = nullptr;
    QSlider* sldIris = nullptr;
    QLabel* lblIris_Close = nullptr;
    QLabel* lblIris_Open = nullptr;
    QSlider* sldZoom = nullptr;
    QLabel* lblZoom_Tele = nullptr;
    QLabel* lblZoom_Wide = nullptr;

    // Sets the picture `number` on the control it names; a set's first
    // number plus `index` picks the element and the picture. Numbers the
    // editor has no control for do nothing. The control's "pictureNumber"
    // property tells which picture it shows.
    void LoadImage_Pos(int number, int index) override;

    // Commits the angle entry box (the step goes to the connected camera's
    // file).
    Q_INVOKABLE void EnterAngle();

    // ---- Closing ----
    void cmdOk_Click();
    void cmdCancel_Click();
    // Called by forms::unload: the closing steps of the close box.
    void unloadByCode() override;

    // ---- Memorise and move (frmSet_PosTbl_positions.cpp) ----
    void cmdMem_Click(int Index);
    void imgButton_Pos_MouseDown(int Index, int Button);
    void imgButton_Pos_MouseUp(int Index, int Button);
    void imgButton_Pos_Click(int Index);

    // ---- Pad, angle step and zoom (frmSet_PosTbl_steering.cpp) ----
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
    int txtAngle_KeyPress(int KeyAscii);
    void txtAngle_Change();
    void imgZoomIn_MouseDown(int Button);
    void imgZoomIn_MouseUp(int Button);
    void imgZoomIn_Click();
    void imgZoomOut_MouseDown(int Button);
    void imgZoomOut_MouseUp(int Button);
    void imgZoomOut_Click();
    void tmrZoom_Timer();
    void Timer1_Timer();
    void VScrollZoom_Change();
    void imgZoomBack_MouseDown();
    void imgZoomBack_MouseMove(bool buttonHeld, int Y);
    void imgZoomBack_MouseUp();
    void pictZoomBack_MouseUp();
    // Puts the knob at the place of the zoom position.
    void placeZoomKnob();

    // ---- Lens frame (frmSet_PosTbl_lens.cpp) ----
    void chk_AutoFocus_Click();
    void chk_AutoIris_Click();
    void optAutoFocus_Click();
    void optManualFocus_Click();
    void optAutoIris_Click();
    void optManualIris_Click();
    void sldFocus_Change();
    void sldIris_Change();
    void sldZoom_Change();

    // ---- State, for the window's own procedures and tests ----
    bool m_Loading = false;
    bool m_Changed = false;
    std::int16_t m_Result = 0;
    postbl::MotorTable m_MotorTable;
    postbl::MotorTable m_MotorTableSaved;
    postbl::ExMotorTable m_ExMotorTable;
    postbl::ExMotorTable m_ExMotorTableSaved;
    // True once the table read at opening succeeded: only then is there a
    // copy that Cancel may write back.
    bool m_SavedValid = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void wireControls();
    void Form_Load();
    void setCaptions();
    void setOpeningPictures();
    void centreOnScreen();
    // The closing steps common to every way out; true the first time.
    bool Form_QueryUnload();
    void unloadSelf();
    void DisableEditorControls();
    void hideWaitNotice();
    // The two failed openings: A (message 214) and B (message 312).
    void outcomeA();
    void outcomeB();

    // Reads the camera's table into m_MotorTable or m_ExMotorTable by the
    // camera type; the control's status (a short answer counts as failed
    // and leaves the record as it was).
    std::int16_t readTable();
    // The rows in the three display forms.
    void showSixRows();
    void showPulseRows();
    void showScaledRows();
    // The window's outer height, title bar and borders included.
    void setWindowHeightTwips(int twips);
    void copyMainPositionLabel();
    // Reads the lens state into the session and shows it (types 3 and 13).
    void readLensState();
    void showLensL3(bool afterOpening);
    void showLensL13(bool afterOpening);
    void setModeOption(QRadioButton* option, bool selected);
    // Shows a level read from the camera: the slider's change procedure
    // runs as while the editor fills its controls, so nothing is sent.
    void showLevel(QSlider* slider, int level);
    void applyFocusSetting();
    void applyIrisSetting();
    void showRowsSevenToTen(bool shown);
    // The table's frame ends below its last row shown.
    void fitMemoryFrame(int rows);
    void setPicture(QLabel* control, int number);
    bool steeringInput(QObject* watched, QEvent* event);

    int m_PressedButton = 0;
    bool m_Closing = false;
};

}  // namespace app::liveview
