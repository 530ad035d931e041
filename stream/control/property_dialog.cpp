/*
 * Shows the default zoom and capture folder of a settings copy that the caller owns and that must
 * outlive the dialog. The constructor fills the fields from it, and cmdOK_Click writes them back
 * unless the dialog is read-only. The details and cast buttons run child dialogs on a second copy,
 * which replaces the first when the child is accepted, before this dialog itself is confirmed.
 */
#include "stream/control/property_dialog.h"

#include "platform/presenter/presenter.h"
#include "stream/control/cast_dialog.h"
#include "stream/control/ditails_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stream::control {

namespace {

// These are the codes kept in defaultZoom, not list positions: item 1 of the two-item list stands
// for 4 and item 0 for 2.
constexpr int kZoomFit = 4;
constexpr int kZoomReal = 2;

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A push button in a dialog is auto-default otherwise, so Enter could press Browse or open a
    // child dialog instead of confirming.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

PropertyDialog::PropertyDialog(StreamSettingsCopy& settings, bool readOnly, std::function<void()> aboutBox,
                               HostResolver resolver, QWidget* parent)
    : ModalDialog(parent),
      settings_(settings),
      readOnly_(readOnly),
      aboutBox_(std::move(aboutBox)),
      resolver_(std::move(resolver))
{
    setObjectName(QStringLiteral("Property"));
    setWindowTitle(QStringLiteral("Property"));

    cboZoom = new QComboBox(this);
    cboZoom->setObjectName(QStringLiteral("cboZoom"));
    cboZoom->addItems({QStringLiteral("Real size"), QStringLiteral("Fit to window")});
    // A stored zoom other than 4 is shown as item 0, so confirming with a stored 3 writes back 2.
    cboZoom->setCurrentIndex(settings.defaultZoom == kZoomFit ? 1 : 0);
    txtFolder = new QLineEdit(QString::fromStdString(settings.captureFolder), this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    cmdBrowse = makeButton(this, QStringLiteral("cmdBrowse"), QStringLiteral("Browse..."));
    cmdDetails = makeButton(this, QStringLiteral("cmdDetails"), QStringLiteral("Details..."));
    cmdCast = makeButton(this, QStringLiteral("cmdCast"), QStringLiteral("Cast..."));
    cmdVersion = makeButton(this, QStringLiteral("cmdVersion"), QStringLiteral("Version Info..."));
    txtUnused = new QPlainTextEdit(this);
    txtUnused->setObjectName(QStringLiteral("txtUnused"));
    txtUnused->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Zoom:"), this), 0, 0);
    grid->addWidget(cboZoom, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Folder:"), this), 1, 0);
    grid->addWidget(txtFolder, 1, 1);
    grid->addWidget(cmdBrowse, 1, 2);
    auto* more = new QHBoxLayout;
    more->addWidget(cmdDetails);
    more->addWidget(cmdCast);
    more->addWidget(cmdVersion);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(more);
    layout->addWidget(txtUnused);
    layout->addWidget(buttons);

    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(cmdDetails, &QPushButton::clicked, this, [this] { cmdDetails_Click(); });
    connect(cmdCast, &QPushButton::clicked, this, [this] { cmdCast_Click(); });
    connect(cmdVersion, &QPushButton::clicked, this, [this] { cmdVersion_Click(); });

    // Details and Cast stay enabled when read-only, since their dialogs get the same flag and
    // their edits are then dropped.
    cboZoom->setEnabled(!readOnly);
    cmdBrowse->setEnabled(!readOnly);
}

void PropertyDialog::cmdBrowse_Click()
{
    if (auto folder = platform::presenter::chooseFolder(this, QString::fromLatin1(kFolderBrowserTitle),
                                                        txtFolder->text()))
        txtFolder->setText(*folder);
}

void PropertyDialog::cmdDetails_Click()
{
    // The copy is taken at each click, so it holds what an earlier accepted child wrote. Zoom and
    // folder text still in the fields are not in it; cmdOK_Click sets just those two members and
    // so keeps the child's changes.
    StreamSettingsCopy edited = settings_;
    DitailsDialog dialog(edited, readOnly_, this);
    if (dialog.run() && !readOnly_)
        settings_ = edited;
}

void PropertyDialog::cmdCast_Click()
{
    StreamSettingsCopy edited = settings_;
    CastDialog dialog(edited, readOnly_, resolver_, this);
    if (dialog.run() && !readOnly_)
        settings_ = edited;
}

void PropertyDialog::cmdVersion_Click()
{
    // Calling an empty std::function throws, so a dialog made without an about box ignores the
    // click.
    if (aboutBox_)
        aboutBox_();
}

bool PropertyDialog::cmdOK_Click()
{
    if (readOnly_)
        return true;
    // The folder field holds at most as much as the settings keep.
    settings_.captureFolder = utf8Prefix(txtFolder->text().toStdString(), StreamSettings::kMaxFolderBytes - 1);
    settings_.defaultZoom = cboZoom->currentIndex() == 1 ? kZoomFit : kZoomReal;
    return true;
}

}  // namespace stream::control
