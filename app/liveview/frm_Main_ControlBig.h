#pragma once
// The main control window: a first placeholder that carries only what
// start-up, the splash and the recording status need (caption, status
// label, record and stop buttons, record lamp and its timer). Closing it
// ends the program. The full window (camera list, pad, positions, zoom,
// menus, saved position, close question and shutdown) replaces it.

#include "app/core/form_timer.h"

#include <QWidget>

class QLabel;

namespace app::liveview {

class frm_Main_ControlBig : public QWidget {
    Q_OBJECT

public:
    frm_Main_ControlBig();

    QLabel* lblCamStatus;
    QLabel* imgButton_RecStart;
    QLabel* imgButton_RecStop;
    QLabel* imgRecLmp;
    core::FormTimer tmrRecLamp;

    // Sets the picture of the control that `code` names to that bitmap;
    // codes this window does not have are ignored.
    Q_INVOKABLE void LoadImage_ControlB(int code, int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
};

}  // namespace app::liveview
