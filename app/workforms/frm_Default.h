#pragma once
// The factory tool that puts the connected camera back to its factory
// picture settings: frame size 320 x 240, upright, compression 2, and on a
// type-11 camera the picture defaults and the DC iris, whose registers are
// then read back and compared with their factory values; last the frame
// rate 15. Each step adds its line to the list; the first step that fails
// adds its failure line, shows the failure box and ends the run.
//
// The manufacture-mode button of the main control window shows it modally;
// the run starts from the box's timer one second after loading. Its texts
// are fixed Japanese texts built into the program, not UI texts.

#include "app/core/form_timer.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace app::workforms {

class frm_Default : public QDialog {
    Q_OBJECT

public:
    frm_Default();

    QListWidget* lst_D;
    QPushButton* cmdOK_D;
    core::FormTimer tmr_D;  // each tick runs SetDefault

    // Runs the steps once; the timer is stopped first, so the failure box's
    // own event loop cannot start a second run.
    void SetDefault();
    void cmdOK_D_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The box has no cancel button: Escape does not close it.
    void reject() override {}

private:
    void Form_Load();
    // The steps; false after the first failing one.
    bool runSteps();
    // Adds the step's line; true when `status` is 0.
    bool step(std::int16_t status, const char* success, const char* failure);
    // Reads every factory register back, one line each; true when all match.
    bool checkRegisters();
};

}  // namespace app::workforms
