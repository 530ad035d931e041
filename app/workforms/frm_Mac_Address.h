#pragma once
// The service box with the MAC address of the connected camera, read once
// when the box is loaded; shown modally by the main control window's
// manufacture-mode button.

#include <QDialog>

class QLabel;
class QPushButton;

namespace app::workforms {

class frm_Mac_Address : public QDialog {
    Q_OBJECT

public:
    // The text shown when the address cannot be read; built into the
    // program, not taken from the UI-text file.
    static const QString kFailureText;

    frm_Mac_Address();

    QLabel* Label1;
    QPushButton* Command1;

    void Command1_Click();

private:
    void Form_Load();
};

}  // namespace app::workforms
