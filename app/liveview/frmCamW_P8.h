#pragma once
// The JPEG camera window: for now the part that start-up needs. It hosts the
// camera control instance Lumo1, which every camera command of the program
// goes through, and its load procedure sets the menu captions, the caption
// and the place of the window; it stays hidden. The live picture, its
// events, the stream retry, alarms and closing come with the live view.

#include "app/core/form_timer.h"

#include <QWidget>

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

private:
    void buildPopupMenu();
    void Form_Load();
};

}  // namespace app::liveview
