#pragma once
// The new-folder name dialog of the recording-folder chooser: a name of at
// most 64 characters that never holds a separator or another character
// that folder names must not carry ( / \ : , ; * ? " < > | ). Typed, those
// characters are dropped; a pasted name holding one is refused by OK. OK
// hands the name to the chooser's NewDir and clears FolderDlgCancelled;
// Cancel, Esc and the close box set it. The dialog unloads itself when it
// closes, so every make-folder click starts with an empty name.

#include "app/recording/folder_dialog_controls.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app::recording {

// The longest folder name the dialog takes.
inline constexpr int kMaxNewFolderName = 64;

// True when `name` holds a character a new folder's name may not hold.
bool holdsBlockedCharacter(const QString& name);

class frmWork_MakeNewDir : public folder_dialogs::FolderDialog {
    Q_OBJECT

public:
    frmWork_MakeNewDir();

    QGroupBox* fraName;
    QLabel* lblLabel_ChoiceFile;
    QLineEdit* txtName;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    // False (the dialog stays open) when the name is refused.
    bool cmdOk_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
};

// Loads the dialog, shows it modally until one of its buttons (or a
// script's answer, which presses the matching button) closes it.
void showNewFolderDialog();

}  // namespace app::recording
