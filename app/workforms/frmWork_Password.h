#pragma once
// The two password dialogs. frmWork_Password_Cport asks for a user name and
// a camera password after the camera refused one: OK hands the password to
// the session (the level-1 password, or the level-2 one while AskLevel2 is
// set) and checks it with the camera once; the caller checks it again.
// frmWork_Password_Live has the same look and reports only OK or Cancel.
//
// Both are modal and shown through the presenter (core::showPasswordDialog), so
// scripts answer them: a script may fill the boxes of the loaded form
// (forms::loaded) before it answers OK. The boxes take at most eight bytes
// of the camera's single-byte encoding and only characters it carries.

#include "app/core/window_calls.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app::workforms {

class frmWork_Password_Cport : public QDialog, public core::PasswordDialogCalls {
    Q_OBJECT

public:
    // `live`: the confirmation form frmWork_Password_Live (two labels).
    explicit frmWork_Password_Cport(bool live = false);

    std::array<QLabel*, 2> lblLabel{};  // index 1 only on the live form
    QLabel* lblLabel_UserName;
    QLabel* lblLabel_Password;
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    void cmdOk_Click();
    void cmdCancel_Click();
    bool askPassword() override;

private:
    void Form_Load();
    // The prompt wraps within its width; the form grows by what the wrapped
    // prompt needs beyond its own height, the controls below it moving down.
    void fitPrompt();

    bool live_;
};

class frmWork_Password_Live : public frmWork_Password_Cport {
    Q_OBJECT

public:
    frmWork_Password_Live() : frmWork_Password_Cport(true) {}
};

// Registers the loaders of both dialogs.
void registerPasswordForms();

}  // namespace app::workforms
