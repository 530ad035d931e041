#pragma once
// The controls of the two folder dialogs, built from tables: each row names
// a control, its kind, the frame it lies in (none: the form) and its
// rectangle in twips, relative to what holds it.

#include "app/core/forms.h"

#include <QDialog>
#include <QRect>
#include <QString>

#include <span>

class QWidget;

namespace app::recording::folder_dialogs {

enum class ControlKind { Frame, Label, Button, NameBox, FolderBox, Folders, Volumes };

struct ControlRow {
    const char* name;
    ControlKind kind;
    const char* frame;  // nullptr: the control lies on the form
    QRect twips;
};

// Creates every row's control on `form` (frames before what lies in them).
void buildControls(QWidget* form, std::span<const ControlRow> rows);

// The UI text of section/key.
QString caption(const char* section, const char* key);

// Puts `form` in the middle of the primary screen.
void centreOnScreen(QWidget* form);

// What both folder dialogs share: modal, with a fixed border, loaded by
// name, and unloaded as soon as they close. Cancel, Esc and the close box
// set FolderDlgCancelled; a close by code leaves it alone.
class FolderDialog : public QDialog, public core::UnloadedByCode {
    Q_OBJECT

public:
    explicit FolderDialog(const QString& formName);

    // True once a button, Esc, the close box or code closed it.
    bool isClosed() const { return m_Closed; }

    void cmdCancel_Click();
    // Esc and the close box end here: the Cancel button's procedure.
    void reject() override;
    // Closed by code: the result stays as it was.
    void unloadByCode() override;

protected:
    // Ends the dialog with `code` and unloads it.
    void finish(DialogCode code);

private:
    bool m_Closed = false;
};

}  // namespace app::recording::folder_dialogs
