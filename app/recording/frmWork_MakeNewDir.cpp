/*
 * Asks for the name of a new folder and passes it to the chooser, which builds the full path and
 * creates the folder. showNewFolderDialog loads the form and keeps showing it until it is closed.
 * The key filter and the OK button share one character test, so typed and pasted names follow the
 * same rule. The result travels through the chooser's NewDir property and the session's
 * FolderDlgCancelled, which the chooser reads once the dialog is gone.
 */
#include "app/recording/frmWork_MakeNewDir.h"

#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/recording/folder_dialog_controls.h"
#include "platform/presenter/presenter.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace app::recording {

using namespace folder_dialogs;

namespace {

const QString kFormName = QStringLiteral("frmWork_MakeNewDir");
const QString kChooser = QStringLiteral("frmWork_ChoiceDir");
const QString kBlocked = QStringLiteral("/\\:,;*?\"<>|");

constexpr ControlRow kControls[] = {
    {"fraName", ControlKind::Frame, nullptr, {120, 60, 3480, 1080}},
    {"lblLabel_ChoiceFile", ControlKind::Label, "fraName", {120, 240, 3240, 240}},
    {"txtName", ControlKind::NameBox, "fraName", {120, 540, 3240, 330}},
    {"cmdOk", ControlKind::Button, nullptr, {3720, 150, 1140, 375}},
    {"cmdCancel", ControlKind::Button, nullptr, {3720, 615, 1140, 375}},
};

}  // namespace

bool holdsBlockedCharacter(const QString& name)
{
    // An empty name holds no blocked character, so it gives false.
    for (const QChar c : name)
        if (kBlocked.contains(c))
            return true;
    return false;
}

frmWork_MakeNewDir::frmWork_MakeNewDir() : folder_dialogs::FolderDialog(kFormName)
{
    setFixedSize(core::twipsToPixels(QSize(5000, 1260)));
    buildControls(this, kControls);
    fraName = findChild<QGroupBox*>(QStringLiteral("fraName"));
    lblLabel_ChoiceFile = findChild<QLabel*>(QStringLiteral("lblLabel_ChoiceFile"));
    txtName = findChild<QLineEdit*>(QStringLiteral("txtName"));
    cmdOk = findChild<QPushButton*>(QStringLiteral("cmdOk"));
    cmdCancel = findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    txtName->setMaxLength(kMaxNewFolderName);
    // The filter sees each key before the name box does, so a dropped character never appears in
    // it.
    txtName->installEventFilter(this);
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Comes last because it writes texts into the controls looked up above.
    Form_Load();
}

void frmWork_MakeNewDir::Form_Load()
{
    setWindowTitle(caption("WORK_MAKENEWDIR_A", "1"));
    lblLabel_ChoiceFile->setText(caption("WORK_MAKENEWDIR_A", "2"));
    cmdOk->setText(caption("BUTTON_A", "1"));
    cmdCancel->setText(caption("BUTTON_A", "2"));
    centreOnScreen(this);
    core::session().FolderDlgCancelled = false;
}

bool frmWork_MakeNewDir::eventFilter(QObject* watched, QEvent* event)
{
    // The blocked characters are dropped as they are typed.
    if (watched == txtName && event->type() == QEvent::KeyPress) {
        // Arrow and modifier keys carry no text and pass through. A paste shortcut passes too,
        // which is why OK tests the whole name again.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && holdsBlockedCharacter(typed))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool frmWork_MakeNewDir::cmdOk_Click()
{
    const QString name = txtName->text();
    // A pasted name may still hold one: it never reaches the file system.
    if (holdsBlockedCharacter(name)) {
        QApplication::beep();
        txtName->selectAll();
        txtName->setFocus();
        return false;
    }
    // The name has to be handed over before finish(), since closing unloads this form and its text
    // box. Without a loaded chooser the name is dropped.
    if (QWidget* chooser = core::forms::loaded(kChooser))
        chooser->setProperty("NewDir", name);
    core::session().FolderDlgCancelled = false;
    finish(Accepted);
    return true;
}

void showNewFolderDialog()
{
    // The pointer turns null when the form is deleted, so it is tested again after showDialog
    // returns, before any member is used.
    QPointer<frmWork_MakeNewDir> dialog = core::forms::get<frmWork_MakeNewDir>(kFormName);
    while (dialog && !dialog->isClosed()) {
        const bool ok = platform::presenter::showDialog(*dialog);
        if (!dialog || dialog->isClosed())
            break;
        // A script answered without pressing a button: its answer presses
        // the button, and a refused name asks again.
        if (ok)
            dialog->cmdOk_Click();
        else
            dialog->cmdCancel_Click();
    }
}

}  // namespace app::recording
