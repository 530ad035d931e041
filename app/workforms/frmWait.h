#pragma once
// The wait notice of long camera operations: the operation's text (the
// [WAIT_A] text numbered session().WaitMessageNo), the general wait text
// ([WAIT_A] 0) and a spinning icon that its timer turns, or the caller with
// WaitIconKurukuru() when its work keeps the timer from running.
//
// Callers set session().WaitMessageNo, show the form (forms::get("frmWait")),
// repaint it, do their work, then hide and unload it.

#include "app/core/form_timer.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;

namespace app::workforms {

class frmWait : public QWidget {
    Q_OBJECT

public:
    frmWait();
    ~frmWait() override;

    QLabel* Label1;
    QLabel* Label2;
    std::array<QLabel*, 8> Image1;
    core::FormTimer Timer1;  // design: disabled, 100 ms

    // Turns the icon by one frame and repaints.
    void WaitIconKurukuru();
    // The index of the icon frame on show.
    int shownFrame() const { return frame_; }

private:
    void Form_Load();
    void Form_Unload();

    std::int16_t frame_ = 0;
};

}  // namespace app::workforms
