#pragma once
// The recording-folder chooser: the camera-file dialogs put their folder
// text into the session's ChosenFolder, show this dialog modally by name and
// read ChosenFolder and FolderDlgCancelled afterwards. OK hands back the
// folder shown in the box, and only one that can be listed; Cancel, Esc and
// the close box set FolderDlgCancelled and leave ChosenFolder alone. The
// dialog unloads itself when it closes, so every opening loads it afresh
// from the caller's folder.
//
// The volume list holds the mounted file systems; the make-folder button
// asks for a name (frmWork_MakeNewDir) and creates and lists that folder;
// the network button picks any folder through the folder browser (network
// mounts appear as folders there).

#include "app/recording/folder_dialog_controls.h"

#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace app::recording {

class FolderList;

class frmWork_ChoiceDir : public folder_dialogs::FolderDialog {
    Q_OBJECT
    // The name the new-folder dialog hands over; the make-folder button
    // turns it into the full path of the folder it creates.
    Q_PROPERTY(QString NewDir READ NewDir WRITE setNewDir)

public:
    frmWork_ChoiceDir();

    QLabel* lblLabel_CurrentDir;
    QPlainTextEdit* txtCurrentDir;  // the folder that OK returns
    QLabel* lblLabel_Dir;
    FolderList* dirRec;
    QLabel* lblLabel_Drv;
    QComboBox* drvRec;              // the mounted file systems
    QPushButton* cmdMakeDir;
    QPushButton* cmdNetwork;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    QString NewDir() const { return m_NewDir; }
    void setNewDir(const QString& name) { m_NewDir = name; }

    // Event procedures.
    void dirRec_Change();
    void drvRec_Change();
    void cmdMakeDir_Click();
    void cmdNetwork_Click();
    void cmdOk_Click();

private:
    void buildControls();
    void Form_Load();
    // Shows the volume that holds the listed folder and remembers it.
    void selectDriveOfList();

    QString m_NewDir;
    QString m_CurrentDrive;
    bool m_Loading = false;
};

// Registers the chooser and the new-folder dialog with the application core.
void registerFolderForms();

}  // namespace app::recording
