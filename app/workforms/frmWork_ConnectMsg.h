#pragma once
// The connecting notice: stands on the screen while a camera is connected,
// with a progress bar that the connect moves (0 to 120) and a Cancel button.
// Cancel, or closing it from its title bar, raises session().ConnectCancel,
// which the connect looks at between its steps (and which ends its waits at
// once). Every close enables the active main control window again.

#include "app/core/forms.h"
#include "app/core/window_calls.h"
#include "app/core/form_timer.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace app::workforms {

class frmWork_ConnectMsg : public QWidget, public core::UnloadedByCode, public core::ConnectNoticeCalls {
    Q_OBJECT

public:
    frmWork_ConnectMsg();
    ~frmWork_ConnectMsg() override;

    QLabel* lblConnect;
    QProgressBar* prgConnect;
    QPushButton* cmdCancel;
    core::FormTimer TimerConnectCancel;  // design: disabled, 50 ms

    void cmdCancel_Click();
    void showConnectProgress(int value) override;
    void advanceConnectProgress() override;
    // Code unloads the notice (forms::unload): no cancel.
    void unloadByCode() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    // `userClose`: closed from the title bar or the system menu.
    void Form_QueryUnload(bool userClose);
    void Form_Unload();
    void TimerConnectCancel_Timer();

    bool unloaded_ = false;
};

}  // namespace app::workforms
