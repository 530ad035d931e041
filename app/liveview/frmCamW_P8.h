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
// This is the part of the window that connecting a camera needs; its popup
// menu actions, mouse steering, stream retry and alarm reactions come with
// the rest of the live view. The event procedures live in
// frmCamW_P8_events.cpp.

#include "app/core/form_timer.h"
#include "platform/automation/variant.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QAction;
class QMenu;

namespace app::core {
class HostedControl;
}

namespace app::liveview {

class frmCamW_P8 : public QWidget {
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
    Q_INVOKABLE void Lumo1_ChangePanTilt(int Pan, int Tilt);
    void Lumo1_EndDownloading(int ErrorCode);

    // The end code the stream retry acts on.
    int lastEndCode() const { return m_LastEndCode; }

    // Unloading by code (forms::unload): the closing steps.
    Q_INVOKABLE void unloadByCode();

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
    void Lumo1_ChangeFrameSize(int Width, int Height);
    void Lumo1_ChangeMotionDetection(int Enabled);
    void Lumo1_ConnectionLost();

    int m_LastEndCode = 0;
    bool unloaded_ = false;
};

}  // namespace app::liveview
