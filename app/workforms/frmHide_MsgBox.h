#pragma once
// The hidden mailbox window: text boxes that other code writes one line
// into, each handled at once by the box's change procedure.
//
// txtParamCtrl takes camera state reports, a five-character key and one or
// two numbers ("MPOS 100,-200", "ZOOM 40", "GREV 1", "PLIM 1", "TLIM 0",
// "SIZE ", "QLEV ", "MMOV "), turns them into the position displays of the
// control windows and empties itself again. txtRecvEvent takes the
// commands RECV_PASWORD, RECV_REC_START, RECV_REC_END, RECV_REOPEN and
// RECV_MODE_CHANGE. txtConfigWnd takes a camera information text of eleven
// "$"-separated fields and lists it in TestCamInfo.

#include "app/core/form_timer.h"
#include "app/core/window_calls.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace app::workforms {

class frmHide_MsgBox : public QWidget, public core::MailboxWindowCalls {
    Q_OBJECT

public:
    frmHide_MsgBox();

    QLineEdit* txtParamCtrl;
    QLineEdit* txtRecvEvent;
    QLineEdit* txtConfigWnd;
    QLineEdit* txtEndWnd;
    QLineEdit* txtErrorCtrl;
    QPlainTextEdit* TestCamInfo;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QPushButton* btnAlarm;
    core::FormTimer Timer1;  // no handler

    // The configuration text's handler passes it here; it has no effect.
    void GetInfo(const QString& text);
    // The text from behind `key` up to the next "$" (or the end); `key`
    // must occur in `text` (an empty text otherwise).
    static QString GetCamParam(const QString& text, const QString& key);
    QVariant MessageLoop() { return {}; }

    // The double-click of txtParamCtrl: asks for a mode change.
    void txtParamCtrl_DblClick();
    void clearCameraWindows() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void txtParamCtrl_Change();
    void txtRecvEvent_Change();
    void txtConfigWnd_Change();

    void positionLine(std::int32_t pan, std::int32_t tilt);
    void zoomLine(std::int32_t zoom);
    void redrawPosition();
};

// Writes `line` into the mailbox box `box` ("txtParamCtrl", "txtRecvEvent",
// "txtConfigWnd"), loading the mailbox when needed; its handler runs before
// this returns.
void postToMailbox(const char* box, const QString& line);

}  // namespace app::workforms
