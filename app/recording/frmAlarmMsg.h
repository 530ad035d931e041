#pragma once
// The alarm message windows: "ALARM", the operator's text for the alarm and
// an OK button. frmAlarmMsg1 (alarm input 1) and frmAlarmMsg2 (alarm input
// 2) are modal, frmAlarmMsgMD (motion) is not. Each is loaded afresh for
// the alarm that shows it: when LastAlarmType is its kind it shows the text
// (AlarmMessage; for motion MotionAlarmMsgText) without its leading and
// trailing blanks, wrapped at a fixed width, and grows downwards with the
// lines. OK and the close box unload it. The alarm actions show it, owned by
// the main control window, unless it is already visible.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace app::recording {

class frmAlarmMsg : public QDialog {
    Q_OBJECT

public:
    // `kind`: 1, 2 or 100, the alarm kind of the window.
    frmAlarmMsg(const QString& formName, int kind);

    QLabel* Label1;
    QPushButton* Command1;

    void Command1_Click();
    void reject() override;

    // The window's outer size (title bar and borders included), in pixels.
    QSize outerSize() const;

private:
    void Form_Load();
    void fitText(const QString& text);

    int kind_;
};

// Registers the three windows with the application core.
void registerAlarmMessageForms();

}  // namespace app::recording
