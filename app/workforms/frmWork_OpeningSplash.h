#pragma once
// The opening splash: a short logo animation while start-up finishes, then
// the hand-over to the main control window. A key press or a click on the
// logo hands over at once.

#include "app/core/form_timer.h"

#include <QWidget>

#include <cstdint>

class QLabel;

namespace app::workforms {

class frmWork_OpeningSplash : public QWidget {
    Q_OBJECT

public:
    frmWork_OpeningSplash();

    QLabel* imgTalmyre;
    core::FormTimer tmrMovie;          // design: enabled, interval 0
    core::FormTimer tmrOpeningSplash;  // design: enabled, 500 ms

    // The number of the logo frame on show (frame counter + 20).
    int shownFrame() const { return shownFrame_; }

    void tmrMovie_Timer();
    void tmrOpeningSplash_Timer();
    void imgTalmyre_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void showFrame(int number);
    // Unloads the splash and shows the main control window, once.
    void handOver();

    std::int16_t counter_ = 0;
    int shownFrame_ = 0;
    bool handedOver_ = false;
};


}  // namespace app::workforms
