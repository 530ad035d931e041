#pragma once
// The camera property box: the connected camera's ID (the caption), MAC
// address, IP address, model, firmware version and recording folder, read
// once when the box is loaded and not refreshed afterwards. The camera
// window's context menu shows it modeless; OK and the close box unload it.
//
// Nothing the camera sends is trusted as markup or as a length: the ID and
// the MAC address are cut to their fields (9 and 20 bytes of the camera's
// single-byte encoding) and shown as plain text. A camera that does not
// answer leaves the caption and the MAC address empty and the session's
// type and version as they were.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app::workforms {

class frmProp : public QWidget {
    Q_OBJECT

public:
    frmProp();

    // Values: MAC address, IP address, model, firmware version, folder.
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label10;
    // Captions of the values, UI texts PROP_A 1 to 5.
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    // The recording folder again, to scroll through; it takes no input.
    QLineEdit* Text1;
    QPushButton* cmd_Ok;

    void cmd_Ok_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Text1_Change();
};

}  // namespace app::workforms
