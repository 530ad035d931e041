#include "app/recording/frmWork_ChoiceDir.h"

#include "app/core/file_dialog.h"
#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/recording/folder_dialog_controls.h"
#include "app/recording/folder_list.h"
#include "app/recording/frmWork_MakeNewDir.h"
#include "lumoc/lumoc.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace app::recording {

using namespace folder_dialogs;

namespace {

const QString kFormName = QStringLiteral("frmWork_ChoiceDir");
constexpr int kMessageNotMade = 302;
constexpr int kMessageFolderUnusable = 304;

// The folder box across the top, the folder list on the left, the volume
// list on the right above the four buttons.
constexpr ControlRow kControls[] = {
    {"lblLabel_CurrentDir", ControlKind::Label, nullptr, {120, 120, 5760, 240}},
    {"txtCurrentDir", ControlKind::FolderBox, nullptr, {120, 360, 5760, 600}},
    {"lblLabel_Dir", ControlKind::Label, nullptr, {120, 1080, 3480, 240}},
    {"dirRec", ControlKind::Folders, nullptr, {120, 1320, 3480, 3000}},
    {"lblLabel_Drv", ControlKind::Label, nullptr, {3720, 1080, 2160, 240}},
    {"drvRec", ControlKind::Volumes, nullptr, {3720, 1320, 2160, 330}},
    {"cmdMakeDir", ControlKind::Button, nullptr, {3720, 2040, 2160, 375}},
    {"cmdNetwork", ControlKind::Button, nullptr, {3720, 2505, 2160, 375}},
    {"cmdOk", ControlKind::Button, nullptr, {3720, 3480, 2160, 375}},
    {"cmdCancel", ControlKind::Button, nullptr, {3720, 3945, 2160, 375}},
};

void showMessage(int number)
{
    core::session().Result = static_cast<std::int16_t>(core::ShowMessage(number));
}

}  // namespace

frmWork_ChoiceDir::frmWork_ChoiceDir() : folder_dialogs::FolderDialog(kFormName)
{
    buildControls();
    Form_Load();
}

void frmWork_ChoiceDir::buildControls()
{
    setFixedSize(core::twipsToPixels(QSize(6000, 4440)));
    folder_dialogs::buildControls(this, kControls);
    const auto child = [this]<typename Control>(Control*& member, const char* name) {
        member = findChild<Control*>(QLatin1String(name));
    };
    child(lblLabel_CurrentDir, "lblLabel_CurrentDir");
    child(txtCurrentDir, "txtCurrentDir");
    child(lblLabel_Dir, "lblLabel_Dir");
    child(dirRec, "dirRec");
    child(lblLabel_Drv, "lblLabel_Drv");
    child(drvRec, "drvRec");
    child(cmdMakeDir, "cmdMakeDir");
    child(cmdNetwork, "cmdNetwork");
    child(cmdOk, "cmdOk");
    child(cmdCancel, "cmdCancel");
    cmdOk->setDefault(true);
    // The places a drive list offered: the mounted file systems.
    drvRec->addItems(mountedFolders());
    // The list starts on the program's current folder.
    dirRec->setPath(QDir::currentPath());

    connect(dirRec, &FolderList::changed, this, [this] { dirRec_Change(); });
    connect(drvRec, &QComboBox::activated, this, [this] { drvRec_Change(); });
    connect(cmdMakeDir, &QPushButton::clicked, this, [this] { cmdMakeDir_Click(); });
    connect(cmdNetwork, &QPushButton::clicked, this, [this] { cmdNetwork_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmWork_ChoiceDir::Form_Load()
{
    core::SessionState& s = core::session();
    setWindowTitle(caption("WORK_CHOICEDIR_A", "1"));
    lblLabel_CurrentDir->setText(caption("WORK_CHOICEDIR_A", "2"));
    lblLabel_Dir->setText(caption("WORK_CHOICEDIR_A", "3"));
    lblLabel_Drv->setText(caption("WORK_CHOICEDIR_A", "4"));
    cmdMakeDir->setText(caption("WORK_CHOICEDIR_A", "5"));
    cmdNetwork->setText(caption("BUTTON_A", "10"));
    cmdOk->setText(caption("BUTTON_A", "1"));
    cmdCancel->setText(caption("BUTTON_A", "2"));
    centreOnScreen(this);

    // A start folder that cannot be listed (missing, empty) leaves the list
    // on the current folder and the caller's text in the box.
    txtCurrentDir->setPlainText(s.ChosenFolder);
    m_Loading = true;
    if (dirRec->setPath(s.ChosenFolder))
        txtCurrentDir->setPlainText(dirRec->path());
    m_Loading = false;
    selectDriveOfList();
    s.FolderDlgCancelled = false;
}

void frmWork_ChoiceDir::selectDriveOfList()
{
    m_CurrentDrive = mountOf(dirRec->path());
    drvRec->setCurrentIndex(drvRec->findText(m_CurrentDrive));
}

void frmWork_ChoiceDir::dirRec_Change()
{
    if (m_Loading)
        return;
    txtCurrentDir->setPlainText(dirRec->path());
    // Climbing the folders may cross into another file system.
    selectDriveOfList();
}

void frmWork_ChoiceDir::drvRec_Change()
{
    const QString drive = drvRec->currentText();
    if (drive == m_CurrentDrive)
        return;
    // A volume that cannot be listed puts the list back, silently.
    if (!dirRec->setPath(drive))
        drvRec->setCurrentIndex(drvRec->findText(m_CurrentDrive));
}

void frmWork_ChoiceDir::cmdMakeDir_Click()
{
    m_NewDir.clear();
    showNewFolderDialog();
    if (core::session().FolderDlgCancelled)
        return;
    const QString folder = dirRec->path();
    m_NewDir = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + m_NewDir;
    lumoc::MakeNewDir(QFile::encodeName(m_NewDir).toStdString());
    // A folder that could not be made or listed leaves the previous one
    // listed.
    if (!dirRec->setPath(m_NewDir))
        showMessage(kMessageNotMade);
}

void frmWork_ChoiceDir::cmdNetwork_Click()
{
    const QString folder = core::BrowseForFolder(this, caption("DIALOG_A", "5"), QString());
    if (folder.isEmpty())
        return;
    if (!dirRec->setPath(folder)) {
        showMessage(kMessageFolderUnusable);
        return;
    }
    selectDriveOfList();
    txtCurrentDir->setPlainText(folder);
}

void frmWork_ChoiceDir::cmdOk_Click()
{
    // Only a folder that can be listed is handed back: the camera records
    // into it.
    if (!dirRec->setPath(txtCurrentDir->toPlainText())) {
        showMessage(kMessageNotMade);
        return;
    }
    core::SessionState& s = core::session();
    s.ChosenFolder = txtCurrentDir->toPlainText();
    s.FolderDlgCancelled = false;
    finish(Accepted);
}

void registerFolderForms()
{
    core::forms::setLoader(kFormName, [] { return new frmWork_ChoiceDir(); });
    core::forms::setLoader(QStringLiteral("frmWork_MakeNewDir"), [] { return new frmWork_MakeNewDir(); });
}

}  // namespace app::recording
