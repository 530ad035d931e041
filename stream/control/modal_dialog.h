#pragma once
// The base of the control's modal dialogs. OK runs the dialog's own check
// and store (cmdOK_Click); a refused OK keeps the dialog open. The dialog is
// shown through the presenter: when a script answers it with OK instead of a
// user, run() performs the same OK, so a script gets the checks and the
// messages a user would.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

namespace stream::control {

// The caption of the control's message boxes.
inline constexpr const char* kMessageCaption = "LumoStream";

class ModalDialog : public QDialog {
public:
    explicit ModalDialog(QWidget* parent) : QDialog(parent) {}

    // Shows the dialog modally: true when it closed with an accepted OK.
    bool run();

    // OK: true when the dialog may close (the values are stored then).
    virtual bool cmdOK_Click() = 0;
    void accept() override;

private:
    bool okTaken_ = false;
};

// The number in a digits field, when it is one from 0 to `highest`.
std::optional<std::uint32_t> fieldNumber(const QString& text, std::uint32_t highest);

// An exclamation message box of the control, through the presenter.
void showExclamation(QWidget* parent, const QString& text);

}  // namespace stream::control
