#pragma once
// The compact control window: a borderless bar, the small alternative to the
// large control window, with the camera list, a four-arrow pan/tilt pad, the
// list of stored positions, the angle step and a button that brings the
// large window back. While it is shown the large window stays loaded,
// hidden, and the session's SmallPanel is set. The operator moves the bar
// by dragging its information area, its control area or the divider.
//
// Files: frm_Main_ControlSmall.cpp (controls, load and unload, pictures,
// dragging, camera list), frm_Main_ControlSmall_pad.cpp (pad, position list,
// angle step), frm_Main_ControlSmall_switch.cpp (the switch back).

#include "app/core/forms.h"
#include "app/core/window_calls.h"
#include "app/core/form_timer.h"

#include <QPoint>
#include <QWidget>

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace app::liveview {

class frm_Main_ControlSmall : public QWidget, public core::CompactControlBarCalls, public core::UnloadedByCode {
    Q_OBJECT
    // The status text the large window shows in its status label; the bar
    // keeps it (and shows nothing of it) until the switch back copies it.
    Q_PROPERTY(QString ConnectStatus READ connectStatus WRITE setConnectStatus)

public:
    frm_Main_ControlSmall();
    ~frm_Main_ControlSmall() override;

    // ---- Controls (built from the layout table) ----
    QLabel* Image1 = nullptr;    // background of the whole bar
    QLabel* Picture1 = nullptr;  // divider between the two areas
    QFrame* fraCurrentInfo = nullptr;
    QComboBox* cmbCam = nullptr;
    QComboBox* cmbPosTbl = nullptr;
    QLabel* lblCurrentPictMode = nullptr;
    QLabel* lblCamCurrentPos = nullptr;
    QFrame* fraPos = nullptr;
    QFrame* fraCur = nullptr;
    std::array<QLabel*, 4> imgButton_Cur{};  // left, up, right, down
    QLabel* imgButton_ShowCtrlB = nullptr;
    QLabel* lblAngle = nullptr;
    QLineEdit* txtAngle = nullptr;
    QLineEdit* txtZoom = nullptr;
    core::FormTimer tmrMovChk;  // movement check: the connect enables it

    QString connectStatus() const { return m_ConnectStatus; }
    void setConnectStatus(const QString& text) { m_ConnectStatus = text; }

    // Kind 1028 or 1038: that picture on the button back to the large
    // window; 1071 (normal), 1075 (pressed) or 1083 (greyed): picture kind +
    // index on arrow `index`; any other kind does nothing.
    void LoadImage_ControlS(int kind, int index) override;

    // Lists the cameras of the camera index file (which it does not
    // rebuild) in cmbCam and the session's camera file table.
    Q_INVOKABLE void AddCameraFile();

    // Takes the angle step from the entry box.
    Q_INVOKABLE void EnterAngle();

    // ---- Pad, position list, angle step (frm_Main_ControlSmall_pad.cpp) ----
    // Buttons as the stock bits: 1 left, 2 right, 4 middle.
    void imgButton_Cur_MouseDown(int Index, int Button);
    void imgButton_Cur_MouseUp(int Index, int Button);
    void imgButton_Cur_Click(int Index);
    void cmbPosTbl_Click();
    void lblAngle_Click();
    // The key typed into the entry box; 0 when it is discarded.
    int txtAngle_KeyPress(int KeyAscii);
    void txtAngle_Change();

    // ---- Switch back (frm_Main_ControlSmall_switch.cpp) ----
    void imgButton_ShowCtrlB_MouseDown(int Button);
    void imgButton_ShowCtrlB_MouseUp(int Button);
    // Hands over to the large window and unloads this one.
    void imgButton_ShowCtrlB_Click();

    void cmbCam_Click();

    // Unloading by code (forms::unload): saves the position. A close
    // request of the window system is refused.
    void unloadByCode() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void placeFromSettings();
    // The drag: a left press remembers the point, a move with the left
    // button held moves the window by the pointer's travel.
    void dragDown(Qt::MouseButton button, QPoint at);
    void dragMove(Qt::MouseButtons held, QPoint at);
    bool panelInput(QObject* watched, QEvent* event);

    QString m_ConnectStatus;
    QPoint m_DragStart;
    bool m_Dragging = false;
    bool unloaded_ = false;
};

}  // namespace app::liveview
