/*
 * Turns a table of rows into the widgets of a folder dialog and gives such dialogs one shared way
 * to open and close. The constructor registers the dialog under its form name, and a later close
 * uses that same name to unload it. Cancel and Esc run through cmdCancel_Click() to finish(),
 * while a close by code goes to unloadByCode(). Both paths set m_Closed, which turns a further
 * reject() into a no-op.
 */
#include "app/recording/folder_dialog_controls.h"

#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/recording/folder_list.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace app::recording::folder_dialogs {

namespace {

QWidget* makeControl(ControlKind kind, QWidget* parent)
{
    switch (kind) {
    case ControlKind::Frame:
        return new QGroupBox(parent);
    case ControlKind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(parent);
        button->setAutoDefault(false);  // Enter presses the default button only
        return button;
    }
    case ControlKind::NameBox:
        return new QLineEdit(parent);
    case ControlKind::FolderBox: {
        auto* box = new QPlainTextEdit(parent);
        box->setReadOnly(true);
        box->setTabChangesFocus(true);
        return box;
    }
    case ControlKind::Folders:
        return new FolderList(parent);
    case ControlKind::Volumes:
        return new QComboBox(parent);
    }
    return nullptr;
}

}  // namespace

void buildControls(QWidget* form, std::span<const ControlRow> rows)
{
    for (const ControlRow& row : rows) {
        // The frame is looked up by the object name set below, so its row must come earlier in the
        // table. When the name is not found, the control lands on the form and its rectangle
        // counts from there.
        QWidget* parent = row.frame ? form->findChild<QWidget*>(QLatin1String(row.frame)) : form;
        QWidget* control = makeControl(row.kind, parent ? parent : form);
        control->setObjectName(QLatin1String(row.name));
        control->setGeometry(core::twipsToPixels(row.twips));
    }
}

QString caption(const char* section, const char* key)
{
    return core::GetLangText(QLatin1String(section), QLatin1String(key));
}

void centreOnScreen(QWidget* form)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        form->move(area.x() + (area.width() - form->width()) / 2, area.y() + (area.height() - form->height()) / 2);
    }
}

FolderDialog::FolderDialog(const QString& formName)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(formName);
    core::forms::registerLoading(formName, this);
    setModal(true);
}

void FolderDialog::cmdCancel_Click()
{
    core::session().FolderDlgCancelled = true;
    finish(Rejected);
}

void FolderDialog::reject()
{
    if (!m_Closed)
        cmdCancel_Click();
}

void FolderDialog::unloadByCode()
{
    // With the flag set, a reject() that follows from this close neither sets FolderDlgCancelled
    // nor changes the result.
    m_Closed = true;
}

void FolderDialog::finish(DialogCode code)
{
    // Set first, so that a reject() during the steps below does not run the Cancel procedure
    // again.
    m_Closed = true;
    done(code);
    core::forms::unload(objectName());
}

}  // namespace app::recording::folder_dialogs
